#include "exchange/receipt/pgcopy.h"

#include "core/data/dataerror.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

namespace vx {

namespace {

constexpr qsizetype kFlushSize = 256 * 1024;

QString serverMessage(PGconn* conn) {
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// Reads the results of the statement that ended; the first failure's text, or
// empty text when all succeeded.
QString drainResults(PGconn* conn) {
    QString failure;
    while (PGresult* result = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(result);
        if (failure.isEmpty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failure = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
    }
    return failure;
}

}  // namespace

PGconn* PgConnectionOf(const QSqlDatabase& db) {
    const QVariant handle = db.isValid() ? db.driver()->handle() : QVariant();
    // The driver names the type by its struct or by the libpq typedef.
    const char* type = handle.isValid() ? handle.typeName() : "";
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
    const QString failure =
        result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : serverMessage(conn_);
    PQclear(result);
    if (!started) {
        drainResults(conn_);
        RaiseDataError(DataErrorNumber::ProviderFailed,
                       failure + QStringLiteral(" in: ") + copyStatement);
    }
    open_ = true;
    buffer_.reserve(size_t(kFlushSize) + 4096);
}

PgCopy::~PgCopy() {
    if (!open_) return;
    PQputCopyEnd(conn_, "abandoned");
    drainResults(conn_);
}

void PgCopy::separate() {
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
    if (PQputCopyData(conn_, buffer_.data(), int(buffer_.size())) != 1) fail(serverMessage(conn_));
    buffer_.clear();
}

void PgCopy::finish() {
    flush();
    open_ = false;
    if (PQputCopyEnd(conn_, nullptr) != 1) {
        const QString failure = serverMessage(conn_);
        drainResults(conn_);
        RaiseDataError(DataErrorNumber::ProviderFailed, failure);
    }
    const QString failure = drainResults(conn_);
    if (!failure.isEmpty()) RaiseDataError(DataErrorNumber::ProviderFailed, failure);
}

void PgCopy::fail(const QString& what) {
    open_ = false;
    PQputCopyEnd(conn_, "failed");
    drainResults(conn_);
    RaiseDataError(DataErrorNumber::ProviderFailed, what);
}

}  // namespace vx
