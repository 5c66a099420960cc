#include "support/restart.h"

#include "core/files/workstation.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace vxtest {

namespace {

// "<host>+<boot>.<machine>" in its parts after the host.
QString bootOf(const QString& id) {
    return id.section(QLatin1Char('+'), -1).section(QLatin1Char('.'), 0, 0);
}

QString machinePartOf(const QString& id) {
    const QString ids = id.section(QLatin1Char('+'), -1);
    return ids.contains(QLatin1Char('.')) ? QLatin1Char('.') + ids.section(QLatin1Char('.'), 1)
                                          : QString();
}

}  // namespace

QString AnotherBootOfThisMachine() {
    const QString id = vx::WorkstationId();
    const QString boot = bootOf(id) == QLatin1String("2b007ed0") ? QStringLiteral("2b007ed1")
                                                                 : QStringLiteral("2b007ed0");
    return vx::WorkstationName() + QLatin1Char('+') + boot + machinePartOf(id);
}

QString SameHostNameOtherMachine() {
    const QString id = vx::WorkstationId();
    const QString machine = machinePartOf(id) == QLatin1String(".0badf00d")
                                ? QStringLiteral(".0badcafe")
                                : QStringLiteral(".0badf00d");
    return vx::WorkstationName() + QLatin1Char('+') + bootOf(id) + machine;
}

Restarted::Restarted() : before_(vx::WorkstationId()) {
    vx::SetWorkstationName(AnotherBootOfThisMachine());
}

Restarted::~Restarted() {
    vx::SetWorkstationName(before_);
}

namespace {

// A time namespace for the children of this process (and for this process
// once it runs a program), whose boot began now.
bool makeBootOfNow() {
    if (::unshare(CLONE_NEWTIME) != 0) return false;
    // The boot clock is taken back to zero at this moment, and with it the
    // boot's beginning brought forward to now; the offset is read before it
    // is written, so the clock never goes below zero.
    struct timespec sinceBoot {};
    ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
    long long seconds = -static_cast<long long>(sinceBoot.tv_sec);
    long nanoseconds = -sinceBoot.tv_nsec;
    if (nanoseconds < 0) {
        seconds -= 1;
        nanoseconds += 1000000000L;
    }
    char offset[64];
    const int length =
        std::snprintf(offset, sizeof offset, "%d %lld %ld\n", CLOCK_BOOTTIME, seconds, nanoseconds);
    const int offsets = ::open("/proc/self/timens_offsets", O_WRONLY | O_CLOEXEC);
    const bool written = offsets >= 0 && ::write(offsets, offset, size_t(length)) == length;
    if (offsets >= 0) ::close(offsets);
    return written;
}

}  // namespace

bool BeginBootNow() {
    if (!makeBootOfNow()) return false;
    // The namespace is its children's until this process enters it itself.
    const int space = ::open("/proc/self/ns/time_for_children", O_RDONLY | O_CLOEXEC);
    const bool entered = space >= 0 && ::setns(space, CLONE_NEWTIME) == 0;
    if (space >= 0) ::close(space);
    return entered;
}

bool CanRestart() {
    return ::geteuid() == 0;
}

bool RunRestarted(const std::function<void()>& steps) {
    std::fflush(nullptr);
    return RunForked([&] {
        if (!BeginBootNow()) {
            std::printf("cannot begin a boot of its own: %s\n", std::strerror(errno));
            std::fflush(nullptr);
            return false;
        }
        {
            const Restarted restart;
            steps();
        }
        std::fflush(nullptr);
        return !QTest::currentTestFailed();
    });
}

void StartsAfterARestart(QProcess& process) {
    // The process may still share this one's memory until it runs the
    // program, which then enters the namespace made for it.
    process.setChildProcessModifier([] {
        if (makeBootOfNow()) return;
        static const char kCannot[] = "cannot begin a boot of its own\n";
        [[maybe_unused]] const ssize_t told = ::write(2, kCannot, sizeof kCannot - 1);
        ::_exit(127);
    });
}

bool RunForked(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool FailSyscallsOn(const QString& call, int fd) {
    std::vector<int> calls;
    if (call == QLatin1String("fsync")) calls = {SYS_fsync, SYS_fdatasync};
    if (call == QLatin1String("rename")) calls = {SYS_renameat, SYS_renameat2};
    if (call == QLatin1String("unlink")) calls = {SYS_unlinkat};
    if (calls.empty()) return false;
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    // Each named call: on to the argument check, else past it.
    for (std::size_t i = 0; i < calls.size(); ++i)
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(calls[i]), __u8(calls.size() - i), 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    if (fd < 0)
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0));
    else
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(fd), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

QList<int> DescriptorsOn(const QString& folder) {
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    QList<int> found;
    for (const QFileInfo& link :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::AllEntries))
        if (link.symLinkTarget() == wanted) found << link.fileName().toInt();
    return found;
}

}  // namespace vxtest
