/*
 * Gathers in one class the SQL text that differs between SQLite and PostgreSQL, chosen by the
 * engine fixed when the dialect is built. The engine is taken from a connection's driver name or
 * given directly. Expression builders return fragments for callers to embed, and the lock and
 * transaction statements feed the save path in sqlexec. Catalog queries take one bound table or
 * view name. errorNumber maps each engine's native error code onto DataErrorNumber values. The
 * free functions check names before they are pasted into SQL text.
 */
#include "core/data/sqldialect.h"

#include "core/data/dataerror.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

namespace vx {

namespace {

constexpr int kSqliteError = 1;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteTooBig = 18;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteMismatch = 20;
constexpr int kSqliteRange = 25;
constexpr int kSqliteNotADb = 26;

// The native code is SQLite's result code as text. Masking with 0xFF reduces an extended code to
// its primary code, so an extended busy code such as 517 (5 + 2 × 256) maps to Locked like 5.
qint32 sqliteErrorNumber(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    // Unreadable text and code 0 give no specific number.
    if (!ok || code == 0) return DataErrorNumber::Unspecified;
    switch (code) {
        case kSqliteBusy:
        case kSqliteLocked:
            return DataErrorNumber::Locked;
        case kSqliteCorrupt:
        case kSqliteNotADb:
            return DataErrorNumber::Damaged;
        case kSqliteError:
        case kSqliteTooBig:
        case kSqliteConstraint:
        case kSqliteMismatch:
        case kSqliteRange:
            return DataErrorNumber::ProviderFailed;
        default:
            // A primary code with no mapping is passed on as its own number.
            return code;
    }
}

// The native code is the five-character SQLSTATE. Two exact states map to Locked and two to
// Damaged. Of the rest, only states whose two-character class is 42, 22 or 23 become
// ProviderFailed.
qint32 postgresErrorNumber(const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01"))
        return DataErrorNumber::Locked;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        return DataErrorNumber::Damaged;
    const QString stateClass = state.left(2);
    if (stateClass == QLatin1String("42") || stateClass == QLatin1String("22") ||
        stateClass == QLatin1String("23"))
        return DataErrorNumber::ProviderFailed;
    return DataErrorNumber::Unspecified;
}

}  // namespace

// Any driver other than QPSQL is taken as SQLite.
SqlDialect::SqlDialect(const QSqlDatabase& db)
    : engine_(db.driverName() == QLatin1String("QPSQL") ? SqlEngine::Postgres : SqlEngine::Sqlite) {
}

QString SqlDialect::dateLiteral(const QDate& date) const {
    const QString text = QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char('\'');
    // The ISO text is quoted as 'yyyy-MM-dd'. PostgreSQL needs the DATE prefix to type it, while
    // SQLite compares it as text.
    return isSqlite() ? text : QStringLiteral("DATE ") + text;
}

// Dates become "yyyy-MM-dd" and date-times "yyyy-MM-dd HH:mm:ss" text. Both sort and compare as
// text in the same order as the values.
QVariant SqlDialect::bindValue(const QVariant& value) const {
    if (value.isNull()) return value;
    switch (value.metaType().id()) {
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate);
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        default:
            return value;
    }
}

QString SqlDialect::nullValue(const QString& expr, const QString& fallback) const {
    return (isSqlite() ? QStringLiteral("IFNULL(") : QStringLiteral("COALESCE(")) + expr +
           QStringLiteral(", ") + fallback + QLatin1Char(')');
}

