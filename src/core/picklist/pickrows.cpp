#include "core/picklist/pickrows.h"

#include "core/data/columnfacts.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace vx::picklist {

namespace {

ColumnKind kindOfMetaType(int typeId) {
    switch (typeId) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return ColumnKind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return ColumnKind::Real;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return ColumnKind::Date;
        case QMetaType::Bool:
            return ColumnKind::Boolean;
        case QMetaType::QString:
            return ColumnKind::Text;
        default:
            return ColumnKind::Other;
    }
}

// A declared SQLite column type ("VARCHAR(10)", "DATE", "CURRENCY"...) as a kind;
// nullopt when it says nothing we know.
std::optional<ColumnKind> kindOfDeclaredType(const QString& declared) {
    const QString type = declared.toUpper();
    const auto any = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (type.contains(QLatin1String(word))) return true;
        return false;
    };
    if (type.isEmpty()) return std::nullopt;
    if (any({"DATE", "TIME"})) return ColumnKind::Date;
    if (any({"BOOL", "YESNO"}) || type == QLatin1String("BIT")) return ColumnKind::Boolean;
    if (any({"INT", "BYTE", "COUNTER"})) return ColumnKind::Integer;
    if (any({"REAL", "FLOA", "DOUB", "NUM", "DEC", "CURRENCY", "MONEY"})) return ColumnKind::Real;
    if (any({"CHAR", "TEXT", "CLOB", "MEMO", "STRING"})) return ColumnKind::Text;
    return std::nullopt;
}

int declaredSize(const QString& declared) {
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)"));
    const auto match = size.match(declared);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// What SQLite tells of a result column: its declared type and, for a column
// read straight from a table, that table and column.
struct SqliteColumn {
    QString declared;
    QString table;
    QString origin;
};

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString fromSqlite16(const void* text) {
    return QString(reinterpret_cast<const QChar*>(text));
}

// The record the Qt driver gives a result, typed from the declared types or,
// for a column without one, from the first row's value.
QSqlRecord sqliteRecord(sqlite3_stmt* statement, bool onRow) {
    QSqlRecord record;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const QString declared = fromSqlite16(sqlite3_column_decltype16(statement, i)).toLower();
        int type = QMetaType::UnknownType;
        if (declared == QLatin1String("integer") || declared == QLatin1String("int"))
            type = QMetaType::Int;
        else if (declared == QLatin1String("double") || declared == QLatin1String("float") ||
                 declared == QLatin1String("real") || declared.startsWith(QLatin1String("numeric")))
            type = QMetaType::Double;
        else if (declared == QLatin1String("blob"))
            type = QMetaType::QByteArray;
        else if (declared == QLatin1String("boolean") || declared == QLatin1String("bool"))
            type = QMetaType::Bool;
        else if (!declared.isEmpty())
            type = QMetaType::QString;
        else if (onRow)
            switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER:
                    type = QMetaType::Int;
                    break;
                case SQLITE_FLOAT:
                    type = QMetaType::Double;
                    break;
                case SQLITE_BLOB:
                    type = QMetaType::QByteArray;
                    break;
                case SQLITE_TEXT:
                    type = QMetaType::QString;
                    break;
                default:
                    break;
            }
        record.append(QSqlField(
            fromSqlite16(sqlite3_column_name16(statement, i)).remove(u'"'), QMetaType(type),
            fromSqlite16(sqlite3_column_table_name16(statement, i)).remove(u'"')));
    }
    return record;
}

QList<SqliteColumn> sqliteColumns(sqlite3_stmt* statement) {
    QList<SqliteColumn> columns;
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
        columns.append({QString::fromUtf8(sqlite3_column_decltype(statement, i)),
                        QString::fromUtf8(sqlite3_column_table_name(statement, i)),
                        QString::fromUtf8(sqlite3_column_origin_name(statement, i))});
    return columns;
}

QSqlError sqliteError(sqlite3* handle, const QString& what, QSqlError::ErrorType type, int code) {
    return QSqlError(what, fromSqlite16(sqlite3_errmsg16(handle)), type, QString::number(code));
}

// The rows of a page and what the list learns of their columns.
struct Page {
    PickCells cells;
    bool more = false;  // a row beyond the page was found
    QSqlRecord record;
    QList<SqliteColumn> columns;
};

// Keeps a cell as SqliteColumnValue reads it, without a QVariant in between.
void appendSqliteCell(PickCells& cells, sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return cells.appendInteger(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return cells.appendReal(sqlite3_column_double(statement, column));
        case SQLITE_NULL:
            return cells.appendNullText();
        case SQLITE_TEXT:
            return cells.appendText(SqliteColumnText(statement, column));
        default:
            return cells.append(SqliteColumnValue(statement, column));
    }
}

