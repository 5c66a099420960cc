/*
 * Pairs write converters with read converters for record columns, turning empty or invalid input
 * into NULL and NULL back into zero or an invalid date.
 */
#include "core/records/columnvalues.h"

#include "core/values/amounts.h"
#include "core/values/datereading.h"

namespace vx {

QVariant DateOrNull(const QDate& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant TextOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant AmountValue(qint64 satang) {
    return SatangToAmount(satang);
}

// Null is caught here so that AmountSatang is never handed one.
qint64 SatangOrZero(const QVariant& value) {
    return value.isNull() ? 0 : AmountSatang(value);
}

QDate DateOrNone(const QVariant& value) {
    if (value.isNull()) return {};
    const auto read = ReadDate(value);
    return read ? read->date() : QDate();
}

}  // namespace vx
