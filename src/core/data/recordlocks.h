#pragma once

#include "core/data/dataerror.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"

#include <QString>

#include <functional>
#include <optional>

namespace vx {

// Saves and deletes run in one transaction on DataConnection:
//   BeginWriteTransaction, read the record by its key, AddNewWithRetry and
//   NextTransactionNumber (new) or UpdateWithRetry (existing), SetFieldValue and
//   update(), detail rows, CommitWriteTransaction.
// A DataError at any step goes to HandleDataError: 0 repeats that step, -1 ends
// the save as failed with everything rolled back.

// The next number of tableName for the hospital, drawn inside the caller's
// transaction; the numbering row is created (the code in both hospital columns)
// when missing. Errors are raised in the caller.
qint32 NextTransactionNumber(const QString& tableName, const QString& hospitalCode);

// Numbers of one series drawn one after another inside one transaction on
// DataConnection, as NextTransactionNumber draws them: the first draw reads (or
// creates) the numbering row, later ones only write the next number back. After
// the transaction, or a part of it, was rolled back, restart() before drawing.
class TransactionNumberSeries {
public:
    TransactionNumberSeries(const QString& tableName, const QString& hospitalCode)
        : tableName_(tableName), hospitalCode_(hospitalCode) {}
    qint32 next();
    void restart() { last_.reset(); }

private:
    QString tableName_;
    QString hospitalCode_;
    std::optional<qint32> last_;
    WriteStatement update_;
};

// Starts a new row on recordset. A lock asks the user to retry for as long as
// it lasts and the user says Yes; No, or a damaged database, throws error 32767
// for the caller's error path. Any other error is thrown on to that path too.
bool AddNewWithRetry(Recordset& recordset);
// Writes the current row back unchanged, so that another user's lock is met
// before anything changes; retries as AddNewWithRetry does.
bool UpdateWithRetry(Recordset& recordset);

// The question a save asks when a lock outlasted its wait: true when the user
// chose to try again. The status bar says the program waits for the lock while
// the question is shown, and is cleared once it is answered.
bool AskLockRetry();

// Runs step, one statement or a few that belong together, as work that is no
// save meets a lock: when the lock outlasts the connection's wait the user is
// asked AskLockRetry's question, Yes runs the step again and No gives up. True
// when the step ran, false when the user gave up; any other error is thrown on.
bool RunWithLockRetry(const std::function<void()>& step);

// The common error path of saves and deletes: 0 when the user chose to retry a
// locked row (the transaction stays open), -1 when the transaction on
// DataConnection was rolled back after a message.
qint16 HandleDataError(const DataError& error);

}  // namespace vx
