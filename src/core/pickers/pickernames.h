#pragma once

#include <QDate>
#include <QString>

namespace vx {

// Names the calendar shows, by LanguageFlag (0 English, 1 Thai). month 1 to 12;
// day 1 to 7 with Sunday first. Out of range gives empty text.
QString CalendarMonthName(int month, int languageFlag);
QString CalendarDayName(int day, int languageFlag);

// Captions of the month picker's twelve labels (month 1 to 12).
QString MonthListName(int month, int languageFlag);

// The year as the system shows it: Buddhist era (543 added) when the system
// counts Buddhist years, otherwise the calendar's own.
int DisplayedYear(const QDate& date);

// Reads a short-date text (day/month/year, year in the system's era) or an ISO
// date; an invalid date for anything else.
QDate ReadShortDate(const QString& text);

// The day the program started on (TodayText), falling back to the clock when
// the shared state has not been started.
QDate StartDate();

}  // namespace vx
