#include "years/yearadmin/yearupgrade.h"

#include "core/ui/prompt.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yearfile/yearcheck.h"
#include "yeardata/yearfile/yearfile.h"

#include <QAtomicInt>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

namespace vx {

namespace {

struct UpgradeFailure {
    QString text;
};

// Procedure codes that may no longer be used; locked when the lock arrives.
const QStringList kLockedProcedures = {
    QStringLiteral("39.95"), QStringLiteral("21.87"), QStringLiteral("85.5"),
    QStringLiteral("41.0"),  QStringLiteral("64.5"),  QStringLiteral("69.92"),
    QStringLiteral("23.2"),  QStringLiteral("23.3"),  QStringLiteral("23.4"),
    QStringLiteral("23.5"),  QStringLiteral("23.6"),  QStringLiteral("23.7")};

// Columns that start at 0 for the rows present when the column arrives.
struct ZeroedColumn {
    const char* table;
    const char* column;
};
constexpr ZeroedColumn kZeroedColumns[] = {
    {"ICD10", "IsChronicDisease"}, {"ICD10", "IsLocked"}, {"ICD9CM", "IsLocked"}};

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QSqlQuery run(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {}) {
    QSqlQuery query(db);
    if (!query.prepare(statement))
        throw UpgradeFailure{query.lastError().text() + QStringLiteral(" in: ") + statement};
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec())
        throw UpgradeFailure{query.lastError().text() + QStringLiteral(" in: ") + statement};
    return query;
}

// What makes two tables the same: columns in order with type, not-null,
// default and key position, and the unique column sets.
struct TableShape {
    QStringList columns;  // lower case, in order
    QStringList facts;    // one line per column
    QSet<QString> uniques;

    bool operator==(const TableShape& other) const {
        return facts == other.facts && uniques == other.uniques;
    }
};

TableShape shapeOf(const QSqlDatabase& db, const QString& table) {
    TableShape shape;
    QSqlQuery info = run(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    while (info.next()) {
        const QString name = info.value(1).toString().toLower();
        shape.columns << name;
        shape.facts << QStringList{name, info.value(2).toString().toUpper(),
                                   info.value(3).toString(), info.value(4).toString(),
                                   info.value(5).toString()}
                           .join(QLatin1Char('|'));
    }
    QSqlQuery indexes = run(db, QStringLiteral("PRAGMA index_list(%1)").arg(quoted(table)));
    QStringList uniqueIndexes;
    while (indexes.next())
        if (indexes.value(2).toInt() == 1 && indexes.value(3).toString() == QLatin1String("u"))
            uniqueIndexes << indexes.value(1).toString();
    for (const QString& index : uniqueIndexes) {
        QSqlQuery columns = run(db, QStringLiteral("PRAGMA index_info(%1)").arg(quoted(index)));
        QStringList names;
        while (columns.next()) names << columns.value(2).toString().toLower();
        shape.uniques.insert(names.join(QLatin1Char(',')));
    }
    return shape;
}

// Lower-case name to the statement that made it, per kind.
QMap<QString, QString> objects(const QSqlDatabase& db, const QString& kind) {
    QMap<QString, QString> found;
    QSqlQuery query = run(db,
                          QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = ? "
                                         "AND name NOT LIKE 'sqlite_%'"),
                          {kind});
    while (query.next())
        found.insert(query.value(0).toString().toLower(), query.value(1).toString());
    return found;
}

// Makes a current schema in an empty database.
using SchemaMaker = bool (*)(QSqlDatabase db, QString* error);

bool makeYearSchema(QSqlDatabase db, QString* error) {
    return schema::createYearSchemaSqlite(db, error);
}

// The current schema, made by the schema module in a private in-memory
// database: the upgrade compares with it and copies its statements.
class Reference {
public:
    explicit Reference(SchemaMaker make)
        : name_(QStringLiteral("SchemaReference%1").arg(counter().fetchAndAddRelaxed(1))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(QStringLiteral(":memory:"));
        QString error;
        if (!db.open()) throw UpgradeFailure{db.lastError().text()};
        if (!make(db, &error)) throw UpgradeFailure{error};
    }
    ~Reference() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    static QAtomicInt& counter() {
        static QAtomicInt value;
        return value;
    }
    QString name_;
};

class Upgrade {
public:
    Upgrade(const QSqlDatabase& file, const QSqlDatabase& reference)
        : file_(file), reference_(reference) {}

