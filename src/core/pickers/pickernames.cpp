/*
 * Holds fixed English and Thai name tables for calendar months, weekday abbreviations and the
 * month picker's upper-case captions, and hands out one entry by a 1-based index through a single
 * template. Each public function pairs an English table with its Thai counterpart of the same
 * length, so the index check is made once against that shared length.
 */
#include "core/pickers/pickernames.h"

#include <array>

namespace vx {

namespace {

using Names12 = std::array<const char16_t*, 12>;
using Names7 = std::array<const char16_t*, 7>;

const Names12 kCalendarMonthsEnglish = {u"January",   u"Febuary", u"March",    u"April",
                                        u"May",       u"June",    u"July",     u"August",
                                        u"September", u"October", u"November", u"December"};
const Names12 kCalendarMonthsThai = {u"มกราคม",  u"กุมภาพันธุ์", u"มีนาคม",    u"เมษายน",
                                     u"พฤษภาคม", u"มิถุนายน",  u"กรกฎาคม",  u"สิงหาคม",
                                     u"กันยายน",  u"ตุลาคม",   u"พฤศจิกายน", u"ธันวาคม"};
const Names7 kDaysEnglish = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const Names7 kDaysThai = {u"อา", u"จ", u"อ", u"พ", u"พฤ", u"ศ", u"ส"};
const Names12 kListMonthsEnglish = {u"JANUARY",   u"FEBRUARY", u"MARCH",    u"APRIL",
                                    u"MAY",       u"JUNE",     u"JULY",     u"AUGUST",
                                    u"SEPTEMBER", u"OCTOBER",  u"NOVEMBER", u"DECEMBER"};
const Names12 kListMonthsThai = {u"มกราคม",  u"กุมภาพันธ์", u"มีนาคม",    u"เมษายน",
                                 u"พฤษภาคม", u"มิถุนายน",  u"กรกฎาคม",  u"สิงหาคม",
                                 u"กันยายน",  u"ตุลาคม",   u"พฤศจิกายน", u"ธันวาคม"};

// Turns a 1-based index into an array position: month 3 gives names[2]. Any index outside 1 to N,
// including 0, yields a null QString. Only languageFlag 1 selects Thai; every other value, not
// just 0, falls back to English.
template <size_t N>
QString pickName(const std::array<const char16_t*, N>& english,
                 const std::array<const char16_t*, N>& thai, int index, int languageFlag) {
    if (index < 1 || index > static_cast<int>(N)) return QString();
    const auto& names = languageFlag == 1 ? thai : english;
    return QString::fromUtf16(names[static_cast<size_t>(index - 1)]);
}

}  // namespace

QString CalendarMonthName(int month, int languageFlag) {
    return pickName(kCalendarMonthsEnglish, kCalendarMonthsThai, month, languageFlag);
}

QString CalendarDayName(int day, int languageFlag) {
    return pickName(kDaysEnglish, kDaysThai, day, languageFlag);
}

QString MonthListName(int month, int languageFlag) {
    return pickName(kListMonthsEnglish, kListMonthsThai, month, languageFlag);
}

}  // namespace vx
