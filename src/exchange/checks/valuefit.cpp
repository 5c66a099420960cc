/*
 * Decides, without going through Qt, whether one SQLite value fits a column type. ValueTypeFault
 * lets Null and empty text pass and sends date columns to the strict stored-date reader. Number
 * columns go to numberFault, which checks integers and reals by range and first parses text with
 * readDecimal. IsWellFormedUtf8 checks raw text bytes on its own.
 */
#include "exchange/checks/valuefit.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace vx {

namespace {

using schema::ColumnType;

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A plain decimal number as SQLite turns a text into one: blanks around it, a
// sign, digits with an optional point and fraction, an optional exponent.
// Nothing else (no grouping, no hexadecimal, no infinity).
std::optional<double> readDecimal(const char* begin, const char* end) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    bool negative = false;
    // from_chars takes no leading '+', so the sign is read here and applied at the end. For
    // example, " -1.5e3 " is trimmed, read as 1.5e3 = 1500 and returned as -1500.
    if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    const char* z = begin;
    qsizetype digits = 0;
    while (z < end && isDigit(*z)) ++z, ++digits;
    if (z < end && *z == '.') {
        ++z;
        while (z < end && isDigit(*z)) ++z, ++digits;
    }
    // Refuses a text with no digit before the exponent, such as ".", "-" or "e5".
    if (digits == 0) return std::nullopt;
    if (z < end && (*z == 'e' || *z == 'E')) {
        ++z;
        if (z < end && (*z == '+' || *z == '-')) ++z;
        const char* exponent = z;
        while (z < end && isDigit(*z)) ++z;
        if (z == exponent) return std::nullopt;
    }
    // Anything left over, as in "12abc" or "1,000", makes the whole text no number.
    if (z != end) return std::nullopt;
    double number = 0;
    // An overflowing text such as "1e999" becomes infinity here, which numberFits then reports as
    // out of range rather than as not a number.
    const std::from_chars_result read = std::from_chars(begin, end, number);
    // Too large a number reads as out of range: the infinity says so below.
    if (read.ec == std::errc::result_out_of_range && read.ptr == end)
        number = std::numeric_limits<double>::infinity();
    else if (read.ec != std::errc() || read.ptr != end)
        return std::nullopt;
    return negative ? -number : number;
}

// What the agency's column of that type takes of a number.
bool numberFits(ColumnType type, double number) {
    if (!std::isfinite(number)) return false;
    switch (type) {
        case ColumnType::Integer:
            // Whole numbers within the 32-bit range: 3.0 fits, while 3.5 and 2147483648.0 do not.
            return number == std::trunc(number) && number >= -2147483648.0 &&
                   number <= 2147483647.0;
        case ColumnType::Flag:
        case ColumnType::Byte:
            return number == std::trunc(number) && number >= -32768.0 && number <= 32767.0;
        case ColumnType::Single: {
            const float single = float(number);
            // Refuses what overflows a float and any nonzero number that rounds to zero. For
            // example, 1e39 becomes infinity and 1e-50 becomes 0, and both are refused.
            return std::isfinite(single) && (single != 0 || number == 0);
        }
        case ColumnType::Amount:
            // numeric(19,4) holds fifteen digits before the point; SQLite writes
            // a real with fifteen significant digits, so 999999999999999.5
            // already reads as 1.0e+15.
            return std::fabs(number) < 999999999999999.5;
        case ColumnType::Text:
        case ColumnType::Date:
        case ColumnType::DateTime:
            break;
    }
    return true;
}

bool integerFits(ColumnType type, qint64 number) {
    switch (type) {
        case ColumnType::Integer:
            return number >= std::numeric_limits<qint32>::min() &&
                   number <= std::numeric_limits<qint32>::max();
        case ColumnType::Flag:
        case ColumnType::Byte:
            return number >= -32768 && number <= 32767;
        case ColumnType::Amount:
            // Both bounds are exclusive, so at most fifteen digits: 999999999999999 fits and
            // 1000000000000000 does not.
            return number > -1000000000000000LL && number < 1000000000000000LL;
        default:
            return true;
    }
}

std::optional<TypeFault> numberFault(ColumnType type, const StoredValue& v) {
    switch (v.storage) {
        case SQLITE_INTEGER:
            if (integerFits(type, v.integer)) return std::nullopt;
            return TypeFault::NumberOutOfRange;
        case SQLITE_FLOAT:
            if (numberFits(type, v.real)) return std::nullopt;
            return TypeFault::NumberOutOfRange;
        case SQLITE_TEXT: {
            const std::optional<double> number = readDecimal(v.text, v.text + v.size);
            if (!number) return TypeFault::NotANumber;
            if (numberFits(type, *number)) return std::nullopt;
            return TypeFault::NumberOutOfRange;
        }
        default:
            return TypeFault::NotANumber;
    }
}

