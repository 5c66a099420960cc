#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlError;

namespace vx {

enum class SqlEngine { Sqlite, Postgres };

// Everything that differs between the year files (SQLite) and the agency's
// server (PostgreSQL). No statement elsewhere asks which engine it runs on.
class SqlDialect {
public:
    explicit SqlDialect(const QSqlDatabase& db);
    explicit SqlDialect(SqlEngine engine) : engine_(engine) {}

    SqlEngine engine() const { return engine_; }
    bool isSqlite() const { return engine_ == SqlEngine::Sqlite; }

    // A date written into SQL text (for fixed conditions of the code, never user values).
    QString dateLiteral(const QDate& date) const;
    // A value ready to be bound: dates as ISO text, everything else unchanged.
    QVariant bindValue(const QVariant& value) const;
    // expr, or fallback when expr is Null.
    QString nullValue(const QString& expr, const QString& fallback) const;
    // Text concatenation in which a Null part counts as empty text.
    QString concat(const QStringList& parts) const;
    // Clause limiting a query to n rows, appended at its end.
    QString limit(int rows) const;
    // The calendar month (1 to 12) of a date or date-time expression.
    QString monthOf(const QString& expr) const;
    // The calendar year of a date or date-time expression.
    QString yearOf(const QString& expr) const;
    // The day of a date or date-time expression, comparable with a bound date.
    QString dateOf(const QString& expr) const;
    // The numeric value of a text code of digits, for ordering ("10" after "9");
    // Null for a text that is not all digits.
    QString numericValue(const QString& expr) const;
    // The sum of an amount column, exact to the satang.
    QString sumAmount(const QString& expr) const;
    // A table, schema or view name quoted for statements, such as "2557".
    static QString quotedName(const QString& name);
    // The statement that begins a save: it takes the write lock at once.
    QString beginWriteTransaction() const;
    // Suffix of a select that locks the rows it reads, failing at once when held.
    QString lockRowsSuffix() const;
    // A statement that takes the write lock for table without changing it; empty
    // where adding a row takes no lock before it is written.
    QString claimWriteStatement(const QString& table) const;
    // A statement that meets another user's lock on the rows matching condition.
    QString lockRowsStatement(const QString& table, const QString& firstColumn,
                              const QString& condition) const;
    // Serialises those who draw numbers for one key; empty when the write lock already does.
    QString numberingLockStatement() const;
    // Session setting of the short lock wait (ms); empty when set when connecting.
    QString lockWaitStatement(int milliseconds) const;

    // Catalog queries, each with one bound value (a table or view name).
    QString columnsQuery() const;     // name, declared type, text length
    QString primaryKeyQuery() const;  // key column names
    QString viewQuery() const;        // view names matching a name

    // The error number a database error maps to (3260 locked, 3000 damaged, ...).
    qint32 errorNumber(const QSqlError& error) const;

private:
    SqlEngine engine_;
};

// True for a table, column or view name the code may paste into SQL.
bool IsPlainIdentifier(const QString& name);
// Throws when name is not a plain identifier.
void RequirePlainIdentifier(const QString& name);

}  // namespace vx
