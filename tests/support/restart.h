#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vxtest {

// A power cut is a kill, then the machine started again: the same host name
// and machine id, another boot id of the kernel. Tests run the next start or
// job of the machine in this process under a boot of its own.

// This machine's workstation id under a boot that is not the current one.
QString AnotherBootOfThisMachine();
// Another machine of this machine's host name (installed from one disk image)
// with a machine id of its own, now.
QString SameHostNameOtherMachine();

// While it lives, this process runs as this machine started again: its host
// name and machine id, another boot. Every process of the boot before, this
// one's own work until now included, counts as one a restart ended.
class Restarted {
public:
    Restarted();
    ~Restarted();
    Restarted(const Restarted&) = delete;
    Restarted& operator=(const Restarted&) = delete;

private:
    QString before_;
};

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
