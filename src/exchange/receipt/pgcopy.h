#pragma once

#include <QSqlDatabase>
#include <QString>

#include <string>

typedef struct pg_conn PGconn;

namespace vx {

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
    // Ends the copy; throws DataError when the server refused a row.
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
