/*
 * Maps each column type to the type declared on SQLite or PostgreSQL. PostgreSQL gets SMALLINT,
 * NUMERIC(19,4), DATE and TIMESTAMP where SQLite uses INTEGER, REAL and TEXT. The text length
 * fills VARCHAR, so 13 gives VARCHAR(13).
 */
#include "yeardata/schema/columntypes.h"

namespace vx::schema {

QString declaredType(const ColumnDef& column, SqlEngine engine) {
    const bool pg = engine == SqlEngine::Postgres;
    switch (column.type) {
        case ColumnType::Text:
            return QStringLiteral("VARCHAR(%1)").arg(column.length);
        case ColumnType::Integer:
            return QStringLiteral("INTEGER");
        case ColumnType::Flag:
        case ColumnType::Byte:
            return pg ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER");
        case ColumnType::Single:
            return QStringLiteral("REAL");
        case ColumnType::Amount:
            return pg ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("REAL");
        // SQLite keeps dates as ISO text; a TEXT column never turns them into numbers.
        case ColumnType::Date:
            return pg ? QStringLiteral("DATE") : QStringLiteral("TEXT");
        case ColumnType::DateTime:
            return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("TEXT");
    }
    // Reached only for a type outside the enumerators.
    return QStringLiteral("TEXT");
}

}  // namespace vx::schema
