#pragma once

#include <QString>
#include <QVariant>

namespace vx {

// Amounts are computed on whole satang (hundredths of a baht) and rounded to the
// rounding unit of the shared state (0.01).

// The value as an amount in satang, rounded to the rounding unit: a number or a
// numeric text (thousands separators accepted) is rounded to two decimals, halves
// away from zero; any other text gives its leading number, an empty text 0.
qint64 AmountSatang(const QVariant& value);

// The value rounded to the rounding unit, as a number with at most two decimals.
double RoundAmount(const QVariant& value);

// Thousands separators and two decimals: 1234.5 gives "1,234.50". A text that is
// not a number is returned unchanged; no value gives empty text.
QString FormatAmount(const QVariant& value);

double SatangToAmount(qint64 satang);
QString FormatSatang(qint64 satang);

}  // namespace vx
