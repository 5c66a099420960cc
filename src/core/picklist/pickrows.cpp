#include "core/picklist/pickrows.h"

#include "core/data/columnfacts.h"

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

// SQLite reports dates and sizes only in the declared types, which QtSql does
// not pass on: they are read from the statement itself.
QList<SqliteColumn> sqliteColumns(const QSqlDatabase& db, const QString& sql) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return {};
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection) return {};
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(connection, text.constData(), static_cast<int>(text.size()), &statement,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    QList<SqliteColumn> columns;
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
        columns.append({QString::fromUtf8(sqlite3_column_decltype(statement, i)),
                        QString::fromUtf8(sqlite3_column_table_name(statement, i)),
                        QString::fromUtf8(sqlite3_column_origin_name(statement, i))});
    sqlite3_finalize(statement);
    return columns;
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

QList<PickColumn> columnsOf(const QSqlDatabase& db, const QString& sql, const QSqlRecord& record) {
    const QList<SqliteColumn> sqlite = sqliteColumns(db, sql);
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

}  // namespace

bool PickRowsModel::readRows(int offset, QList<QVariantList>& rows, QSqlRecord* record,
                             QString* error) {
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    QString sql = statement_.sql;
    // The page's bounds are numbers of ours, never typed text.
    if (paged_) sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(kPageRows + 1).arg(offset);
    if (!query.prepare(sql)) {
        if (error) *error = query.lastError().text();
        return false;
    }
    for (const QVariant& value : statement_.values) query.addBindValue(value);
    if (!query.exec()) {
        if (error) *error = query.lastError().text();
        return false;
    }
    if (record) *record = query.record();
    const int count = query.record().count();
    int read = 0;
    while (query.next()) {
        // One row beyond the page tells whether there are more.
        if (paged_ && read == kPageRows) {
            exhausted_ = false;
            break;
        }
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) row.append(query.value(i));
        rows.append(std::move(row));
        ++read;
    }
    if (query.lastError().isValid()) {
        if (error) *error = query.lastError().text();
        return false;
    }
    return true;
}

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
    QList<QVariantList> rows;
    QSqlRecord record;
    if (!readRows(0, rows, &record, error)) {
        db_ = previousDb;
        statement_ = previousStatement;
        paged_ = previousPaged;
        exhausted_ = previousExhausted;
        return false;
    }
    beginResetModel();
    columns_ = columnsOf(db, statement.sql, record);
    rows_ = std::move(rows);
    endResetModel();
    return true;
}

bool PickRowsModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !exhausted_;
}

void PickRowsModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || exhausted_) return;
    exhausted_ = true;
    QList<QVariantList> rows;
    if (!readRows(static_cast<int>(rows_.size()), rows, nullptr, nullptr) || rows.isEmpty()) return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.append(std::move(rows));
    endInsertRows();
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
    if (row < 0 || row >= rows_.size()) return {};
    return rows_.at(row).value(column);
}

QString PickRowsModel::text(int row, int column) const {
    const bool withTime = column >= 0 && column < columns_.size() && columns_.at(column).withTime;
    return DisplayText(value(row, column), kindOf(column), withTime);
}

QVariantList PickRowsModel::rowValues(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row) : QVariantList();
}

void PickRowsModel::setCaptions(const QStringList& captions) {
    captions_ = captions;
    if (!columns_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int PickRowsModel::findFirst(int column, const FindCriterion& criterion) {
    if (column < 0 || column >= columns_.size()) return -1;
    for (int row = 0;; ++row) {
        if (row == rows_.size()) {
            if (!canFetchMore()) return -1;
            fetchMore();
            if (row == rows_.size()) return -1;
        }
        if (criterion.matches(rows_.at(row).at(column))) return row;
    }
}

int PickRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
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
