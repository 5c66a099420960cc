#include "years/yearadmin/yearupgrade.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yearfile/yearcheck.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearlayout.h"

#include <QAtomicInt>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

// Procedure codes that may no longer be used; locked when the lock arrives.
const QStringList kLockedProcedures = {u"39.95"_s, u"21.87"_s, u"85.5"_s, u"41.0"_s,
                                       u"64.5"_s,  u"69.92"_s, u"23.2"_s, u"23.3"_s,
                                       u"23.4"_s,  u"23.5"_s,  u"23.6"_s, u"23.7"_s};

// Columns that start at 0 for the rows present when the column arrives.
struct ZeroedColumn {
    const char* table;
    const char* column;
};
// Filled only for columns that a rebuild added in this run; a column the file already had keeps
// its values, and a table created whole keeps the reference's rows as they are.
constexpr ZeroedColumn kZeroedColumns[] = {
    {"ICD10", "IsChronicDisease"}, {"ICD10", "IsLocked"}, {"ICD9CM", "IsLocked"}};

// Wraps a name in double quotes and doubles any quote inside it, so my"tab becomes "my""tab" and
// can be spliced into SQL safely as an identifier.
QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), u"\"\""_s) + QLatin1Char('"');
}

// Throws a DataError holding the text in the clerk's language; the catch in upgradeYearFile turns
// it into the error string.
[[noreturn]] void fail(const BilingualText& text) {
    const QString told = text.pick();
    throw DataError(DataErrorNumber::ProviderFailed, told, told);
}

int layoutOf(const QSqlDatabase& db) {
    QSqlQuery query = ExecuteSql(db, u"PRAGMA user_version"_s);
    return query.next() ? query.value(0).toInt() : 0;
}

void recordLayout(const QSqlDatabase& db, int layout) {
    ExecuteSql(db, u"PRAGMA user_version = %1"_s.arg(layout));
}

// What makes two tables the same: columns in order with type, not-null,
// default and key position, and the unique column sets.
struct TableShape {
    QStringList columns;  // lower case, in order
    QStringList facts;    // one line per column
    QSet<QString> uniques;

    // Columns are not compared separately because each fact line already starts with the column
    // name, in column order.
    bool operator==(const TableShape& other) const {
        return facts == other.facts && uniques == other.uniques;
    }
};

// A fact line joins name, upper-cased type, not-null flag, default and key position from
// table_info; for example "id|INTEGER|1||1" for an integer primary key.
TableShape shapeOf(const QSqlDatabase& db, const QString& table) {
    TableShape shape;
    QSqlQuery info = ExecuteSql(db, u"PRAGMA table_info(%1)"_s.arg(quoted(table)));
    while (info.next()) {
        const QString name = info.value(1).toString().toLower();
        shape.columns << name;
        shape.facts << QStringList{name, info.value(2).toString().toUpper(),
                                   info.value(3).toString(), info.value(4).toString(),
                                   info.value(5).toString()}
                           .join(QLatin1Char('|'));
    }
    QSqlQuery indexes = ExecuteSql(db, u"PRAGMA index_list(%1)"_s.arg(quoted(table)));
    QStringList uniqueIndexes;
    // Only unique indexes that SQLite made for a UNIQUE constraint (origin "u") count here.
    // Indexes made by CREATE INDEX are compared by name through lacksAny, and the primary key
    // already shows in each fact's key position.
    while (indexes.next())
        if (indexes.value(2).toInt() == 1 && indexes.value(3).toString() == QLatin1String("u"))
            uniqueIndexes << indexes.value(1).toString();
    for (const QString& index : uniqueIndexes) {
        QSqlQuery columns = ExecuteSql(db, u"PRAGMA index_info(%1)"_s.arg(quoted(index)));
        QStringList names;
        while (columns.next()) names << columns.value(2).toString().toLower();
        // One entry per unique constraint, its columns joined in index order; for example
        // "code,version".
        shape.uniques.insert(names.join(QLatin1Char(',')));
    }
    return shape;
}

