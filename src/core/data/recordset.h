#pragma once

#include "core/data/columnfacts.h"
#include "core/data/sqlexec.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace vx {

// The rows of one query, fetched whole when it is opened, with a current row.
// A new or changed row is staged and written by update() as an INSERT or an
// UPDATE of the query's table by its key, with bound values. Open one per
// operation and close it (or let it go) right after.
class Recordset {
public:
    enum class EditMode { None, Edit, AddNew };

    Recordset() = default;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Runs sqlText with values bound in order. lockRows also locks the rows read
    // (at once or error 3260) where the engine locks rows. Throws DataError.
    void open(const QSqlDatabase& connection, const QString& sqlText,
              const QVariantList& values = {}, bool lockRows = false);
    void close();
    bool isOpen() const { return open_; }

    int recordCount() const { return static_cast<int>(rows_.size()); }
    bool bof() const { return current_ < 0 || rows_.isEmpty(); }
    bool eof() const { return current_ >= rows_.size(); }
    int position() const { return current_; }
    void moveFirst();
    void moveNext();
    void moveLast();

    int fieldCount() const { return static_cast<int>(names_.size()); }
    QString fieldName(int index) const;
    // A field by name (without regard to case) or by 0-based index; error 3265 when missing.
    int fieldIndex(const QVariant& field) const;
    ColumnFacts fieldFacts(int index) const;

    // The current row's value as stored (staged values included).
    QVariant value(int index) const;
    // Stages a value to be written as given (no conversion); begins an edit when none is.
    void setValue(int index, const QVariant& stored);

    void addNew();
    void edit();
    // Writes the staged row: INSERT for a new row, UPDATE of the changed columns by key.
    void update();
    void cancelUpdate();
    // In batch mode update() keeps new rows until updateBatch() writes them,
    // which is much faster for many rows. Leaving batch mode writes nothing.
    void setBatchMode(bool on) { batch_ = on; }
    bool batchMode() const { return batch_; }
    // Writes the new rows kept in batch mode as one step of the open transaction:
    // when one fails none stays, and all are kept for another try. Closing the
    // recordset drops rows not yet written.
    void updateBatch();
    int pendingRows() const { return static_cast<int>(pending_.size()); }
    // Writes the current row back unchanged, meeting another user's lock on it.
    void writeBack();
    // Deletes the current row at once; the next row becomes current.
    void deleteCurrent();
    EditMode editMode() const { return mode_; }

    QSqlDatabase connection() const { return db_; }
    // The table written by update(); taken from the query's FROM clause when opened.
    QString updateTable() const { return table_; }
    void setUpdateTable(const QString& table);

private:
    void requireOpen() const;
    void requireCurrentRow() const;
    void resolveFacts(const QStringList& tablesInQuery, const QStringList& fieldTables);
    QString rowCondition(const QVariantList& row, QVariantList& values) const;
    QStringList keyFields() const;
    bool isTableColumn(int index) const;

    QSqlDatabase db_;
    bool open_ = false;
    QString table_;
    QStringList names_;
    QHash<QString, int> byName_;  // each name as written and in lower case: its first field
    QList<ColumnFacts> facts_;
    QList<bool> inTable_;
    QList<QVariantList> rows_;
    qsizetype current_ = 0;
    EditMode mode_ = EditMode::None;
    QVariantList staged_;
    QList<bool> changed_;
    // New rows usually write the same columns: their INSERT is prepared once.
    PreparedStatement insert_;
    QString insertSql_;
    QStringList insertColumns_;
    struct NewRow {
        QStringList columns;
        QVariantList values;
    };
    const QString& insertSqlFor(const NewRow& row);
    void insertRow(const NewRow& row);
    bool batch_ = false;
    QList<NewRow> pending_;
};

// The tables a query reads, in the order its FROM and JOIN clauses name them.
QStringList TablesOfQuery(const QString& sqlText);

}  // namespace vx
