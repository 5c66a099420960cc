#include "yeardata/yearfile/yearfile.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "yeardata/yearfile/yearcheck.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vx {

namespace {

constexpr int kBusyTimeoutMs = 5000;

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("YearFile%1").arg(counter.fetchAndAddRelaxed(1));
}

bool flushToDisk(const QString& path) {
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
        if (error) *error = failure.description();
        return false;
    }
}

}  // namespace

SqliteFile::SqliteFile(const QString& path, bool readOnly)
    : path_(path), name_(nextConnectionName()), readOnly_(readOnly) {}

SqliteFile::~SqliteFile() {
    CloseConnection(name_);
}

bool SqliteFile::open(QString* error) {
    SqliteOpenOptions options;
    options.busyTimeoutMs = kBusyTimeoutMs;
    options.foreignKeys = false;
    options.readOnly = readOnly_;
    return succeeds([&] { OpenSqliteConnection(name_, path_, options); }, error);
}

QSqlDatabase SqliteFile::db() const {
    return QSqlDatabase::database(name_, false);
}

bool SqliteFile::exec(const QString& statement, QString* error) {
    return succeeds([&] { ExecuteSql(db(), statement); }, error);
}

bool SnapshotSqliteFile(const QString& source, const QString& target, QString* error) {
    SqliteFile file(source);
    if (!file.open(error)) return false;
    // Made here first: the engine would write through a link left at target.
    if (!CreateNewSharedFile(target, error)) return false;
    if (succeeds([&] { ExecuteSql(file.db(), QStringLiteral("VACUUM INTO ?"), {target}); },
                 error)) {
        // The engine makes its new files 0644 under any umask.
        ShareNewFile(target);
        return true;
    }
    QFile::remove(target);
    return false;
}

QString YearFileProblem(const QString& path) {
    return CheckYearFile(path).problem;
}

bool SnapshotYearFile(const QString& yearFile, const QString& target, QString* error) {
    if (!SnapshotSqliteFile(yearFile, target, error)) return false;
    const QString problem = YearFileProblem(target);
    if (problem.isEmpty()) return true;
    if (error) *error = problem;
    QFile::remove(target);
    return false;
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
    if (folder.isValid()) problem = SharedFileProblem(folder.fd(), name, target);
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    // Best effort: a file system without owners refuses it.
    ReplacementShare(folder.fd(), name).applyTo(replacement);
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
    const FolderHandle fromFolder = from.absolutePath() == folderPath
                                        ? FolderHandle(::dup(folder.fd()))
                                        : OpenSharedFolder(from.absolutePath(), false, &problem);
    if (!fromFolder.isValid() ||
        ::renameat(fromFolder.fd(), QFile::encodeName(from.fileName()).constData(), folder.fd(),
                   QFile::encodeName(name).constData()) != 0) {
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
    return {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
            path + QStringLiteral("-shm")};
}

}  // namespace vx
