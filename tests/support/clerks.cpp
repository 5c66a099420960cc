#include "support/clerks.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {

namespace {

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

void RunAsClerk(QProcess& process, const Clerk& clerk) {
    // Runs in the child between fork and exec: system calls only.
    process.setChildProcessModifier([clerk] {
        const gid_t groups[] = {kClerksGroup};
        if (::setgroups(1, groups) != 0 ||
            ::setresgid(clerk.ownGroup(), clerk.ownGroup(), clerk.ownGroup()) != 0 ||
            ::setresuid(clerk.uid, clerk.uid, clerk.uid) != 0)
            ::_exit(127);
        ::umask(clerk.umask);
    });
}

bool RunForkedAsClerk(const Clerk& clerk, const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {kClerksGroup};
        if (::setgroups(1, groups) != 0 ||
            ::setresgid(clerk.ownGroup(), clerk.ownGroup(), clerk.ownGroup()) != 0 ||
            ::setresuid(clerk.uid, clerk.uid, clerk.uid) != 0)
            ::_exit(127);
        ::umask(clerk.umask);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void ShareWithClerks(const QString& folder, bool setgid) {
    QString above = QFileInfo(folder).absolutePath();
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
