// Turns the definition into tables, views and starting rows in an empty database.

#include "core/security/passwordhash.h"
#include "core/state/sharedstate.h"
#include "yeardata/schema/columntypes.h"
#include "yeardata/schema/schema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace vx::schema {

namespace {

// Key columns named in the Access form; a column the flavour renames (the agency's
// LaboratoryCode) is found at the same position.
QStringList keyFor(const TableDef& table, Flavour flavour) {
    if (flavour == Flavour::Agency && !table.agencyKey.isEmpty()) return table.agencyKey;
    const QStringList access = table.columnNames(Flavour::Access);
    const QStringList own = table.columnNames(flavour);
    QStringList key;
    for (const QString& name : table.key) {
        const qsizetype at = access.indexOf(name);
        key << (at >= 0 && at < own.size() ? own.at(at) : name);
    }
    return key;
}

// A receipt deletes a detail and appends it again in one transaction, so each
// appended key meets its own dead entry on a full index page. Neither entry can
// go before the commit, so merging such duplicates gains room for few entries
// and is tried again and again on the same page; without it the page is split
// once.
QString keyOptions(const TableDef& table, SqlEngine engine) {
    if (engine != SqlEngine::Postgres || table.receiptRewrite != ReceiptRewrite::Replaced)
        return QString();
    return QStringLiteral(" WITH (deduplicate_items = off)");
}

// A receipt updates every header of its file. With half of each page left free
// the new version of a header stays on its page and its indexes take no new
// entry; on a full page it moves, and every index of the table takes one.
QString tableOptions(const TableDef& table, SqlEngine engine) {
    if (engine != SqlEngine::Postgres || table.receiptRewrite != ReceiptRewrite::Updated)
        return QString();
    return QStringLiteral(" WITH (fillfactor = 50)");
}

QString createTableSql(const TableDef& table, Flavour flavour, SqlEngine engine) {
    const QStringList key = keyFor(table, flavour);
    QStringList parts;
    for (const ColumnDef* column : table.columnsFor(flavour)) {
        QString part = column->name + QLatin1Char(' ') + declaredType(*column, engine);
        if (key.contains(column->name)) part += QStringLiteral(" NOT NULL");
        if (column->defaultValue) part += QStringLiteral(" DEFAULT %1").arg(*column->defaultValue);
        parts << part;
    }
    if (!key.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(key.join(QStringLiteral(", "))) +
                     keyOptions(table, engine);
    for (const QStringList& unique : table.uniques)
        parts << QStringLiteral("UNIQUE (%1)").arg(unique.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE %1 (%2)")
               .arg(table.name, parts.join(QStringLiteral(", "))) +
           tableOptions(table, engine);
}

// Index names carry their table's name, so they are unique in a database or schema.
QStringList createIndexSql(const TableDef& table) {
    QStringList statements;
    for (const QStringList& columns : table.indexes)
        statements << QStringLiteral("CREATE INDEX %1_%2 ON %1 (%3)")
                          .arg(table.name, columns.join(QLatin1Char('_')).remove(QLatin1Char(' ')),
                               columns.join(QStringLiteral(", ")));
    return statements;
}

class Builder {
public:
    Builder(QSqlDatabase db, QString* error) : db_(db), error_(error) {}

    bool exec(const QString& statement) {
        QSqlQuery query(db_);
        if (query.exec(statement)) return true;
        return fail(query.lastError().text() + QStringLiteral(" in: ") + statement);
    }

    bool fail(const QString& message) {
        if (error_) *error_ = message;
        return false;
    }

    bool tables(const std::vector<TableDef>& defs, Flavour flavour, SqlEngine engine) {
        for (const TableDef& table : defs) {
            if (!exec(createTableSql(table, flavour, engine))) return false;
            for (const QString& index : createIndexSql(table))
                if (!exec(index)) return false;
        }
        return true;
    }

    bool views(SqlEngine engine) {
        for (const QString& name : yearViewNames())
            if (!exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(name, yearViewSql(name, engine))))
                return false;
        return true;
    }

    bool namedViews(const QStringList& names, SqlEngine engine) {
        for (const QString& name : names)
            if (!exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(name, yearViewSql(name, engine))))
                return false;
        return true;
    }

    bool seeds(const QList<SeedRows>& seeds, Flavour flavour) {
        for (const SeedRows& seed : seeds) {
            const TableDef* table = findTable(seed.table);
            if (!table) return fail(QStringLiteral("No table ") + seed.table);
            const QStringList columns = table->columnNames(flavour);
            for (const QVariantList& row : seed.rows)
                if (!insert(table->name, columns.first(row.size()), row)) return false;
        }
        return true;
    }

    bool begin() { return db_.transaction() || fail(db_.lastError().text()); }
    bool commit() {
        if (db_.commit()) return true;
        const QString message = db_.lastError().text();
        db_.rollback();
        return fail(message);
    }
    bool abandon() {
        db_.rollback();
        return false;
    }

private:
    bool insert(const QString& table, const QStringList& columns, const QVariantList& row) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        const QString statement =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        QSqlQuery query(db_);
        if (!query.prepare(statement))
            return fail(query.lastError().text() + QStringLiteral(" in: ") + statement);
        for (const QVariant& value : row) query.addBindValue(value);
        if (query.exec()) return true;
        return fail(query.lastError().text() + QStringLiteral(" in: ") + statement);
    }

