#pragma once

#include <QString>

namespace vx {

// Administration of service-year files, called from the main window's File menu.
void DeleteServiceYear();
void CompactServiceYear();
void OpenBackupDialog(const QString& folder);
void OpenRestoreDialog(const QString& folder);

}  // namespace vx
