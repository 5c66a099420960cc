#include "years/yearadmin/compaction.h"

#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearfileinuse.h"

#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

namespace vx {

namespace {

void removeWithSideFiles(const QString& path) {
    QFile::remove(path);
    for (const QString& side : SqliteSideFiles(path)) QFile::remove(side);
}

// Row counts of every table, to compare the compacted copy with its source.
bool rowCounts(SqliteFile& file, QMap<QString, qint64>* counts, QString* error) {
    QSqlQuery tables(file.db());
    if (!tables.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
        *error = tables.lastError().text();
        return false;
    }
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery count(file.db());
        if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)) ||
            !count.next()) {
            *error = count.lastError().text();
            return false;
        }
        counts->insert(table.toLower(), count.value(0).toLongLong());
    }
    return true;
}

bool sameRows(SqliteFile& source, const QString& copyPath, QString* error) {
    SqliteFile copy(copyPath, true);
    QMap<QString, qint64> before, after;
    if (!rowCounts(source, &before, error) || !copy.open(error) || !rowCounts(copy, &after, error))
        return false;
    if (before == after) return true;
    *error = QStringLiteral("The compacted copy does not hold the same rows.");
    return false;
}

// A workstation that opened the year meanwhile would go on writing into the
// replaced file; its mark is made before it opens, so a last look finds it.
bool stillUnused(const QString& yearFile, QString* error) {
    if (!IsYearFileInUse(yearFile)) return true;
    *error = QStringLiteral("The service year's file is open on another workstation.");
    return false;
}

}  // namespace

bool CompactYearFile(const QString& yearFile, const QString& secondFile, QString* error) {
    removeWithSideFiles(secondFile);
    if (!stillUnused(yearFile, error)) return false;
    SqliteFile guard(yearFile);
    if (!guard.open(error) || !guard.exec(QStringLiteral("BEGIN IMMEDIATE"), error)) return false;
    const bool done = SnapshotYearFile(yearFile, secondFile, error) &&
                      sameRows(guard, secondFile, error) && stillUnused(yearFile, error) &&
                      ReplaceFileAtomically(secondFile, yearFile, error);
    guard.exec(QStringLiteral("ROLLBACK"), nullptr);
    return done;
}

bool CompactDataFile(const QString& yearFile, const QString& secondFile) {
    SetBusyCursor(kPointerHourglass);
    QString error;
    const bool done = CompactYearFile(yearFile, secondFile, &error);
    SetBusyCursor(kPointerDefault);
    if (!done)
        PlatformMessageBox(
            QStringLiteral("There was a problem compacting your database.\n") + error,
            QStringLiteral("Compact"), QStringLiteral("critical"));
    return done;
}

}  // namespace vx
