#pragma once

// What the schema's SQL writes differently for SQLite and PostgreSQL; nothing
// else in the schema asks which engine it runs on.

#include "shell/schema/schema.h"

namespace vx::schema::sql {

// The declared type of a column.
QString columnType(const ColumnDef& column, Dialect dialect);
// The calendar month (1 to 12) of a date or date-time expression.
QString monthOf(const QString& expr, Dialect dialect);
// The numeric value of a text code of digits, for ordering ("10" after "9");
// Null for a text that is not all digits.
QString numericValue(const QString& expr, Dialect dialect);
// The sum of an amount column, exact to the satang.
QString sumAmount(const QString& expr, Dialect dialect);
// A schema name as it is written in statements, such as "2557".
QString quotedName(const QString& name);

}  // namespace vx::schema::sql
