#pragma once

namespace vx {

// What opening a service year asks of the main window's menus.
class YearMenus {
public:
    virtual ~YearMenus() = default;
    // The menus usable with an open year and a logged-in user, or not.
    virtual void EnableMenus(bool enabled) = 0;
    // Per-visit screens for years from 2548, monthly screens before.
    virtual void ShowMenusForYear(bool perVisitYear) = 0;
};

}  // namespace vx
