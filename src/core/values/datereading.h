#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace vx {

// Dates are held as ordinary (Gregorian) dates and shown day first, with the
// year in the era the system shows (Buddhist when state().BuddhistEra).

// Today as the program sees it (the shared state's date, taken once at start).
QDate ReferenceToday();

// The year a date shows in the system's era.
int ShownYear(const QDate& date);

// The Gregorian year of a year typed or shown. A typed year counts in the era the
// system shows, unless it is plainly of the other era (centuries away from today
// where the other reading is near), so 2548 is 2005 in either era and is never
// moved a second time.
int GregorianYear(int typedYear);

// The parts of a day/month/year text (either order), with an optional time.
struct DateTextParts {
    int first = 0;
    int second = 0;
    int year = 0;  // as typed
    QTime time;    // null when the text has none
};
// None when the text has another shape or an impossible time.
std::optional<DateTextParts> SplitDateText(const QString& text);

// The value read as a date and time in the system's settings: a date or date-time
// value; a text "d/m/yyyy" (day first, year in the era shown, optionally followed
// by "h:mm" or "h:mm:ss"); "m/yyyy" (the first of that month); or the stored form
// "yyyy-MM-dd" (optionally with a time). None for anything else: numbers, null,
// empty text, impossible days such as 31/04.
std::optional<QDateTime> ReadDate(const QVariant& value);

// A short date "d/m/yyyy" with its year read exactly as in the era shown (no
// guess at the other era, so a year the calendar moved on reads back as it was
// handed out), or the stored form "yyyy-MM-dd"; an invalid date for anything
// else, a text with a time of day included.
QDate ReadShortDate(const QString& text);

// A time of day read from a time value, a date-time, or a text "h:mm[:ss]" (alone
// or after a date).
std::optional<QTime> ReadTime(const QVariant& value);

}  // namespace vx
