#pragma once

#include "yeardata/schema/schema.h"

#include <QtGlobal>

#include <optional>

namespace vx {

// Whether a value of a number or date column can travel on: the merge stores
// it in the year as the file holds it, and the agency's server takes it as the
// text SQLite gives of it. Values no save writes are refused here rather than
// by the next hop, which would refuse the whole month.
enum class TypeFault { NotANumber, NumberOutOfRange, NotADate };

// One value as SQLite holds it: its storage class (SQLITE_INTEGER ...), and
// the number or the bytes that go with it.
struct StoredValue {
    int storage = 0;
    qint64 integer = 0;
    double real = 0;
    const char* text = nullptr;  // SQLITE_TEXT and SQLITE_BLOB
    qsizetype size = 0;
};

// True for the column types that ValueTypeFault checks.
bool IsCheckedType(schema::ColumnType type);

// The fault of a non-Null value of a column of that type; none when it fits.
// Numbers: an integer or a real, or a text that is a plain decimal number
// (which the column turns into one), within what the agency's column holds
// (whole numbers for the integer types). Dates: the stored form "yyyy-MM-dd",
// optionally with a time "h:mm[:ss[.fff]]" after a blank or a T, naming a
// real day and time. Empty text is no value (the receipt takes it as Null);
// bytes are never a number or a date.
std::optional<TypeFault> ValueTypeFault(schema::ColumnType type, const StoredValue& value);

// True when the bytes are well-formed UTF-8 as the agency's server reads it
// (no overlong forms, surrogates or code points beyond U+10FFFF).
bool IsWellFormedUtf8(const char* data, qsizetype size);

}  // namespace vx
