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

bool runStatement(QSqlQuery& query, const SqlDialect& dialect, const QString& sqlText,
                  const QVariantList& values) {
    // The server driver would otherwise fetch rows lazily and lose them to the
    // next statement on the connection; every result is read whole anyway.
    query.setForwardOnly(dialect.isSqlite());
    if (values.isEmpty()) return query.exec(sqlText);
    if (!query.prepare(sqlText)) return false;
    for (const QVariant& value : values) query.addBindValue(dialect.bindValue(value));
    return query.exec();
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
    if (!db.isOpen())
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The connection is not open."));
    const SqlDialect dialect(db);
    const bool guarded = !dialect.isSqlite() && InWriteTransaction(db);
    if (guarded) execPlain(db, QStringLiteral("SAVEPOINT ") + kStepSavepoint);
    QSqlQuery query(db);
    if (runStatement(query, dialect, sqlText, values)) {
        if (guarded) execPlain(db, QStringLiteral("RELEASE SAVEPOINT ") + kStepSavepoint);
        return query;
    }
    const DataError error = DataErrorFromSql(db, query.lastError());
    if (guarded) {
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kStepSavepoint);
    }
    throw error;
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
