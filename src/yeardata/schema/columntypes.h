#pragma once

// The declared types of the schema's columns on each engine: the DDL side of the
// SQL dialect (expressions and statements are core/data/sqldialect.h).

#include "core/data/sqldialect.h"
#include "yeardata/schema/schema.h"

namespace vx::schema {

// The declared type of a column, such as "VARCHAR(13)" or "NUMERIC(19,4)".
QString declaredType(const ColumnDef& column, SqlEngine engine);

}  // namespace vx::schema
