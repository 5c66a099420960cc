#pragma once

#include "imports/otherplatform/otherplatformframe.h"

class QProgressBar;

namespace vx::otherplatform {

// Writes every stay of the file's Inpatient table into the open year in one
// transaction with new numbers of the "Inpatient" series. The recorded stays the
// check counted as duplicates (same card and calendar admission and discharge
// dates, or same service hospital, card, HN and AN) are marked deleted first,
// inside that transaction. Returns the stays written, or nothing when a write
// failed (shown, rolled back).
WriteResult ImportInpatientStays(const QSqlDatabase& file, QProgressBar* progress);

// The mode "FormImportInpatient".
OtherPlatformMode InpatientMode();

}  // namespace vx::otherplatform
