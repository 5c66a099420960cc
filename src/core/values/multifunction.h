#pragma once

#include <QString>
#include <QVariant>

namespace vx {

// The normalised form of a field's value under a format keyword (any letter case):
// TRIM, TRIMCAPS, UPPER, NONE and the text keywords give text; NUMBERIC, CURRENCY,
// CURRENCY3, CURRENCY4 give formatted number text; INTEGER, INTEGER2, REAL, PERCENT
// give numbers (INTEGER2 an empty text for 0); DATE, TEDATE, MONTH, TIME, HOURMIN
// give date and time texts (empty when the value is no date); NOTBLANK, NONZERO,
// TRUE and VALIDDATE give Booleans. An unknown keyword shows "No case in
// MultiFunction. " and gives no value.
QVariant MultiFunction(const QString& keyword, const QVariant& value);

}  // namespace vx
