#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace vx {

// Runs sqlText on db with values bound to its placeholders (?) in order and
// returns the executed query, positioned before its first row. A failure throws
// DataError. Inside a write transaction on PostgreSQL a failed statement is
// undone alone, so the transaction stays usable for a retry, as it does in SQLite.
QSqlQuery ExecuteSql(const QSqlDatabase& db, const QString& sqlText,
                     const QVariantList& values = {});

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
// Forgets what is known of a connection that is being closed.
void ForgetTransactionState(const QString& connectionName);

}  // namespace vx
