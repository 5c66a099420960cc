#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace vx {

// The rows of a SELECT on an SQLite connection, read straight from the engine
// for checks that pass over every row of a file: reading values through
// QSqlQuery costs more than the check of them. A statement that cannot be
// prepared, or a row that cannot be read, throws DataError as ExecuteSql would.
class SqliteRows {
public:
    // values are bound to the statement's placeholders in order: Null, whole
    // numbers, reals, and anything else as its text.
    SqliteRows(const QSqlDatabase& db, const QString& select, const QVariantList& values = {});
    ~SqliteRows();
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // Steps to the next row; false after the last.
    bool next();
    // The value's storage class (SQLITE_NULL and the others); ask it before text.
    int type(int column) const;
    const char* text(int column) const;
    qsizetype bytes(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // The value as QSqlQuery::value gives it.
    QVariant value(int column) const;
    // value(column).toString(), without the variant for a text.
    QString string(int column) const;

private:
    QSqlDatabase db_;
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace vx
