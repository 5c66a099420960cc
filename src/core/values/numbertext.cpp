/*
 * Reads and writes numbers in a fixed US English number format. NumberValue takes numeric types as
 * they are and parses whole texts. LeadingNumber reads the start of any text. ScaledRound turns a
 * double into a whole count of 10^-decimals units using its 15-significant-digit decimal form, and
 * RoundHalfAway and FormatGrouped build on that count. ReadRounded combines these readers, and
 * ValueText gives the shown text of any value for the text fallbacks.
 */
#include "core/values/numbertext.h"

#include "core/state/sharedstate.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace vx {

namespace {

const QLocale& numberLocale() {
    // A fixed locale keeps the comma as thousands separator and the point as decimal mark,
    // whatever the system locale is.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

qint64 powerOfTen(int n) {
    qint64 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

bool isNumericType(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

}  // namespace

double LeadingNumber(const QString& text) {
    QString number;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    for (const QChar c : text) {
        // Blanks are skipped anywhere, even inside the number, so "1 234" reads as 1234.
        if (isBlank(c)) continue;
        // A sign is accepted only at the very start or right after the exponent letter. In "--5"
        // the second minus stops reading, leaving "-", which gives 0.
        const bool atStart = number.isEmpty() || number.endsWith(QLatin1Char('e'));
        // Only ASCII digits count; other Unicode digits end the number.
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
            digits = true;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && atStart) {
            number += c;
        } else if (c == QLatin1Char('.') && !point && !exponent) {
            number += c;
            point = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digits && !exponent) {
            number += QLatin1Char('e');
            exponent = true;
        } else {
            break;
        }
    }
    // Trailing signs and exponent letters are dropped so that "12e+" reads as 12. A trailing point
    // stays, and "5." still parses as 5.
    while (!number.isEmpty() && !number.back().isDigit() && number.back() != QLatin1Char('.'))
        number.chop(1);
    bool ok = false;
    const double result = number.toDouble(&ok);
    // Unparsable or infinite results give 0, for example "1e999".
    return ok && std::isfinite(result) ? result : 0.0;
}

std::optional<double> NumberValue(const QVariant& value) {
    if (isNumericType(value)) return value.toDouble();
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    bool ok = false;
    // Locale parsing rejects partly numeric text, so "12abc" gives none here while LeadingNumber
    // would give 12.
    const double result = numberLocale().toDouble(value.toString().trimmed(), &ok);
    if (!ok || !std::isfinite(result)) return std::nullopt;
    return result;
}

std::optional<qint64> ScaledRound(double value, int decimals) {
    if (!std::isfinite(value)) return std::nullopt;
    // Fifteen significant digits: the decimal the value stands for.
    const QString text = QString::number(value, 'e', 14);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    // The mantissa without sign or point has 15 digits. 1.005 prints as "1.00500000000000e+00",
    // giving digits 100500000000000 and exponent 0.
    QString mantissa = text.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
    mantissa.remove(QLatin1Char('.'));
    const qint64 digits = mantissa.toLongLong();
    // For that example with two decimals, shift is 0 - 14 + 2 = -12. Dividing by 10^12 gives 100
    // with remainder 5·10^11, whose double equals the divisor, so the result rounds up to 101.
    const int shift = text.mid(e + 1).toInt() - 14 + decimals;
    qint64 result = 0;
    if (shift >= 0) {
        // Fifteen digits times 10^3 stays below the qint64 limit, while times 10^4 can pass it.
        if (shift > 3) return std::nullopt;
        result = digits * powerOfTen(shift);
    } else if (shift >= -18) {
        const qint64 divisor = powerOfTen(-shift);
        result = digits / divisor;
        if (2 * (digits % divisor) >= divisor) ++result;
    }
    return negative ? -result : result;
}

double RoundHalfAway(double value, int decimals) {
    const std::optional<qint64> scaled = ScaledRound(value, decimals);
    // Non-finite or too large values come back unrounded.
    if (!scaled) return value;
    return static_cast<double>(*scaled) / static_cast<double>(powerOfTen(decimals));
}

double ReadRounded(const QVariant& value, int decimals) {
    if (const std::optional<double> number = NumberValue(value))
        return RoundHalfAway(*number, decimals);
    // Values that are not numbers are not rounded here; their leading number is returned as read.
    return LeadingNumber(ValueText(value));
}

QString FormatGrouped(double value, int decimals) {
    const std::optional<qint64> scaled = ScaledRound(value, decimals);
    // Values too large to scale fall back to the locale's own fixed-point text.
    if (!scaled) return numberLocale().toString(value, 'f', decimals);
    const qint64 magnitude = *scaled < 0 ? -*scaled : *scaled;
    const qint64 unit = powerOfTen(decimals);
    // The locale groups only the whole part and the fraction is zero-padded. 1234.5 with two
    // decimals is 123450 units, giving "1,234" and "50".
    QString text = numberLocale().toString(magnitude / unit);
    if (decimals > 0)
        text += QLatin1Char('.') +
                QStringLiteral("%1").arg(magnitude % unit, decimals, 10, QLatin1Char('0'));
    // The sign comes from the scaled count, so -0.004 at two decimals rounds to 0 and prints
    // "0.00" without a minus.
    return *scaled < 0 ? QLatin1Char('-') + text : text;
}

QString ValueText(const QVariant& value) {
    if (value.isNull()) return QString();
    switch (value.typeId()) {
        case QMetaType::QDate:
            return ShortDateText(value.toDate());
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            QString text = ShortDateText(moment.date());
            // Midnight counts as no time, so a date-time at 00:00 prints as its date alone.
            if (moment.time() != QTime(0, 0))
                text += QLatin1Char(' ') + moment.time().toString(QStringLiteral("HH:mm:ss"));
            return text;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3.
            return QString::number(value.toDouble(), 'g', 15);
        default:
            return value.toString();
    }
}

}  // namespace vx
