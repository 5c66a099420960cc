/*
 * Turns schema needs into SQL text for SQLite or PostgreSQL. Each function puts the given
 * expression in through QString::arg, which fills every %1 the text contains.
 */
#include "shell/schema/sqldialect.h"

namespace vx::schema::sql {

QString columnType(const ColumnDef& column, Dialect dialect) {
    const bool pg = dialect == Dialect::Postgres;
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

QString monthOf(const QString& expr, Dialect dialect) {
    if (dialect == Dialect::Postgres)
        return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(expr);
    // strftime gives the two-digit month of ISO text, "03" for March, which the cast turns into 3.
    return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(expr);
}

QString numericValue(const QString& expr, Dialect dialect) {
    // The whole text must match digits only, so an empty text also gives NULL.
    if (dialect == Dialect::Postgres)
        return QStringLiteral("(CASE WHEN %1 ~ '^[0-9]+$' THEN CAST(%1 AS NUMERIC) END)").arg(expr);
    // Only a non-empty text with no non-digit character is cast: "10" gives 10, while "1a" and ""
    // give NULL.
    return QStringLiteral(
               "(CASE WHEN %1 <> '' AND %1 NOT GLOB '*[^0-9]*' THEN CAST(%1 AS INTEGER) END)")
        .arg(expr);
}

QString sumAmount(const QString& expr, Dialect dialect) {
    // SQLite holds amounts as doubles: sums are brought back to whole satang.
    if (dialect == Dialect::Postgres) return QStringLiteral("SUM(%1)").arg(expr);
    return QStringLiteral("ROUND(SUM(%1), 2)").arg(expr);
}

QString quotedName(const QString& name) {
    QString escaped = name;
    // Embedded double quotes are doubled, so a"b is written "a""b".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace vx::schema::sql
