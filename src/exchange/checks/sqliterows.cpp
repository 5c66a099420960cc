/*
 * Runs one SELECT straight on the SQLite handle behind a Qt connection. The constructor prepares
 * the statement and binds the values, next() steps through the rows, and the column readers read
 * the current row until the destructor finalizes the statement. The column readers only mean
 * something after next() has returned true.
 */
#include "exchange/checks/sqliterows.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"

#include <QSqlError>

#include <sqlite3.h>

namespace vx {

namespace {

// Maps a variant to the matching sqlite3_bind_* call and returns its result code; place counts
// from 1. Int, LongLong and Bool all go in as 64-bit integers, so true is stored as 1.
int bind(sqlite3_stmt* statement, int place, const QVariant& value) {
    if (value.isNull()) return sqlite3_bind_null(statement, place);
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            return sqlite3_bind_int64(statement, place, value.toLongLong());
        case QMetaType::Double:
            return sqlite3_bind_double(statement, place, value.toDouble());
        default: {
            const QString text = value.toString();
            // The byte length is the count of UTF-16 units times two. SQLITE_TRANSIENT makes
            // SQLite take its own copy, since text is gone once bind returns.
            return sqlite3_bind_text16(statement, place, text.utf16(),
                                       int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        }
    }
}

}  // namespace

SqliteRows::SqliteRows(const QSqlDatabase& db, const QString& select, const QVariantList& values)
    : db_(db), handle_(SqliteHandle(db)) {
    // Anything but an open SQLite connection fails as the statement would.
    if (!handle_ ||
        sqlite3_prepare16_v2(handle_, select.utf16(), int(select.size() * sizeof(QChar)),
                             &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        // Runs the text through ExecuteSql so that the failure is raised as ExecuteSql would raise
        // it for this statement; the generic error below is reached only if that call returns.
        ExecuteSql(db, select, values);
        RaiseDataError(DataErrorNumber::Unspecified,
                       QStringLiteral("The statement could not be prepared: ") + select);
    }
    // A failed bind, such as a placeholder number beyond the statement's count, finalizes the
    // statement before raising, so the destructor finds nothing left to free.
    for (qsizetype i = 0; i < values.size(); ++i)
        if (bind(statement_, int(i) + 1, values.at(i)) != SQLITE_OK) {
            const QString reason = QString::fromUtf8(sqlite3_errmsg(handle_));
            sqlite3_finalize(statement_);
            statement_ = nullptr;
            RaiseDataError(DataErrorNumber::Unspecified, reason);
        }
}

SqliteRows::~SqliteRows() {
    sqlite3_finalize(statement_);
}

bool SqliteRows::next() {
    const int step = sqlite3_step(statement_);
    if (step == SQLITE_ROW) return true;
    if (step == SQLITE_DONE) return false;
    // Any other step result is an error. It is raised as a statement error carrying SQLite's
    // message and the numeric result code.
    throw DataErrorFromSql(db_, QSqlError(QStringLiteral("Unable to fetch row"),
                                          QString::fromUtf8(sqlite3_errmsg(handle_)),
                                          QSqlError::StatementError, QString::number(step)));
}

int SqliteRows::type(int column) const {
    return sqlite3_column_type(statement_, column);
}

const char* SqliteRows::text(int column) const {
    return reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
}

qsizetype SqliteRows::bytes(int column) const {
    return sqlite3_column_bytes(statement_, column);
}

qint64 SqliteRows::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteRows::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

QVariant SqliteRows::value(int column) const {
    return SqliteColumnValue(statement_, column);
}

QString SqliteRows::string(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_TEXT)
        return SqliteColumnText(statement_, column);
    return value(column).toString();
}

}  // namespace vx
