#pragma once

#include <QString>

namespace vx {

// Moves the per-visit outpatient records of another data file of the open year
// (visit headers, diagnoses, procedures, charges with an amount, numbering
// rows) into the open year, keys, numbers and flags unchanged, after checking
// every row into the check log: unknown ICD-10 or ICD-9-CM codes, visits of
// another year and texts too long for their columns stop it before anything
// is copied. A failure rolls the open year back, writes its reason into the
// check log and throws DataError naming the table and key that collided.
void ImportOldOutpatientData(const QString& sourcePath);

}  // namespace vx
