#pragma once

#include <QString>

namespace vx {

// The program folder may be shared by several workstations. What a program
// leaves there for itself (work folders, in-use marks) names the workstation
// and the process that made it, so that only this workstation judges whether
// that process still runs.

// This machine as that work names it: its host name and, where the system
// gives one, the start of the id of its current boot ("ward3+5f0c1a2b"), so
// that two machines of one host name (installed from one disk image) are told
// apart. Work of an earlier boot of this machine counts as another machine's.
QString WorkstationName();
// The name WorkstationName gives a machine of that host name and boot id
// (as a lock file records them).
QString WorkstationNameOf(const QString& host, const QByteArray& bootId);
// Makes this process take the given name as its workstation's; tests run
// several programs on one folder as several machines. Empty: the machine's.
void SetWorkstationName(const QString& name);

// "<process id>@<workstation>" of this process.
QString OwnerTag();
// True when no process of that id runs on this machine.
bool ProcessEnded(qint64 pid);
// True when tag names this workstation and a process that is no longer
// running. Tags of other workstations, and text that is no tag, are never
// abandoned.
bool IsAbandonedHere(const QString& tag);

}  // namespace vx