// A table, index or view: its name as written and the statement that made it.
struct SchemaObject {
    QString name;
    QString sql;
};

// The objects of one kind by lower-case name.
QMap<QString, SchemaObject> objects(const QSqlDatabase& db, const QString& kind) {
    QMap<QString, SchemaObject> found;
    QSqlQuery query = ExecuteSql(db,
                                 u"SELECT name, sql FROM sqlite_master WHERE type = ? "
                                 "AND name NOT LIKE 'sqlite_%'"_s,
                                 {kind});
    while (query.next())
        found.insert(query.value(0).toString().toLower(),
                     {query.value(0).toString(), query.value(1).toString()});
    return found;
}

// Makes a current schema in an empty database.
using SchemaMaker = bool (*)(QSqlDatabase db, QString* error);

// Adapts the schema module's year builder to the SchemaMaker type that Reference takes.
bool makeYearSchema(QSqlDatabase db, QString* error) {
    return schema::createYearSchemaSqlite(db, error);
}

// The current schema, made by the schema module in a private in-memory
// database: the upgrade compares with it and copies its statements.
class Reference {
public:
    // Each reference gets its own connection name from an atomic counter, so two references may
    // exist at once. A maker that fails without a message still gets a generic one. The connection
    // is closed and removed before throwing, because a constructor that throws never runs the
    // destructor.
    explicit Reference(SchemaMaker make)
        : name_(u"SchemaReference%1"_s.arg(counter().fetchAndAddRelaxed(1))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name_);
        db.setDatabaseName(u":memory:"_s);
        QString error;
        if (!db.open())
            error = db.lastError().text();
        else if (!make(db, &error) && error.isEmpty())
            error = u"The current layout could not be made."_s;
        if (!error.isEmpty()) {
            close();
            throw DataError(DataErrorNumber::Unspecified, error);
        }
    }
    ~Reference() { close(); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    // Looks the connection up without opening it again.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    // The temporary handle from database() is gone by the end of the statement, before
    // removeDatabase, which expects no live handle to the connection.
    void close() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    static QAtomicInt& counter() {
        static QAtomicInt value;
        return value;
    }
    QString name_;
};

// A table that arrives brings the rows the schema starts it with.
void createWithStartingRows(const QSqlDatabase& file, const QSqlDatabase& reference,
                            const SchemaObject& table) {
    // The table is made from the reference's own statement, then every reference row is copied by
    // position. For 3 columns the statement is INSERT INTO "T" VALUES (?,?,?).
    ExecuteSql(file, table.sql);
    QSqlQuery rows = ExecuteSql(reference, u"SELECT * FROM %1"_s.arg(quoted(table.name)));
    const int count = rows.record().count();
    const QString insert = u"INSERT INTO %1 VALUES (%2)"_s.arg(
        quoted(table.name), QStringList(count, u"?"_s).join(QLatin1Char(',')));
    while (rows.next()) {
        QVariantList values;
        for (int i = 0; i < count; ++i) values << rows.value(i);
        ExecuteSql(file, insert, values);
    }
}

// Only a missing name counts; an object present under the same name is taken as it is. Objects
// without SQL text are skipped because they cannot be recreated.
bool lacksAny(const QSqlDatabase& file, const QSqlDatabase& reference, const QString& kind) {
    const QMap<QString, SchemaObject> present = objects(file, kind);
    const QMap<QString, SchemaObject> wanted = objects(reference, kind);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (!present.contains(it.key()) && !it->sql.isEmpty()) return true;
    return false;
}

void createMissing(const QSqlDatabase& file, const QSqlDatabase& reference, const QString& kind) {
    const QMap<QString, SchemaObject> present = objects(file, kind);
    const QMap<QString, SchemaObject> wanted = objects(reference, kind);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (!present.contains(it.key()) && !it->sql.isEmpty()) ExecuteSql(file, it->sql);
}

