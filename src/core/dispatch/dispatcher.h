#pragma once

#include <QString>
#include <QVariant>

namespace vx {

// Opens the window of a form key, or runs its job, behind the privilege check.
// The argument reaches the window through exchange slot 1; pressNew presses the
// New command of a window that is already open. A failure while the key is
// checked or its window loads is shown to the user and opens nothing.
void OpenFormByKey(const QString& key, const QVariant& argument = QString(), bool pressNew = false);

// Index among the loaded windows (the main window first) of the first whose key
// equals key, ignoring case; -1 when none.
int FindOpenFormByKey(const QString& key);

}  // namespace vx
