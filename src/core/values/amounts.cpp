/*
 * Amounts pass through whole satang. A value is read and rounded to two decimals, scaled to a
 * satang count, then snapped to the shared rounding unit. It is converted back to a double or to
 * grouped text only at the end.
 */
#include "core/values/amounts.h"

#include "core/state/sharedstate.h"
#include "core/values/numbertext.h"

#include <cmath>
#include <optional>

namespace vx {

namespace {

// The rounding unit in satang; never less than one.
qint64 unitSatang() {
    const std::optional<qint64> unit = ScaledRound(state().RoundingUnit, 2);
    // A unit that cannot be scaled, or is zero or negative, falls back to 1, which leaves every
    // amount as it is.
    return unit && *unit > 0 ? *unit : 1;
}

// Rounds half away from zero on the magnitude. With a unit of 5, 1237 is 247 units with remainder
// 2 and gives 1235. 1238 has remainder 3, and 2*3 >= 5 lifts it to 1240.
qint64 roundToUnit(qint64 satang, qint64 unit) {
    if (unit == 1) return satang;
    const qint64 magnitude = satang < 0 ? -satang : satang;
    qint64 units = magnitude / unit;
    if (2 * (magnitude % unit) >= unit) ++units;
    return (satang < 0 ? -units : units) * unit;
}

}  // namespace

qint64 AmountSatang(const QVariant& value) {
    const std::optional<qint64> satang = ScaledRound(ReadRounded(value, 2), 2);
    // A value too large or not finite to scale gives 0.
    return satang ? roundToUnit(*satang, unitSatang()) : 0;
}

double RoundAmount(const QVariant& value) {
    return SatangToAmount(AmountSatang(value));
}

double SatangToAmount(qint64 satang) {
    return static_cast<double>(satang) / 100.0;
}

QString FormatSatang(qint64 satang) {
    return FormatGrouped(SatangToAmount(satang), 2);
}

QString FormatAmount(const QVariant& value) {
    if (const std::optional<double> number = NumberValue(value)) return FormatGrouped(*number, 2);
    return ValueText(value);
}

}  // namespace vx
