#pragma once

#include "support/clerks.h"

#include <QString>

#include <sys/types.h>

namespace vxtest {

// Runs the command the README gives the administrator under "Users and
// permissions", word for word as it stands there, on folder as the program
// folder and with group as the clerks' group. True when it ran to the end
// without a failure; it needs root, as the administrator runs it.
bool RunPermissionCommand(const QString& folder, gid_t group = kClerksGroup);
// True when the status of the entry at path (never what a link there leads
// to) last changed after this boot of the machine began, as the command run
// since leaves every entry it passes.
bool StatusChangedSinceThisBootBegan(const QString& path);

}  // namespace vxtest
