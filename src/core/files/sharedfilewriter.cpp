/*
 * Writes a file aside under a hidden random name in a folder held by descriptor, then renames it
 * over the target in one step. open must succeed before write, and commit or the destructor ends
 * the cycle. A failed write or cancelWriting sets failed_, after which commit only discards. The
 * temporary is made and removed relative to folder_, never by path.
 */
#include "core/files/sharedfilewriter.h"

#include "core/files/sharedfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx {

namespace {

// "report.csv" gives ".report.csv.part-" followed by a random 64-bit number in base 36, hidden
// from ordinary listings by the leading dot.
QString temporaryName(const QString& name) {
    return QLatin1Char('.') + name + QStringLiteral(".part-") +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

}  // namespace

SharedFileWriter::SharedFileWriter(const QString& path)
    : path_(path), name_(QFileInfo(path).fileName()) {}

SharedFileWriter::~SharedFileWriter() {
    discard();
}

bool SharedFileWriter::open(bool make) {
    discard();
    failed_ = false;
    error_.clear();
    inTheWay_ = false;
    folder_ = OpenSharedFolder(QFileInfo(path_).absolutePath(), make, &error_, &inTheWay_);
    if (!folder_.isValid()) return false;
    error_ = SharedFileProblem(folder_.fd(), name_, path_);
    inTheWay_ = !error_.isEmpty();
    if (inTheWay_) return false;
    // O_EXCL with a fresh name each pass retries up to ten times only on a name clash; any other
    // error ends the loop at once, and failWith reports it from errno.
    for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
        temporary_ = temporaryName(name_);
        fd_ = ::openat(folder_.fd(), QFile::encodeName(temporary_).constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ >= 0) return true;
    temporary_.clear();
    failWith(QStringLiteral("write"));
    return false;
}

qint64 SharedFileWriter::write(const char* data, qint64 size) {
    if (fd_ < 0 || failed_) return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd_, data + done, size_t(size - done));
        if (written < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, since retrying it could loop for ever; only EINTR
        // is retried.
        if (written <= 0) {
            failWith(QStringLiteral("write"));
            failed_ = true;
            return -1;
        }
        done += written;
    }
    return done;
}

bool SharedFileWriter::commit() {
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    // Whatever a clerk put in the file's place meanwhile is replaced by the
    // rename; only a regular file there lends the new one its mode and group.
    const ReplacementShare share(folder_.fd(), name_);
    // The result is not checked: the file is placed even if its mode or group could not be set.
    share.applyTo(fd_);
    // fsync comes first so the name never leads to contents not yet on disk, and a failed fsync
    // skips the rename, leaving the old file as it was.
    const bool placed =
        ::fsync(fd_) == 0 && ::renameat(folder_.fd(), QFile::encodeName(temporary_).constData(),
                                        folder_.fd(), QFile::encodeName(name_).constData()) == 0;
    if (!placed) {
        failWith(QStringLiteral("put in place"));
        discard();
        return false;
    }
    ::close(fd_);
    fd_ = -1;
    temporary_.clear();
    folder_ = FolderHandle();
    return true;
}

void SharedFileWriter::cancelWriting() {
    failed_ = true;
}

void SharedFileWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty() && folder_.isValid())
        ::unlinkat(folder_.fd(), QFile::encodeName(temporary_).constData(), 0);
    temporary_.clear();
}

void SharedFileWriter::failWith(const QString& action) {
    // errno must still hold the failing call's error, so no system call may run between that call
    // and failWith.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    error_ = ThaiThenEnglish(QStringLiteral("ไม่สามารถเขียนไฟล์ %1 ได้ (%2)").arg(path_, reason),
                             QStringLiteral("Cannot %1 %2: %3").arg(action, path_, reason));
}

}  // namespace vx
