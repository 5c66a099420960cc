#pragma once

#include <QString>

#include <vector>

namespace vx {

// The main window's menus as data. Every item of a menu belongs to a control
// array (such as "mnuFileItem") and has an index from 1; its QAction is named
// "<array>_<index>" ("mnuFileItem_2"). A submenu hangs from an item and holds
// the items of its own array; the submenu's QMenu carries the array's name.
struct MenuItemDef {
    int index = 0;
    QString english;  // the design caption; "-" for a separator
    QString thai;     // written by SetThaiMenuCaptions; empty: left as it is
    QString shortcut;
    QString key;  // the form key the item opens; empty: a command of its own or nothing
    bool hidden = false;
    QString submenu;  // the array of the submenu this item opens
};

struct MenuArrayDef {
    QString array;
    // For a top-level menu: its QMenu's name and captions; empty for a submenu.
    QString menuName;
    QString english;
    QString thai;
    std::vector<MenuItemDef> items;
};

// The arrays in menu-bar order; submenus follow the menus that hold them.
const std::vector<MenuArrayDef>& MainMenuDefs();

QString MenuItemName(const QString& array, int index);

}  // namespace vx
