/*
 * Streams rows into a PostgreSQL table over libpq's COPY protocol, reaching the libpq connection
 * that lies beneath a QtSql database. The constructor starts the copy and throws unless the server
 * answers that it awaits copy data. text and null append escaped, tab-separated fields to a
 * buffer, and endRow ends the line and sends the buffer once it is large enough. finish, fail and
 * the destructor each end the copy and read every pending result, and server refusals become
 * PgServerError with their SQLSTATE and context.
 */
#include "exchange/receipt/pgcopy.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <libpq-fe.h>

namespace vx {

namespace {

// endRow sends the buffer only once it reaches this size, so each piece sent holds whole rows.
constexpr qsizetype kFlushSize = 256 * 1024;

QString serverMessage(PGconn* conn) {
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// What the server said of a statement it refused.
struct Refusal {
    QString text;
    QString sqlState;
    QString context;
    bool isEmpty() const { return text.isEmpty(); }
};

Refusal refusalOf(const PGresult* result) {
    const auto field = [result](int code) {
        return QString::fromUtf8(PQresultErrorField(result, code));
    };
    return {QString::fromUtf8(PQresultErrorMessage(result)).trimmed(), field(PG_DIAG_SQLSTATE),
            field(PG_DIAG_CONTEXT)};
}

// Reads the results of the statement that ended; the first failure, or an
// empty one when all succeeded.
Refusal drainResults(PGconn* conn) {
    Refusal failure;
    // PQgetResult gives null only after the statement's last result, and until then the connection
    // takes no other command. Every result is therefore read and freed, even after the first
    // failure has been kept.
    while (PGresult* result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (failure.isEmpty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failure = refusalOf(result);
        PQclear(result);
    }
    return failure;
}

[[noreturn]] void raise(const QSqlDatabase& db, const Refusal& refusal,
                        const QString& suffix = QString()) {
    // The refusal is dressed as a statement error whose native code is the SQLSTATE, so SqlDialect
    // gives it the same number as any other refused statement.
    const QSqlError asSql(QString(), refusal.text, QSqlError::StatementError, refusal.sqlState);
    throw PgServerError(SqlDialect(db).errorNumber(asSql), refusal.text + suffix, refusal.sqlState,
                        refusal.context);
}

}  // namespace

PGconn* PgConnectionOf(const QSqlDatabase& db) {
    const QVariant handle = db.isValid() ? db.driver()->handle() : QVariant();
    // The driver names the type by its struct or by the libpq typedef.
    const char* type = handle.isValid() ? handle.typeName() : "";
    // A handle of any other type, or an invalid database, is refused before the handle is read as
    // a pointer.
    if (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0)
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The connection is not a database server connection."));
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The database server connection is lost."));
    return conn;
}

PgCopy::PgCopy(const QSqlDatabase& db, const QString& copyStatement)
    : db_(db), conn_(PgConnectionOf(db)) {
    PGresult* result = PQexec(conn_, copyStatement.toUtf8().constData());
    const bool started = result && PQresultStatus(result) == PGRES_COPY_IN;
    // When PQexec returns no result, only the connection's own message remains, and SQLSTATE and
    // context stay empty.
    const Refusal failure = result ? refusalOf(result) : Refusal{serverMessage(conn_), {}, {}};
    PQclear(result);
    if (!started) {
        drainResults(conn_);
        raise(db_, failure, QStringLiteral(" in: ") + copyStatement);
    }
    open_ = true;
    // The room past the flush size leaves space for the row that crosses it, and a longer row
    // grows the buffer.
    buffer_.reserve(size_t(kFlushSize) + 4096);
}

PgCopy::~PgCopy() {
    if (!open_) return;
    // A non-null message makes the server fail the copy, so it keeps none of the rows sent.
    PQputCopyEnd(conn_, "abandoned");
    drainResults(conn_);
}

void PgCopy::separate() {
    // A tab goes before every field of a row except the first.
    if (rowStarted_) buffer_.push_back('\t');
    rowStarted_ = true;
}

namespace {

// The escape of a byte COPY's text format cannot take as it is; null when the
// byte goes as it is.
const char* escapeOf(char c) {
    switch (c) {
        case '\\':
            return "\\\\";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        default:
            return nullptr;
    }
}

}  // namespace

void PgCopy::text(const char* data, qsizetype size) {
    separate();
    qsizetype plain = 0;  // the start of the bytes not yet appended
    for (qsizetype i = 0; i < size; ++i) {
        const char* escape = escapeOf(data[i]);
        if (!escape) continue;
        // Bytes that need no escape are appended in runs. For example, the three bytes a, tab, b
        // go as a, then backslash and t, then b.
        buffer_.append(data + plain, size_t(i - plain));
        buffer_.append(escape, 2);
        plain = i + 1;
    }
    buffer_.append(data + plain, size_t(size - plain));
}

void PgCopy::null() {
    separate();
    buffer_.append("\\N", 2);
}

void PgCopy::endRow() {
    buffer_.push_back('\n');
    rowStarted_ = false;
    if (buffer_.size() >= size_t(kFlushSize)) flush();
}

void PgCopy::flush() {
    if (buffer_.empty()) return;
    // Any answer but 1 fails the copy, and fail throws before the buffer is cleared.
    if (PQputCopyData(conn_, buffer_.data(), int(buffer_.size())) != 1) fail(serverMessage(conn_));
    buffer_.clear();
}

void PgCopy::finish() {
    flush();
    // open_ is cleared before ending, so the destructor never ends the copy a second time, whether
    // ending succeeds or throws.
    open_ = false;
    if (PQputCopyEnd(conn_, nullptr) != 1) {
        const QString failure = serverMessage(conn_);
        drainResults(conn_);
        RaiseDataError(DataErrorNumber::ProviderFailed, failure);
    }
    const Refusal failure = drainResults(conn_);
    if (!failure.isEmpty()) raise(db_, failure);
}

void PgCopy::fail(const QString& what) {
    open_ = false;
    PQputCopyEnd(conn_, "failed");
    // The server may have refused a row before the connection gave way.
    const Refusal failure = drainResults(conn_);
    if (!failure.isEmpty()) raise(db_, failure);
    RaiseDataError(DataErrorNumber::ProviderFailed, what);
}

}  // namespace vx
