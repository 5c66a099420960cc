#pragma once

#include "exchange/transfer/transferfile.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>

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

// The column whose date places a row of table in its month's file; empty for
// a table whose rows follow their header, their own month or no month.
QString MonthColumnOf(const QString& table);

// Marks the year's per-visit records of the month and scope as sent
// (Exported = 1), deleted rows and rows already marked included, in one write
// transaction on db. Throws DataError.
void MarkMonthExported(const QSqlDatabase& db, const TransferContent& content);

}  // namespace vx
