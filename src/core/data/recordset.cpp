/*
 * Implements Recordset, which copies every row of a query when it is opened and edits a staged
 * copy of the current row before writing it back. open runs the statement, indexes the field names
 * and copies the rows. It then resolves, through the catalog, each column's facts and whether the
 * column belongs to the update table. addNew, edit and setValue fill the staged row and its
 * changed flags. update turns them into an INSERT, cached or kept for updateBatch in batch mode,
 * or into an UPDATE located by rowCondition. Moving, adding and batching first write any pending
 * edit through update().
 */
#include "core/data/recordset.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

namespace vx {

namespace {

// Fallback facts from the driver's value type, used only for columns the catalog did not describe;
// any type not listed becomes Other.
ColumnFacts factsFromMetaType(QMetaType type) {
    ColumnFacts facts;
    switch (type.id()) {
        case QMetaType::QDate:
            facts.kind = ColumnClass::Date;
            break;
        case QMetaType::QDateTime:
            facts.kind = ColumnClass::DateTime;
            break;
        case QMetaType::QString:
            facts.kind = ColumnClass::Text;
            break;
        case QMetaType::Bool:
            facts.kind = ColumnClass::Boolean;
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            facts.kind = ColumnClass::Integer;
            break;
        case QMetaType::Double:
            facts.kind = ColumnClass::Real;
            break;
        default:
            facts.kind = ColumnClass::Other;
    }
    return facts;
}

}  // namespace

// Each match captures the name after FROM or JOIN, bracketed, double-quoted or dotted. For
// example, "FROM dbo.Patients p JOIN [Visit Log] v" yields "Patients" only: the schema part is cut
// off, and "Visit Log" is skipped because it is not a plain identifier.
QStringList TablesOfQuery(const QString& sqlText) {
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:from|join)\\s+(\\[[^\\]]+\\]|\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_.]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const QRegularExpressionMatch& m : pattern.globalMatch(sqlText)) {
        QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        // Keeps the last dotted part, so a schema-qualified name counts as its bare table name.
        name = name.section(QLatin1Char('.'), -1);
        // Duplicates are dropped without regard to case, so the first spelling met is the one
        // kept.
        if (IsPlainIdentifier(name) && !tables.contains(name, Qt::CaseInsensitive))
            tables.append(name);
    }
    return tables;
}

void Recordset::open(const QSqlDatabase& connection, const QString& sqlText,
                     const QVariantList& values, bool lockRows) {
    // A reopened recordset starts from nothing; staged edits and kept batch rows of the previous
    // query are dropped unwritten.
    close();
    db_ = connection;
    // The lock suffix goes only on the executed text, and TablesOfQuery below reads sqlText
    // without it.
    const QString sql = lockRows ? sqlText + SqlDialect(connection).lockRowsSuffix() : sqlText;
    QSqlQuery query = ExecuteSql(connection, sql, values);
    const QSqlRecord record = query.record();
    QStringList fieldTables;
    QList<QMetaType> types;
    for (int i = 0; i < record.count(); ++i) {
        names_.append(record.fieldName(i));
        fieldTables.append(record.field(i).tableName());
        types.append(record.field(i).metaType());
    }
    // The lower-case key keeps the first field of that name. The name as written points to the
    // same index, so "Code" and "code" both find field 0 even when a later field is spelled
    // "code".
    for (int i = 0; i < names_.size(); ++i) {
        const QString lower = names_[i].toLower();
        if (!byName_.contains(lower)) byName_.insert(lower, i);
        if (!byName_.contains(names_[i])) byName_.insert(names_[i], byName_.value(lower));
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) row.append(query.value(i));
        rows_.append(row);
    }
    // Every row has been copied, so the result is released at once and the connection is free for
    // the next statement.
    query.finish();
    const QStringList tables = TablesOfQuery(sqlText);
    // The first table named in FROM or JOIN becomes the update table; this must be set before
    // resolveFacts, which tests each column against it.
    table_ = tables.value(0);
    resolveFacts(tables, fieldTables);
    for (int i = 0; i < facts_.size(); ++i)
        if (!facts_[i].known) facts_[i] = factsFromMetaType(types[i]);
    current_ = 0;
    open_ = true;
}

