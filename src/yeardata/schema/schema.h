#pragma once

// The year and system database schema, written once: tables with their columns in
// template order, types, text sizes, defaults and keys; the saved queries of a year
// database; the rows the templates start with. The SQLite templates, the PostgreSQL
// year schemas and the column facts the rest of the system asks for all come from here.

#include "core/data/sqldialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace vx::schema {

// The column kinds of the schema.
enum class ColumnType {
    Text,      // variable text of a defined size
    Integer,   // 32-bit integer
    Flag,      // small integer holding 0 or 1
    Byte,      // unsigned tiny integer
    Single,    // 4-byte floating point
    Amount,    // money: REAL in SQLite, numeric(19,4) in PostgreSQL
    Date,      // date only: "yyyy-MM-dd" text in SQLite, date in PostgreSQL
    DateTime,  // date and time: "yyyy-MM-dd HH:mm:ss" text in SQLite, timestamp in PostgreSQL
};

// The groups the data-access helpers convert and size fields by.
enum class TypeClass {
    Missing,       // no such table or column
    Date,          // date, date and time
    Text,          // variable text
    Boolean,       // true/false (no column of this schema uses it)
    SmallInteger,  // 16-bit integer (flags)
    Integer,       // 32-bit integer
    TinyInteger,   // unsigned byte
    Other,         // amounts, single, anything else
};

// Which year template a column belongs to: the agency's year schema has three
// receipt columns more and names the laboratory code column differently.
enum class Flavour { Access, Agency };
enum class Presence { Both, AccessOnly, AgencyOnly };

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int length = 0;                   // text size; 0 for other types
    std::optional<int> defaultValue;  // column default, where one is relied on
    Presence presence = Presence::Both;

    bool existsIn(Flavour flavour) const;
};

// How the agency's receipt rewrites a table's rows on the server.
enum class ReceiptRewrite {
    None,
    Updated,   // a header: updated where it stands at each receipt of its month
    Replaced,  // a detail: deleted and appended again with its header
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;  // template order, every flavour
    QStringList key;                 // primary key columns; empty: no key
    QList<QStringList> uniques;      // further unique column sets
    QList<QStringList> indexes;      // further (not unique) indexes, for lookups
    QStringList agencyKey;           // the agency's own primary key; empty: key
    ReceiptRewrite receiptRewrite = ReceiptRewrite::None;

    // The columns of one flavour, in template order.
    std::vector<const ColumnDef*> columnsFor(Flavour flavour) const;
    QStringList columnNames(Flavour flavour = Flavour::Access) const;
    // Case-insensitive; finds columns of every flavour.
    const ColumnDef* findColumn(const QString& column) const;
};

// Date formats of date columns in the SQLite files.
inline constexpr const char* kSqliteDateFormat = "yyyy-MM-dd";
inline constexpr const char* kSqliteDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// ---- the definition ----
// The layout numbers that year and system database files record in SQLite's
// user_version: raised with every change of their tables, so that a program
// upgrades only a file older than itself. 0 is a file made before the files
// recorded their layout.
inline constexpr int kYearLayout = 1;
inline constexpr int kSystemLayout = 1;

const std::vector<TableDef>& yearTables();
const std::vector<TableDef>& systemTables();
// The saved queries a year database carries, in creation order.
QStringList yearViewNames();
// The query text of a year view on an engine; empty for an unknown name.
QString yearViewSql(const QString& viewName, SqlEngine engine);

// ---- column facts (names compare without regard to case) ----
// A year or system table by name; nullptr when there is none.
const TableDef* findTable(const QString& table);
const ColumnDef* findColumn(const QString& table, const QString& column);
// The defined size of a text column; 0 for any other column or an unknown one.
int columnTextLength(const QString& table, const QString& column);
TypeClass columnTypeClass(const QString& table, const QString& column);
TypeClass typeClassOf(ColumnType type);
// The ADO type code of the column (7 date, 202 text, 2 small integer, 3 integer,
// 17 byte, 4 single, 6 currency); 0 for an unknown column.
int columnAdoType(const QString& table, const QString& column);

// ---- making databases ----
// Creates every year table, view and starting row in an empty SQLite database.
bool createYearSchemaSqlite(QSqlDatabase db, QString* error = nullptr,
                            Flavour flavour = Flavour::Access);
// Creates the system tables and their starting rows in an empty SQLite database.
bool createSystemSchemaSqlite(QSqlDatabase db, QString* error = nullptr);
// Creates the PostgreSQL schema of one service year (named by its DBName, such as
// "2557") with the agency's year tables, views and starting rows. Fails when the
// schema exists already or the name is not a plain word.
bool createYearSchemaPg(QSqlDatabase db, const QString& schemaName, QString* error = nullptr);

// ---- the exchange files ----
// The year tables a monthly transfer file carries, in the order they are filled.
QStringList transferTableNames();
// The summary queries of a transfer file (year views of the same names).
QStringList transferViewNames();
// The transfer file's one description row.
const TableDef& transferDescriptionTable();
// The one table of the exchange summary's report data file.
const TableDef& reportDataTable();
// The empty transfer template: the transfer tables as the year has them, the
// description table and the summary queries.
bool createTransferSchemaSqlite(QSqlDatabase db, QString* error = nullptr);
// The empty report data template.
bool createReportDataSchemaSqlite(QSqlDatabase db, QString* error = nullptr);

// ---- starting rows ----
inline const QString kSupervisorUser = QStringLiteral("SUPERVISOR");
// Rows of one table, values for its leading columns in template order.
struct SeedRows {
    QString table;
    QList<QVariantList> rows;
};
// The year template's rows; the supervisor's password is stored as given.
QList<SeedRows> yearSeedRows(const QString& supervisorPasswordHash);
QList<SeedRows> systemSeedRows();
// The privilege columns of UserPrivilege (after UserName), in template order.
QStringList privilegeColumns();

}  // namespace vx::schema
