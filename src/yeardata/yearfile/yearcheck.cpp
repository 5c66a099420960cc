#include "yeardata/yearfile/yearcheck.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearlayout.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

// The columns the earlier layout lacked, which the upgrade adds.
const QMap<QString, QSet<QString>>& olderLayoutGaps() {
    // Keys and columns are lower-case because lacking columns are lower-cased before they are
    // looked up here.
    static const QMap<QString, QSet<QString>> gaps{
        {u"icd10"_s, {u"ischronicdisease"_s, u"chronicdiseasecode"_s, u"islocked"_s}},
        {u"icd9cm"_s, {u"islocked"_s}},
        {u"chronicdisease"_s, {u"point"_s}},
    };
    return gaps;
}

// A table's columns: each lower-case name to the name as it is spelt.
using Columns = QMap<QString, QString>;

// What the database holds: lower-case table names to their columns, and the
// lower-case view names.
struct Holding {
    QMap<QString, Columns> tables;
    QSet<QString> views;
    // Users rows with a non-blank UserName; stays 0 when Users has no UserName column.
    int users = 0;
    bool newer = false;  // records a newer version's layout
};

QString listed(QStringList names) {
    // Sorted without regard to case, so a message lists names in the same order whatever order the
    // database returned them in.
    names.sort(Qt::CaseInsensitive);
    return names.join(u", "_s);
}

// The columns of some that other lacks, named as some spells them.
QStringList beyond(const Columns& some, const Columns& other) {
    // Compares the lower-case keys and returns the spelt values: some {"username": "UserName"}
    // against an other without "username" gives ["UserName"].
    QStringList names;
    for (auto column = some.cbegin(); column != some.cend(); ++column)
        if (!other.contains(column.key())) names << column.value();
    return names;
}

QString notAYear(const QString& english, const QString& thai) {
    // pick chooses the text of the current language.
    return BilingualText{u"This file is not a service-year database: "_s + english,
                         u"ไฟล์นี้ไม่ใช่ฐานข้อมูลปีการใช้บริการ: "_s + thai}
        .pick();
}

// A newer version may have changed what this one needs; the file is still its year.
QString newerWithout(const QString& english, const QString& thai) {
    return BilingualText{
        u"This year file was made by a newer version of the program, and "
        "this version cannot use it: "_s +
            english,
        u"ไฟล์ข้อมูลปีนี้สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ และโปรแกรมรุ่นนี้ใช้งานไม่ได้: "_s + thai}
        .pick();
}

// The columns of the tables: exactly this layout's, the earlier layout's, or
// at least this layout's in a newer version's file.
QString columnProblem(const Holding& holding, schema::Flavour flavour, YearLayout* layout) {
    // Chosen once: a file recorded as newer is refused with the wording that a newer version made
    // it.
    const auto refuse = holding.newer ? newerWithout : notAYear;
    for (const schema::TableDef& table : schema::yearTables()) {
        const QString name = table.name.toLower();
        // Tables absent altogether are skipped here; judge reports them after every present
        // table's columns pass.
        if (!holding.tables.contains(name)) continue;
        Columns wanted;
        for (const QString& column : table.columnNames(flavour))
            wanted.insert(column.toLower(), column);
        const Columns& present = holding.tables.value(name);
        const QStringList unknown = beyond(present, wanted);
        const QStringList lacking = beyond(wanted, present);
        // Extra columns refuse only a file not recorded as newer, since a newer version may add
        // columns.
        if (!unknown.isEmpty() && !holding.newer)
            return refuse(
                u"table %1 holds columns of another layout (%2)."_s.arg(table.name,
                                                                        listed(unknown)),
                u"ตาราง %1 มีคอลัมน์ที่ไม่ใช่ของโปรแกรม (%2)"_s.arg(table.name, listed(unknown)));
        if (lacking.isEmpty()) continue;
        const QSet<QString>& gaps = olderLayoutGaps().value(name);
        // Missing columns are allowed only when each is a known gap of that table: icd9cm lacking
        // only islocked gives Older, while lacking islocked and any other column is refused. A
        // newer file that lacks any column is always refused.
        const bool beyondGaps =
            std::any_of(lacking.cbegin(), lacking.cend(),
                        [&](const QString& c) { return !gaps.contains(c.toLower()); });
        if (holding.newer || beyondGaps)
            return refuse(u"table %1 lacks columns (%2)."_s.arg(table.name, listed(lacking)),
                          u"ตาราง %1 ไม่มีคอลัมน์ (%2)"_s.arg(table.name, listed(lacking)));
        *layout = YearLayout::Older;
    }
    return {};
}

