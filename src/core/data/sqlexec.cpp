/*
 * Runs statements for both engines and keeps the transaction state the save path relies on.
 * ExecuteSql and PreparedStatement go through Qt's driver and runGuarded. On a PostgreSQL write
 * transaction, runGuarded wraps each statement in a savepoint so a failure leaves the transaction
 * usable. SqliteStatement talks to the sqlite3 API directly; WriteStatement and LookupStatement
 * take that direct path on SQLite and the Qt path on PostgreSQL. Process-wide sets keyed by
 * connection name record PostgreSQL transactions begun here and connections inside RunAsOneStep,
 * which itself turns off per-statement guarding.
 */
#include "core/data/sqlexec.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"

#include <QDateTime>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>

#include <functional>

namespace vx {

namespace {

// The per-statement savepoint and the savepoint of a whole step have different names, and
// runGuarded skips its own while a step is in progress.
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

// A statement's text is mostly the very literal of the last run: no need to
// compare it character by character.
bool sameText(const QString& a, const QString& b) {
    // Identical data pointer and length settle equality at once; any other pair falls back to a
    // full comparison.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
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
    // Without values the text runs unprepared; with values it is prepared and bound by position.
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
    // Guarding is needed only on PostgreSQL, where a failed statement aborts the whole
    // transaction. Inside RunAsOneStep the step's own savepoint does the undoing.
    const bool guarded = !SqlDialect(db).isSqlite() && InWriteTransaction(db) &&
                         !stepsInProgress().contains(db.connectionName());
    if (guarded) execPlain(db, QStringLiteral("SAVEPOINT ") + kStepSavepoint);
    if (step()) {
        if (guarded) execPlain(db, QStringLiteral("RELEASE SAVEPOINT ") + kStepSavepoint);
        return;
    }
    // The error is taken from the failed query before the rollback runs, and the rollback's own
    // result is ignored.
    const DataError error = DataErrorFromSql(db, query.lastError());
    if (guarded) {
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kStepSavepoint);
    }
    throw error;
}

}  // namespace

// The Qt SQLite driver exposes its sqlite3* inside a QVariant. Any other handle type, including
// PostgreSQL's, gives nullptr.
sqlite3* SqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

bool InWriteTransaction(const QSqlDatabase& db) {
    if (SqlDialect(db).isSqlite()) {
        sqlite3* handle = SqliteHandle(db);
        // With autocommit off, SQLite has an open transaction.
        return handle && sqlite3_get_autocommit(handle) == 0;
    }
    // PostgreSQL transactions are known only from the bookkeeping of BeginWriteTransaction and its
    // counterparts.
    return openServerTransactions().contains(db.connectionName());
}

QSqlQuery ExecuteSql(const QSqlDatabase& db, const QString& sqlText, const QVariantList& values) {
    QSqlQuery query(db);
    runGuarded(db, query, [&] { return runStatement(query, SqlDialect(db), sqlText, values); });
    return query;
}

