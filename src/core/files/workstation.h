#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <chrono>
#include <optional>

namespace vx {

// The program folder may be shared by several workstations. What a program
// leaves there for itself (work folders, in-use marks) names the process that
// made it, the machine it ran on and that machine's boot, so that only that
// machine judges whether the process still runs, and judges it after a
// restart too: a process of an earlier boot of this machine has ended (a
// power cut, a kill, a restart), whatever now runs under its process id.
//
// A machine is told by what survives its restart: its host name and, where
// the system gives one, the start of its machine id (/etc/machine-id, or where
// that is missing /var/lib/dbus/machine-id), which tells apart two machines of
// one host name. The start of the kernel's boot id only tells which boot of
// the machine the process ran in.
//
// Machines installed from one disk image share host name and machine id until
// one is changed, and run at once under boots of their own: a mark of another
// boot is another machine's running work unless that boot is over, which the
// mark shows when it was last written before this boot began.

// This machine as the clerk knows it: its host name ("ward3").
QString WorkstationName();
// This machine and boot as the work it leaves names them:
// "<host>+<boot>.<machine>" ("ward3+5f0c1a2b.9e3d7700"); without a machine id
// "<host>+<boot>" (as every mark read before machine ids were written), and
// the host name alone without a boot id.
QString WorkstationId();
// The id WorkstationId gives a machine of that host name, boot id and machine
// id (as a lock file records them).
QString WorkstationIdOf(const QString& host, const QByteArray& bootId,
                        const QByteArray& machineId = QByteArray());
// The workstation a workstation id names, as the clerk knows it ("ward3").
QString ShownWorkstationName(const QString& workstationId);
// Makes this process run as the machine a workstation id names; tests run
// several programs on one folder as several machines, and as one machine
// after a restart. The parts the id leaves out (its boot, its machine id) are
// this machine's, so "ward-b" is another machine now, and "<this host>+1b00"
// this machine under another boot. Empty: the machine's own.
void SetWorkstationName(const QString& workstationId);

// "<process id>@<workstation id>" of this process.
QString OwnerTag();
// When a mark was last written, as its folder entry (never what a link there
// leads to) tells it: its modification time alone. Its status change is no
// time of the program's: a change of mode, group or owner (the administrator's
// permission command, a backup tool) moves it on every mark at once. A name
// the program gives by a rename or a second name keeps the entry's own time,
// so the program stamps the entry (StampMarkTimeNow) just before it names it.
// Empty: unknown.
using MarkTime = std::optional<std::chrono::system_clock::time_point>;
MarkTime MarkTimeOf(const struct stat& entry);
// Sets the modification time of the file or folder held by fd to now, through
// the descriptor: done just before a rename or second name gives the entry a
// name that names this process, so that the name counts from when it was
// given. False when this user may neither own nor write it.
bool StampMarkTimeNow(int fd);
// When this boot of the machine began: the wall clock less the time since the
// boot (what /proc/stat's btime gives to the second; a time namespace moves
// both).
std::chrono::system_clock::time_point ThisBootBegan();
// True when no process of that id runs on this machine.
bool ProcessEnded(qint64 pid);
// True when the workstation id names this machine, under whatever boot. An
// id without a machine id names every machine of its host name that gives
// none, and, as marks written before machine ids were, this one.
bool IsThisMachine(const QString& workstationId);
// True when the workstation id names this machine under this boot, or under
// no boot at all (as marks written before boot ids were): its processes are
// this machine's to judge.
bool IsThisBoot(const QString& workstationId);
// True when tag, read from a mark last written at markedAt (MarkTimeOf),
// names a process of this machine that is no longer running: one of this boot
// that has ended, or one of another boot whose mark was last written before
// this boot began (a restart ended it), whatever was done to its mode, group
// or owner since. A mark of another boot written since this boot began, or at
// a time unknown, is another machine's of this host name and machine id,
// running now (one installed from the same disk image). Tags of other
// machines, and text that is no tag, are never abandoned.
bool IsAbandonedHere(const QString& tag, const MarkTime& markedAt);

}  // namespace vx
