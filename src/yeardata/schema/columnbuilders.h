/*
 * Helpers that build ColumnDef and TableDef values with the common defaults filled in: present in
 * both flavours, no default value, and length 0 unless a text length is given. Later changes copy
 * a column and alter one field, as flagDefault0 and only do.
 */
#pragma once

// Short forms for writing the table definitions.

#include "yeardata/schema/schema.h"

namespace vx::schema::build {

inline ColumnDef text(const char* name, int length) {
    return {QString::fromLatin1(name), ColumnType::Text, length, std::nullopt, Presence::Both};
}
inline ColumnDef of(const char* name, ColumnType type) {
    return {QString::fromLatin1(name), type, 0, std::nullopt, Presence::Both};
}
inline ColumnDef integer(const char* name) {
    return of(name, ColumnType::Integer);
}
inline ColumnDef amount(const char* name) {
    return of(name, ColumnType::Amount);
}
inline ColumnDef date(const char* name) {
    return of(name, ColumnType::Date);
}
inline ColumnDef byte(const char* name) {
    return of(name, ColumnType::Byte);
}
inline ColumnDef flag(const char* name) {
    return of(name, ColumnType::Flag);
}
// A flag whose default 0 is relied on by rows added without it.
inline ColumnDef flagDefault0(const char* name) {
    ColumnDef column = of(name, ColumnType::Flag);
    column.defaultValue = 0;
    return column;
}
// Takes the column by value and returns it changed, e.g. only(text("X", kCode),
// Presence::AccessOnly).
inline ColumnDef only(ColumnDef column, Presence presence) {
    column.presence = presence;
    return column;
}

inline QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list) result << QString::fromLatin1(name);
    return result;
}

inline TableDef table(const char* name, std::vector<ColumnDef> columns,
                      std::initializer_list<const char*> key) {
    // Key names come from the initializer list, the next three members start empty, and no receipt
    // rewrite is set.
    return {QString::fromLatin1(name), std::move(columns), names(key), {}, {}, {},
            ReceiptRewrite::None};
}

// Text sizes shared by many tables.
inline constexpr int kHospitalCode = 10;  // nine characters and the "S"/"T" mark
inline constexpr int kIdCard = 13;
inline constexpr int kShortCode = 5;
inline constexpr int kCode = 10;
inline constexpr int kIcdCode = 10;
inline constexpr int kDescription = 255;
inline constexpr int kPersonName = 100;
inline constexpr int kUserName = 15;
inline constexpr int kHospitalType = 10;

}  // namespace vx::schema::build