QSqlQuery& PreparedStatement::run(const QSqlDatabase& db, const QString& sqlText,
                                  const QVariantList& values) {
    // The statement is prepared again only when the text or the connection changes.
    if (!prepared_ || !sameText(sqlText, sqlText_) || db.connectionName() != connectionName_) {
        clear();
        query_ = QSqlQuery(db);
        sqlText_ = sqlText;
        connectionName_ = db.connectionName();
    }
    const SqlDialect dialect(db);
    // Any result of the previous run is released before binding again.
    query_.finish();
    runGuarded(db, query_, [&] {
        if (!prepared_) {
            query_.setForwardOnly(dialect.isSqlite());
            if (!query_.prepare(sqlText)) return false;
            // Set only after a successful prepare, so a failed prepare is tried again on the next
            // run.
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

namespace {

// The message is read from the handle right after the failure. The code travels as the native
// error code, so errorNumber maps it like a driver error.
DataError sqliteFailure(const QSqlDatabase& db, sqlite3* handle, const QString& what, int code) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
    return DataErrorFromSql(
        db, QSqlError(what, message, QSqlError::StatementError, QString::number(code)));
}

// Text goes in as UTF-8, the file's own encoding, which SQLite would otherwise
// translate to at every step, slowly. A text holding surrogates goes in as it
// is, so that SQLite alone decides what an unpaired one becomes.
int bindText(sqlite3_stmt* statement, int place, const QString& text, QList<QByteArray>* kept) {
    const bool surrogates =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    if (surrogates)
        return sqlite3_bind_text16(statement, place, text.utf16(), int(text.size() * sizeof(QChar)),
                                   SQLITE_TRANSIENT);
    QByteArray utf8 = text.toUtf8();
    if (!kept)
        return sqlite3_bind_text(statement, place, utf8.constData(), int(utf8.size()),
                                 SQLITE_TRANSIENT);
    // The UTF-8 bytes are kept alive in kept, so SQLite may point at them (SQLITE_STATIC) without
    // copying. They must outlive the binding.
    kept->append(std::move(utf8));
    return sqlite3_bind_text(statement, place, kept->constLast().constData(),
                             int(kept->constLast().size()), SQLITE_STATIC);
}

// The values the Qt driver binds as Null: besides an empty variant, a null
// text, date or byte array, which QVariant itself no longer calls null.
bool boundAsNull(const QVariant& value) {
    if (value.isNull()) return true;
    switch (value.typeId()) {
        case QMetaType::QString:
            return static_cast<const QString*>(value.constData())->isNull();
        case QMetaType::QByteArray:
            return static_cast<const QByteArray*>(value.constData())->isNull();
        case QMetaType::QDate:
            return static_cast<const QDate*>(value.constData())->isNull();
        case QMetaType::QDateTime:
            return static_cast<const QDateTime*>(value.constData())->isNull();
        case QMetaType::QTime:
            return static_cast<const QTime*>(value.constData())->isNull();
        default:
            return false;
    }
}

}  // namespace

int BindSqliteValue(sqlite3_stmt* statement, int place, const QVariant& value,
                    QList<QByteArray>* kept) {
    if (boundAsNull(value)) return sqlite3_bind_null(statement, place);
    switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // bytes is local, so SQLite copies it (SQLITE_TRANSIENT).
            return sqlite3_bind_blob(statement, place, bytes.constData(), int(bytes.size()),
                                     SQLITE_TRANSIENT);
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            // A Bool binds as 0 or 1.
            return sqlite3_bind_int(statement, place, value.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(statement, place, value.toDouble());
        // An unsigned int may exceed int's range, so it binds as a 64-bit integer.
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(statement, place, value.toLongLong());
        case QMetaType::QDateTime:
            return bindText(statement, place, value.toDateTime().toString(Qt::ISODateWithMs), kept);
        case QMetaType::QTime:
            return bindText(statement, place,
                            value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")), kept);
        default:
            return bindText(statement, place, value.toString(), kept);
    }
}

SqliteStatement::~SqliteStatement() {
    clear();
}

// Finalizing frees the prepared statement; kept texts are dropped only after that, once nothing
// points at them.
void SqliteStatement::clear() {
    if (statement_) sqlite3_finalize(statement_);
    statement_ = nullptr;
    kept_.clear();
    db_ = QSqlDatabase();
    sqlText_.clear();
    connectionName_.clear();
}

sqlite3_stmt* SqliteStatement::bind(const QSqlDatabase& db, const QString& sqlText,
                                    const QVariantList& values) {
    sqlite3* handle = SqliteHandle(db);
    if (!handle)
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The connection is not open."));
    // The handle check catches a connection reopened under the same name, whose old statement
    // belongs to a closed handle.
    if (!statement_ || !sameText(sqlText, sqlText_) || db.connectionName() != connectionName_ ||
        sqlite3_db_handle(statement_) != handle) {
        clear();
        const int prepared = sqlite3_prepare16_v2(
            handle, sqlText.utf16(), int(sqlText.size() * sizeof(QChar)), &statement_, nullptr);
        if (prepared != SQLITE_OK) {
            // The error is built while the handle still holds the message, and only then is the
            // statement cleared.
            const DataError error =
                sqliteFailure(db, handle, QStringLiteral("Unable to execute statement"), prepared);
            clear();
            throw error;
        }
        db_ = db;
        sqlText_ = sqlText;
        connectionName_ = db.connectionName();
    } else {
        // Its rows may not all have been read; its texts are let go.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    // The old texts are dropped only after reset and clear_bindings, so no binding points at freed
    // bytes.
    kept_.clear();
    const int count = sqlite3_bind_parameter_count(statement_);
    // A count mismatch throws with the statement still prepared, and nothing is bound.
    if (count != values.size())
        RaiseDataError(DataErrorNumber::Unspecified, QStringLiteral("Parameter count mismatch"));
    const SqlDialect dialect(db);
    for (int i = 0; i < count; ++i) {
        // SQLite places are 1-based. Values pass through bindValue first, so dates and date-times
        // arrive here already as text.
        const int bound =
            BindSqliteValue(statement_, i + 1, dialect.bindValue(values.at(i)), &kept_);
        if (bound != SQLITE_OK) {
            sqlite3_reset(statement_);
            throw sqliteFailure(db, handle, QStringLiteral("Unable to bind parameters"), bound);
        }
    }
    return statement_;
}

void SqliteStatement::runOnce() {
    // A statement that returned a row is reset here; one that finished was already reset by
    // step().
    if (step()) sqlite3_reset(statement_);
}

bool SqliteStatement::step() {
    const int stepped = sqlite3_step(statement_);
    if (stepped == SQLITE_ROW) return true;
    // Reset readies the statement for the next run and, after a failure, returns the error code
    // that is reported.
    const int reset = sqlite3_reset(statement_);
    if (stepped != SQLITE_DONE)
        throw sqliteFailure(db_, sqlite3_db_handle(statement_),
                            QStringLiteral("Unable to fetch row"), reset);
    return false;
}

void WriteStatement::clear() {
    direct_.clear();
    elsewhere_.clear();
}

void WriteStatement::run(const QSqlDatabase& db, const QString& sqlText,
                         const QVariantList& values) {
    // PostgreSQL writes go through the Qt path with its savepoint guard. SQLite writes are bound
    // and stepped directly, without runGuarded.
    if (!SqlDialect(db).isSqlite()) {
        elsewhere_.run(db, sqlText, values);
        return;
    }
    direct_.bind(db, sqlText, values);
    direct_.runOnce();
}

// Text as the driver reads it: through SQLite's own conversion to UTF-16. Well
// formed UTF-8 below U+F000 (Thai included) converts to the same text, and Qt
// decodes it several times faster; the rest (characters beyond, which SQLite
// may replace, and malformed bytes) still goes through SQLite.
QString SqliteColumnText(sqlite3_stmt* statement, int column) {
    const QByteArrayView utf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              sqlite3_column_bytes(statement, column));
    const bool plain =
        std::none_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) >= 0xEF; });
    if (plain && utf8.isValidUtf8()) return QString::fromUtf8(utf8);
    return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(statement, column)),
                   sqlite3_column_bytes16(statement, column) / int(sizeof(QChar)));
}

