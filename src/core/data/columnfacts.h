#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vx {

// How a column is read and written, and how long an edit box for it is.
enum class ColumnClass {
    Text,      // variable or fixed text, memo
    Date,      // date only
    DateTime,  // date and time
    Boolean,
    Byte,  // unsigned tiny integer
    SmallInt,
    Integer,
    Amount,  // money: rounded to 0.01 on every write to a year file
    Real,    // floating point
    Other,
};

struct ColumnFacts {
    ColumnClass kind = ColumnClass::Other;
    int textLength = 0;  // declared size of a text column; 0 when it has none (memo)
    bool known = false;  // false: the table has no such column
};

// The schema of the source tree knows every column; it registers itself here.
// The provider answers nullopt for a column it does not know, and the database's
// own declaration is used instead.
using ColumnFactsProvider =
    std::function<std::optional<ColumnFacts>(const QString& table, const QString& column)>;
void SetColumnFactsProvider(ColumnFactsProvider provider);

ColumnFacts LookupColumnFacts(const QSqlDatabase& db, const QString& table, const QString& column);
// The columns of table in their declared order, as the database names them; empty
// when there is no such table. The one way to list a table's columns: the name
// matches without case on both engines (the server folds unquoted names).
QStringList TableColumnNames(const QSqlDatabase& db, const QString& table);
// The primary key of table, in key order; empty when it has none.
QStringList PrimaryKeyColumns(const QSqlDatabase& db, const QString& table);
// The class of a declared type such as "VARCHAR(13)", "CURRENCY" or "timestamp".
ColumnFacts FactsFromDeclaredType(const QString& declaredType, int declaredLength = 0);
// Catalog answers are kept per connection and table until a connection is
// opened or closed, or this is called.
void ClearColumnFactsCache();

}  // namespace vx
