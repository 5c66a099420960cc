#pragma once

#include "outpatient/codecorrection/errormodes.h"

#include <QString>

namespace vx {
class DataError;
}

namespace vx::codecorrection {

// Why the code check cannot run, as the clerk is told it: the reference code
// file is missing from the program folder, is no database or is damaged, lacks
// the mode's table or columns, or the list could not be read.
struct ReferenceProblem {
    QString english;
    QString thai;
    // The line the window shows in place of its list.
    QString englishNotice;
    QString thaiNotice;
};

// The reference code file could not be opened for the mode.
ReferenceProblem ReferenceFileProblem(const DataError& error, const ModeFacts& facts,
                                      const QString& filePath);
// The error list could not be read with the file opened (a lock: the clerk
// declined to wait for it).
ReferenceProblem ErrorListProblem(const DataError& error, const QString& filePath);

}  // namespace vx::codecorrection
