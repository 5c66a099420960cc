#include "years/yearadmin/compaction.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearfileinuse.h"

#include <QFile>
#include <QMap>
#include <QSqlQuery>

#include <optional>

namespace vx {

namespace {

constexpr int kBusyTimeoutMs = 5000;
const QString kGuardConnection = QStringLiteral("CompactionGuard");
const QString kSourceConnection = QStringLiteral("CompactionSource");
const QString kCopyConnection = QStringLiteral("CompactionCopy");

// One file open for the compaction, closed on every path.
class OpenFile {
public:
    OpenFile(const QString& name, const QString& path, bool readOnly) : name_(name) {
        SqliteOpenOptions options;
        options.busyTimeoutMs = kBusyTimeoutMs;
        options.foreignKeys = false;
        options.readOnly = readOnly;
        db_ = OpenSqliteConnection(name, path, options);
    }
    ~OpenFile() {
        db_ = QSqlDatabase();
        CloseConnection(name_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const QSqlDatabase& db() const { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};

void removeWithSideFiles(const QString& path) {
    QFile::remove(path);
    for (const QString& side : SqliteSideFiles(path)) QFile::remove(side);
}

// Row counts of every table, to compare the compacted copy with its source.
QMap<QString, qint64> rowCounts(const QSqlDatabase& db) {
    QMap<QString, qint64> counts;
    QSqlQuery tables = ExecuteSql(
        db,
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery count = ExecuteSql(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
        count.next();
        counts.insert(table.toLower(), count.value(0).toLongLong());
    }
    return counts;
}

// The snapshot is read on a connection of its own: the guard's write lock
// lets readers in, and VACUUM INTO runs outside any transaction.
void snapshot(const QString& yearFile, const QString& copy) {
    try {
        OpenFile source(kSourceConnection, yearFile, true);
        ExecuteSql(source.db(), QStringLiteral("VACUUM INTO ?"), {copy});
    } catch (const DataError&) {
        QFile::remove(copy);
        throw;
    }
    const QString problem = YearFileProblem(copy);
    if (problem.isEmpty()) return;
    QFile::remove(copy);
    RaiseDataError(DataErrorNumber::Damaged, problem);
}

void requireSameRows(const QSqlDatabase& source, const QString& copyPath) {
    const QMap<QString, qint64> before = rowCounts(source);
    OpenFile copy(kCopyConnection, copyPath, true);
    if (rowCounts(copy.db()) != before)
        RaiseDataError(DataErrorNumber::Unspecified,
                       QStringLiteral("The compacted copy does not hold the same rows."));
}

// A workstation that opened the year meanwhile would go on writing into the
// replaced file; its mark is made before it opens, so a last look finds it.
void requireUnused(const QString& yearFile) {
    if (IsYearFileInUse(yearFile))
        RaiseDataError(DataErrorNumber::Locked,
                       QStringLiteral("The service year's file is open on another workstation."));
}

void replace(const QString& copy, const QString& yearFile) {
    QString reason;
    if (!ReplaceFileAtomically(copy, yearFile, &reason))
        RaiseDataError(DataErrorNumber::Unspecified, reason);
}

// Throws DataError, with the number the failure box shows, when the year file
// keeps its place.
void compact(const QString& yearFile, const QString& secondFile) {
    removeWithSideFiles(secondFile);
    requireUnused(yearFile);
    OpenFile guard(kGuardConnection, yearFile, false);
    ExecuteSql(guard.db(), QStringLiteral("BEGIN IMMEDIATE"));
    try {
        snapshot(yearFile, secondFile);
        requireSameRows(guard.db(), secondFile);
        requireUnused(yearFile);
        replace(secondFile, yearFile);
    } catch (...) {
        QSqlQuery(guard.db()).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    QSqlQuery(guard.db()).exec(QStringLiteral("ROLLBACK"));
}

}  // namespace

bool CompactYearFile(const QString& yearFile, const QString& secondFile, QString* error) {
    try {
        compact(yearFile, secondFile);
        return true;
    } catch (const DataError& failure) {
        if (error) *error = failure.description();
        return false;
    }
}

bool CompactDataFile(const QString& yearFile, const QString& secondFile) {
    SetBusyCursor(kPointerHourglass);
    std::optional<DataError> failure;
    try {
        compact(yearFile, secondFile);
    } catch (const DataError& error) {
        failure = error;
    }
    SetBusyCursor(kPointerDefault);
    if (failure)
        PlatformMessageBox(QStringLiteral("There was a problem compacting your database.\n") +
                               QString::number(failure->number()) + failure->description(),
                           QStringLiteral("Compact"), QStringLiteral("critical"));
    return !failure;
}

}  // namespace vx
