#pragma once

#include "exchange/checks/steplog.h"

#include <QDate>
#include <QString>

namespace vx {

// The schema name under which a network hospital's transfer database is
// attached to the data connection while it is checked and merged.
inline const QString kTransferSchema = QStringLiteral("TransferFile");

// The check of a network hospital's file before the merge. Compares the file's
// live stays and visits (attached to DataConnection as kTransferSchema) with the
// live records of the open year, adds its findings to the merge's log and puts
// the log in place before it decides: true when nothing was found, or when only
// records already held were found and the user agreed to replace them; false
// after a repeat visit within 30 minutes or a refusal. A year visit without a
// status matches a file visit of any status; a file visit without one is read
// as an ordinary visit (status "0"), as the merge reads it. Changes no table.
// Throws DataError when a query fails, after putting in place the log of what
// was found until then and the failure.
bool CheckNetworkImport(const QDate& month, StepLog& log);

}  // namespace vx
