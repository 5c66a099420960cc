#pragma once

#include "core/picklist/pickcells.h"
#include "core/picklist/pickquery.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vx {
class DataError;
}

namespace vx::picklist {

struct PickColumn {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int definedSize = 0;    // characters; 0 when the database does not say
    bool withTime = false;  // a date column that holds times of day too
};

// The rows of the list. The first page is read when the list opens, the rest in
// one read when the list is scrolled past it or Find does not find in it; no
// read stays open on the database while the list is shown.
class PickRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Runs statement and takes its rows. On failure the rows stay as they were
    // and error receives the database's text.
    bool load(const QSqlDatabase& db, const PickStatement& statement, QString* error);

    const QList<PickColumn>& columns() const { return columns_; }
    QStringList columnNames() const;
    ColumnKind kindOf(int column) const;
    QVariant value(int row, int column) const;
    QString text(int row, int column) const;
    QVariantList rowValues(int row) const;
    void setCaptions(const QStringList& captions);
    // The first row, in the present order, whose value in column satisfies criterion; -1 when none.
    int findFirst(int column, const FindCriterion& criterion);

    // Rows read when the list opens.
    static constexpr int kPageRows = 1000;
    // Told when the rest of the list cannot be read, with the error the read
    // met; true reads it again. The list keeps the rows it has and stays not
    // complete, so that a later scroll or Find tries again.
    void setRestUnread(std::function<bool(const DataError&)> restUnread) {
        restUnread_ = std::move(restUnread);
    }
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void takeWholeRead(PickCells all);
    void keepAsSpare(PickCells cells);

    QSqlDatabase db_;
    PickStatement statement_;
    bool paged_ = false;
    bool exhausted_ = true;
    bool readingRest_ = false;
    std::function<bool(const DataError&)> restUnread_;
    QList<PickColumn> columns_;
    PickCells cells_;
    // The largest store the list has let go of, for the next whole read: memory
    // the process has touched before is several times quicker to fill.
    PickCells spare_;
    QStringList captions_;
};

}  // namespace vx::picklist
