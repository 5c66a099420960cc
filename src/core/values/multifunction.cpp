/*
 * Normalises a field value by keyword. MultiFunction upper-cases the keyword, finds its formatter
 * in a table built once on first use, and applies it to the value. The formatters rely on the
 * number-text, amount and date helpers. Text keywords go through ValueText, money keywords through
 * satang rounding, and date and time keywords through ReadDate and ReadTime. An unknown keyword
 * shows a message box and gives an invalid QVariant.
 */
#include "core/values/multifunction.h"

#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"
#include "core/values/numbertext.h"

#include <QGuiApplication>
#include <QHash>

#include <cmath>
#include <functional>

namespace vx {

namespace {

using Formatter = std::function<QVariant(const QVariant&)>;

QString text(const QVariant& value) {
    return ValueText(value);
}

// The whole part of the number read with the pattern "#0".
double wholeNumber(const QVariant& value) {
    // ReadRounded with no decimals already rounds numbers half away from zero, so floor only
    // affects leading numbers read from other text. There "12.7x" becomes 12 and "-1.5x" becomes
    // -2.
    return std::floor(ReadRounded(value, 0));
}

QVariant percent(const QVariant& value) {
    const qint64 satang = AmountSatang(value);
    // Amounts below 0 or above 100.00 (10000 satang) become 0, so 150 gives 0 while 100 is kept.
    return SatangToAmount(satang < 0 || satang > 100 * 100 ? 0 : satang);
}

QVariant monthText(const QVariant& value) {
    const std::optional<QDateTime> moment = ReadDate(value);
    if (!moment) return QString();
    const QDate date = moment->date();
    // The month is zero-padded and the year is in the era shown, so May of a year shown as 2548
    // gives "05/2548".
    return QStringLiteral("%1/%2")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(ShownYear(date), 4, 10, QLatin1Char('0'));
}

QVariant timeText(const QVariant& value) {
    const std::optional<QTime> time = ReadTime(value);
    // Seconds are always printed, so the text "8:5" comes back as "08:05:00".
    return time ? time->toString(QStringLiteral("HH:mm:ss")) : QString();
}

QVariant hourMinute(const QVariant& value) {
    // The leading number of the value's text is rounded to a whole and padded to at least two
    // digits. "7.5" gives "08" and "-3" gives "-03".
    const double number = RoundHalfAway(LeadingNumber(text(value)), 0);
    const qint64 whole = static_cast<qint64>(std::abs(number));
    const QString digits = QStringLiteral("%1").arg(whole, 2, 10, QLatin1Char('0'));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

const QHash<QString, Formatter>& formatters() {
    // Keys are upper case, which is why MultiFunction upper-cases the keyword. DATE and TEDATE
    // share one formatter.
    static const QHash<QString, Formatter> table = {
        {QStringLiteral("TRIM"), [](const QVariant& v) { return QVariant(text(v).trimmed()); }},
        {QStringLiteral("TRIMCAPS"),
         [](const QVariant& v) { return QVariant(text(v).trimmed().toUpper()); }},
        {QStringLiteral("NOTBLANK"),
         [](const QVariant& v) { return QVariant(!text(v).trimmed().isEmpty()); }},
        {QStringLiteral("NONE"), [](const QVariant& v) { return v; }},
        {QStringLiteral("UPPER"), [](const QVariant& v) { return QVariant(text(v).toUpper()); }},
        {QStringLiteral("NUMBERIC"),
         [](const QVariant& v) { return QVariant(FormatGrouped(wholeNumber(v), 0)); }},
        {QStringLiteral("INTEGER"), [](const QVariant& v) { return QVariant(wholeNumber(v)); }},
        {QStringLiteral("INTEGER2"),
         [](const QVariant& v) {
             const double n = wholeNumber(v);
             // A value whose whole part is 0, such as 0.4, gives empty text instead of the number
             // 0.
             return n == 0 ? QVariant(QString()) : QVariant(n);
         }},
        {QStringLiteral("REAL"), [](const QVariant& v) { return QVariant(RoundAmount(v)); }},
        {QStringLiteral("CURRENCY"),
         [](const QVariant& v) { return QVariant(FormatSatang(AmountSatang(v))); }},
        {QStringLiteral("CURRENCY3"),
         [](const QVariant& v) { return QVariant(FormatGrouped(ReadRounded(v, 3), 3)); }},
        {QStringLiteral("CURRENCY4"),
         [](const QVariant& v) { return QVariant(FormatGrouped(ReadRounded(v, 4), 4)); }},
        {QStringLiteral("PERCENT"), percent},
        {QStringLiteral("DATE"), ToShortDateText},
        {QStringLiteral("TEDATE"), ToShortDateText},
        {QStringLiteral("MONTH"), monthText},
        {QStringLiteral("NONZERO"),
         [](const QVariant& v) {
             const std::optional<double> n = NumberValue(v);
             // A value that does not read as a number, empty text included, gives false.
             return QVariant(n.has_value() && *n != 0);
         }},
        {QStringLiteral("TRUE"), [](const QVariant&) { return QVariant(true); }},
        {QStringLiteral("VALIDDATE"),
         [](const QVariant& v) { return QVariant(v.isNull() || ReadDate(v).has_value()); }},
        {QStringLiteral("TIME"), timeText},
        {QStringLiteral("HOURMIN"), hourMinute},
    };
    return table;
}

}  // namespace

QVariant MultiFunction(const QString& keyword, const QVariant& value) {
    const auto found = formatters().constFind(keyword.toUpper());
    if (found != formatters().constEnd()) return (*found)(value);
    PlatformMessageBox(QStringLiteral("No case in MultiFunction. "),
                       QGuiApplication::applicationDisplayName(), QString());
    // An invalid QVariant, distinct from the empty text several formatters return.
    return QVariant();
}

}  // namespace vx