// The year's earlier layout differs in keys as well as in columns, so a table
// that differs is rebuilt in its current form.
class YearUpgrade {
public:
    // Both are copies of connection handles; the reference connection must outlive this object, as
    // Reference does in upgradeYearFile.
    YearUpgrade(const QSqlDatabase& file, const QSqlDatabase& reference)
        : file_(file), reference_(reference) {}

    // Whether anything of the current schema is missing or differs.
    bool needed() const {
        const QMap<QString, SchemaObject> present = objects(file_, u"table"_s);
        const QMap<QString, SchemaObject> wanted = objects(reference_, u"table"_s);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            if (!present.contains(it.key()) ||
                !(shapeOf(file_, it->name) == shapeOf(reference_, it->name)))
                return true;
        return lacksAny(file_, reference_, u"index"_s) || lacksAny(file_, reference_, u"view"_s);
    }

    // Tables come first so that the column fills, indexes and views that follow see the final
    // tables. Views come last because they may name any table.
    void run() {
        const QMap<QString, SchemaObject> present = objects(file_, u"table"_s);
        const QMap<QString, SchemaObject> wanted = objects(reference_, u"table"_s);
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            if (!present.contains(it.key()))
                createWithStartingRows(file_, reference_, *it);
            else if (!(shapeOf(file_, it->name) == shapeOf(reference_, it->name)))
                rebuild(present.value(it.key()).name, *it);
        }
        fillArrivedColumns();
        createMissing(file_, reference_, u"index"_s);
        createMissing(file_, reference_, u"view"_s);
    }

private:
    // Rebuilds a table in its current form under its current name and carries
    // its rows over by column name.
    void rebuild(const QString& table, const SchemaObject& current) {
        // Every old column must exist in the current table, so no data column is ever dropped. A
        // column that is missing throws, and the caller rolls the whole transaction back.
        const QStringList old = shapeOf(file_, table).columns;
        const QStringList now = shapeOf(reference_, current.name).columns;
        for (const QString& column : old)
            if (!now.contains(column))
                fail({u"Column %1 of %2 is not part of the current layout."_s.arg(column, table),
                      u"คอลัมน์ %1 ของตาราง %2 ไม่ใช่โครงสร้างปัจจุบัน"_s.arg(column, table)});
        const QString temporary = u"vx_upgrade_"_s + current.name;
        // Everything from the first bracket of the current CREATE statement is reused, so the
        // temporary table has the current columns and constraints. For example, CREATE TABLE
        // ICD9CM (...) becomes CREATE TABLE "vx_upgrade_ICD9CM" (...).
        const qsizetype bracket = current.sql.indexOf(QLatin1Char('('));
        ExecuteSql(file_, u"CREATE TABLE %1 "_s.arg(quoted(temporary)) + current.sql.mid(bracket));
        QStringList kept;
        for (const QString& column : old) kept << quoted(column);
        // Only the old columns are copied, by name; columns new to the table take their declared
        // default, or null.
        ExecuteSql(file_, u"INSERT INTO %1 (%2) SELECT %2 FROM %3"_s.arg(
                              quoted(temporary), kept.join(QLatin1Char(',')), quoted(table)));
        // The old table is dropped before the rename so that the current name is free.
        // legacy_alter_table keeps the rename from rewriting views that name the table.
        ExecuteSql(file_, u"DROP TABLE %1"_s.arg(quoted(table)));
        ExecuteSql(file_,
                   u"ALTER TABLE %1 RENAME TO %2"_s.arg(quoted(temporary), quoted(current.name)));
        // Records each column the rebuild added as lower-case "table.column", for
        // fillArrivedColumns.
        for (const QString& column : now)
            if (!old.contains(column))
                arrived_.insert(current.name.toLower() + QLatin1Char('.') + column);
    }

    bool arrived(const char* table, const char* column) const {
        return arrived_.contains(
            (QString::fromLatin1(table) + QLatin1Char('.') + QString::fromLatin1(column))
                .toLower());
    }

    // Runs only for columns that arrived in this run. For example, when ICD9CM gains IsLocked,
    // every row is first set to 0, and then the 12 listed codes are set to 1.
    void fillArrivedColumns() {
        for (const ZeroedColumn& zeroed : kZeroedColumns)
            if (arrived(zeroed.table, zeroed.column))
                ExecuteSql(file_,
                           u"UPDATE %1 SET %2 = 0"_s.arg(QString::fromLatin1(zeroed.table),
                                                         QString::fromLatin1(zeroed.column)));
        if (!arrived("ICD9CM", "IsLocked")) return;
        QStringList marks;
        QVariantList codes;
        for (const QString& code : kLockedProcedures) {
            marks << u"?"_s;
            codes << code;
        }
        ExecuteSql(file_,
                   u"UPDATE ICD9CM SET IsLocked = 1 WHERE ICD9Code IN (%1)"_s.arg(
                       marks.join(QLatin1Char(','))),
                   codes);
    }

    // Both connections belong to the caller; YearUpgrade neither opens nor closes them.
    QSqlDatabase file_;
    QSqlDatabase reference_;
    // Added to only by rebuild; tables created whole add nothing here.
    QSet<QString> arrived_;  // "table.column", lower case
};

