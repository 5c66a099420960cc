#pragma once

#include "exchange/transfer/transferfile.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <QVariantList>

#include <functional>
#include <vector>

namespace vx {

// What one transfer file carries: the month, the hospitals and whether the
// per-visit tables of the year travel.
struct TransferContent {
    TransferScope scope = TransferScope::Network;
    QDate month;           // first day
    QString hospitalCode;  // TransferScope::One
    bool perVisitYear = true;
};

// Fills the working database, a fresh copy of the transfer template, with the
// year file's rows of content and the description row, in one transaction on
// working; each table is one statement that reads the year file (attached by
// its path) directly. afterTable is told each table filled. Throws DataError;
// the working database is then left as the template gave it.
void FillTransferDatabase(const QSqlDatabase& working, const QString& yearFile,
                          const TransferContent& content, const TransferDescription& description,
                          const std::function<void(const QString& table)>& afterTable = {});

// A condition on a row of a table, written over the alias t, with its bound
// values; empty sql for every row.
struct RowCondition {
    QString sql;
    QVariantList values;
};

// A table whose rows a date of their own places in their month's file (its
// details follow it), with the condition that one of the months from first up
// to end takes a row, written as the fill takes the rows of a month.
struct MonthPlacedTable {
    QString table;
    QString dateColumn;
    RowCondition inMonths;
};

// The month-placed tables that content's files carry, in the order of filling.
std::vector<MonthPlacedTable> MonthPlacedTables(const TransferContent& content, const QDate& first,
                                                const QDate& end);

// The condition that content's scope takes a row of a year whose tables lie in
// schema; empty for a network file and for every hospital.
RowCondition ScopeCondition(const TransferContent& content, const QString& schema);

// Marks as sent (Exported = 1) the year's records that the transfer file
// sentFile, filled for content, carries as the year on db holds them now:
// the header and its detail rows alike, deleted rows and rows already marked
// included. A record saved since the file was filled (new, changed, deleted,
// or with other details) stays unsent until a file carries it; the file is
// not changed. The file is attached by its path; the marking is one write
// transaction on db. beforeCommit, when given, runs inside that transaction
// once the rows are marked, holding the year's write lock: false rolls the
// marks back and the result is false. Throws DataError; once the marks are
// committed, a failure to detach the file is not thrown but told in
// afterCommit.
bool MarkMonthExported(const QSqlDatabase& db, const TransferContent& content,
                       const QString& sentFile, const std::function<bool()>& beforeCommit = {},
                       QString* afterCommit = nullptr);

}  // namespace vx
