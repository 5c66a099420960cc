#pragma once

#include <QString>

#include <functional>

namespace vx {

// Administration of service-year files, called from the main window's File menu.
void DeleteServiceYear();
void CompactServiceYear();
void OpenBackupDialog(const QString& folder);
void OpenRestoreDialog(const QString& folder);

// What these commands ask of the main window, which sets them at start. A hook
// left empty uses the default given.
struct YearAdminHooks {
    // CloseAllWindows: true when every child window closed (default: the
    // dispatcher's window host closes its windows).
    std::function<bool()> closeAllWindows;
    // EnableMenus(false): the open year's commands, Delete and Compact
    // included, become unusable (default: nothing).
    std::function<void()> disableYearMenus;
    // True when no window but the main window is loaded (default: no
    // dispatched window and no other dialog shown).
    std::function<bool()> onlyMainWindowOpen;
};
void SetYearAdminHooks(YearAdminHooks hooks);
const YearAdminHooks& yearAdminHooks();

}  // namespace vx