YearCheck judge(const Holding& holding, schema::Flavour flavour) {
    const auto refuse = holding.newer ? newerWithout : notAYear;
    YearCheck check;
    // columnProblem may set Older; a newer file is then set to Newer even when a problem was
    // found, so newer() still reports it.
    check.problem = columnProblem(holding, flavour, &check.layout);
    if (holding.newer) check.layout = YearLayout::Newer;
    if (!check.ok()) return check;
    QStringList missingTables;
    for (const schema::TableDef& table : schema::yearTables())
        if (!holding.tables.contains(table.name.toLower())) missingTables << table.name;
    if (!missingTables.isEmpty()) {
        check.problem = refuse(u"it lacks the tables %1."_s.arg(listed(missingTables)),
                               u"ไม่มีตาราง %1"_s.arg(listed(missingTables)));
        return check;
    }
    // The earlier layout may lack the saved queries, which the upgrade adds.
    if (check.layout != YearLayout::Older) {
        QStringList missingViews;
        for (const QString& view : schema::yearViewNames())
            if (!holding.views.contains(view.toLower())) missingViews << view;
        if (!missingViews.isEmpty()) {
            check.problem = refuse(u"it lacks the saved queries %1."_s.arg(listed(missingViews)),
                                   u"ไม่มีคิวรี %1"_s.arg(listed(missingViews)));
            return check;
        }
    }
    // Checked last, so a file that also lacks tables or saved queries reports those instead.
    if (holding.users == 0)
        check.problem =
            refuse(u"it holds no user who can log in."_s, u"ไม่มีผู้ใช้ที่เข้าใช้งานโปรแกรมได้"_s);
    return check;
}

int countUsers(const QSqlDatabase& db, const QString& usersTable) {
    QSqlQuery users = ExecuteSql(
        db, u"SELECT count(*) FROM %1 WHERE trim(coalesce(UserName, '')) <> ''"_s.arg(usersTable));
    return users.next() ? users.value(0).toInt() : 0;
}

}  // namespace

YearCheck CheckYearDatabase(const QSqlDatabase& db) {
    Holding holding;
    QStringList tableNames;
    {
        // Indexes and triggers are ignored; extra tables not in the year schema are listed but
        // never refuse the file, as only year tables are checked.
        QSqlQuery objects = ExecuteSql(
            db, u"SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view')"_s);
        while (objects.next()) {
            const QString name = objects.value(1).toString();
            if (objects.value(0).toString() == QLatin1String("view"))
                holding.views.insert(name.toLower());
            else
                tableNames << name;
        }
    }
    // The listing query has ended with its block before the per-table queries run.
    for (const QString& table : tableNames) {
        Columns& columns = holding.tables[table.toLower()];
        QSqlQuery info =
            ExecuteSql(db, u"SELECT name FROM pragma_table_info(?)"_s, {QVariant(table)});
        while (info.next()) {
            const QString column = info.value(0).toString();
            columns.insert(column.toLower(), column);
        }
    }
    // The users count runs only when Users has a UserName column, since the count query names it.
    if (holding.tables.value(u"users"_s).contains(u"username"_s))
        holding.users = countUsers(db, u"Users"_s);
    holding.newer = IsNewerYearLayout(RecordedLayout(db));
    // SQLite year files are judged against the Access flavour's column names.
    return judge(holding, schema::Flavour::Access);
}

YearCheck CheckYearSchemaPg(const QSqlDatabase& db, const QString& schemaName) {
    Holding holding;
    {
        // Base tables only, so views do not appear among the tables; one query gives every column
        // of every table in the schema.
        QSqlQuery columns =
            ExecuteSql(db,
                       u"SELECT c.table_name, c.column_name FROM information_schema.columns c "
                       "JOIN information_schema.tables t ON t.table_schema = c.table_schema "
                       "AND t.table_name = c.table_name "
                       "WHERE c.table_schema = ? AND t.table_type = 'BASE TABLE'"_s,
                       {schemaName});
        while (columns.next()) {
            const QString column = columns.value(1).toString();
            holding.tables[columns.value(0).toString().toLower()].insert(column.toLower(), column);
        }
    }
    {
        QSqlQuery views = ExecuteSql(
            db, u"SELECT table_name FROM information_schema.views WHERE table_schema = ?"_s,
            {schemaName});
        while (views.next()) holding.views.insert(views.value(0).toString().toLower());
    }
    if (holding.tables.value(u"users"_s).contains(u"username"_s)) {
        QString quoted = schemaName;
        quoted.replace(QLatin1Char('"'), u"\"\""_s);
        // The schema is quoted as an identifier, so schema a"b gives "a""b".Users.
        holding.users = countUsers(db, QLatin1Char('"') + quoted + u"\".Users"_s);
    }
    YearCheck check = judge(holding, schema::Flavour::Agency);
    // The server's years are made whole by this program; none is upgraded there.
    if (check.ok() && check.layout == YearLayout::Older)
        check.problem =
            notAYear(u"its tables have an earlier layout."_s, u"ตารางเป็นโครงสร้างรุ่นเก่า"_s);
    return check;
}

YearCheck CheckYearFile(const QString& path) {
    YearCheck check;
    // Opened read-only.
    SqliteFile file(path, true);
    if (!file.open(&check.problem)) {
        // The open's reason stands in both languages' slots.
        check.problem = notAYear(check.problem, check.problem);
        return check;
    }
    try {
        // quick_check returns one row "ok" when it finds no damage; otherwise its first row
        // describes the damage.
        QSqlQuery damage = ExecuteSql(file.db(), u"PRAGMA quick_check"_s);
        if (!damage.next() || damage.value(0).toString() != QLatin1String("ok")) {
            const QString detail = damage.value(0).toString();
            check.problem = BilingualText{u"The database file is damaged: "_s + detail,
                                          u"ไฟล์ฐานข้อมูลเสียหาย: "_s + detail}
                                .pick();
            return check;
        }
        return CheckYearDatabase(file.db());
    } catch (const DataError& error) {
        check.problem = notAYear(error.description(), error.description());
        return check;
    }
}

}  // namespace vx
