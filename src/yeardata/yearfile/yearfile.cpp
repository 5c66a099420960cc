#include "yeardata/yearfile/yearfile.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedfolder.h"
#include "yeardata/yearfile/yearcheck.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vx {

namespace {

constexpr int kBusyTimeoutMs = 5000;

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("YearFile%1").arg(counter.fetchAndAddRelaxed(1));
}

bool flushToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void flushFolder(const QString& folder) {
    flushToDisk(folder);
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
    if (QFileInfo::exists(target)) {
        if (error) *error = QStringLiteral("The copy exists already: ") + target;
        return false;
    }
    SqliteFile file(source);
    if (!file.open(error)) return false;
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
    // Best effort: a file system without owners refuses it.
    ShareAsReplacement(replacement, target);
    if (!flushToDisk(replacement)) {
        if (error) *error = QStringLiteral("Cannot write ") + replacement;
        return false;
    }
    if (std::rename(QFile::encodeName(replacement).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = QStringLiteral("Cannot put %1 in place of %2: %3")
                         .arg(replacement, target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    flushFolder(QFileInfo(target).absolutePath());
    return true;
}

QStringList SqliteSideFiles(const QString& path) {
    return {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
            path + QStringLiteral("-shm")};
}

}  // namespace vx
