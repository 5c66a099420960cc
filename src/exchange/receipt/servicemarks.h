#pragma once

#include "exchange/receipt/receivedtables.h"

#include <QSqlDatabase>
#include <QString>

namespace vx {

// The marks of a chronic service's first receipt (ReceiveDate, OnTime) are
// decided from everything the agency has received, so that the files of a month
// give the same marks in whatever order they arrive. Each row a file carries
// (hospital codes, number, card, date) is remembered with the earliest receipt
// that carried it and whether any carried it live (ChronicPaymentReceipts). Rows
// of one hospital and one card are one service when they were received live
// under the same number (the service moved to another date) or on the same date
// (one service per patient per day: renumbered by the main hospital's merge, or
// entered again); a row live and deleted is one row. A service carries the
// earliest marks among its rows, the earliest receive date first and on time
// before late on the same date. A row without a card is a service of its own.
// No rule looks at another card, so no row takes another patient's marks, and
// a row's marks are never later than the earliest receipt that carried it.

// Makes the table of received rows where the year lacks it, filled from the
// central rows' own marks and from the marks an earlier version kept apart (the
// table of those is then dropped): in a transaction of its own, before the
// receipt's. Throws DataError.
void PrepareServiceMarks(const QSqlDatabase& central);

// What the file's rows of a chronic service header were seen to repeat while
// they were staged; each true where not looked at.
struct StagedRepeats {
    bool keys = true;   // a key in two rows
    bool cards = true;  // a card of one hospital in two rows
};

// The file's rows of a header table as received: the written columns, then
// rcv_once and rcv_on_time; each row, or the last of each key where a key
// repeats.
struct ServiceRows {
    QString each;
    QString lastOfEachKey;
};

// The statements that write a header table's rows, each its %1 the rows with
// ReceivedOnce, OnTime and ReceiveDate: upsert for any row, insert for a row
// whose key no central row holds.
struct ServiceWriters {
    QString upsert;
    QString insert;
};

// Receives the file's rows of the header table t: each key's row is written
// and remembered with this receipt's marks: receiveDate, an SQL date, and
// onTime, an SQL expression over a row. A row takes the earlier of its
// remembered marks and this receipt's; ReceivedOnce is 0 where an earlier
// receipt carried its number and card.
void ReceiveServiceRows(const QSqlDatabase& central, const ReceivedTable& t,
                        const ServiceWriters& writers, const ServiceRows& rows,
                        const QString& receiveDate, const QString& onTime,
                        const StagedRepeats& repeats);

// The update of a found header of t: its columns as received (updates), the
// marks those of the received row, the first-receipt mark lost unless another
// patient's service new to the agency took the number.
QString FoundServiceUpdate(const ReceivedTable& t, const QString& updates);
// The condition that a found header's marks change even when nothing else of
// it does.
QString FoundServiceMarksChange(const ReceivedTable& t);

// After the rows are written: every held row of a card ReceiveServiceRows
// noted (its changed rows that sit beside another entry of their number or
// day, and the cards under their numbers that a reused number may join) takes
// its service's marks where they are not its own; earlier marks make it no
// longer first received, its own make it first received.
void SetServiceMarks(const QSqlDatabase& central, const ReceivedTable& t);

}  // namespace vx
