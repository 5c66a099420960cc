#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vx {

// Conversions between date values, the day/month/year texts users type and see,
// and the values SQL statements bind. "Not a date" is an invalid QDate/QDateTime
// or an empty text, never a made-up date. Orders: "D" day first, "M" month first
// (any letter case).

// The first day of the value's month, keeping its time of day; invalid when the
// value is not a date.
QDateTime FirstDayOfMonth(const QVariant& value);

// "dd/mm/yyyy" (order D) or "mm/dd/yyyy" (order M) with the year the system
// shows; empty text for another order or a value that is not a date.
QString DateToText(const QVariant& value, const QString& order);

// The date a day/month/year text names, read in the given order; the year counts
// in the era the system shows (see GregorianYear). Invalid when the text is not a
// date: wrong shape, another order, or a day the month does not have.
QDate ParseDateText(const QString& text, const QString& order);

// The date text rewritten in another order with its Gregorian year, e.g.
// 01/05/2548 (D) to 05/01/2005 (M); empty text when it is not a date. SQL takes
// the value from DateTextForSql, never this text.
QString ConvertDateText(const QString& text, const QString& fromOrder, const QString& toOrder);

// The value's date without a time of day; invalid when it is not a date.
QDate ToDateOrEmpty(const QVariant& value);

// The value in the short date format (dd/mm/yyyy in the era shown); empty text
// when it is not a date.
QString ToShortDateText(const QVariant& value);

// A date for a report formula: format "yyyy,mm,dd" gives "2005,05,12"; another
// format (such as "mm/dd/yyyy") is applied to the date with its Gregorian year.
// Empty text when the value is not a date.
QString DateForReport(const QVariant& value, const QString& format);

// Values to bind in SQL statements: dates as stored text "yyyy-MM-dd", date-times
// as "yyyy-MM-dd HH:mm:ss"; a null text when the value is not a date.
QVariant DateForSql(const QVariant& value);
QVariant DateTimeForSql(const QVariant& value);
QVariant DateTextForSql(const QString& text, const QString& order);

}  // namespace vx