    // Whether anything of the current schema is missing or differs.
    bool needed() const {
        const QMap<QString, QString> present = objects(file_, QStringLiteral("table"));
        const QMap<QString, QString> wanted = objects(reference_, QStringLiteral("table"));
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (!present.contains(it.key()) ||
                !(shapeOf(file_, it.key()) == shapeOf(reference_, it.key())))
                return true;
        return missing(QStringLiteral("index")) || missing(QStringLiteral("view"));
    }

    void run() {
        const QMap<QString, QString> present = objects(file_, QStringLiteral("table"));
        const QMap<QString, QString> wanted = objects(reference_, QStringLiteral("table"));
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (!present.contains(it.key()))
                create(it.key(), it.value());
            else if (!(shapeOf(file_, it.key()) == shapeOf(reference_, it.key())))
                rebuild(it.key(), it.value());
        }
        fillArrivedColumns();
        createMissing(QStringLiteral("index"));
        createMissing(QStringLiteral("view"));
    }

private:
    void exec(const QString& statement, const QVariantList& values = {}) {
        vx::run(file_, statement, values);
    }

    // A table that arrives brings the rows the schema starts it with.
    void create(const QString& table, const QString& createSql) {
        exec(createSql);
        QSqlQuery rows = vx::run(reference_, QStringLiteral("SELECT * FROM %1").arg(quoted(table)));
        const int count = rows.record().count();
        const QString insert =
            QStringLiteral("INSERT INTO %1 VALUES (%2)")
                .arg(quoted(table), QStringList(count, QStringLiteral("?")).join(QLatin1Char(',')));
        while (rows.next()) {
            QVariantList values;
            for (int i = 0; i < count; ++i) values << rows.value(i);
            exec(insert, values);
        }
    }

    // Rebuilds a table in its current form and carries its rows over by name.
    void rebuild(const QString& table, const QString& createSql) {
        const QStringList old = shapeOf(file_, table).columns;
        const QStringList current = shapeOf(reference_, table).columns;
        for (const QString& column : old)
            if (!current.contains(column))
                throw UpgradeFailure{
                    QStringLiteral("Column %1 of %2 is not part of the current layout.")
                        .arg(column, table)};
        const QString temporary = QStringLiteral("vx_upgrade_") + table;
        const qsizetype bracket = createSql.indexOf(QLatin1Char('('));
        exec(QStringLiteral("CREATE TABLE %1 ").arg(quoted(temporary)) + createSql.mid(bracket));
        QStringList kept;
        for (const QString& column : old) kept << quoted(column);
        exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                 .arg(quoted(temporary), kept.join(QLatin1Char(',')), quoted(table)));
        exec(QStringLiteral("DROP TABLE %1").arg(quoted(table)));
        exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(temporary), quoted(table)));
        for (const QString& column : current)
            if (!old.contains(column)) arrived_.insert(table + QLatin1Char('.') + column);
    }

    bool arrived(const char* table, const char* column) const {
        return arrived_.contains(
            (QString::fromLatin1(table) + QLatin1Char('.') + QString::fromLatin1(column))
                .toLower());
    }

    void fillArrivedColumns() {
        for (const ZeroedColumn& zeroed : kZeroedColumns)
            if (arrived(zeroed.table, zeroed.column))
                exec(QStringLiteral("UPDATE %1 SET %2 = 0")
                         .arg(QString::fromLatin1(zeroed.table),
                              QString::fromLatin1(zeroed.column)));
        if (!arrived("ICD9CM", "IsLocked")) return;
        QStringList marks;
        QVariantList codes;
        for (const QString& code : kLockedProcedures) {
            marks << QStringLiteral("?");
            codes << code;
        }
        exec(QStringLiteral("UPDATE ICD9CM SET IsLocked = 1 WHERE ICD9Code IN (%1)")
                 .arg(marks.join(QLatin1Char(','))),
             codes);
    }

    bool missing(const QString& kind) const {
        const QMap<QString, QString> present = objects(file_, kind);
        const QMap<QString, QString> wanted = objects(reference_, kind);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (!present.contains(it.key()) && !it.value().isEmpty()) return true;
        return false;
    }

    void createMissing(const QString& kind) {
        const QMap<QString, QString> present = objects(file_, kind);
        const QMap<QString, QString> wanted = objects(reference_, kind);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (!present.contains(it.key()) && !it.value().isEmpty()) exec(it.value());
    }

    QSqlDatabase file_;
    QSqlDatabase reference_;
    QSet<QString> arrived_;  // "table.column", lower case
};

