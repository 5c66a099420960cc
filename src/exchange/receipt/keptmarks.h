#pragma once

#include "exchange/receipt/receivedtables.h"

#include <QSqlDatabase>
#include <QString>

namespace vx {

// The marks of a service's first receipt (ReceiveDate, OnTime) follow the
// service, not the number it travels under, for a header whose number the main
// hospital gives to another service (ReceivedTable::renumbered). The main
// hospital's own services are told by their number, which no merge changes. A
// network hospital's service is told by its hospital codes, card and date, and
// a received row under a held key of the same card is the held service,
// whatever its date (the network hospital may move a service to another day or
// month). A file's row under a key new to the agency, or another card under a
// held key, is a service new to the agency, unless its service left another
// key: the marks of a live held service whose key a file gave to another go to
// its live row under another key wherever it stands (in the file, held already,
// or in a later file; they wait apart from the header table meanwhile), when
// earlier than the row's own. Where only a later file can tell (a held row of
// the same card under its key on another date may be the service moved, or
// another service that took the number of the held one, renumbered), the row
// keeps the held marks, its own are kept beside them, and both are set right
// when the held service arrives under its new number. A deleted row takes no
// other row's marks and gives none.

// Makes the table that keeps the marks of services apart from their rows where
// an earlier version's year lacks it, and drops the index by service an earlier
// version kept: in a transaction of its own, before the receipt's. Throws
// DataError.
void PrepareKeptMarks(const QSqlDatabase& central);

// A receipt's rows of a renumbered header table t: rows, a query of the
// written columns with the marks of a first receipt (rcv_once, rcv_on_time)
// and one row per key; staged, the work table of all the file's rows (indexed
// by key); receiveDate, an SQL date.
struct ServiceRows {
    QString rows;
    QString staged;
    QString receiveDate;
};

// Before the rows are written: finds the rows that are not the held service of
// their key (another service, or new to the agency), keeps apart the marks of
// the held services they replace and gathers the marks each row takes. False
// when no row is another service than the held one of its key and none can
// take kept marks.
bool FindServiceMarks(const QSqlDatabase& central, const ReceivedTable& t, const ServiceRows& s);

// The written columns of s.rows, each followed by the marks it takes
// (ReceivedOnce, OnTime, ReceiveDate): a first receipt's, or Null ones for a
// row that stays the held service of its key on another date
// (FoundServiceMarks keeps the held marks for it, and for a row that is the
// held service as it is held). moved: what FindServiceMarks returned.
QString ServiceMarkedRows(const ReceivedTable& t, const ServiceRows& s, bool moved);

// The marks a found header of t takes: those of the received row (EXCLUDED)
// when it is another service, the held ones otherwise.
QString FoundServiceMarks(const ReceivedTable& t);

// After the rows are written: a row whose kept marks a row of this file took
// (its service moved, as it seemed, but renumbered) takes its own. moved: what
// FindServiceMarks returned.
void SetServiceMarksRight(const QSqlDatabase& central, const ReceivedTable& t, bool moved);

}  // namespace vx