// Reads sql (at most limit rows, all when negative) straight through SQLite,
// as QSqlQuery would have read it through the Qt driver, with the same values,
// record and errors: going through QSqlQuery costs as much as the reading.
bool readSqlitePage(sqlite3* handle, const QString& sql, const QVariantList& values, int limit,
                    Page& page, QSqlError* error) {
    sqlite3_stmt* statement = nullptr;
    const void* tail = nullptr;
    const auto fail = [&](const QSqlError& failure) {
        if (error) *error = failure;
        sqlite3_finalize(statement);
        return false;
    };
    if (sql.isEmpty()) return fail(QSqlError());
    const int prepared = sqlite3_prepare16_v2(
        handle, sql.constData(), int((sql.size() + 1) * sizeof(QChar)), &statement, &tail);
    if (prepared != SQLITE_OK)
        return fail(sqliteError(handle, QStringLiteral("Unable to execute statement"),
                                QSqlError::StatementError, prepared));
    if (tail && !fromSqlite16(tail).trimmed().isEmpty())
        return fail(sqliteError(handle,
                                QStringLiteral("Unable to execute multiple statements at a time"),
                                QSqlError::StatementError, SQLITE_MISUSE));
    if (!statement)
        return fail(QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("No query"),
                              QSqlError::ConnectionError));
    if (sqlite3_bind_parameter_count(statement) != values.size())
        return fail(QSqlError(QStringLiteral("Parameter count mismatch"), QString(),
                              QSqlError::StatementError));
    for (int i = 0; i < values.size(); ++i) {
        const int bound = BindSqliteValue(statement, i + 1, values.at(i));
        if (bound != SQLITE_OK)
            return fail(sqliteError(handle, QStringLiteral("Unable to bind parameters"),
                                    QSqlError::StatementError, bound));
    }
    const int count = sqlite3_column_count(statement);
    page.columns = sqliteColumns(statement);
    page.cells.clear(count);
    for (int read = 0;; ++read) {
        const int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_DONE) {
            if (read == 0) page.record = sqliteRecord(statement, false);
            break;
        }
        if (stepped != SQLITE_ROW) {
            const bool generic = stepped == SQLITE_ERROR || stepped == SQLITE_CONSTRAINT;
            const int code = generic ? sqlite3_reset(statement) : stepped;
            return fail(sqliteError(handle, QStringLiteral("Unable to fetch row"),
                                    QSqlError::ConnectionError, code));
        }
        if (read == 0) page.record = sqliteRecord(statement, true);
        if (limit >= 0 && read == limit) {
            page.more = true;
            break;
        }
        for (int i = 0; i < count; ++i) appendSqliteCell(page.cells, statement, i);
    }
    sqlite3_finalize(statement);
    return true;
}

// A year file keeps its dates as ISO text: the schema, not the declared type,
// tells that a column holds dates, and whether with their times.
void applyStoredDateFacts(const QSqlDatabase& db, const SqliteColumn& source, PickColumn& column) {
    if (source.table.isEmpty() || source.origin.isEmpty()) return;
    const ColumnFacts facts = LookupColumnFacts(db, source.table, source.origin);
    if (facts.kind != ColumnClass::Date && facts.kind != ColumnClass::DateTime) return;
    column.kind = ColumnKind::Date;
    column.withTime = facts.kind == ColumnClass::DateTime;
}

QList<PickColumn> columnsOf(const QSqlDatabase& db, const QList<SqliteColumn>& sqlite,
                            const QSqlRecord& record) {
    QList<PickColumn> columns;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        PickColumn column;
        column.name = field.name();
        const SqliteColumn source = sqlite.value(i);
        const QString& type = source.declared;
        column.kind = kindOfDeclaredType(type).value_or(kindOfMetaType(field.metaType().id()));
        column.withTime = field.metaType().id() == QMetaType::QDateTime;
        column.definedSize = type.isEmpty() ? qMax(0, field.length()) : declaredSize(type);
        applyStoredDateFacts(db, source, column);
        columns.append(column);
    }
    return columns;
}

// Reads sql through QSqlQuery, for the engines read no other way.
bool readQueryPage(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                   int limit, Page& page, QSqlError* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        if (error) *error = query.lastError();
        return false;
    }
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) {
        if (error) *error = query.lastError();
        return false;
    }
    page.record = query.record();
    const int count = page.record.count();
    page.cells.clear(count);
    int read = 0;
    while (query.next()) {
        if (limit >= 0 && read == limit) {
            page.more = true;
            break;
        }
        for (int i = 0; i < count; ++i) page.cells.append(query.value(i));
        ++read;
    }
    if (query.lastError().isValid()) {
        if (error) *error = query.lastError();
        return false;
    }
    return true;
}

