#pragma once

#include "exchange/checks/filetextcheck.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>

#include <vector>

namespace vx {

// The values of a filled transfer database that its next hop would refuse
// (FindUnfitValues over the tables of the file that it reads), up to most,
// each naming its record by the table's key as the year holds it.
std::vector<UnfitText> FindUnsendableValues(const QSqlDatabase& transfer, const QStringList& tables,
                                            int most);

// The rows of the year's table (on year) that no month from first up to end
// takes because their date column, which places a row in its month, holds a
// value that is no date (ValueTypeFault) and sorts outside those months: such
// a row would never be sent. Up to most, named by the table's key.
std::vector<UnfitText> FindRowsOfNoMonth(const QSqlDatabase& year, const QString& table,
                                         const QString& dateColumn, const QDate& first,
                                         const QDate& end, int most);

}  // namespace vx
