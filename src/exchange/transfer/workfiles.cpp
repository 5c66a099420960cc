/*
 * Copies a file into a held work folder through the folder's descriptor, and rewrites that
 * folder's descriptor path in message text into the path the clerk knows. CopyIntoWorkFolder opens
 * the source with OpenRegularFileToRead, creates the target relative to the folder's descriptor,
 * streams it with copyAll and writeAll, and unlinks a partial target. The descriptor-based
 * ShownWorkText replaces the held path, when no digit follows it, with shownPath; the path-based
 * one looks up a held folder by the path itself or by its parent.
 */
#include "exchange/transfer/workfiles.h"

#include "core/data/dataerror.h"
#include "core/files/sharedpath.h"
#include "exchange/transfer/outgoingcopy.h"
#include "exchange/transfer/workowner.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vx {

namespace {

// Loops because write may put fewer bytes than asked; EINTR retries, and a zero or failed write
// gives false.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= put;
    }
    return true;
}

// True only when read reaches end of file (0); a read error or a short write gives false, leaving
// the copy partial.
bool copyAll(int from, int to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        if (!writeAll(to, buffer.data(), got)) return false;
    }
}

}  // namespace

bool CopyIntoWorkFolder(const QString& source, const HeldWorkFolder& work, const QString& name,
                        QString* error) {
    QString problem;
    const int from = OpenRegularFileToRead(source, &problem);
    if (from < 0) {
        if (error)
            *error = QFileInfo::exists(source) ? problem : FileNotFoundError(source).description();
        return false;
    }
    const QByteArray native = QFile::encodeName(name);
    // O_EXCL with O_NOFOLLOW makes the open fail on any existing name or link instead of writing
    // through it; 0600 leaves the file to its owner alone.
    const int to = ::openat(work.fd(), native.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool whole = to >= 0 && copyAll(from, to);
    ::close(from);
    if (to >= 0) ::close(to);
    if (whole) return true;
    // Only a file this call created is removed.
    if (to >= 0) ::unlinkat(work.fd(), native.constData(), 0);
    if (error) *error = CannotWriteCopyText(work.shownPath() + QLatin1Char('/') + name);
    return false;
}

QString ShownWorkText(QString text, const HeldWorkFolder& work) {
    // "/proc/self/fd/1" is no part of "/proc/self/fd/12".
    static const QString kNotADigit = QStringLiteral("(?![0-9])");
    return text.replace(QRegularExpression(QRegularExpression::escape(work.path()) + kNotADigit),
                        work.shownPath());
}

QString ShownWorkText(const QString& text, const QString& path) {
    const HeldWorkFolder* held = HeldWorkFolderAt(path);
    // A file inside the folder, such as "/proc/self/fd/12/a.db", finds the folder through its
    // parent.
    if (!held) held = HeldWorkFolderAt(QFileInfo(path).path());
    return held ? ShownWorkText(text, *held) : text;
}

}  // namespace vx
