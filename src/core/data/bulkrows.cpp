/*
 * Writes rows one at a time through a statement that is prepared once. On SQLite the statement is
 * compiled through the raw sqlite3 handle taken from the Qt driver. Each row's values are bound
 * after the dialect's conversion, the statement is stepped, and then it is reset and its bindings
 * cleared so the next row starts clean. Other engines pass each row to a PreparedStatement. Engine
 * failures become the DataError the Qt driver's QSqlError would give, numbered with the SQLite
 * result code. The compiled statement lives from the first run until the destructor finalizes it.
 */
#include "core/data/bulkrows.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace vx {

namespace {

// Returns null when the connection is closed or its driver handle is not a sqlite3*, as on a
// Postgres connection. The QVariant holds a pointer to the handle, so its data is dereferenced
// once.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

// As the Qt driver names a failure of the engine, so that the error reads and
// is numbered as ExecuteSql's would be.
DataError sqliteError(const QSqlDatabase& db, sqlite3* handle, int code, const QString& what) {
    return DataErrorFromSql(
        db, QSqlError(what, QString(reinterpret_cast<const QChar*>(sqlite3_errmsg16(handle))),
                      QSqlError::StatementError, QString::number(code)));
}

[[noreturn]] void raiseSqlite(const QSqlDatabase& db, sqlite3* handle, int code,
                              const QString& what) {
    throw sqliteError(db, handle, code, what);
}

// The values the Qt driver binds as Null.
bool isNullValue(const QVariant& value) {
    // A valid variant that carries a null QString, QByteArray, date or time also counts as null.
    // So QVariant(QString()) binds NULL, while an empty non-null string binds empty text.
    if (value.isNull()) return true;
    switch (value.typeId()) {
        case QMetaType::QString:
            return static_cast<const QString*>(value.constData())->isNull();
        case QMetaType::QByteArray:
            return static_cast<const QByteArray*>(value.constData())->isNull();
        case QMetaType::QDate:
            return static_cast<const QDate*>(value.constData())->isNull();
        case QMetaType::QDateTime:
            return static_cast<const QDateTime*>(value.constData())->isNull();
        case QMetaType::QTime:
            return static_cast<const QTime*>(value.constData())->isNull();
        default:
            return false;
    }
}

int bindText(sqlite3_stmt* statement, int index, const QString& text) {
    // The length is in bytes, so a 3-character string passes 6. SQLITE_TRANSIENT makes SQLite copy
    // the text, because the temporary QString may be gone before the step.
    return sqlite3_bind_text16(statement, index, text.utf16(),
                               static_cast<int>(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// Binds value as the Qt driver binds it after the dialect's conversion.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
    if (isNullValue(value)) return sqlite3_bind_null(statement, index);
    // Int and Bool go as 32-bit integers, true as 1. UInt goes through int64, so values above
    // INT_MAX stay positive. A date-time becomes ISO text with milliseconds and a time becomes
    // "hh:mm:ss.zzz". Any other type falls back to the text of QVariant::toString.
    switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const auto* bytes = static_cast<const QByteArray*>(value.constData());
            return sqlite3_bind_blob(statement, index, bytes->constData(),
                                     static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(statement, index, value.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(statement, index, value.toDouble());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(statement, index, value.toLongLong());
        case QMetaType::QDateTime:
            return bindText(statement, index, value.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime:
            return bindText(statement, index,
                            value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        case QMetaType::QString:
            return bindText(statement, index, *static_cast<const QString*>(value.constData()));
        default:
            return bindText(statement, index, value.toString());
    }
}

}  // namespace

// The engine is read here from the connection. Each run builds its dialect from it to choose the
// direct SQLite path or the fallback.
BulkRowStatement::BulkRowStatement(const QSqlDatabase& db, const QString& sqlText)
    : db_(db), engine_(SqlDialect(db).engine()), sqlText_(sqlText) {}

BulkRowStatement::~BulkRowStatement() {
    sqlite3_finalize(statement_);
}

void BulkRowStatement::prepareSqlite() {
    sqlite3* handle = sqliteHandle(db_);
    const QByteArray text = sqlText_.toUtf8();
    const int code = sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()),
                                        &statement_, nullptr);
    if (code != SQLITE_OK) {
        // The pointer is reset to null, so a later run prepares again instead of using a statement
        // that failed to compile.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        raiseSqlite(db_, handle, code, QStringLiteral("Unable to execute statement"));
    }
}

void BulkRowStatement::run(const QVariantList& values) {
    if (!db_.isOpen())
        RaiseDataError(DataErrorNumber::ObjectClosed,
                       QStringLiteral("The connection is not open."));
    const SqlDialect dialect(engine_);
    if (!dialect.isSqlite()) {
        fallback_.run(db_, sqlText_, values);
        return;
    }
    // The statement is prepared lazily on the first run, so a statement that is built but never
    // run does not touch the engine. The same compiled statement then serves every later row.
    if (!statement_) prepareSqlite();
    sqlite3* handle = sqlite3_db_handle(statement_);
    // A count mismatch throws before anything is bound, with no native error number.
    if (sqlite3_bind_parameter_count(statement_) != values.size())
        throw DataErrorFromSql(db_, QSqlError(QString(), QStringLiteral("Parameter count mismatch"),
                                              QSqlError::StatementError));
    for (int i = 0; i < values.size(); ++i) {
        // SQLite parameter indexes start at 1, so values[0] fills the first ?.
        const int code = bindValue(statement_, i + 1, dialect.bindValue(values.at(i)));
        if (code != SQLITE_OK) {
            // The bindings already made for this row are cleared before throwing.
            sqlite3_clear_bindings(statement_);
            raiseSqlite(db_, handle, code, QStringLiteral("Unable to bind parameters"));
        }
    }
    const int stepped = sqlite3_step(statement_);
    // SQLITE_ROW is treated as success too, for example for a statement that returns rows. The
    // reset drops any remaining rows, and clearing the bindings leaves every placeholder NULL
    // until the next run binds it.
    if (stepped == SQLITE_DONE || stepped == SQLITE_ROW) {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        return;
    }
    // The error is built before the reset so that it carries this step's engine message. The reset
    // and clear still run, so the statement can take another row after the throw.
    const DataError error =
        sqliteError(db_, handle, stepped, QStringLiteral("Unable to fetch row"));
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    throw error;
}

}  // namespace vx