QVariant SqliteColumnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement, column));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        case SQLITE_NULL:
            // A Null is returned as a null QString variant rather than an empty QVariant.
            return QVariant(QMetaType::fromType<QString>());
        default:
            // SQLITE_TEXT and any other type are read as text.
            return SqliteColumnText(statement, column);
    }
}

void LookupStatement::clear() {
    direct_.clear();
    elsewhere_.clear();
    rows_.clear();
}

// The returned list is a member and is replaced by the next run.
const QList<QVariantList>& LookupStatement::run(const QSqlDatabase& db, const QString& sqlText,
                                                const QVariantList& values) {
    rows_.clear();
    if (!SqlDialect(db).isSqlite()) {
        QSqlQuery& query = elsewhere_.run(db, sqlText, values);
        const int columns = query.record().count();
        while (query.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i) row.append(query.value(i));
            rows_.append(std::move(row));
        }
        query.finish();
        return rows_;
    }
    sqlite3_stmt* statement = direct_.bind(db, sqlText, values);
    const int columns = sqlite3_column_count(statement);
    // step() resets the statement when the rows run out, so it is ready for the next run.
    while (direct_.step()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) row.append(SqliteColumnValue(statement, i));
        rows_.append(std::move(row));
    }
    return rows_;
}

bool HoldsWriteLock(const QSqlDatabase& db) {
    sqlite3* handle = SqliteHandle(db);
    // Only SQLite reports this. PostgreSQL has no sqlite3 handle, so it always gives false.
    return handle && sqlite3_txn_state(handle, "main") == SQLITE_TXN_WRITE;
}