// Runs statement into page: its first page only, or all of its rows.
bool readRows(const QSqlDatabase& db, const PickStatement& statement, bool firstPageOnly,
              Page& page, QSqlError* error) {
    QString sql = statement.sql;
    // The page's bound is a number of ours, never typed text. One row beyond
    // the page tells whether there are more.
    if (firstPageOnly) sql += QStringLiteral(" LIMIT %1").arg(PickRowsModel::kPageRows + 1);
    const int limit = firstPageOnly ? PickRowsModel::kPageRows : -1;
    if (sqlite3* handle = sqliteHandle(db))
        return readSqlitePage(handle, sql, statement.values, limit, page, error);
    return readQueryPage(db, sql, statement.values, limit, page, error);
}

}  // namespace

bool PickRowsModel::load(const QSqlDatabase& db, const PickStatement& statement, QString* error) {
    static const QRegularExpression ownLimit(QStringLiteral("\\blimit\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QSqlDatabase previousDb = db_;
    const PickStatement previousStatement = statement_;
    const bool previousPaged = paged_;
    const bool previousExhausted = exhausted_;
    db_ = db;
    statement_ = statement;
    // A query with a limit of its own is read whole.
    paged_ = !ownLimit.match(statement.sql).hasMatch();
    exhausted_ = true;
    Page page;
    QSqlError failure;
    if (!readRows(db_, statement_, paged_, page, &failure)) {
        if (error) *error = failure.text();
        db_ = previousDb;
        statement_ = previousStatement;
        paged_ = previousPaged;
        exhausted_ = previousExhausted;
        return false;
    }
    exhausted_ = !page.more;
    beginResetModel();
    columns_ = columnsOf(db, page.columns, page.record);
    std::swap(cells_, page.cells);
    endResetModel();
    keepAsSpare(std::move(page.cells));
    return true;
}

bool PickRowsModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !exhausted_ && !readingRest_;
}

// The rest is read with the whole statement at once rather than page after
// page: each page would sort the whole result again, and rows that tie in the
// order could come in a different order in two reads, one of them listed twice
// and another never. The rows read before are replaced by that read's, so that
// the list is always the rows of one read. A read that fails leaves the list
// as it was and still not complete, whatever restUnread answers.
void PickRowsModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // No second read starts while the user is asked about this one.
    readingRest_ = true;
    for (;;) {
        Page page;
        page.cells = std::move(spare_);
        QSqlError failure;
        if (readRows(db_, statement_, false, page, &failure)) {
            exhausted_ = true;
            readingRest_ = false;
            takeWholeRead(std::move(page.cells));
            return;
        }
        keepAsSpare(std::move(page.cells));
        if (!restUnread_ || !restUnread_(DataErrorFromSql(db_, failure))) break;
    }
    readingRest_ = false;
}

void PickRowsModel::takeWholeRead(PickCells all) {
    const int before = cells_.rowCount();
    const int after = all.rowCount();
    const int kept = qMin(before, after);
    bool changed = false;
    for (int row = 0; row < kept && !changed; ++row) changed = !cells_.sameRow(row, all, row);
    // The whole read goes in as it is, not copied: the rows before it give way.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        std::swap(cells_, all);
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
        std::swap(cells_, all);
        endInsertRows();
    } else {
        std::swap(cells_, all);
    }
    if (changed) emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
    keepAsSpare(std::move(all));
}

void PickRowsModel::keepAsSpare(PickCells cells) {
    if (cells.capacity() > spare_.capacity()) spare_ = std::move(cells);
}

QStringList PickRowsModel::columnNames() const {
    QStringList names;
    for (const PickColumn& column : columns_) names.append(column.name);
    return names;
}

ColumnKind PickRowsModel::kindOf(int column) const {
    return column >= 0 && column < columns_.size() ? columns_.at(column).kind : ColumnKind::Text;
}

QVariant PickRowsModel::value(int row, int column) const {
    return cells_.value(row, column);
}

QString PickRowsModel::text(int row, int column) const {
    const bool withTime = column >= 0 && column < columns_.size() && columns_.at(column).withTime;
    return DisplayText(value(row, column), kindOf(column), withTime);
}

QVariantList PickRowsModel::rowValues(int row) const {
    return cells_.row(row);
}

void PickRowsModel::setCaptions(const QStringList& captions) {
    captions_ = captions;
    if (!columns_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int PickRowsModel::findFirst(int column, const FindCriterion& criterion) {
    if (column < 0 || column >= columns_.size()) return -1;
    const auto first = [&] {
        return cells_.firstRow(column,
                               [&](const QVariant& value) { return criterion.matches(value); });
    };
    const int found = first();
    if (found >= 0 || !canFetchMore()) return found;
    // The whole read may have replaced rows already looked at: look again from the top.
    fetchMore();
    return first();
}

int PickRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells_.rowCount();
}

int PickRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PickRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return text(index.row(), index.column());
}

QVariant PickRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return captions_.value(section);
}

}  // namespace vx::picklist
