/*
 * Converts between date values, day/month/year texts in either order, report formats and SQL bind
 * values. Each entry point reads its input through ReadDate or SplitDateText and maps the order
 * letter to DayFirst, MonthFirst or Other. It gives an invalid date, empty text or a typed null
 * text whenever either step fails. Years go out to users through ShownYear and come in through
 * GregorianYear, while SQL, report and converted texts keep the Gregorian year.
 */
#include "core/values/dateconversions.h"

#include "core/state/sharedstate.h"
#include "core/values/datereading.h"

#include <optional>

namespace vx {

namespace {

enum class Order { DayFirst, MonthFirst, Other };

// Only a single D or M, in either case, is an order. Anything else, empty text included, becomes
// Other, which each caller turns into an empty or invalid result.
Order orderOf(const QString& order) {
    if (order.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0) return Order::DayFirst;
    if (order.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0) return Order::MonthFirst;
    return Order::Other;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The year is passed in separately and zero-padded to four digits. This lets DateToText show the
// era year while ConvertDateText keeps the Gregorian one.
QString orderedText(const QDate& date, Order order, int year) {
    const QString yearText = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    const QString day = twoDigits(date.day());
    const QString month = twoDigits(date.month());
    if (order == Order::DayFirst)
        return day + QLatin1Char('/') + month + QLatin1Char('/') + yearText;
    return month + QLatin1Char('/') + day + QLatin1Char('/') + yearText;
}

// A null value that still carries the QString type, unlike a default QVariant, which has no type.
QVariant nullText() {
    return QVariant(QMetaType::fromType<QString>());
}

// A report format in the classic letters (m for month) in Qt's letters.
QString qtDateFormat(const QString& format) {
    QString result;
    // Only m and M map to Qt's month letter M, D to d and Y to y. Lower-case d and y already mean
    // day and year in Qt and pass through, so "dd/mm/yyyy" becomes "dd/MM/yyyy".
    for (const QChar c : format) {
        if (c == QLatin1Char('m') || c == QLatin1Char('M'))
            result += QLatin1Char('M');
        else if (c == QLatin1Char('D'))
            result += QLatin1Char('d');
        else if (c == QLatin1Char('Y'))
            result += QLatin1Char('y');
        else
            result += c;
    }
    return result;
}

}  // namespace

QDateTime FirstDayOfMonth(const QVariant& value) {
    const std::optional<QDateTime> moment = ReadDate(value);
    if (!moment) return QDateTime();
    // Steps back day-1 days, so a moment on the 17th at 14:30 lands on the 1st at 14:30.
    return moment->addDays(1 - moment->date().day());
}

QString DateToText(const QVariant& value, const QString& order) {
    const Order wanted = orderOf(order);
    const std::optional<QDateTime> moment = ReadDate(value);
    if (wanted == Order::Other || !moment) return QString();
    // Only the date part is printed; any time of day the value carried is dropped.
    return orderedText(moment->date(), wanted, ShownYear(moment->date()));
}

QDate ParseDateText(const QString& text, const QString& order) {
    const Order given = orderOf(order);
    const std::optional<DateTextParts> parts = SplitDateText(text);
    if (given == Order::Other || !parts) return QDate();
    // SplitDateText captures the first two numbers by position, and the order decides which is the
    // day. "01/05/2548" in order D is day 1, month 5; in order M it is day 5, month 1.
    const int day = given == Order::DayFirst ? parts->first : parts->second;
    const int month = given == Order::DayFirst ? parts->second : parts->first;
    // QDate rejects a day the month lacks, so 31/04 gives an invalid date rather than rolling into
    // May. Any time in the text is ignored.
    return QDate(GregorianYear(parts->year), month, day);
}

QString ConvertDateText(const QString& text, const QString& fromOrder, const QString& toOrder) {
    const QDate date = ParseDateText(text, fromOrder);
    const Order wanted = orderOf(toOrder);
    if (!date.isValid() || wanted == Order::Other) return QString();
    // Unlike DateToText, the year is the Gregorian one ParseDateText produced, not the year shown.
    return orderedText(date, wanted, date.year());
}

QDate ToDateOrEmpty(const QVariant& value) {
    const std::optional<QDateTime> moment = ReadDate(value);
    return moment ? moment->date() : QDate();
}

QString ToShortDateText(const QVariant& value) {
    return ShortDateText(ToDateOrEmpty(value));
}

QString DateForReport(const QVariant& value, const QString& format) {
    const QDate date = ToDateOrEmpty(value);
    if (!date.isValid()) return QString();
    // This one format is built by hand instead of through qtDateFormat, with the year as a plain
    // unpadded number.
    if (format.compare(QLatin1String("yyyy,mm,dd"), Qt::CaseInsensitive) == 0)
        return QString::number(date.year()) + QLatin1Char(',') + twoDigits(date.month()) +
               QLatin1Char(',') + twoDigits(date.day());
    return date.toString(qtDateFormat(format));
}

QVariant DateForSql(const QVariant& value) {
    const QDate date = ToDateOrEmpty(value);
    // Only the date is kept; a time of day on the value is dropped here, unlike DateTimeForSql.
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : nullText();
}

QVariant DateTimeForSql(const QVariant& value) {
    const std::optional<QDateTime> moment = ReadDate(value);
    if (!moment) return nullText();
    // Seconds are kept and fractions of a second are dropped by this pattern.
    return moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant DateTextForSql(const QString& text, const QString& order) {
    return DateForSql(ParseDateText(text, order));
}

}  // namespace vx
