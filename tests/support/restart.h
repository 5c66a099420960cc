#pragma once

#include <QList>
#include <QString>

#include <functional>

class QProcess;

namespace vxtest {

// A power cut is a kill, then the machine started again: the same host name
// and machine id, another boot id of the kernel, and a boot that began after
// everything the killed jobs left. Tests run the next start or job of the
// machine in a child process in a time namespace of its own, whose boot began
// when the child was made (/proc/stat's btime and /proc/uptime move with it),
// under a boot id of its own. A machine installed from the same disk image,
// running now, is the same host name and machine id under another boot id, in
// a boot that began before its work.

// This machine's workstation id under a boot that is not the current one.
QString AnotherBootOfThisMachine();
// Another machine of this machine's host name (installed from one disk image)
// with a machine id of its own, now.
QString SameHostNameOtherMachine();

// While it lives, this process runs as this machine under another boot id,
// its boot still the one that began before: what it did until now, and what
// every other process of this boot does, is then a machine's of the same
// disk image that runs now. Within RunRestarted, it is this machine after a
// restart.
class Restarted {
public:
    Restarted();
    ~Restarted();
    Restarted(const Restarted&) = delete;
    Restarted& operator=(const Restarted&) = delete;

private:
    QString before_;
};

// Moves this process, which must run one thread only (a child just forked, or
// one about to run a program), into a boot of this machine that began now: a
// time namespace whose boot lies after everything made until now. False when
// the kernel refuses one (only root, or a process with CAP_SYS_ADMIN, may make
// it).
bool BeginBootNow();
// True when BeginBootNow can be tried in a child: this process runs as root.
bool CanRestart();
// Runs steps in a child of this process as this machine after a power cut and
// a restart: a boot that began now (BeginBootNow) under another boot id
// (Restarted). True when the boot began and no check in the steps failed; the
// child prints what failed.
bool RunRestarted(const std::function<void()>& steps);
// Makes the program process starts run in a boot that began when it started
// (BeginBootNow before the program runs); a process that cannot begin one ends
// at once with exit code 127.
void StartsAfterARestart(QProcess& process);

// Runs work in a child of this process, which ends with it; true when the
// child answered true. For faults a test sets up that stay with the process
// (FailSyscallsOn).
bool RunForked(const std::function<bool()>& work);
// From now on, in this process (a child RunForked started), the calls named
// fail with EIO where their first argument is fd (any, when fd is negative):
// "fsync" (a flush of that file or folder), "rename" (renameat and renameat2
// from that folder) or "unlink" (unlinkat in that folder). False when the
// kernel refuses the filter.
bool FailSyscallsOn(const QString& call, int fd);
// The descriptors this process holds open on the folder.
QList<int> DescriptorsOn(const QString& folder);

}  // namespace vxtest
