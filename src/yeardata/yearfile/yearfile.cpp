/*
 * Copies, verifies and swaps SQLite year files. SqliteFile is a private connection under a name
 * unique to the object, opened with a busy wait and foreign keys off, and closed in the
 * destructor. SnapshotYearFileInto makes an empty file in a folder held by descriptor, fills it
 * with VACUUM INTO, and checks the copy with CheckYearFile. CopyFileInto copies bytes and flushes
 * them, and ReplaceFileAtomically renames a flushed replacement over its target within the held
 * folder. New files are made with O_EXCL and O_NOFOLLOW, and a failed copy is removed only while
 * its name still refers to the device and inode recorded when it was made.
 */
#include "yeardata/yearfile/yearfile.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "yeardata/yearfile/yearcheck.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace vx {

namespace {

// How long an open or statement waits for another workstation's lock before it fails.
constexpr int kBusyTimeoutMs = 5000;

QString nextConnectionName() {
    // Each SqliteFile gets its own connection name (YearFile0, YearFile1, …); relaxed ordering is
    // enough because only distinct values are needed.
    static QAtomicInt counter;
    return QStringLiteral("YearFile%1").arg(counter.fetchAndAddRelaxed(1));
}

bool flushToDisk(const QString& path) {
    // O_NOFOLLOW makes a link at path fail to open instead of being flushed; O_NONBLOCK keeps a
    // FIFO from blocking the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Runs work; a data error becomes false with its description in error.
template <typename Work>
bool succeeds(Work work, QString* error) {
    try {
        work();
        return true;
    } catch (const DataError& failure) {
        // error may be null; the failure then only shows as false.
        if (error) *error = failure.description();
        return false;
    }
}

// Removes name from the folder only while it is still the file made there.
void removeMadeFile(int folderFd, const QString& name, const struct stat& made) {
    const QByteArray native = QFile::encodeName(name);
    struct stat now {};
    // AT_SYMLINK_NOFOLLOW examines the name itself; device and inode must both match made, so
    // anything put in its place since is left alone.
    if (::fstatat(folderFd, native.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == made.st_dev && now.st_ino == made.st_ino)
        ::unlinkat(folderFd, native.constData(), 0);
}

QString cannotMakeText(const QString& path, int error) {
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    return ThaiThenEnglish(QStringLiteral("ไม่สามารถสร้างไฟล์ %1 ได้ (%2)").arg(path, reason),
                           QStringLiteral("Cannot make the file %1: %2").arg(path, reason));
}

// The copy of the open file as name in the held folder: made there first
// (the engine would write through a link left at the name), then written by
// the engine through the folder. The made file's identity, or nothing after
// the copy was removed again.
std::optional<struct stat> snapshotInto(SqliteFile& file, int folderFd, const QString& name,
                                        const QString& shownFolder, QString* error) {
    const QString shown = QDir::toNativeSeparators(shownFolder + QLatin1Char('/') + name);
    // O_EXCL with O_NOFOLLOW fails when anything, a link included, already has the name; 0600
    // keeps the copy private until it is shared.
    const int fd = ::openat(folderFd, QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat made {};
    if (fd < 0 || ::fstat(fd, &made) != 0) {
        // errno is saved before close or the problem lookup can change it.
        const int reason = errno;
        if (fd >= 0) ::close(fd);
        if (error) {
            *error = SharedFileProblem(folderFd, name, shown);
            if (error->isEmpty()) *error = cannotMakeText(shown, reason);
        }
        return std::nullopt;
    }
    const bool copied = succeeds(
        [&] {
            // VACUUM INTO accepts an existing empty file, so it writes into the file just made,
            // reached through the held folder.
            ExecuteSql(file.db(), QStringLiteral("VACUUM INTO ?"),
                       {PathThroughFolder(folderFd, name)});
        },
        error);
    // The engine makes its new files 0644 under any umask.
    if (copied) ShareOpenedFile(folderFd, fd);
    ::close(fd);
    // The made file's identity lets the caller remove it if a later check fails.
    if (copied) return made;
    removeMadeFile(folderFd, name, made);
    return std::nullopt;
}

}  // namespace

SqliteFile::SqliteFile(const QString& path, bool readOnly)
    : path_(path), name_(nextConnectionName()), readOnly_(readOnly) {}

SqliteFile::~SqliteFile() {
    // Closes the connection under name_, so it does not outlive the object.
    CloseConnection(name_);
}

bool SqliteFile::open(QString* error) {
    SqliteOpenOptions options;
    options.busyTimeoutMs = kBusyTimeoutMs;
    options.foreignKeys = false;
    options.readOnly = readOnly_;
    // OpenSqliteConnection throws on failure; succeeds turns that into false and a reason.
    return succeeds([&] { OpenSqliteConnection(name_, path_, options); }, error);
}

QSqlDatabase SqliteFile::db() const {
    // false: returns the registered connection without opening it again.
    return QSqlDatabase::database(name_, false);
}

bool SqliteFile::exec(const QString& statement, QString* error) {
    return succeeds([&] { ExecuteSql(db(), statement); }, error);
}

QString YearFileProblem(const QString& path) {
    return CheckYearFile(path).problem;
}

bool SnapshotYearFileInto(const QString& yearFile, int folderFd, const QString& name,
                          const QString& shownFolder, QString* error) {
    // Opened for writing, the default.
    SqliteFile file(yearFile);
    if (!file.open(error)) return false;
    const std::optional<struct stat> made = snapshotInto(file, folderFd, name, shownFolder, error);
    if (made) {
        // The copy is checked through the held folder, the same way it was written.
        const QString problem = YearFileProblem(PathThroughFolder(folderFd, name));
        if (problem.isEmpty()) return true;
        if (error) *error = problem;
        removeMadeFile(folderFd, name, *made);
    }
    // Every failure, including the open's and snapshotInto's, is shown with the folder's name.
    if (error) *error = ShownWithFolderName(*error, shownFolder);
    return false;
}

bool CopyFileInto(const QString& source, int folderFd, const QString& name, int* failure) {
    QString problem;
    // Cleared so that a failure which sets no errno can be told apart below.
    errno = 0;
    const int from = OpenRegularFileToRead(source, &problem);
    if (from < 0) {
        // A FIFO or device in the file's place opens without an error.
        *failure = errno == 0 ? EINVAL : errno;
        return false;
    }
    const QByteArray native = QFile::encodeName(name);
    const int to = ::openat(folderFd, native.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    *failure = to < 0 ? errno : 0;
    std::vector<char> block(1 << 20);
    // read starts at 1 only to enter the loop; end of file (0) or any failure ends it.
    for (ssize_t read = 1; *failure == 0 && read > 0;) {
        errno = 0;
        read = ::read(from, block.data(), block.size());
        // A short write counts as a failure; EIO stands in when errno was left at 0.
        if (read < 0 || (read > 0 && ::write(to, block.data(), size_t(read)) != read))
            *failure = errno == 0 ? EIO : errno;
    }
    // Flushed before success is reported, as the header promises.
    if (*failure == 0 && ::fsync(to) != 0) *failure = errno;
    struct stat made {};
    // The identity is known only when the target opened and fstat succeeded; without it nothing is
    // removed.
    const bool known = to >= 0 && ::fstat(to, &made) == 0;
    if (to >= 0) ::close(to);
    ::close(from);
    // A partly written copy is removed only while the name still refers to it.
    if (*failure != 0 && known) removeMadeFile(folderFd, name, made);
    return *failure == 0;
}

bool SettleSqliteFile(const QString& path, QString* error) {
    // Opening reads the schema, which rolls back a journal left beside the file.
    return SqliteFile(path).open(error);
}

bool ReplaceFileAtomically(const QString& replacement, const QString& target, QString* error) {
    const QString folderPath = QFileInfo(target).absolutePath();
    const QString name = QFileInfo(target).fileName();
    QString problem;
    const FolderHandle folder = OpenSharedFolder(folderPath, false, &problem);
    // The target's name is checked inside the held folder, not through the path.
    if (folder.isValid()) problem = SharedFileProblem(folder.fd(), name, target);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    // Best effort: a file system without owners refuses it.
    ReplacementShare(folder.fd(), name).applyTo(replacement);
    // Flushed before the rename, so the name never points at data not yet on disk.
    if (!flushToDisk(replacement)) {
        if (error)
            *error = ThaiThenEnglish(QStringLiteral("ไม่สามารถเขียนไฟล์ ") + replacement,
                                     QStringLiteral("Cannot write ") + replacement);
        return false;
    }
    // Renamed within the folder held open: a link swapped in for the folder
    // cannot take the file elsewhere, and one swapped in for target is
    // replaced, not followed.
    const QFileInfo from(replacement);
    // The same folder is duplicated, so each handle closes its own descriptor.
    const FolderHandle fromFolder = from.absolutePath() == folderPath
                                        ? FolderHandle(::dup(folder.fd()))
                                        : OpenSharedFolder(from.absolutePath(), false, &problem);
    if (!fromFolder.isValid() ||
        ::renameat(fromFolder.fd(), QFile::encodeName(from.fileName()).constData(), folder.fd(),
                   QFile::encodeName(name).constData()) != 0) {
        // errno comes from the rename; when the source folder failed to open, its problem text is
        // used instead.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (error)
            *error = !problem.isEmpty()
                         ? problem
                         : ThaiThenEnglish(QStringLiteral("ไม่สามารถนำ %1 มาแทนที่ %2 ได้ (%3)")
                                               .arg(replacement, target, reason),
                                           QStringLiteral("Cannot put %1 in place of %2: %3")
                                               .arg(replacement, target, reason));
        return false;
    }
    ::fsync(folder.fd());
    return true;
}

QStringList SqliteSideFiles(const QString& path) {
    // Names of SQLite's rollback journal, write-ahead log and shared-memory file beside path.
    return {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
            path + QStringLiteral("-shm")};
}

}  // namespace vx
