/*
 * Runs test code as a clerk user. StartAsClerk restarts the test program with a leading --as-clerk
 * uid:umask pair, and TakeClerkFromArguments in that program's main switches groups, user and
 * umask, then strips the pair. RunForkedAsClerk does the same switch in a forked child.
 * ShareWithClerks and GiveToClerk set the folder ownership and modes the clerks then work in.
 * Switching identity needs root, which CanRunAsClerks reports.
 */
#include "support/clerks.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vxtest {

namespace {

const char* const kClerkArgument = "--as-clerk";

// _Exit skips stdio flushing, so the line is flushed first; the process then ends with status 127.
[[noreturn]] void cannotTake(const Clerk& clerk, const char* step) {
    std::printf("cannot run as clerk %u: %s: %s\n", unsigned(clerk.uid), step,
                std::strerror(errno));
    std::fflush(stdout);
    std::_Exit(127);
}

// The group list and group ids are set before the user id, because once the process is no longer
// root those calls are refused.
void take(const Clerk& clerk) {
    const gid_t groups[] = {kClerksGroup};
    if (::setgroups(1, groups) != 0) cannotTake(clerk, "setgroups");
    if (::setresgid(clerk.ownGroup(), clerk.ownGroup(), clerk.ownGroup()) != 0)
        cannotTake(clerk, "setresgid");
    if (::setresuid(clerk.uid, clerk.uid, clerk.uid) != 0) cannotTake(clerk, "setresuid");
    ::umask(clerk.umask);
}

// Symlinks and paths lstat cannot read are skipped. The owner is kept (uid -1) and only the group
// changes. Directories also get search for owner, group and others, read for others, and setgid
// when asked.
void share(const QString& path, bool setgid) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode)) return;
    [[maybe_unused]] const int owned = ::chown(native.constData(), uid_t(-1), kClerksGroup);
    mode_t mode = (info.st_mode & 0777) | S_IRGRP | S_IWGRP;
    if (S_ISDIR(info.st_mode))
        mode |= S_IXGRP | S_IXUSR | S_IROTH | S_IXOTH | (setgid ? S_ISGID : 0);
    ::chmod(native.constData(), mode);
}

}  // namespace

bool CanRunAsClerks() {
    return ::geteuid() == 0;
}

void StartAsClerk(QProcess& process, const Clerk& clerk, const QStringList& arguments) {
    // The uid is written in decimal and the umask in octal, so clerkA() gives "61001:2".
    const QString named =
        QString::number(clerk.uid) + QLatin1Char(':') + QString::number(clerk.umask, 8);
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QString::fromLatin1(kClerkArgument), named} + arguments);
}

void TakeClerkFromArguments(int& argc, char** argv) {
    // Only a call whose first argument is the flag, and which has a second argument, does
    // anything.
    if (argc < 3 || std::strcmp(argv[1], kClerkArgument) != 0) return;
    char* rest = nullptr;
    Clerk clerk;
    clerk.uid = uid_t(std::strtoul(argv[2], &rest, 10));
    // Set so that the message after a malformed pair reports an invalid argument, since strtoul
    // need not set errno.
    errno = EINVAL;
    if (*rest != ':') cannotTake(clerk, argv[2]);
    clerk.umask = mode_t(std::strtoul(rest + 1, nullptr, 8));
    take(clerk);
    // Shifts the rest down by two, including the terminating null at argv[argc]: with argc 5,
    // argv[3..5] move to argv[1..3] and argc becomes 3.
    for (int i = 3; i <= argc; ++i) argv[i - 2] = argv[i];
    argc -= 2;
}

bool RunForkedAsClerk(const Clerk& clerk, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        take(clerk);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    // Returns false when fork or the wait failed, or when the child did not exit normally with 0.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void ShareWithClerks(const QString& folder, bool setgid) {
    QString above = QFileInfo(folder).absolutePath();
    // Adds others' search permission to each ancestor, up to but not including the root.
    while (above != QLatin1String("/")) {
        QFile::setPermissions(above, QFile::permissions(above) | QFile::ExeOther);
        above = QFileInfo(above).absolutePath();
    }
    share(folder, setgid);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) share(entries.next(), setgid);
}

void GiveToClerk(const QString& folder, const Clerk& clerk) {
    [[maybe_unused]] const int owned =
        ::chown(QFile::encodeName(folder).constData(), clerk.uid, clerk.ownGroup());
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

}  // namespace vxtest
