#pragma once

#include <QDate>
#include <QString>

namespace vx {

// The month of an exchange is held as its first day, an ordinary date. The
// texts that travel (file names, the description row) carry the Buddhist-era
// year whatever era the system shows; the window's month field shows the era
// of the system.

// "MM/YYYY" with the Buddhist-era year.
QString BuddhistMonthText(const QDate& month);
// The first day of the month a Buddhist-era "MM/YYYY" names; invalid otherwise.
QDate ReadBuddhistMonthText(const QString& text);
// The description row's "01/MM/YYYY" (Buddhist era).
QString DescriptionMonthText(const QDate& month);
// The month of a description row's text: its characters 4 to 10 ("MM/YYYY").
QDate MonthOfDescription(const QString& text);

// The month field's "MM/YYYY" in the era the system shows, and back.
QString ShownMonthText(const QDate& month);
QDate ReadShownMonthText(const QString& text);

// The first day after the month: the end of a month range.
inline QDate NextMonth(const QDate& month) {
    return month.addMonths(1);
}

}  // namespace vx