// Brings an older year file to the current layout in one transaction, taken
// only when something differs; false with the reason in error.
bool upgradeYearFile(const QString& path, QString* error) {
    SqliteFile file(path);
    if (!file.open(error)) return false;
    const QSqlDatabase db = file.db();
    try {
        const int layout = layoutOf(db);
        if (IsNewerYearLayout(layout)) {
            if (error) *error = NewerYearFileText(YearFileTaking::Upgrade).pick();
            return false;
        }
        if (layout == schema::kYearLayout) return true;
        // Only a year database, of this layout or the earlier one, is upgraded.
        if (const YearCheck check = CheckYearFile(path); !check.ok()) {
            if (error) *error = check.problem;
            return false;
        }
        // Renaming a rebuilt table must not rewrite or re-check the views that
        // name it; they are valid again once the table is back under its name.
        ExecuteSql(db, u"PRAGMA legacy_alter_table = ON"_s);
        ExecuteSql(db, u"PRAGMA foreign_keys = OFF"_s);
        Reference reference(makeYearSchema);
        YearUpgrade upgrade(db, reference.db());
        if (!upgrade.needed()) return true;
        // IMMEDIATE takes the write lock at the start, so another writer cannot get in between the
        // comparison and the changes.
        ExecuteSql(db, u"BEGIN IMMEDIATE"_s);
        try {
            upgrade.run();
            recordLayout(db, schema::kYearLayout);
            ExecuteSql(db, u"COMMIT"_s);
        } catch (const DataError&) {
            // Rolls back before rethrowing, so the outer catch reports the description and the
            // file keeps its earlier layout.
            file.exec(u"ROLLBACK"_s, nullptr);
            throw;
        }
        return true;
    } catch (const DataError& failure) {
        if (error) *error = failure.description();
        return false;
    }
}

// Adds the columns of the current table that the file's lacks, at its end.
void addMissingColumns(const QSqlDatabase& file, const QSqlDatabase& reference,
                       const QString& table, const QString& current) {
    // Adds nothing to a table that already has each column, whatever its type; columns the
    // reference lacks stay in place.
    const QStringList present = shapeOf(file, table).columns;
    QSqlQuery columns = ExecuteSql(reference, u"PRAGMA table_info(%1)"_s.arg(quoted(current)));
    while (columns.next()) {
        const QString name = columns.value(1).toString();
        if (present.contains(name.toLower())) continue;
        const bool notNull = columns.value(3).toInt() != 0;
        const QString defaultValue = columns.value(4).toString();
        // SQLite's ADD COLUMN cannot add a key column, or a NOT NULL column without a default, so
        // either case throws instead.
        if (columns.value(5).toInt() > 0 || (notNull && defaultValue.isEmpty()))
            fail({u"The table %1 lacks its key column %2, which cannot be added to it."_s.arg(table,
                                                                                              name),
                  u"ตาราง %1 ไม่มีคอลัมน์หลัก %2 ซึ่งเพิ่มภายหลังไม่ได้"_s.arg(table, name)});
        // For example, a reference column Note TEXT with default '' becomes ALTER TABLE "T" ADD
        // COLUMN "Note" TEXT DEFAULT ''.
        QString definition = quoted(name) + QLatin1Char(' ') + columns.value(2).toString();
        if (notNull) definition += u" NOT NULL"_s;
        if (!defaultValue.isEmpty()) definition += u" DEFAULT "_s + defaultValue;
        ExecuteSql(file, u"ALTER TABLE %1 ADD COLUMN %2"_s.arg(quoted(table), definition));
    }
}