void Recordset::resolveFacts(const QStringList& tablesInQuery, const QStringList& fieldTables) {
    facts_.clear();
    inTable_.clear();
    for (int i = 0; i < names_.size(); ++i) {
        QStringList candidates;
        // The table the driver reports for the field is tried first, then the query's tables in
        // order. The first table whose catalog knows the column supplies its facts.
        if (IsPlainIdentifier(fieldTables.value(i))) candidates.append(fieldTables.value(i));
        for (const QString& table : tablesInQuery)
            if (!candidates.contains(table, Qt::CaseInsensitive)) candidates.append(table);
        ColumnFacts facts;
        for (const QString& table : candidates) {
            facts = LookupColumnFacts(db_, table, names_[i]);
            if (facts.known) break;
        }
        facts_.append(facts);
        // Only columns that exist in the update table may later be staged by setValue or used as a
        // fallback key.
        inTable_.append(!table_.isEmpty() && LookupColumnFacts(db_, table_, names_[i]).known);
    }
}

void Recordset::setUpdateTable(const QString& table) {
    RequirePlainIdentifier(table);
    table_ = table;
    // The cached INSERT names the old table, so it is dropped and rebuilt on the next new row.
    insertSql_.clear();
    for (int i = 0; i < names_.size(); ++i)
        inTable_[i] = LookupColumnFacts(db_, table_, names_[i]).known;
}

void Recordset::close() {
    open_ = false;
    insert_.clear();
    insertSql_.clear();
    insertColumns_.clear();
    pending_.clear();
    names_.clear();
    byName_.clear();
    facts_.clear();
    inTable_.clear();
    rows_.clear();
    staged_.clear();
    changed_.clear();
    mode_ = EditMode::None;
    current_ = 0;
    table_.clear();
}

void Recordset::requireOpen() const {
    if (!open_) RaiseDataError(DataErrorNumber::ObjectClosed);
}

void Recordset::requireCurrentRow() const {
    requireOpen();
    if (bof() || eof()) RaiseDataError(DataErrorNumber::NoCurrentRow);
}

// A pending edit is written before the current row moves, so that it belongs to the row it was
// made on.
void Recordset::moveFirst() {
    requireOpen();
    if (mode_ != EditMode::None) update();
    current_ = 0;
}

void Recordset::moveNext() {
    requireCurrentRow();
    if (mode_ != EditMode::None) update();
    ++current_;
}

void Recordset::moveLast() {
    requireOpen();
    if (mode_ != EditMode::None) update();
    // An empty result leaves the position at 0, which both bof() and eof() report as no row.
    current_ = rows_.isEmpty() ? 0 : rows_.size() - 1;
}

QString Recordset::fieldName(int index) const {
    return names_.value(index);
}

int Recordset::fieldIndex(const QVariant& field) const {
    requireOpen();
    // A text is always taken as a name: first as written, then in lower case. It never falls back
    // to being read as a number.
    if (field.metaType().id() == QMetaType::QString) {
        const QString name = field.toString();
        auto found = byName_.constFind(name);
        if (found == byName_.constEnd()) found = byName_.constFind(name.toLower());
        if (found != byName_.constEnd()) return *found;
        RaiseDataError(DataErrorNumber::ItemNotFound,
                       DataError::standardMessage(DataErrorNumber::ItemNotFound) +
                           QStringLiteral(" (") + name + QLatin1Char(')'));
    }
    // Any other value is taken as a 0-based index and must lie within the fields.
    bool ok = false;
    const int index = field.toInt(&ok);
    if (!ok || index < 0 || index >= names_.size()) RaiseDataError(DataErrorNumber::ItemNotFound);
    return index;
}

ColumnFacts Recordset::fieldFacts(int index) const {
    return facts_.value(index);
}

