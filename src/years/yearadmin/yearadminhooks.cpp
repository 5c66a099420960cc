/*
 * Keeps one process-wide set of year-administration hooks and fills any hook left empty with a
 * default. The defaults work through the window host or the application's visible top-level
 * dialogs. Callers read the set through yearAdminHooks and replace it through SetYearAdminHooks.
 */
#include "core/dispatch/windowhost.h"
#include "years/yearadmin/yearadmin.h"

#include <QApplication>
#include <QDialog>

namespace vx {

namespace {

bool noOtherWindowShown() {
    if (!WindowHost::loadedWindows().isEmpty()) return false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QDialog*>(widget)) return false;
    return true;
}

YearAdminHooks withDefaults(YearAdminHooks hooks) {
    if (!hooks.closeAllWindows) hooks.closeAllWindows = [] { return WindowHost::closeAll(); };
    if (!hooks.disableYearMenus) hooks.disableYearMenus = [] {};
    if (!hooks.onlyMainWindowOpen) hooks.onlyMainWindowOpen = noOtherWindowShown;
    return hooks;
}

YearAdminHooks& current() {
    // Built on first use, so hooks read before any SetYearAdminHooks call already carry every
    // default.
    static YearAdminHooks hooks = withDefaults({});
    return hooks;
}

}  // namespace

void SetYearAdminHooks(YearAdminHooks hooks) {
    current() = withDefaults(std::move(hooks));
}

const YearAdminHooks& yearAdminHooks() {
    return current();
}

}  // namespace vx
