#pragma once

#include <QByteArray>
#include <QString>

namespace vx {

// The program folder may be shared by several workstations. What a program
// leaves there for itself (work folders, in-use marks) names the process that
// made it, the machine it ran on and that machine's boot, so that only that
// machine judges whether the process still runs, and judges it after a
// restart too: a process of an earlier boot of this machine has ended (a
// power cut, a kill, a restart), whatever now runs under its process id.
//
// A machine is told by what survives its restart: its host name and, where
// the system gives one, the start of its machine id, which tells apart two
// machines of one host name (installed from one disk image). The start of the
// kernel's boot id only tells which boot of the machine the process ran in.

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
// True when no process of that id runs on this machine.
bool ProcessEnded(qint64 pid);
// True when the workstation id names this machine, under whatever boot. An
// id without a machine id names every machine of its host name that gives
// none, and, as marks written before machine ids were, this one.
bool IsThisMachine(const QString& workstationId);
// True when tag names a process of this machine that is no longer running:
// one of an earlier boot, or of this boot that has ended. Tags of other
// machines, and text that is no tag, are never abandoned.
bool IsAbandonedHere(const QString& tag);

}  // namespace vx
