#include "core/data/sqlexec.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <functional>

namespace vx {

namespace {

const QString kStepSavepoint = QStringLiteral("vx_step");
const QString kBatchSavepoint = QStringLiteral("vx_batch");

// PostgreSQL connections with a transaction begun here.
QSet<QString>& openServerTransactions() {
    static QSet<QString> names;
    return names;
}

// Connections running a series of statements as one step.
QSet<QString>& stepsInProgress() {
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

void bindAll(QSqlQuery& query, const SqlDialect& dialect, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, dialect.bindValue(values[i]));
}

bool runStatement(QSqlQuery& query, const SqlDialect& dialect, const QString& sqlText,
                  const QVariantList& values) {
    // The server driver would otherwise fetch rows lazily and lose them to the
    // next statement on the connection; every result is read whole anyway.
    query.setForwardOnly(dialect.isSqlite());
    if (values.isEmpty()) return query.exec(sqlText);
    if (!query.prepare(sqlText)) return false;
    bindAll(query, dialect, values);
    return query.exec();
}

// Runs step on db. Inside a server transaction a failing statement is undone
// alone, so that the transaction stays usable for a retry.
void runGuarded(const QSqlDatabase& db, QSqlQuery& query, const std::function<bool()>& step) {
    if (!db.isOpen())
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The connection is not open."));
    const bool guarded = !SqlDialect(db).isSqlite() && InWriteTransaction(db) &&
                         !stepsInProgress().contains(db.connectionName());
    if (guarded) execPlain(db, QStringLiteral("SAVEPOINT ") + kStepSavepoint);
    if (step()) {
        if (guarded) execPlain(db, QStringLiteral("RELEASE SAVEPOINT ") + kStepSavepoint);
        return;
    }
    const DataError error = DataErrorFromSql(db, query.lastError());
    if (guarded) {
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kStepSavepoint);
    }
    throw error;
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
    QSqlQuery query(db);
    runGuarded(db, query, [&] { return runStatement(query, SqlDialect(db), sqlText, values); });
    return query;
}

QSqlQuery& PreparedStatement::run(const QSqlDatabase& db, const QString& sqlText,
                                  const QVariantList& values) {
    if (!prepared_ || sqlText != sqlText_ || db.connectionName() != connectionName_) {
        clear();
        query_ = QSqlQuery(db);
        sqlText_ = sqlText;
        connectionName_ = db.connectionName();
    }
    const SqlDialect dialect(db);
    query_.finish();
    runGuarded(db, query_, [&] {
        if (!prepared_) {
            query_.setForwardOnly(dialect.isSqlite());
            if (!query_.prepare(sqlText)) return false;
            prepared_ = true;
        }
        bindAll(query_, dialect, values);
        return query_.exec();
    });
    return query_;
}

void PreparedStatement::clear() {
    query_ = QSqlQuery();
    sqlText_.clear();
    connectionName_.clear();
    prepared_ = false;
}

bool HoldsWriteLock(const QSqlDatabase& db) {
    sqlite3* handle = sqliteHandle(db);
    return handle && sqlite3_txn_state(handle, "main") == SQLITE_TXN_WRITE;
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
    stepsInProgress().remove(connectionName);
}

bool RunAsOneStep(const QSqlDatabase& db, const std::function<void()>& work) {
    const QString name = db.connectionName();
    if (!InWriteTransaction(db) || stepsInProgress().contains(name)) {
        work();
        return false;
    }
    execPlain(db, QStringLiteral("SAVEPOINT ") + kBatchSavepoint);
    stepsInProgress().insert(name);
    try {
        work();
    } catch (...) {
        stepsInProgress().remove(name);
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kBatchSavepoint);
        undo.exec(QStringLiteral("RELEASE SAVEPOINT ") + kBatchSavepoint);
        throw;
    }
    stepsInProgress().remove(name);
    execPlain(db, QStringLiteral("RELEASE SAVEPOINT ") + kBatchSavepoint);
    return true;
}

}  // namespace vx
