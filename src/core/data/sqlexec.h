#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

// The engine's own handle of an open SQLite connection; null for any other.
sqlite3* SqliteHandle(const QSqlDatabase& db);

// Runs sqlText on db with values bound to its placeholders (?) in order and
// returns the executed query, positioned before its first row. A failure throws
// DataError. Inside a write transaction on PostgreSQL a failed statement is
// undone alone, so the transaction stays usable for a retry, as it does in SQLite.
QSqlQuery ExecuteSql(const QSqlDatabase& db, const QString& sqlText,
                     const QVariantList& values = {});

// A statement prepared once and run again and again with new values, as
// ExecuteSql runs it; for rows written one after another. It is prepared anew
// when the text or the connection changes. Keep it no longer than the operation.
class PreparedStatement {
public:
    // Runs sqlText with values bound in order; the result is read before the
    // next run. A failure throws DataError.
    QSqlQuery& run(const QSqlDatabase& db, const QString& sqlText, const QVariantList& values);
    void clear();

private:
    QSqlQuery query_;
    QString sqlText_;
    QString connectionName_;
    bool prepared_ = false;
};

// A statement run straight through the SQLite engine: prepared once while its
// text and connection stay, its values bound as the Qt driver binds them.
class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The statement with values bound, ready to step; reset it when done. A
    // failure throws DataError.
    sqlite3_stmt* bind(const QSqlDatabase& db, const QString& sqlText, const QVariantList& values);
    // Steps once and resets: done, or the failure thrown as DataError.
    void runOnce();
    // Steps to the next row: true on a row, false past the last one; a failure
    // resets the statement and is thrown as DataError.
    bool step();
    void clear();

private:
    sqlite3_stmt* statement_ = nullptr;
    QList<QByteArray> kept_;
    QSqlDatabase db_;
    QString sqlText_;
    QString connectionName_;
};

// Binds value at place (from 1) as the Qt driver binds it; SQLite's result code.
// A text's UTF-8 is held in kept, when given, until the statement is done with
// it (SQLite then takes no copy of its own).
int BindSqliteValue(sqlite3_stmt* statement, int place, const QVariant& value,
                    QList<QByteArray>* kept = nullptr);

// A column of the statement's current row as the Qt driver reads it: whole
// numbers as qlonglong, other numbers as double, text as QString, bytes as
// QByteArray, Null as a null text.
QVariant SqliteColumnValue(sqlite3_stmt* statement, int column);
// A text column of the current row as the Qt driver reads it.
QString SqliteColumnText(sqlite3_stmt* statement, int column);

// A statement that writes rows (INSERT, UPDATE or DELETE), prepared once and run
// again and again with new values, for writes of many rows. On SQLite the
// values are bound straight through the engine, as the Qt driver binds them
// (binding through QSqlQuery costs more than the insert itself); elsewhere it
// is a PreparedStatement. A failure throws DataError as ExecuteSql does. Keep it
// no longer than the operation, and never beyond its connection.
class WriteStatement {
public:
    void run(const QSqlDatabase& db, const QString& sqlText, const QVariantList& values);
    void clear();

private:
    SqliteStatement direct_;
    PreparedStatement elsewhere_;
};

// A lookup by key run again and again with new values, as a WriteStatement is:
// straight through the engine on SQLite (running a query through QSqlQuery
// costs several times the lookup itself), a PreparedStatement elsewhere. The
// rows come back whole, each value as the Qt driver reads it. For lookups of a
// few rows; keep it no longer than the operation.
class LookupStatement {
public:
    const QList<QVariantList>& run(const QSqlDatabase& db, const QString& sqlText,
                                   const QVariantList& values);
    void clear();

private:
    SqliteStatement direct_;
    PreparedStatement elsewhere_;
    QList<QVariantList> rows_;
};

// The transaction of a save. Begin takes the write lock at once (SQLite) or
// opens the transaction whose rows are locked as they are read (PostgreSQL); a
// lock held elsewhere beyond the short wait throws error 3260.
void BeginWriteTransaction(const QSqlDatabase& db);
// Throws when the commit fails. SQLite keeps the transaction open after a commit
// that met a lock, so it may be tried again; anything else ends it.
void CommitWriteTransaction(const QSqlDatabase& db);
// Rolls back the open transaction; nothing happens when none is open.
void RollbackWriteTransaction(const QSqlDatabase& db);
bool InWriteTransaction(const QSqlDatabase& db);
// True when the open transaction already holds the write lock of the database
// (SQLite); false where the server locks rows instead of the database.
bool HoldsWriteLock(const QSqlDatabase& db);
// Runs work, a series of statements, as one step of the open transaction: when
// one fails, none of them stays (the error is thrown on) and the transaction
// stays usable for a retry. On the server, the statements then share one
// savepoint instead of one each. Outside a transaction each statement stands
// alone. True when the series was run as one step.
bool RunAsOneStep(const QSqlDatabase& db, const std::function<void()>& work);
// Forgets what is known of a connection that is being closed.
void ForgetTransactionState(const QString& connectionName);

}  // namespace vx