    QSqlDatabase db_;
    QString* error_;
};

bool supervisorHash(QString* hash, QString* error) {
    QString password = state().SupervisorInitialPassword;
    if (password.isEmpty()) password = kSupervisorUser;
    *hash = HashPassword(password);
    if (!hash->isEmpty()) return true;
    if (error) *error = QStringLiteral("The supervisor's password could not be hashed.");
    return false;
}

// The rollback journal, unlike WAL, is safe where workstations share the files.
bool useRollbackJournal(Builder& b) {
    return b.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

bool recordLayout(Builder& b, int layout) {
    return b.exec(QStringLiteral("PRAGMA user_version = %1").arg(layout));
}

}  // namespace

bool createYearSchemaSqlite(QSqlDatabase db, QString* error, Flavour flavour) {
    QString hash;
    if (!supervisorHash(&hash, error)) return false;
    Builder b(db, error);
    if (!useRollbackJournal(b) || !b.begin()) return false;
    if (!b.tables(yearTables(), flavour, SqlEngine::Sqlite) || !b.views(SqlEngine::Sqlite) ||
        !b.seeds(yearSeedRows(hash), flavour) || !recordLayout(b, kYearLayout))
        return b.abandon();
    return b.commit();
}

bool createSystemSchemaSqlite(QSqlDatabase db, QString* error) {
    Builder b(db, error);
    if (!useRollbackJournal(b) || !b.begin()) return false;
    if (!b.tables(systemTables(), Flavour::Access, SqlEngine::Sqlite) ||
        !b.seeds(systemSeedRows(), Flavour::Access) || !recordLayout(b, kSystemLayout))
        return b.abandon();
    return b.commit();
}

bool createTransferSchemaSqlite(QSqlDatabase db, QString* error) {
    Builder b(db, error);
    if (!useRollbackJournal(b) || !b.begin()) return false;
    for (const QString& name : transferTableNames()) {
        const TableDef* table = findTable(name);
        if (!table) {
            b.fail(QStringLiteral("No table ") + name);
            return b.abandon();
        }
        if (!b.exec(createTableSql(*table, Flavour::Access, SqlEngine::Sqlite))) return b.abandon();
    }
    if (!b.exec(createTableSql(transferDescriptionTable(), Flavour::Access, SqlEngine::Sqlite)) ||
        !b.namedViews(transferViewNames(), SqlEngine::Sqlite))
        return b.abandon();
    return b.commit();
}

bool createReportDataSchemaSqlite(QSqlDatabase db, QString* error) {
    Builder b(db, error);
    if (!useRollbackJournal(b) || !b.begin()) return false;
    if (!b.exec(createTableSql(reportDataTable(), Flavour::Access, SqlEngine::Sqlite)))
        return b.abandon();
    return b.commit();
}

bool createYearSchemaPg(QSqlDatabase db, const QString& schemaName, QString* error) {
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    Builder b(db, error);
    if (!plainWord.match(schemaName).hasMatch())
        return b.fail(QStringLiteral("Not a service-year schema name: ") + schemaName);
    QString hash;
    if (!supervisorHash(&hash, error)) return false;
    const QString schema = SqlDialect::quotedName(schemaName);
    if (!b.begin()) return false;
    // Everything below, the views' table references included, lands in the new schema.
    if (!b.exec(QStringLiteral("CREATE SCHEMA ") + schema) ||
        !b.exec(QStringLiteral("SET LOCAL search_path TO ") + schema) ||
        !b.tables(yearTables(), Flavour::Agency, SqlEngine::Postgres) ||
        !b.views(SqlEngine::Postgres) || !b.seeds(yearSeedRows(hash), Flavour::Agency))
        return b.abandon();
    return b.commit();
}

}  // namespace vx::schema
