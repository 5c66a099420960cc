/*
 * Answers questions about the schema definitions: which columns exist in a flavour, where a table
 * or column is, and what kind of type a column has. Lookups by name ignore case and go through
 * findTable and findColumn. An unknown table or column gives nullptr, 0 or TypeClass::Missing
 * rather than an error.
 */
#include "yeardata/schema/schema.h"

namespace vx::schema {

bool ColumnDef::existsIn(Flavour flavour) const {
    switch (presence) {
        case Presence::Both:
            return true;
        case Presence::AccessOnly:
            return flavour == Flavour::Access;
        case Presence::AgencyOnly:
            return flavour == Flavour::Agency;
    }
    return false;
}

std::vector<const ColumnDef*> TableDef::columnsFor(Flavour flavour) const {
    std::vector<const ColumnDef*> result;
    // These are pointers into columns, in declared order; they stay valid only while the TableDef
    // lives.
    for (const ColumnDef& column : columns)
        if (column.existsIn(flavour)) result.push_back(&column);
    return result;
}

QStringList TableDef::columnNames(Flavour flavour) const {
    QStringList result;
    for (const ColumnDef* column : columnsFor(flavour)) result << column->name;
    return result;
}

const ColumnDef* TableDef::findColumn(const QString& column) const {
    for (const ColumnDef& def : columns)
        if (def.name.compare(column, Qt::CaseInsensitive) == 0) return &def;
    return nullptr;
}

const TableDef* findTable(const QString& table) {
    const QString name = table.trimmed();
    // Year tables are searched before system tables, so a name found in both resolves to the year
    // table.
    for (const auto* tables : {&yearTables(), &systemTables()})
        for (const TableDef& def : *tables)
            if (def.name.compare(name, Qt::CaseInsensitive) == 0) return &def;
    return nullptr;
}

const ColumnDef* findColumn(const QString& table, const QString& column) {
    const TableDef* def = findTable(table);
    // Only the names passed here are trimmed; TableDef::findColumn itself compares names as given.
    return def ? def->findColumn(column.trimmed()) : nullptr;
}

int columnTextLength(const QString& table, const QString& column) {
    const ColumnDef* def = findColumn(table, column);
    // 0 covers both an unknown column and any non-text type.
    return def && def->type == ColumnType::Text ? def->length : 0;
}

TypeClass typeClassOf(ColumnType type) {
    // Date and DateTime fall into one class, and Single and Amount both count as Other.
    switch (type) {
        case ColumnType::Text:
            return TypeClass::Text;
        case ColumnType::Integer:
            return TypeClass::Integer;
        case ColumnType::Flag:
            return TypeClass::SmallInteger;
        case ColumnType::Byte:
            return TypeClass::TinyInteger;
        case ColumnType::Date:
        case ColumnType::DateTime:
            return TypeClass::Date;
        case ColumnType::Single:
        case ColumnType::Amount:
            return TypeClass::Other;
    }
    return TypeClass::Other;
}

TypeClass columnTypeClass(const QString& table, const QString& column) {
    const ColumnDef* def = findColumn(table, column);
    return def ? typeClassOf(def->type) : TypeClass::Missing;
}

int columnAdoType(const QString& table, const QString& column) {
    const ColumnDef* def = findColumn(table, column);
    // An unknown column gives 0, and Date and DateTime share one code.
    if (!def) return 0;
    switch (def->type) {
        case ColumnType::Text:
            return 202;
        case ColumnType::Integer:
            return 3;
        case ColumnType::Flag:
            return 2;
        case ColumnType::Byte:
            return 17;
        case ColumnType::Single:
            return 4;
        case ColumnType::Amount:
            return 6;
        case ColumnType::Date:
        case ColumnType::DateTime:
            return 7;
    }
    return 0;
}

}  // namespace vx::schema
