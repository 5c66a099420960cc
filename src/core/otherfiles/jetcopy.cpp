/*
 * Writes chosen tables of a JetReader into a SQLite file. CopyJetTables opens or creates the file,
 * keeps its journal in memory without syncing, and runs copyTable for each table inside one
 * transaction. copyTable builds a CREATE TABLE from the reader's columns and their SQLite types,
 * then prepares one INSERT with one placeholder per column and binds each row through bindValue.
 * Any failure rolls the whole transaction back and rethrows, and SQLite failures become DataErrors
 * carrying the engine's own message.
 */
#include "core/otherfiles/jetcopy.h"

#include "core/data/dataerror.h"
#include "core/otherfiles/jetreader.h"

#include <sqlite3.h>

#include <QFile>

#include <memory>
#include <optional>

namespace vx {

namespace {

// Quotes sqlite3_errmsg for the last failure on db, whether it came from open, exec, prepare or
// step.
[[noreturn]] void raiseSqlite(sqlite3* db, const QString& what) {
    RaiseDataError(DataErrorNumber::Unspecified,
                   what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Names come from the file: quoted as identifiers, never as statement text.
QString quoted(const QString& name) {
    QString text = name;
    // Doubling each quote keeps a name such as a"b a single identifier: it becomes "a""b".
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void execute(sqlite3* db, const QString& sql) {
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseSqlite(db, QStringLiteral("Could not write the temporary copy"));
}

Statement prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        raiseSqlite(db, QStringLiteral("Could not write the temporary copy"));
    return Statement(statement);
}

// The double of a decimal text when that double prints back as the same text.
std::optional<double> exactDouble(const QByteArray& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    const int dot = int(text.indexOf('.'));
    const int decimals = dot < 0 ? 0 : int(text.size()) - dot - 1;
    if (QByteArray::number(value, 'f', decimals) != text) return std::nullopt;
    return value;
}

void bindValue(sqlite3_stmt* statement, int index, const JetValue& value) {
    switch (value.kind) {
        case JetValue::Kind::Null:
            sqlite3_bind_null(statement, index);
            break;
        case JetValue::Kind::Integer:
            sqlite3_bind_int64(statement, index, value.integer);
            break;
        case JetValue::Kind::Real:
            sqlite3_bind_double(statement, index, value.real);
            break;
        // Currency and Decimal text is bound as a double only when it round-trips exactly;
        // otherwise it falls through and is bound as the text itself, so no digit is lost.
        case JetValue::Kind::Number:
            if (const std::optional<double> exact = exactDouble(value.bytes)) {
                sqlite3_bind_double(statement, index, *exact);
                break;
            }
            [[fallthrough]];
        case JetValue::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the reader may reuse the row's
            // buffers after the bind.
            sqlite3_bind_text(statement, index, value.bytes.constData(), int(value.bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        case JetValue::Kind::Blob:
            sqlite3_bind_blob(statement, index, value.bytes.constData(), int(value.bytes.size()),
                              SQLITE_TRANSIENT);
            break;
    }
}

void copyTable(sqlite3* db, const JetReader& reader, const QString& table) {
    const QList<JetColumn> columns = reader.columns(table);
    QStringList definitions;
    QStringList places;
    for (const JetColumn& column : columns) {
        const QString type = column.sqliteType();
        // An empty type (Currency, Decimal) declares no type, so the column applies no conversion
        // and each value keeps the storage class it was bound with.
        definitions.append(type.isEmpty() ? quoted(column.name)
                                          : quoted(column.name) + QLatin1Char(' ') + type);
        places.append(QStringLiteral("?"));
    }
    execute(db, QStringLiteral("CREATE TABLE ") + quoted(table) + QStringLiteral(" (") +
                    definitions.join(QStringLiteral(", ")) + QLatin1Char(')'));
    const Statement insert =
        prepare(db, QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" VALUES (") +
                        places.join(QLatin1Char(',')) + QLatin1Char(')'));
    reader.readRows(table, [&](const QList<JetValue>& row) {
        // Parameters count from 1, hence i + 1. Each value is bound by its position, in the column
        // order that columns() gave.
        for (int i = 0; i < row.size(); ++i) bindValue(insert.get(), i + 1, row.at(i));
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            raiseSqlite(db, QStringLiteral("Could not copy table '") + table + QLatin1Char('\''));
        // Resetting lets the single prepared INSERT take the next row, and every column is bound
        // afresh on each row.
        sqlite3_reset(insert.get());
    });
}

}  // namespace

void CopyJetTables(const JetReader& reader, const QStringList& tables, const QString& sqlitePath) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(sqlitePath).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is owned at once, so it is closed even when opening failed or a later step
    // throws.
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (opened != SQLITE_OK)
        raiseSqlite(raw, QStringLiteral("Could not create the temporary copy"));
    // A throwaway copy: its journal stays in memory and nothing is synced.
    execute(db.get(), QStringLiteral("PRAGMA journal_mode = MEMORY"));
    execute(db.get(), QStringLiteral("PRAGMA synchronous = OFF"));
    execute(db.get(), QStringLiteral("BEGIN"));
    // On any exception, ROLLBACK discards every table created so far and the original error goes
    // on. ROLLBACK's own result is ignored so that it cannot replace that error.
    try {
        for (const QString& table : tables) copyTable(db.get(), reader, table);
        execute(db.get(), QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace vx
