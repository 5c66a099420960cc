#pragma once

#include <QString>

namespace vx {

// Names the calendar shows, by LanguageFlag (0 English, 1 Thai). month 1 to 12;
// day 1 to 7 with Sunday first. Out of range gives empty text.
QString CalendarMonthName(int month, int languageFlag);
QString CalendarDayName(int day, int languageFlag);

// Captions of the month picker's twelve labels (month 1 to 12).
QString MonthListName(int month, int languageFlag);

}  // namespace vx