void BeginWriteTransaction(const QSqlDatabase& db) {
    const SqlDialect dialect(db);
    if (!db.isOpen())
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The connection is not open."));
    execPlain(db, dialect.beginWriteTransaction());
    // The name is recorded only after BEGIN succeeds, so a failed begin leaves no trace.
    if (!dialect.isSqlite()) openServerTransactions().insert(db.connectionName());
}

void CommitWriteTransaction(const QSqlDatabase& db) {
    if (SqlDialect(db).isSqlite()) {
        // A failing COMMIT, for example when the file is busy, throws with the transaction still
        // open.
        execPlain(db, QStringLiteral("COMMIT"));
        return;
    }
    // The name is removed before committing, so even a failed commit leaves the connection counted
    // as outside a transaction.
    openServerTransactions().remove(db.connectionName());
    // QSqlDatabase::commit notices a transaction that the server rolled back.
    QSqlDatabase handle = db;
    if (!handle.commit()) {
        const QSqlError error = handle.lastError();
        // An error with no native code is taken to be the server's earlier rollback rather than a
        // failure of the commit statement.
        if (error.nativeErrorCode().isEmpty())
            RaiseDataError(DataErrorNumber::Unspecified,
                           QStringLiteral("The transaction was rolled back by the server."));
        throw DataErrorFromSql(db, error);
    }
}

void RollbackWriteTransaction(const QSqlDatabase& db) {
    if (!db.isOpen()) return;
    if (SqlDialect(db).isSqlite()) {
        // ROLLBACK without an open transaction would fail, so it is skipped.
        if (!InWriteTransaction(db)) return;
    } else {
        openServerTransactions().remove(db.connectionName());
    }
    QSqlQuery query(db);
    // The rollback's result is ignored; this runs on error paths.
    query.exec(QStringLiteral("ROLLBACK"));
}

void ForgetTransactionState(const QString& connectionName) {
    // Clears both records for a connection name, so a new connection under that name does not
    // inherit them.
    openServerTransactions().remove(connectionName);
    stepsInProgress().remove(connectionName);
}

bool RunAsOneStep(const QSqlDatabase& db, const std::function<void()>& work) {
    const QString name = db.connectionName();
    // Outside a transaction, or nested in another step, work runs bare and false is returned.
    if (!InWriteTransaction(db) || stepsInProgress().contains(name)) {
        work();
        return false;
    }
    execPlain(db, QStringLiteral("SAVEPOINT ") + kBatchSavepoint);
    // Marking the connection turns off runGuarded's per-statement savepoints for the duration of
    // work.
    stepsInProgress().insert(name);
    try {
        work();
    } catch (...) {
        stepsInProgress().remove(name);
        QSqlQuery undo(db);
        // Undoes everything work wrote and then releases the savepoint, so the transaction goes on
        // without the step's changes before the error is thrown on.
        undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kBatchSavepoint);
        undo.exec(QStringLiteral("RELEASE SAVEPOINT ") + kBatchSavepoint);
        throw;
    }
    stepsInProgress().remove(name);
    execPlain(db, QStringLiteral("RELEASE SAVEPOINT ") + kBatchSavepoint);
    return true;
}

}  // namespace vx
