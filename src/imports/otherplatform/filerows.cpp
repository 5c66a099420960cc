/*
 * FileRows walks the rows of a SQLite statement on the file itself and makes a column's QVariant
 * only when it is asked for, keeping it until the row changes. run binds and takes the first step
 * at once; next() hands out that row and steps for the rest. value and isNull read through the
 * same per-row cache.
 */
#include "imports/otherplatform/filerows.h"

#include <sqlite3.h>

#include <algorithm>

namespace vx::otherplatform {

FileRows::FileRows(const QSqlDatabase& file, const QString& sql, const QVariantList& values) {
    run(file, sql, values);
}

void FileRows::run(const QSqlDatabase& file, const QString& sql, const QVariantList& values) {
    // Reset first: if binding or the first step throws, next() finds no statement and returns
    // false instead of reading an old one.
    current_ = nullptr;
    before_ = onRow_ = false;
    sqlite3_stmt* statement = statement_.bind(file, sql, values);
    // As the driver runs a query, its first step is part of running it.
    firstIsRow_ = statement_.step();
    current_ = statement;
    before_ = true;
    // One slot per result column, all unmade until value asks for them.
    values_.assign(size_t(sqlite3_column_count(statement)), QVariant());
    made_.assign(values_.size(), false);
}

bool FileRows::next() {
    if (!current_) return false;
    // The first call takes the row already stepped. Later calls step again. Once onRow_ is false,
    // no further step is taken.
    if (before_) {
        before_ = false;
        onRow_ = firstIsRow_;
    } else if (onRow_) {
        onRow_ = statement_.step();
    }
    // A new row forgets the values made for the previous one.
    if (onRow_) std::fill(made_.begin(), made_.end(), false);
    return onRow_;
}

QVariant FileRows::value(int column) const {
    if (!onRow_ || column < 0 || size_t(column) >= values_.size()) return QVariant();
    if (!made_[size_t(column)]) {
        values_[size_t(column)] = SqliteColumnValue(current_, column);
        made_[size_t(column)] = true;
    }
    return values_[size_t(column)];
}

bool FileRows::isNull(int column) const {
    if (!onRow_ || column < 0 || size_t(column) >= values_.size()) return true;
    if (made_[size_t(column)]) return values_[size_t(column)].isNull();
    // The engine's column type answers without converting the value.
    return sqlite3_column_type(current_, column) == SQLITE_NULL;
}

int FileRows::columnCount() const {
    return current_ ? sqlite3_column_count(current_) : 0;
}

QString FileRows::columnName(int column) const {
    if (!current_) return QString();
    // Every double quote is removed from the name the engine reports.
    return QString(reinterpret_cast<const QChar*>(sqlite3_column_name16(current_, column)))
        .remove(QLatin1Char('"'));
}

}  // namespace vx::otherplatform
