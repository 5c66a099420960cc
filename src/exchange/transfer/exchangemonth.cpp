/*
 * Converts an exchange month, held as the QDate of its first day, to and from its texts: "MM/YYYY"
 * with the Buddhist-era year for file names and the description row, and the system's era for the
 * month field.
 */
#include "exchange/transfer/exchangemonth.h"

#include "core/state/sharedstate.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"

#include <QRegularExpression>

namespace vx {

namespace {

// Both parts are zero-padded, so month 3 with year 45 gives "03/0045".
QString monthText(const QDate& month, int year) {
    return QStringLiteral("%1/%2")
        .arg(month.month(), 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

}  // namespace

QString BuddhistMonthText(const QDate& month) {
    if (!month.isValid()) return QString();
    return monthText(month, month.year() + kBuddhistEraShift);
}

QDate ReadBuddhistMonthText(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^(\\d{2})/(\\d{4})$"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch()) return QDate();
    const int month = match.captured(1).toInt();
    const int year = match.captured(2).toInt() - kBuddhistEraShift;
    // A month outside 1 to 12, or a year below 1 after the era shift, gives an invalid date rather
    // than a wrapped one.
    if (month < 1 || month > 12 || year < 1) return QDate();
    return QDate(year, month, 1);
}

QString DescriptionMonthText(const QDate& month) {
    const QString text = BuddhistMonthText(month);
    return text.isEmpty() ? text : QStringLiteral("01/") + text;
}

QDate MonthOfDescription(const QString& text) {
    // Skips the leading "01/" of a description text and reads the seven characters "MM/YYYY" that
    // follow it.
    return ReadBuddhistMonthText(text.mid(3, 7));
}

QString ShownMonthText(const QDate& month) {
    if (!month.isValid()) return QString();
    return monthText(month, ShownYear(month));
}

QDate ReadShownMonthText(const QString& text) {
    // A day "01/" is put in front so that ParseDateText reads the month in the shown era; the
    // result is then set to the first day.
    const QDate day = ParseDateText(QStringLiteral("01/") + text.trimmed(), QStringLiteral("D"));
    return day.isValid() ? QDate(day.year(), day.month(), 1) : QDate();
}

}  // namespace vx
