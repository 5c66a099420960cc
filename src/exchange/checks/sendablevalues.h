#pragma once

#include "exchange/checks/filetextcheck.h"

#include <QSqlDatabase>

#include <vector>

namespace vx {

// The values of a filled transfer database that the agency would refuse
// (FindUnfitValues over every table the file carries), up to most, each
// naming its record by the table's key as the year holds it.
std::vector<UnfitText> FindUnsendableValues(const QSqlDatabase& transfer, int most);

}  // namespace vx
