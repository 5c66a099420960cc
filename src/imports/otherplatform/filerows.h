#pragma once

#include "core/data/sqlexec.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace vx::otherplatform {

// The rows of a query on another platform's file (always opened as SQLite),
// read straight through the engine. QSqlQuery turns every column of every row
// into a value as it steps, and the files' tables have over a hundred columns,
// most of them empty; here a value is made only when it is asked for, as the Qt
// driver would have made it. Run, then next() as with an executed QSqlQuery. A
// failure throws DataError as ExecuteSql does, a row that cannot be read too:
// rows that end early must not pass for the whole file.
class FileRows {
public:
    FileRows() = default;
    FileRows(const QSqlDatabase& file, const QString& sql, const QVariantList& values = {});
    FileRows(const FileRows&) = delete;
    FileRows& operator=(const FileRows&) = delete;

    // Runs sql anew (prepared once while the text stays), before its first row.
    void run(const QSqlDatabase& file, const QString& sql, const QVariantList& values = {});
    bool next();
    // The column's value in the current row, as SqliteColumnValue reads it.
    QVariant value(int column) const;
    // Whether that value is Null, without making it.
    bool isNull(int column) const;
    int columnCount() const;
    // Named as the driver names a result's columns.
    QString columnName(int column) const;

private:
    SqliteStatement statement_;
    sqlite3_stmt* current_ = nullptr;
    bool before_ = false;  // the first row is stepped but not yet taken
    bool firstIsRow_ = false;
    bool onRow_ = false;
    // The values made so far of the current row: the checks ask for the same
    // texts again and again.
    mutable std::vector<QVariant> values_;
    mutable std::vector<bool> made_;
};

}  // namespace vx::otherplatform
