/*
 * Installs a column-facts provider that answers from the schema definition. For a table and column
 * name it looks the column up with findColumn, maps its ColumnType to the data layer's
 * ColumnClass, and reports a text length only for text columns. A name the schema does not know
 * yields std::nullopt and no facts.
 */
#include "yeardata/schema/schemacolumnfacts.h"

#include "core/data/columnfacts.h"
#include "yeardata/schema/schema.h"

namespace vx::schema {

namespace {

// Each ColumnType maps to exactly one class. The switch has no default, so the return after it
// only covers a value outside the enumeration.
ColumnClass classOf(ColumnType type) {
    switch (type) {
        case ColumnType::Text:
            return ColumnClass::Text;
        case ColumnType::Integer:
            return ColumnClass::Integer;
        case ColumnType::Flag:
            return ColumnClass::SmallInt;
        case ColumnType::Byte:
            return ColumnClass::Byte;
        case ColumnType::Single:
            return ColumnClass::Real;
        case ColumnType::Amount:
            return ColumnClass::Amount;
        case ColumnType::Date:
            return ColumnClass::Date;
        case ColumnType::DateTime:
            return ColumnClass::DateTime;
    }
    return ColumnClass::Other;
}

}  // namespace

void InstallSchemaColumnFacts() {
    SetColumnFactsProvider(
        [](const QString& table, const QString& column) -> std::optional<ColumnFacts> {
            const ColumnDef* def = findColumn(table, column);
            if (!def) return std::nullopt;
            ColumnFacts facts;
            facts.kind = classOf(def->type);
            // Only text columns report a size, so any length set on a non-text column stays out of
            // the facts.
            facts.textLength = def->type == ColumnType::Text ? def->length : 0;
            facts.known = true;
            return facts;
        });
}

}  // namespace vx::schema
