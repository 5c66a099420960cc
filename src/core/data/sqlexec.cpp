#include "core/data/sqlexec.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace vx {

namespace {

const QString kStepSavepoint = QStringLiteral("vx_step");

// PostgreSQL connections with a transaction begun here.
QSet<QString>& openServerTransactions() {
    static QSet<QString> names;
    return names;
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

void execPlain(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) throw DataErrorFromSql(db, query.lastError());
}

QSqlQuery runStatement(const QSqlDatabase& db, const QString& sqlText, const QVariantList& values) {
    if (!db.isOpen())
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The connection is not open."));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = false;
    if (values.isEmpty()) {
        ok = query.exec(sqlText);
    } else if (query.prepare(sqlText)) {
        const SqlDialect dialect(db);
        for (const QVariant& value : values) query.addBindValue(dialect.bindValue(value));
        ok = query.exec();
    }
    if (!ok) throw DataErrorFromSql(db, query.lastError());
    return query;
}

}  // namespace

bool InWriteTransaction(const QSqlDatabase& db) {
    if (SqlDialect(db).isSqlite()) {
        sqlite3* handle = sqliteHandle(db);
        return handle && sqlite3_get_autocommit(handle) == 0;
    }
    return openServerTransactions().contains(db.connectionName());
}

QSqlQuery ExecuteSql(const QSqlDatabase& db, const QString& sqlText, const QVariantList& values) {
    if (SqlDialect(db).isSqlite() || !InWriteTransaction(db))
        return runStatement(db, sqlText, values);
    execPlain(db, QStringLiteral("SAVEPOINT ") + kStepSavepoint);
    try {
        QSqlQuery query = runStatement(db, sqlText, values);
        execPlain(db, QStringLiteral("RELEASE SAVEPOINT ") + kStepSavepoint);
        return query;
    } catch (const DataError&) {
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kStepSavepoint);
        throw;
    }
}

void BeginWriteTransaction(const QSqlDatabase& db) {
    const SqlDialect dialect(db);
    if (!db.isOpen())
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The connection is not open."));
    execPlain(db, dialect.beginWriteTransaction());
    if (!dialect.isSqlite()) openServerTransactions().insert(db.connectionName());
}

void CommitWriteTransaction(const QSqlDatabase& db) {
    if (SqlDialect(db).isSqlite()) {
        execPlain(db, QStringLiteral("COMMIT"));
        return;
    }
    openServerTransactions().remove(db.connectionName());
    // QSqlDatabase::commit notices a transaction that the server rolled back.
    QSqlDatabase handle = db;
    if (!handle.commit()) {
        const QSqlError error = handle.lastError();
        if (error.nativeErrorCode().isEmpty())
            RaiseDataError(DataErrorNumber::Unspecified,
                           QStringLiteral("The transaction was rolled back by the server."));
        throw DataErrorFromSql(db, error);
    }
}

void RollbackWriteTransaction(const QSqlDatabase& db) {
    if (!db.isOpen()) return;
    if (SqlDialect(db).isSqlite()) {
        if (!InWriteTransaction(db)) return;
    } else {
        openServerTransactions().remove(db.connectionName());
    }
    QSqlQuery query(db);
    query.exec(QStringLiteral("ROLLBACK"));
}

void ForgetTransactionState(const QString& connectionName) {
    openServerTransactions().remove(connectionName);
}

}  // namespace vx