QVariant Recordset::value(int index) const {
    // While editing or adding, the staged row is returned without the current-row check; an index
    // out of range gives an invalid QVariant.
    if (mode_ != EditMode::None) return staged_.value(index);
    requireCurrentRow();
    return rows_[current_].value(index);
}

void Recordset::setValue(int index, const QVariant& stored) {
    if (mode_ == EditMode::None) edit();
    if (index < 0 || index >= names_.size()) RaiseDataError(DataErrorNumber::ItemNotFound);
    // A column that does not belong to the update table, such as one from a joined table, cannot
    // be staged.
    if (!inTable_[index])
        RaiseDataError(
            DataErrorNumber::ProviderFailed,
            QStringLiteral("The field ") + names_[index] + QStringLiteral(" cannot be written."));
    staged_[index] = stored;
    changed_[index] = true;
}

void Recordset::addNew() {
    requireOpen();
    if (mode_ != EditMode::None) update();
    if (table_.isEmpty())
        RaiseDataError(DataErrorNumber::ProviderFailed,
                       QStringLiteral("The query has no table to add to."));
    // On SQLite the write lock is claimed before the row is built, so a lock held by another user
    // is met here rather than at update().
    if (!HoldsWriteLock(db_)) {
        const QString claim = SqlDialect(db_).claimWriteStatement(table_);
        if (!claim.isEmpty()) ExecuteSql(db_, claim);
    }
    // Every staged value starts invalid and unchanged; columns never set are left out of the
    // INSERT and take the table's defaults.
    staged_ = QVariantList(names_.size());
    changed_ = QList<bool>(names_.size(), false);
    mode_ = EditMode::AddNew;
}

void Recordset::edit() {
    if (mode_ == EditMode::Edit) return;
    requireCurrentRow();
    staged_ = rows_[current_];
    changed_ = QList<bool>(names_.size(), false);
    mode_ = EditMode::Edit;
}

void Recordset::cancelUpdate() {
    mode_ = EditMode::None;
    staged_.clear();
    changed_.clear();
}

// The primary key is used only when every key column was fetched. Otherwise every fetched column
// of the update table locates the row. For example, with a key of (hn, vn) and a query that
// selects hn alone, all table columns of the query are used.
QStringList Recordset::keyFields() const {
    QStringList fields;
    const QStringList key = PrimaryKeyColumns(db_, table_);
    bool complete = !key.isEmpty();
    for (const QString& column : key)
        complete = complete && names_.contains(column, Qt::CaseInsensitive);
    if (complete) return key;
    for (int i = 0; i < names_.size(); ++i)
        if (inTable_[i]) fields.append(names_[i]);
    return fields;
}

