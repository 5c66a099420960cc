#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace vx {

// Values written to and read from a record's columns: an invalid date or an
// empty text is written as NULL, an amount in baht from satang; a NULL amount
// reads as 0, a NULL or unreadable date as none.
QVariant DateOrNull(const QDate& date);
QVariant TextOrNull(const QString& text);
QVariant AmountValue(qint64 satang);
qint64 SatangOrZero(const QVariant& value);
QDate DateOrNone(const QVariant& value);

}  // namespace vx
