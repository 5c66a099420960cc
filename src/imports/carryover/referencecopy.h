#pragma once

#include "imports/importjobs/importjobframe.h"

#include <QString>

namespace vx {

// The job of "FormImportOtherLastYear" and "FormImportOPFromOldData": asks for
// another data file and runs the branch of the window's key on it; shows the
// failure of either branch.
void PickOldDataFile(ImportProgress& progress);

// The branch of key on the data file at sourcePath. A failure rolls the open
// year back and throws DataError.
void ImportOtherData(const QString& key, const QString& sourcePath);

// Copies the physicians, the other hospitals and, in the service year 2557,
// the insured persons the open year lacks, rows whole by column position, in
// one transaction; then says so. A source table whose columns differ from the
// open year's is refused before anything is written.
void CopyReferenceRows(const QString& sourcePath);

}  // namespace vx
