#pragma once

#include "core/data/sqldialect.h"
#include "core/files/reporthandoff.h"

#include <QString>
#include <QVariantMap>

namespace vx {

// A filter as SQL: a condition with named placeholders (":f0", ":f1", ...) and
// the values to bind to them.
struct CompiledFilter {
    QString condition;  // "1 = 1" for an empty filter
    QVariantMap bindings;
};

// Compiles the terms for the engine. Table and column names must be plain
// identifiers (they come from code, never from users); values are only bound.
// Throws std::invalid_argument for a name that is not a plain identifier.
CompiledFilter CompileFilter(const Filter& filter, const SqlDialect& dialect);

// An ORDER BY list of "Table.Column" fields; same rule for names.
QString CompileSortFields(const QStringList& fields);

}  // namespace vx