// In SQLite, || gives Null when any part is Null, so each part is wrapped. For [a, b] the result
// is "IFNULL(a, '') || IFNULL(b, '')". PostgreSQL's concat already skips Nulls.
QString SqlDialect::concat(const QStringList& parts) const {
    if (!isSqlite())
        return QStringLiteral("concat(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList wrapped;
    for (const QString& part : parts) wrapped.append(nullValue(part, QStringLiteral("''")));
    return wrapped.join(QStringLiteral(" || "));
}

QString SqlDialect::limit(int rows) const {
    return QStringLiteral(" LIMIT ") + QString::number(rows);
}

QString SqlDialect::monthOf(const QString& expr) const {
    // strftime gives text such as '03'; the cast turns it into 3.
    if (isSqlite()) return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(expr);
    return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(expr);
}

QString SqlDialect::yearOf(const QString& expr) const {
    if (isSqlite()) return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(expr);
    return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(expr);
}

QString SqlDialect::dateOf(const QString& expr) const {
    // The first ten characters of stored date text are its day part, which compares with a bound
    // ISO date.
    if (isSqlite()) return QStringLiteral("substr(%1, 1, 10)").arg(expr);
    return QStringLiteral("CAST(%1 AS date)").arg(expr);
}

QString SqlDialect::numericValue(const QString& expr) const {
    // GLOB '*[^0-9]*' matches any text holding a non-digit, and the CASE has no ELSE. So '10'
    // gives 10, while '1a' and '' give Null.
    if (isSqlite())
        return QStringLiteral(
                   "(CASE WHEN %1 <> '' AND %1 NOT GLOB '*[^0-9]*' THEN CAST(%1 AS INTEGER) END)")
            .arg(expr);
    return QStringLiteral("(CASE WHEN %1 ~ '^[0-9]+$' THEN CAST(%1 AS NUMERIC) END)").arg(expr);
}

QString SqlDialect::sumAmount(const QString& expr) const {
    // SQLite holds amounts as doubles: sums are brought back to whole satang.
    if (isSqlite()) return QStringLiteral("ROUND(SUM(%1), 2)").arg(expr);
    return QStringLiteral("SUM(%1)").arg(expr);
}

// Inner double quotes are doubled: a"b becomes "a""b".
QString SqlDialect::quotedName(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString SqlDialect::beginWriteTransaction() const {
    // BEGIN IMMEDIATE takes SQLite's write lock when the transaction begins, so a busy file fails
    // at the start rather than at the first write.
    return isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

QString SqlDialect::lockRowsSuffix() const {
    return isSqlite() ? QString() : QStringLiteral(" FOR UPDATE NOWAIT");
}

QString SqlDialect::claimWriteStatement(const QString& table) const {
    // WHERE 0 deletes nothing, but as a write it takes the write lock. The table is pasted as it
    // stands.
    return isSqlite() ? QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE 0")
                      : QString();
}

QString SqlDialect::lockRowsStatement(const QString& table, const QString& firstColumn,
                                      const QString& condition) const {
    // SQLite locks the whole file for writing: writing the row back unchanged meets
    // another writer. PostgreSQL locks the row itself.
    if (isSqlite())
        return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + firstColumn +
               QStringLiteral(" = ") + firstColumn + QStringLiteral(" WHERE ") + condition;
    return QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") + condition +
           lockRowsSuffix();
}

QString SqlDialect::numberingLockStatement() const {
    // A transaction-scoped advisory lock on a hash of the bound key; the server releases it at
    // commit or rollback.
    return isSqlite() ? QString() : QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))");
}

QString SqlDialect::lockWaitStatement(int milliseconds) const {
    if (isSqlite()) return QString();
    // PostgreSQL's lock_timeout is in milliseconds, so a lock held longer fails the statement
    // instead of waiting.
    return QStringLiteral("SET lock_timeout = ") + QString::number(milliseconds);
}

QString SqlDialect::columnsQuery() const {
    if (isSqlite())
        return QStringLiteral("SELECT name, type, 0 FROM pragma_table_info(?) ORDER BY cid");
    return QStringLiteral(
        "SELECT column_name, data_type, COALESCE(character_maximum_length, 0) "
        "FROM information_schema.columns WHERE table_schema = current_schema() "
        "AND lower(table_name) = lower(?) ORDER BY ordinal_position");
}

QString SqlDialect::primaryKeyQuery() const {
    if (isSqlite())
        return QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
    // Here the order is by attnum, the columns' order in the table.
    return QStringLiteral(
        "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
        "AND a.attnum = ANY(i.indkey) JOIN pg_class c ON c.oid = i.indrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE i.indisprimary AND n.nspname = current_schema() "
        "AND lower(c.relname) = lower(?) ORDER BY a.attnum");
}

QString SqlDialect::viewQuery() const {
    if (isSqlite())
        return QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'view' AND lower(name) = lower(?)");
    return QStringLiteral(
        "SELECT table_name FROM information_schema.views WHERE table_schema = current_schema() "
        "AND lower(table_name) = lower(?)");
}

qint32 SqlDialect::errorNumber(const QSqlError& error) const {
    return isSqlite() ? sqliteErrorNumber(error) : postgresErrorNumber(error);
}

// Letters, digits and underscores, not starting with a digit. Empty text, dots, spaces and quotes
// are rejected.
bool IsPlainIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

void RequirePlainIdentifier(const QString& name) {
    if (!IsPlainIdentifier(name))
        RaiseDataError(DataErrorNumber::ProviderFailed,
                       QStringLiteral("Not a valid table, column or view name: ") + name);
}

}  // namespace vx
