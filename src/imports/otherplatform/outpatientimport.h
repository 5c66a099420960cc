#pragma once

#include "imports/otherplatform/otherplatformframe.h"

#include <QDateTime>
#include <QSqlDatabase>

#include <functional>

class QProgressBar;

namespace vx::otherplatform {

// The service number of a new visit of the person on that day: one more than the
// highest of the live visits of that calendar day (every status and hospital).
int NextNumOfService(const QSqlDatabase& db, const QString& card, const QDateTime& admit);

// Writes every visit of the file's Outpatient table into the open year, in the
// file's order, each with a new number of the "Outpatient" series. The recorded
// visits (not sterilizations) of the same person at the same moment are marked
// deleted first, in the same transaction as the whole import, so that a failure
// leaves the year as it was. The progress bar follows at most every 100 ms.
// Returns the visits written, or nothing when a write failed (shown, rolled back).
WriteResult ImportOutpatientVisits(const QSqlDatabase& file, QProgressBar* progress);

// The mode "FormImportOutpatient2".
OtherPlatformMode OutpatientMode();

}  // namespace vx::otherplatform
