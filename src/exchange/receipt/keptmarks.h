#pragma once

#include "exchange/receipt/receivedtables.h"

#include <QSqlDatabase>
#include <QString>

namespace vx {

// The marks of a service's first receipt (ReceiveDate, OnTime) follow the
// service, not the number it travels under, for a header whose number the main
// hospital gives to another service (ReceivedTable::renumbered). A service is
// told by its hospital codes, card and date; under its own key, a row of the
// same card and a date in the same month is the same service with its date
// mended (the on-time rule reads the month only). When a receipt puts another
// service under a held key, the held service's marks are kept by hospital codes,
// card and date, apart from the header table, until a row of that service
// arrives (in the same receipt or a later one) and takes them.

// The condition "rows a and b under one key are the same service".
QString SameService(const ReceivedTable& t, const QString& a, const QString& b);

// The condition "rows a and b are of the same hospital codes, card and date".
QString OfOneService(const ReceivedTable& t, const QString& a, const QString& b);

// Makes the table that keeps the marks of replaced services, and the central
// table's index by service, where an earlier version's year lacks them: in a
// transaction of its own, before the receipt's. Throws DataError.
void PrepareKeptMarks(const QSqlDatabase& central);

// Inside the receipt, with the file's rows of t in staged, before they are
// written: keeps the marks of each held row that a file row of its key replaces
// with another service, and gathers into the work table kept the marks kept or
// held for the services of the file's rows (the earliest receipt of each).
void KeepReplacedServicesMarks(const QSqlDatabase& central, const ReceivedTable& t,
                               const QString& staged, const QString& kept);

// After the file's rows of t are written: forgets the kept marks of the file's
// services that a header row now holds.
void ForgetMarksOfHeldServices(const QSqlDatabase& central, const ReceivedTable& t,
                               const QString& staged);

}  // namespace vx
