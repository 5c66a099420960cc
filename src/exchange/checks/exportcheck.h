#pragma once

#include <QDate>

namespace vx {

// The check before an export: lists in TransferLog.txt the month's inpatient
// stays and per-visit records of the open year (DataConnection) that look
// entered twice, and asks whether to send them all. True when the export is to
// go on: nothing found, or the user answered OK. Throws DataError when a query
// fails.
bool CheckDuplicatesBeforeExport(const QDate& month);

}  // namespace vx
