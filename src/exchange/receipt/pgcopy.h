#pragma once

#include "core/data/dataerror.h"

#include <QSqlDatabase>
#include <QString>

#include <string>

typedef struct pg_conn PGconn;

namespace vx {

// A statement the server refused, with the server's own account of it: the
// condition code (SQLSTATE) and where it met the fault (for a COPY, the table,
// line and column). The number is the one any refused statement gets, so a
// lock is error 3260 here too.
class PgServerError : public DataError {
public:
    PgServerError(qint32 number, const QString& description, QString sqlState, QString context)
        : DataError(number, description),
          sqlState_(std::move(sqlState)),
          context_(std::move(context)) {}
    const QString& sqlState() const { return sqlState_; }
    const QString& context() const { return context_; }

private:
    QString sqlState_;
    QString context_;
};

// The libpq connection under a PostgreSQL connection of QtSql. Throws DataError
// when db is not one.
PGconn* PgConnectionOf(const QSqlDatabase& db);

// Rows streamed into a table with COPY ... FROM STDIN in the text format, in
// pieces, so that memory stays flat whatever the number of rows. It runs inside
// whatever transaction the connection holds. A copy destroyed before finish()
// is abandoned, and the server then keeps none of its rows.
class PgCopy {
public:
    // copyStatement: "COPY table (columns) FROM STDIN". Throws DataError.
    PgCopy(const QSqlDatabase& db, const QString& copyStatement);
    ~PgCopy();
    PgCopy(const PgCopy&) = delete;
    PgCopy& operator=(const PgCopy&) = delete;

    // The next field of the row: a text (escaped here) or Null.
    void text(const char* data, qsizetype size);
    void null();
    void endRow();
    // Ends the copy; throws PgServerError when the server refused a row.
    void finish();

private:
    void separate();
    void flush();
    [[noreturn]] void fail(const QString& what);

    QSqlDatabase db_;
    PGconn* conn_ = nullptr;
    std::string buffer_;  // keeps its room when emptied after each piece
    bool rowStarted_ = false;
    bool open_ = false;
};

}  // namespace vx
