/*
 * Fills a package database from a source SQLite file. FillPackageDatabase opens the database on a
 * named connection of its own and attaches the source under kPackageSource. It then runs the
 * caller's work inside one transaction. CopyTableByName is meant to be called from that work: it
 * copies one table from the attached source into the same table of main.
 */
#include "exchange/packages/packagefill.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "yeardata/schema/schema.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace vx {

namespace {

// One fixed connection name, closed again whether the fill succeeds or fails.
const QString kConnection = QStringLiteral("ExchangePackageDatabase");

// The outcome is ignored, so a failing ROLLBACK cannot replace the exception already being
// rethrown.
void quietly(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.exec(sql);
}

}  // namespace

void FillPackageDatabase(const QString& databasePath, const QString& sourceFile,
                         const std::function<void(const QSqlDatabase& db)>& work) {
    // Attaching a missing file would make an empty one.
    if (!QFileInfo::exists(sourceFile)) throw FileNotFoundError(sourceFile);
    try {
        const QSqlDatabase db = OpenSqliteConnection(kConnection, databasePath);
        // A fresh copy that a failure throws away needs no journal on disk.
        ExecuteSql(db, QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
        AttachSqliteFile(db, sourceFile, kPackageSource);
        // The explicit BEGIN makes every statement of work commit or roll back together.
        ExecuteSql(db, QStringLiteral("BEGIN"));
        try {
            work(db);
            ExecuteSql(db, QStringLiteral("COMMIT"));
        } catch (...) {
            quietly(db, QStringLiteral("ROLLBACK"));
            throw;
        }
        // The source is detached only after the commit has succeeded.
        ExecuteSql(db, QStringLiteral("DETACH DATABASE ") + kPackageSource);
    } catch (...) {
        // This also catches a failure to open, set the journal or attach, so the connection never
        // stays open.
        CloseConnection(kConnection);
        throw;
    }
    CloseConnection(kConnection);
}

void CopyTableByName(const QSqlDatabase& db, const QString& table) {
    const schema::TableDef* def = schema::findTable(table);
    // An unknown table raises ItemNotFound before any SQL is built.
    if (!def) RaiseDataError(DataErrorNumber::ItemNotFound, QStringLiteral("No table ") + table);
    // Both sides use the same schema column list, so columns are matched by name and not by
    // position.
    const QString columns = def->columnNames(schema::Flavour::Access).join(QStringLiteral(", "));
    ExecuteSql(db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1")
                       .arg(table, columns, kPackageSource));
}

}  // namespace vx
