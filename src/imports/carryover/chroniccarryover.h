#pragma once

#include "imports/importjobs/importjobframe.h"

#include <QString>

namespace vx {

// Carries the chronic register of the previous service year (found through
// GroupList, or a file the user picks) into the open year: the registrations
// and diagnoses of insured persons of the open year not registered yet.
void ImportChronicLastYear(ImportProgress& progress);

// Appends the registrations and diagnoses of the year file at sourcePath in one
// transaction, then says so. A failure rolls back and throws DataError.
//
// A card registered more than once in the source is carried once: its live
// registration edited last wins (not deleted before deleted, then the latest
// EditDate, then the latest NewDate). A diagnosis is carried only under a
// registration the open year holds after the carry-over.
void ImportChronicPatientData(const QString& sourcePath);

}  // namespace vx
