/*
 * Answers what kind of value a column holds and which columns form a table's primary key. An
 * installed provider is asked first. Otherwise the dialect's catalog queries run once per
 * connection name, database name and lower-cased table, and the result is kept in a process-wide
 * cache. A one-entry memo of the last table sits in front of the cache, so repeated lookups skip
 * building the key. ClearColumnFactsCache empties both. Declared type text is classified by
 * searching for keywords in a fixed order.
 */
#include "core/data/columnfacts.h"

#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"

#include <QHash>
#include <QRegularExpression>

namespace vx {

namespace {

struct TableFacts {
    // Column names are stored in lower case, so lookups ignore case.
    QHash<QString, ColumnFacts> columns;  // by lower-case name
    QStringList primaryKey;
};

ColumnFactsProvider& provider() {
    static ColumnFactsProvider instance;
    return instance;
}

QHash<QString, TableFacts>& cache() {
    static QHash<QString, TableFacts> instance;
    return instance;
}

// The connection and database names are part of the key, so a table of the same name on another
// connection or file gets its own entry.
QString cacheKey(const QSqlDatabase& db, const QString& table) {
    return db.connectionName() + QLatin1Char('|') + db.databaseName() + QLatin1Char('|') +
           table.toLower();
}

TableFacts readTableFacts(const QSqlDatabase& db, const QString& table) {
    TableFacts facts;
    const SqlDialect dialect(db);
    // Each row of the columns query is read as name, declared type and declared length. Key
    // columns are appended in the order the key query returns them.
    QSqlQuery columns = ExecuteSql(db, dialect.columnsQuery(), {table});
    while (columns.next()) {
        facts.columns.insert(
            columns.value(0).toString().toLower(),
            FactsFromDeclaredType(columns.value(1).toString(), columns.value(2).toInt()));
    }
    QSqlQuery key = ExecuteSql(db, dialect.primaryKeyQuery(), {table});
    while (key.next()) facts.primaryKey.append(key.value(0).toString());
    return facts;
}

// The table last asked for, found again without building its key: a bulk
// write asks for the same table's facts column after column, row after row.
struct LastTable {
    QString connection;
    QString database;
    QString table;
    // This points into the cache. ClearColumnFactsCache resets it before clearing the cache.
    const TableFacts* facts = nullptr;
};

LastTable& lastTable() {
    static LastTable instance;
    return instance;
}

const TableFacts& tableFacts(const QSqlDatabase& db, const QString& table) {
    LastTable& last = lastTable();
    const QString connection = db.connectionName();
    // The table name is compared with case, so "Items" after "items" misses the memo but still
    // reaches the same cache entry through the lower-cased key.
    if (last.facts && table == last.table && connection == last.connection &&
        db.databaseName() == last.database)
        return *last.facts;
    const QString key = cacheKey(db, table);
    auto found = cache().constFind(key);
    // On a miss the catalog is read. If those queries throw, nothing is inserted and the memo
    // keeps its old table.
    if (found == cache().constEnd()) found = cache().insert(key, readTableFacts(db, table));
    // An insertion may move the cache's entries: the pointer is taken after it.
    last = {connection, db.databaseName(), table, &*found};
    return *found;
}

}  // namespace

void SetColumnFactsProvider(ColumnFactsProvider newProvider) {
    provider() = std::move(newProvider);
}

void ClearColumnFactsCache() {
    lastTable() = LastTable();
    cache().clear();
}

ColumnFacts FactsFromDeclaredType(const QString& declaredType, int declaredLength) {
    // Captures the first number after an opening parenthesis, spaces allowed, so "VARCHAR(13)" and
    // "CHAR( 8 )" give 13 and 8.
    static const QRegularExpression sizePattern(QStringLiteral("\\(\\s*(\\d+)"));
    const QString type = declaredType.trimmed().toUpper();
    ColumnFacts facts;
    facts.known = true;
    const auto has = [&type](const char* word) { return type.contains(QLatin1String(word)); };
    // The tests match substrings, so their order decides the class. "DATETIME" is tested before
    // "DATE", and "TINYINT" and "SMALLINT" before "INT", so "BIGINT" lands on Integer. "BIT" must
    // be the whole type.
    if (has("CHAR") || has("TEXT") || has("CLOB") || has("MEMO") || has("STRING")) {
        facts.kind = ColumnClass::Text;
        const QRegularExpressionMatch size = sizePattern.match(type);
        // When the type text carries no size, the catalog's declared length is used, so "TEXT"
        // with length 0 gives 0.
        facts.textLength = size.hasMatch() ? size.captured(1).toInt() : declaredLength;
    } else if (has("DATETIME") || has("TIMESTAMP")) {
        facts.kind = ColumnClass::DateTime;
    } else if (has("DATE")) {
        facts.kind = ColumnClass::Date;
    } else if (has("BOOL") || type == QLatin1String("BIT") || has("YESNO")) {
        facts.kind = ColumnClass::Boolean;
    } else if (has("TINYINT") || has("BYTE")) {
        facts.kind = ColumnClass::Byte;
    } else if (has("SMALLINT") || has("INT2") || has("SHORT")) {
        facts.kind = ColumnClass::SmallInt;
    } else if (has("INT") || has("LONG")) {
        facts.kind = ColumnClass::Integer;
    } else if (has("CURRENCY") || has("MONEY") || has("DECIMAL") || has("NUMERIC")) {
        facts.kind = ColumnClass::Amount;
    } else if (has("REAL") || has("FLOAT") || has("DOUBLE") || has("SINGLE")) {
        facts.kind = ColumnClass::Real;
    } else {
        facts.kind = ColumnClass::Other;
    }
    return facts;
}

ColumnFacts LookupColumnFacts(const QSqlDatabase& db, const QString& table, const QString& column) {
    // An empty table or column gives default facts, with known false, and runs no query.
    if (table.isEmpty() || column.isEmpty()) return {};
    if (provider()) {
        // A provider's answer wins. A nullopt answer falls through to the catalog.
        if (const std::optional<ColumnFacts> given = provider()(table, column)) return *given;
    }
    // A column the table lacks yields a default ColumnFacts, so known is false.
    return tableFacts(db, table).columns.value(column.toLower());
}

QStringList TableColumnNames(const QSqlDatabase& db, const QString& table) {
    QStringList names;
    if (table.isEmpty()) return names;
    // Not cached: each call queries the catalog and keeps the database's own spelling and order.
    QSqlQuery columns = ExecuteSql(db, SqlDialect(db).columnsQuery(), {table});
    while (columns.next()) names.append(columns.value(0).toString());
    return names;
}

QStringList PrimaryKeyColumns(const QSqlDatabase& db, const QString& table) {
    return table.isEmpty() ? QStringList() : tableFacts(db, table).primaryKey;
}

}  // namespace vx
