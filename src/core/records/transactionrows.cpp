/*
 * Deletes and soft-deletes a per-patient transaction's rows by its four-part key, and maps stored
 * fee codes to fee rows. DeleteTransactionDetails clears the key's detail rows table by table.
 * MarkTransactionDeleted checks the privilege first, then sets the header's Deleted flag inside
 * its own write transaction, running each step through RunWriteStep so the first failure stops the
 * rest. FeeRowOfCode turns a 1-based stored code into a 0-based row index.
 */
#include "core/records/transactionrows.h"

#include "core/data/dataaccess.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/forms/recordsave.h"

namespace vx {

// Every table is given the same key condition and values; an empty list deletes nothing.
void DeleteTransactionDetails(const QStringList& detailTables, const TransactionKey& key) {
    const QSqlDatabase db = DataConnection();
    for (const QString& table : detailTables)
        ExecuteSql(db, QStringLiteral("DELETE FROM ") + table + kTransactionKeyCondition,
                   TransactionKeyValues(key));
}

bool MarkTransactionDeleted(const QString& headerTable, const TransactionKey& key,
                            const QString& privilegeKey, bool clearSentMark) {
    bool allowed = false;
    // The privilege check runs inside RunWriteStep, so an error in the check returns false just as
    // a refusal does.
    if (!RunWriteStep([&] { allowed = CheckPrivilege(privilegeKey, LevelAddDelete); }))
        return false;
    if (!allowed) return false;
    // An unsaved record (number 0) has no header row to mark, so it counts as success once the
    // privilege has passed.
    if (key.number == 0) return true;
    const QSqlDatabase db = DataConnection();
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return false;
    if (!RunWriteStep([&] {
            // With clearSentMark, "Exported = 0" is added to the same SET clause, so both flags
            // change in one statement.
            ExecuteSql(db,
                       QStringLiteral("UPDATE ") + headerTable +
                           QStringLiteral(" SET Deleted = 1") +
                           (clearSentMark ? QStringLiteral(", Exported = 0") : QString()) +
                           kTransactionKeyCondition,
                       TransactionKeyValues(key));
        }))
        return false;
    return RunWriteStep([&] { CommitWriteTransaction(db); });
}

int FeeRowOfCode(const QVariant& code, int rows) {
    bool ok = false;
    const int number = code.toString().trimmed().toInt(&ok);
    // Example with rows 5: code " 3 " is trimmed to "3" and gives row 2; "0", "6" or "abc" give
    // -1.
    return ok && number >= 1 && number <= rows ? number - 1 : -1;
}

}  // namespace vx
