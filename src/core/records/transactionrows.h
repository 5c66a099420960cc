#pragma once

#include "core/records/numberedsave.h"
#include "core/records/transactionkey.h"

#include <QStringList>

namespace vx {

class Recordset;

// A per-patient record's header table and the way its fields and detail rows
// are written.
template <typename Record>
struct TransactionTables {
    QString headerTable;
    QString numberingTable;
    void (*writeHeader)(Recordset& header, const Record& record, bool isNew);
    void (*writeDetails)(const Record& record);
};

// Saves the record by its key (record.key) as RunNumberedSave does; once saved,
// record.key.number holds its number.
template <typename Record>
NumberedSaveOutcome SaveTransaction(Record& record, const TransactionTables<Record>& tables) {
    Record written = record;
    NumberedSave save;
    save.headerTable = tables.headerTable;
    save.keyCondition = kTransactionKeyCondition;
    save.keyValues = TransactionKeyValues(record.key);
    save.numberingTable = tables.numberingTable;
    save.writeHeader = [&](Recordset& header, bool isNew, qint32 number) {
        written.key.number = number;
        tables.writeHeader(header, written, isNew);
    };
    save.writeDetails = [&] { tables.writeDetails(written); };
    return RunNumberedSave(save, record.key.number);
}

// Removes every detail row of the key from the tables, before they are written again.
void DeleteTransactionDetails(const QStringList& detailTables, const TransactionKey& key);

// Marks the header deleted under privilegeKey at level 3, asked before the
// write lock. True when committed (or there was no number to mark); false when
// refused or failed (reported). clearSentMark also marks the header not yet
// sent: a deletion is a change the agency has not had.
bool MarkTransactionDeleted(const QString& headerTable, const TransactionKey& key,
                            const QString& privilegeKey, bool clearSentMark = false);

// The fee row (0-based) of a stored fee code, or -1 when the code names none of
// the rows.
int FeeRowOfCode(const QVariant& code, int rows);

}  // namespace vx
