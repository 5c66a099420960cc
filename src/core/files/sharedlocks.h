#pragma once

#include <QString>

namespace vx {

// What the mount table says against file locks reaching other machines for a
// folder: the mount option that keeps them on this machine (a CIFS share with
// "nobrl", an NFS share with "nolock" or local POSIX locks), or empty text when
// it says nothing against them. The year files and the system database rely
// on those locks once several workstations share the program folder.
QString LocalOnlyLockOption(const QString& folder,
                            const QString& mountTable = QStringLiteral("/proc/self/mounts"));

// Warns once, Thai first, when the program folder's share keeps its locks on
// this machine; the program goes on, since one workstation alone is safe.
void WarnWhenLocksStayLocal(const QString& programFolder,
                            const QString& mountTable = QStringLiteral("/proc/self/mounts"));

}  // namespace vx