// Reads between one and `most` digits (exactly `most` when exact) as a number.
bool readNumber(const char*& z, const char* end, int most, bool exact, int& out) {
    const char* start = z;
    out = 0;
    while (z < end && z - start < most && isDigit(*z)) out = out * 10 + (*z++ - '0');
    const qsizetype read = z - start;
    // Reading "9:" for an hour (most 2, not exact) stops at ':' with out set to 9 and succeeds. A
    // year is read exact, so it needs all four digits, and "202-" fails.
    return exact ? read == most : read > 0;
}

bool isLeapYear(int year) {
    // The Gregorian rule: 2024 and 2000 are leap years, and 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must already be 1 to 12; isStoredDate checks that before it calls here.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// "yyyy-MM-dd", optionally with "h:mm[:ss[.fff]]" after a blank or a T, blanks
// around it allowed: the form the program stores and reads back.
bool isStoredDate(const char* z, const char* end) {
    while (z < end && isBlank(*z)) ++z;
    while (end > z && isBlank(end[-1])) --end;
    int year = 0, month = 0, day = 0;
    if (!readNumber(z, end, 4, true, year) || z == end || *z++ != '-' ||
        !readNumber(z, end, 2, true, month) || z == end || *z++ != '-' ||
        !readNumber(z, end, 2, true, day))
        return false;
    // Refuses days that do not exist, such as "2023-02-29", since February 2023 has 28 days.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return false;
    if (z == end) return true;
    if (*z != ' ' && *z != 'T') return false;
    ++z;
    int hour = 0, minute = 0, second = 0;
    if (!readNumber(z, end, 2, false, hour) || z == end || *z++ != ':' ||
        !readNumber(z, end, 2, false, minute))
        return false;
    // Seconds are optional. A fraction is only read after the seconds and needs at least one
    // digit. "2024-01-05T7:30" and "2024-01-05 07:30:15.250" pass, while "07:30:15." does not.
    if (z < end && *z == ':') {
        ++z;
        if (!readNumber(z, end, 2, false, second)) return false;
        if (z < end && *z == '.') {
            const char* fraction = ++z;
            while (z < end && isDigit(*z)) ++z;
            if (z == fraction) return false;
        }
    }
    return z == end && hour < 24 && minute < 60 && second < 60;
}

}  // namespace

bool IsCheckedType(ColumnType type) {
    return type != ColumnType::Text;
}

std::optional<TypeFault> ValueTypeFault(ColumnType type, const StoredValue& value) {
    if (value.storage == SQLITE_NULL) return std::nullopt;
    // Empty text counts as no value and passes, as Null does, before the column type is looked at.
    if (value.storage == SQLITE_TEXT && value.size == 0) return std::nullopt;
    switch (type) {
        case ColumnType::Text:
            return std::nullopt;
        case ColumnType::Date:
        case ColumnType::DateTime:
            if (value.storage == SQLITE_TEXT && isStoredDate(value.text, value.text + value.size))
                return std::nullopt;
            return TypeFault::NotADate;
        default:
            return numberFault(type, value);
    }
}

bool IsWellFormedUtf8(const char* data, qsizetype size) {
    const auto* z = reinterpret_cast<const unsigned char*>(data);
    const auto* end = z + size;
    while (z < end) {
        const unsigned char c = *z++;
        if (c < 0x80) continue;
        int more = 0;
        char32_t low = 0;
        char32_t code = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            // Lead bytes 0x80 to 0xC1 fall to the else branch: stray continuation bytes and the
            // overlong two-byte leads C0 and C1. low is the smallest code point that a sequence of
            // this length may carry.
            more = 1, low = 0x80, code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2, low = 0x800, code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3, low = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut short by the end of the data fails here.
        if (end - z < more) return false;
        for (int i = 0; i < more; ++i, ++z) {
            if ((*z & 0xc0) != 0x80) return false;
            code = (code << 6) | (*z & 0x3f);
        }
        // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates (ED A0 80 is
        // U+D800) and anything past U+10FFFF (F4 90 80 80).
        if (code < low || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    }
    return true;
}

}  // namespace vx
