/*
 * Puts a file from a held work folder into a shared target folder so that the target name only
 * ever points at a whole copy. stage compares devices: on one device, the work file (moved, or a
 * hidden copy of it) is renamed into place by placeFile; across devices, a copy is written and
 * fsynced beside the target under StagedCopyName and then renamed over it. The staged file's
 * device and inode are remembered, so place and discard act only on that very file and not on
 * whatever another process puts under the name. discard, also run by the destructor, removes an
 * unplaced staged copy but never a moved file.
 */
#include "exchange/transfer/outgoingcopy.h"

#include "core/files/sharedfolder.h"
#include "core/state/sharedstate.h"
#include "exchange/transfer/workowner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vx {

namespace {

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

// Uses lstat semantics, so a symbolic link swapped in at name never matches the remembered file.
bool sameFile(int folder, const QString& name, dev_t device, ino_t inode) {
    struct stat info {};
    return ::fstatat(folder, native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           info.st_dev == device && info.st_ino == inode;
}

QString replacedBeforePlacedText(const QString& target) {
    const QFileInfo info(target);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    return BilingualText{
        QStringLiteral("The copy of %1 written in the folder %2 was replaced by another file "
                       "before it was put in place, so it was not put there. Try again.")
            .arg(info.fileName(), folder),
        QStringLiteral("สำเนาไฟล์ %1 ที่เขียนไว้ในโฟลเดอร์ %2 ถูกแทนที่ด้วยไฟล์อื่นก่อนนำเข้าที่ "
                       "จึงไม่ได้วางไฟล์นี้ กรุณาลองอีกครั้ง")
            .arg(info.fileName(), folder)}
        .pick();
}

// The copy stands in its place, but the folder's new name did not reach its
// disk: a power cut may still take it away.
QString notDurableText(const QString& target, const QString& why) {
    const QFileInfo info(target);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    return BilingualText{
        QStringLiteral("The disk of the folder %2 did not confirm that the file %1 was written "
                       "there (%3), so it does not count as put in place. Check the disk (a "
                       "memory stick taken out, a failing or full disk), then try again.")
            .arg(info.fileName(), folder, why),
        QStringLiteral("ดิสก์ของโฟลเดอร์ %2 ไม่ยืนยันว่าได้เขียนไฟล์ %1 แล้ว (%3) "
                       "จึงไม่นับว่าได้วางไฟล์นี้ กรุณาตรวจสอบดิสก์ (หน่วยความจำที่ถูกถอดออก "
                       "ดิสก์ที่เสียหรือเต็ม) แล้วลองอีกครั้ง")
            .arg(info.fileName(), folder, why)}
        .pick();
}

}  // namespace

// Returns the open, not yet synced, write descriptor of the new copy, which the caller must close,
// or -1 with errno set and any partial copy unlinked. O_NONBLOCK keeps a FIFO from blocking the
// open, and the fstat check refuses anything that is not a regular file.
int CopyRegularFileBetween(int from, const QString& name, int into, const QString& to,
                           struct stat* source) {
    const int fd =
        ::openat(from, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (source) *source = info;
    // O_EXCL with O_NOFOLLOW means the copy is never written through a file or link already at to;
    // it is created with mode 0600.
    const int copy = ::openat(into, native(to).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool whole = copy >= 0;
    std::vector<char> buffer(1 << 20);
    while (whole) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        // A short write resumes at done; a failed or zero-length write ends the copy as
        // incomplete.
        for (ssize_t done = 0; whole && done < got;) {
            const ssize_t put = ::write(copy, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            whole = put > 0;
            done += put;
        }
    }
    // errno is saved because close may change it before it is restored for the caller.
    const int error = errno;
    ::close(fd);
    if (whole) return copy;
    if (copy >= 0) {
        ::close(copy);
        ::unlinkat(into, native(to).constData(), 0);
    }
    errno = error;
    return -1;
}

QString CannotWriteCopyText(const QString& target) {
    const QFileInfo info(target);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    return BilingualText{
        QStringLiteral("Cannot write the file %1 in the folder %2. Check that the "
                       "folder exists, may be written to and has room, then try "
                       "again.")
            .arg(info.fileName(), folder),
        QStringLiteral("ไม่สามารถเขียนไฟล์ %1 ลงในโฟลเดอร์ %2 ได้ กรุณาตรวจสอบว่ามีโฟลเดอร์นี้ "
                       "มีสิทธิ์เขียน และมีพื้นที่ว่างพอ แล้วลองอีกครั้ง")
            .arg(info.fileName(), folder)}
        .pick();
}

OutgoingCopy::OutgoingCopy(const HeldWorkFolder& work, const QString& target)
    : work_(work), target_(target) {}

OutgoingCopy::~OutgoingCopy() {
    discard();
}

QString OutgoingCopy::targetName() const {
    return QFileInfo(target_).fileName();
}

bool OutgoingCopy::stage(const QString& name, bool move, QString* error) {
    // Any earlier staging is dropped first, so an OutgoingCopy holds at most one staged file at a
    // time.
    discard();
    displaced_ = false;
    QString problem;
    bool blocked = false;
    folder_ = OpenSharedFolder(QFileInfo(target_).absolutePath(), false, &problem, &blocked);
    if (!folder_.isValid()) {
        // A blocked folder reports its own reason; any other failure gets the generic cannot-write
        // text.
        if (error) *error = blocked ? problem : CannotWriteCopyText(target_);
        return false;
    }
    // A link or special file in target's place is told as what it is.
    problem = SharedFileProblem(folder_.fd(), targetName(), target_);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    struct stat work {};
    struct stat place {};
    // Renaming only works within one file system; if either fstat fails, the file is copied beside
    // the target instead.
    const bool oneDisk = ::fstat(work_.fd(), &work) == 0 && ::fstat(folder_.fd(), &place) == 0 &&
                         work.st_dev == place.st_dev;
    return oneDisk ? stageInWork(name, move, error) : stageBeside(name, error);
}

bool OutgoingCopy::stageInWork(const QString& name, bool move, QString* error) {
    struct stat info {};
    if (move) {
        if (::fstatat(work_.fd(), native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            if (error) *error = CannotWriteCopyText(target_);
            return false;
        }
        workName_ = name;
        moved_ = true;
    } else {
        // Without move, the original stays in the work folder and a hidden copy, ".name.to-" plus
        // a random base-36 suffix, is the file that gets renamed.
        const QString copyName = QLatin1Char('.') + name + QStringLiteral(".to-") +
                                 QString::number(QRandomGenerator::global()->generate64(), 36);
        const int copy = CopyRegularFileBetween(work_.fd(), name, work_.fd(), copyName);
        if (copy < 0 || ::fstat(copy, &info) != 0) {
            if (copy >= 0) ::close(copy);
            ::unlinkat(work_.fd(), native(copyName).constData(), 0);
            if (error) *error = CannotWriteCopyText(target_);
            return false;
        }
        ::close(copy);
        workName_ = copyName;
        moved_ = false;
    }
    // The identity of the file that place will rename, checked again after the rename.
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

bool OutgoingCopy::stageBeside(const QString& name, QString* error) {
    const QString staged = QFileInfo(StagedCopyName(target_)).fileName();
    // A name of this process's alone: what stands there is a leftover.
    ::unlinkat(folder_.fd(), native(staged).constData(), 0);
    const int copy = CopyRegularFileBetween(work_.fd(), name, folder_.fd(), staged);
    struct stat info {};
    // Sharing is best effort: a file system without owners (a memory stick) refuses it.
    if (copy >= 0) ReplacementShare(folder_.fd(), targetName()).applyTo(copy);
    // The data is synced before the rename, so the target name never points at content that has
    // not reached the disk.
    const bool whole = copy >= 0 && ::fsync(copy) == 0 && ::fstat(copy, &info) == 0;
    if (copy >= 0) ::close(copy);
    if (!whole) {
        if (copy >= 0) ::unlinkat(folder_.fd(), native(staged).constData(), 0);
        if (error) *error = CannotWriteCopyText(target_);
        return false;
    }
    stagedName_ = staged;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

// Returns true only when the copy stands at the target and the folder's new name has been synced;
// placed is filled whenever the copy stands there, even when false is returned.
bool OutgoingCopy::place(QString* error, PlacedCopy* placed) {
    displaced_ = false;
    const QString name = targetName();
    bool done = false;
    QString unsynced;  // why the folder's new name may not have reached its disk
    if (!workName_.isEmpty()) {
        QString problem;
        const bool whole = work_.placeFile(workName_, folder_.fd(), name, false, &problem);
        // Renamed in, but its folder's sync failed: in place, not lasting.
        done = whole || sameFile(folder_.fd(), name, device_, inode_);
        if (done && !whole) unsynced = problem;
        // One disk to look at, two mounts to the kernel: written beside.
        if (!done && sameFile(work_.fd(), workName_, device_, inode_)) {
            const QString source = workName_;
            if (stageBeside(source, error)) {
                if (!moved_) ::unlinkat(work_.fd(), native(source).constData(), 0);
                workName_.clear();
                return place(error, placed);
            }
            return false;
        }
        if (done) workName_.clear();
    } else if (!stagedName_.isEmpty()) {
        // A rename within one folder replaces whatever stands at the target in one step.
        if (::renameat(folder_.fd(), native(stagedName_).constData(), folder_.fd(),
                       native(name).constData()) == 0) {
            stagedName_.clear();
            // Checking the identity after the rename catches a swap of the staged name made
            // between stage and place.
            done = sameFile(folder_.fd(), name, device_, inode_);
            // Another clerk swapped the staged name: what now stands at
            // target is not this copy. A link or special file goes; a
            // file of someone's stays for the caller to put right.
            if (!done) {
                displaced_ = true;
                struct stat there {};
                if (::fstatat(folder_.fd(), native(name).constData(), &there,
                              AT_SYMLINK_NOFOLLOW) == 0 &&
                    !S_ISREG(there.st_mode))
                    ::unlinkat(folder_.fd(), native(name).constData(), 0);
                if (error) *error = replacedBeforePlacedText(target_);
                return false;
            }
            // Syncing the folder makes the rename itself last; a failure is kept as the reason the
            // copy does not count.
            if (::fsync(folder_.fd()) != 0) unsynced = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (!done) {
        if (error) *error = CannotWriteCopyText(target_);
        return false;
    }
    // The caller learns of a copy in place even when it does not count, so
    // that it can take it back.
    if (placed) *placed = {target_, quint64(device_), quint64(inode_)};
    if (!unsynced.isEmpty()) {
        if (error) *error = notDurableText(target_, unsynced);
        return false;
    }
    return true;
}

void OutgoingCopy::discard() {
    // A moved file is the caller's original, so only a made copy is unlinked; a staged file is
    // unlinked only while it is still the remembered one.
    if (!workName_.isEmpty() && !moved_) ::unlinkat(work_.fd(), native(workName_).constData(), 0);
    if (!stagedName_.isEmpty() && folder_.isValid() &&
        sameFile(folder_.fd(), stagedName_, device_, inode_))
        ::unlinkat(folder_.fd(), native(stagedName_).constData(), 0);
    workName_.clear();
    stagedName_.clear();
    moved_ = false;
}

}  // namespace vx