// Brings a SQLite file to the schema make writes, in one transaction taken
// only when something differs.
bool upgradeFile(const QString& path, SchemaMaker make, QString* error) {
    SqliteFile file(path);
    if (!file.open(error)) return false;
    // Renaming a rebuilt table must not rewrite or re-check the views that
    // name it; they are valid again once the table is back under its name.
    if (!file.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"), error) ||
        !file.exec(QStringLiteral("PRAGMA foreign_keys = OFF"), error))
        return false;
    try {
        Reference reference(make);
        Upgrade upgrade(file.db(), reference.db());
        if (!upgrade.needed()) return true;
        if (!file.exec(QStringLiteral("BEGIN IMMEDIATE"), error)) return false;
        try {
            upgrade.run();
        } catch (const UpgradeFailure&) {
            file.exec(QStringLiteral("ROLLBACK"), nullptr);
            throw;
        }
        if (!file.exec(QStringLiteral("COMMIT"), error)) {
            file.exec(QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
        return true;
    } catch (const UpgradeFailure& failure) {
        if (error) *error = failure.text;
        return false;
    }
}

}  // namespace

bool UpgradeYearDatabase(const QString& yearFile, QString* error) {
    // Only a year database, of this layout or the earlier one, is upgraded.
    if (const YearCheck check = CheckYearFile(yearFile); !check.ok()) {
        if (error) *error = check.problem;
        return false;
    }
    return upgradeFile(yearFile, makeYearSchema, error);
}

bool UpgradeSystemDatabase(const QString& systemFile, QString* error) {
    return upgradeFile(systemFile, schema::createSystemSchemaSqlite, error);
}

bool ObjectExists(const QString& yearFile, const QString& kind, const QString& name) {
    QString type;
    if (kind.compare(QLatin1String("Tables"), Qt::CaseInsensitive) == 0)
        type = QStringLiteral("table");
    else if (kind.compare(QLatin1String("Queries"), Qt::CaseInsensitive) == 0)
        type = QStringLiteral("view");
    else if (QStringList{QStringLiteral("Forms"), QStringLiteral("Modules"),
                         QStringLiteral("Reports"), QStringLiteral("Macros")}
                 .contains(kind, Qt::CaseInsensitive))
        return false;
    else {
        PlatformMessageBox(
            QStringLiteral("Object Name \"") + kind +
                QStringLiteral("\" is an invalid argument to function ObjectExists!"),
            QStringLiteral("ObjectExists20"), QStringLiteral("critical"));
        return false;
    }
    SqliteFile file(yearFile, true);
    if (!file.open(nullptr)) return false;
    QSqlQuery query(file.db());
    query.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND lower(name) = lower(?)"));
    query.addBindValue(type);
    query.addBindValue(name);
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

}  // namespace vx
