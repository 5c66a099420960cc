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

// Remembers the rows of staged (the file's rows of the header table t, every
// column of the template) with this receipt's marks: receiveDate, an SQL date,
// and onTime, an SQL expression over a staged row.
void NoteReceivedServices(const QSqlDatabase& central, const ReceivedTable& t,
                          const QString& staged, const QString& receiveDate, const QString& onTime);

// rows (the written columns of t, then rcv_once and rcv_on_time) followed by
// the marks each takes: ReceivedOnce (0 where an earlier receipt carried the
// row), OnTime, ReceiveDate, those of the row as remembered by
// NoteReceivedServices (receiveDate where it is not).
QString ServiceMarkedRows(const ReceivedTable& t, const QString& rows, const QString& receiveDate);

// The update of a found header of t: its columns as received (updates), the
// marks those of the received row, the first-receipt mark lost unless another
// patient's service new to the agency took the number.
QString FoundServiceUpdate(const ReceivedTable& t, const QString& updates);
// The condition that a found header's marks change even when nothing else of
// it does.
QString FoundServiceMarksChange(const ReceivedTable& t);

// The upsert of the header rows of t, the rows it writes noted for
// SetServiceMarks as the entries NoteReceivedServices changed are.
QString NotingWrittenRows(const ReceivedTable& t, const QString& upsert);

// After the rows are written: every held row of a card whose entries the
// receipt changed (NoteReceivedServices), or of a card held under their
// numbers, takes its service's marks where they are not its own; earlier
// marks make it no longer first received, its own make it first received.
void SetServiceMarks(const QSqlDatabase& central, const ReceivedTable& t);

}  // namespace vx
