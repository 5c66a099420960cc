#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace vx {

// The number at the start of a text, as the classic Val reads it: blanks are
// skipped, reading stops at the first character that cannot continue a number
// (so "1,234" gives 1), and a text without one gives 0.
double LeadingNumber(const QString& text);

// The value as a number in the system's number format (a thousands separator is
// accepted where it belongs); numbers are taken as they are. None for anything
// else, an empty text included.
std::optional<double> NumberValue(const QVariant& value);

// The value rounded to `decimals` places, halves away from zero. Rounding works
// on the value's decimal form, so 1.005 rounds to 1.01 as a user expects.
double RoundHalfAway(double value, int decimals);

// The value rounded to `decimals` places as a whole number of 10^-decimals units
// (two decimals: satang). None when it does not fit in 64 bits.
std::optional<qint64> ScaledRound(double value, int decimals);

// The value formatted with a plain numeric pattern of `decimals` places and its
// leading number taken: a number is rounded, any other value gives the leading
// number of its text (0 when it has none).
double ReadRounded(const QVariant& value, int decimals);

// Thousands separators and exactly `decimals` places ("#,##0.00" for 2).
QString FormatGrouped(double value, int decimals);

// The value's text as the system shows it (dates in the short date format).
QString ValueText(const QVariant& value);

}  // namespace vx
