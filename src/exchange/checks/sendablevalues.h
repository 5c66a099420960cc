#pragma once

#include "exchange/checks/filetextcheck.h"
#include "exchange/transfer/transferfill.h"

#include <QSqlDatabase>
#include <QStringList>

#include <vector>

namespace vx {

// The values of a filled transfer database that its next hop would refuse
// (FindUnfitValues over the tables of the file that it reads), up to most,
// each naming its record by the table's key as the year holds it.
std::vector<UnfitText> FindUnsendableValues(const QSqlDatabase& transfer, const QStringList& tables,
                                            int most);

// The rows of placed's table that no month of the service year takes (its
// condition fails, a Null outcome included), read from source in db (the
// year's table, or a file's) among those that only takes. Up to most, each
// named by the table's key with the date that leaves it out
// (JudgeDateOfNoMonth): such a row would never be sent.
std::vector<UnfitText> FindRowsOfNoMonth(const QSqlDatabase& db, const MonthPlacedTable& placed,
                                         const QString& source, const RowCondition& only, int most);

}  // namespace vx
