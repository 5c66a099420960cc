#pragma once

#include <QString>

#include <functional>

namespace vx {

// Moves the per-visit outpatient records of another data file of the open year
// (visit headers, diagnoses, procedures, charges with an amount, numbering
// rows) into the open year, keys, numbers and flags unchanged, after checking
// every row into the check log: unknown ICD-10 or ICD-9-CM codes, visits of
// another year and texts too long for their columns stop it before anything
// is copied. A failure rolls the open year back, writes its reason into the
// check log and throws DataError naming the table and key that collided.
// The log in place never says complete while the run's rows are not in the
// year, and says that they may be there from before their commit until the
// run's log is closed, whatever moment the program is killed.
void ImportOldOutpatientData(const QString& sourcePath);

// Told each step of the run once it is done ("begun" when its first log is in
// place, "copied" inside its transaction once the log says the copy is under
// way, "committed"); tests see through it
// what a kill at that moment would leave. Empty: none.
void SetOldVisitImportStepObserver(std::function<void(const QString& step)> observer);

}  // namespace vx