// The system upgrade only adds: tables that exist get their missing columns, and no table is
// rebuilt or dropped.
void addWhatIsMissing(const QSqlDatabase& file, const QSqlDatabase& reference) {
    const QMap<QString, SchemaObject> present = objects(file, u"table"_s);
    const QMap<QString, SchemaObject> wanted = objects(reference, u"table"_s);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (present.contains(it.key()))
            addMissingColumns(file, reference, present.value(it.key()).name, it->name);
        else
            createWithStartingRows(file, reference, *it);
    }
    createMissing(file, reference, u"index"_s);
    createMissing(file, reference, u"view"_s);
}

// Any layout at or below the current one counts as Current, so callers see Newer only for a file
// written by a later layout.
SystemLayoutFound foundOf(int layout) {
    return layout > schema::kSystemLayout ? SystemLayoutFound::Newer : SystemLayoutFound::Current;
}

}  // namespace

bool UpgradeYearDatabase(const QString& yearFile, QString* error) {
    return upgradeYearFile(yearFile, error);
}

SystemLayoutFound UpgradeSystemDatabase(const QSqlDatabase& db) {
    if (const int layout = layoutOf(db); layout >= schema::kSystemLayout) return foundOf(layout);
    Reference reference(schema::createSystemSchemaSqlite);
    BeginWriteTransaction(db);
    try {
        // Another workstation may have brought the file up to date meanwhile.
        if (const int layout = layoutOf(db); layout >= schema::kSystemLayout) {
            RollbackWriteTransaction(db);
            return foundOf(layout);
        }
        addWhatIsMissing(db, reference.db());
        recordLayout(db, schema::kSystemLayout);
        CommitWriteTransaction(db);
    } catch (const DataError&) {
        RollbackWriteTransaction(db);
        throw;
    }
    return SystemLayoutFound::Upgraded;
}

// Tables map to SQLite tables and Queries to views. Forms, Modules, Reports and Macros are
// accepted but never exist here. Any other kind shows a message and returns false. Names match
// without regard to case, and a file that cannot be opened gives false.
bool ObjectExists(const QString& yearFile, const QString& kind, const QString& name) {
    QString type;
    if (kind.compare(QLatin1String("Tables"), Qt::CaseInsensitive) == 0)
        type = u"table"_s;
    else if (kind.compare(QLatin1String("Queries"), Qt::CaseInsensitive) == 0)
        type = u"view"_s;
    else if (QStringList{u"Forms"_s, u"Modules"_s, u"Reports"_s, u"Macros"_s}.contains(
                 kind, Qt::CaseInsensitive))
        return false;
    else {
        PlatformMessageBox(
            u"Object Name \""_s + kind + u"\" is an invalid argument to function ObjectExists!"_s,
            u"ObjectExists20"_s, u"critical"_s);
        return false;
    }
    SqliteFile file(yearFile, true);
    if (!file.open(nullptr)) return false;
    QSqlQuery query(file.db());
    query.prepare(
        u"SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND lower(name) = lower(?)"_s);
    query.addBindValue(type);
    query.addBindValue(name);
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

}  // namespace vx