// Built from the row as it was read, not from the staged values. Its bound values are appended
// after any the caller already holds, so that they line up with the ? marks in the same order.
QString Recordset::rowCondition(const QVariantList& row, QVariantList& values) const {
    const QStringList fields = keyFields();
    if (fields.isEmpty())
        RaiseDataError(DataErrorNumber::ProviderFailed,
                       QStringLiteral("The row has no columns to find it by."));
    QStringList terms;
    for (const QString& field : fields) {
        const int index = fieldIndex(field);
        const QVariant& stored = row[index];
        // A Null is matched with IS NULL, since "= ?" bound to Null matches no row.
        if (stored.isNull()) {
            terms.append(names_[index] + QStringLiteral(" IS NULL"));
        } else {
            terms.append(names_[index] + QStringLiteral(" = ?"));
            values.append(stored);
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

void Recordset::update() {
    requireOpen();
    if (mode_ == EditMode::None) return;
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < names_.size(); ++i) {
        if (!changed_[i]) continue;
        columns.append(names_[i]);
        values.append(staged_[i]);
    }
    // Adding with no column set still inserts a row, through DEFAULT VALUES. The row joins rows_
    // and becomes current even when batch mode only keeps it for updateBatch.
    if (mode_ == EditMode::AddNew) {
        NewRow row{columns, values};
        if (batch_)
            pending_.append(std::move(row));
        else
            insertRow(row);
        rows_.append(staged_);
        current_ = rows_.size() - 1;
    } else if (!columns.isEmpty()) {
        const QString condition = rowCondition(rows_[current_], values);
        // For columns [a, b] the text is "UPDATE t SET a = ?, b = ? WHERE key = ?", bound as the
        // two new values and then the key values.
        QSqlQuery query = ExecuteSql(db_,
                                     QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") +
                                         columns.join(QStringLiteral(" = ?, ")) +
                                         QStringLiteral(" = ? WHERE ") + condition,
                                     values);
        // No matching row means the row no longer holds the values read. The throw comes before
        // cancelUpdate, so the edit stays staged for another try.
        if (query.numRowsAffected() < 1) RaiseDataError(DataErrorNumber::RowNotLocated);
        rows_[current_] = staged_;
    }
    cancelUpdate();
}

const QString& Recordset::insertSqlFor(const NewRow& row) {
    // The INSERT is rebuilt only when the column list differs from the last one. For [hn, name] it
    // reads "INSERT INTO t (hn, name) VALUES (?, ?)".
    if (insertSql_.isEmpty() || row.columns != insertColumns_) {
        insertColumns_ = row.columns;
        insertSql_ = QStringLiteral("INSERT INTO ") + table_;
        if (row.columns.isEmpty()) {
            insertSql_ += QStringLiteral(" DEFAULT VALUES");
        } else {
            const QStringList marks(row.columns.size(), QStringLiteral("?"));
            insertSql_ += QStringLiteral(" (") + row.columns.join(QStringLiteral(", ")) +
                          QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                          QLatin1Char(')');
        }
    }
    return insertSql_;
}

void Recordset::insertRow(const NewRow& row) {
    insert_.run(db_, insertSqlFor(row), row.values).finish();
}

void Recordset::updateBatch() {
    requireOpen();
    if (mode_ != EditMode::None) update();
    qsizetype written = 0;
    try {
        // Bound straight through the engine where it can be: the statement
        // lives no longer than the batch.
        WriteStatement insert;
        // written counts the rows already inserted, so the catch below knows how many reached the
        // table.
        RunAsOneStep(db_, [this, &written, &insert] {
            for (; written < pending_.size(); ++written)
                insert.run(db_, insertSqlFor(pending_[written]), pending_[written].values);
        });
    } catch (...) {
        // Rows written outside a transaction stay; in one, the step undid them all.
        if (!InWriteTransaction(db_)) pending_.remove(0, written);
        throw;
    }
    pending_.clear();
}

void Recordset::writeBack() {
    requireCurrentRow();
    QVariantList values;
    const QString condition = rowCondition(rows_[current_], values);
    // rowCondition has already rejected an empty key list, so constFirst() has a column. SQLite
    // gets an UPDATE that sets that column to itself; PostgreSQL gets a locking SELECT.
    const QString sql =
        SqlDialect(db_).lockRowsStatement(table_, keyFields().constFirst(), condition);
    QSqlQuery query = ExecuteSql(db_, sql, values);
    // A SELECT locates the row by returning it, an UPDATE by the number of rows it touched.
    const bool found = query.isSelect() ? query.next() : query.numRowsAffected() > 0;
    query.finish();
    if (!found) RaiseDataError(DataErrorNumber::RowNotLocated);
}

void Recordset::deleteCurrent() {
    // An unsaved new row is discarded. The row that was current before addNew is the one deleted.
    if (mode_ == EditMode::AddNew) cancelUpdate();
    requireCurrentRow();
    QVariantList values;
    const QString condition = rowCondition(rows_[current_], values);
    QSqlQuery query = ExecuteSql(
        db_, QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE ") + condition,
        values);
    if (query.numRowsAffected() < 1) RaiseDataError(DataErrorNumber::RowNotLocated);
    cancelUpdate();
    // The following row moves into the current position; after the last row the recordset is at
    // eof.
    rows_.removeAt(current_);
}

}  // namespace vx
