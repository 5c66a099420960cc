#pragma once

#include <QString>

namespace vx {

// Compacts the SQLite year file through the second file: a snapshot is taken
// with VACUUM INTO while a write lock keeps other writers out, checked, and
// renamed over the year file in one step. A leftover second file is removed
// first. The year file is refused while another process has it marked in use.
// On failure the year file is untouched and error says why.
bool CompactYearFile(const QString& yearFile, const QString& secondFile, QString* error);

// CompactYearFile with the hourglass and the "Compact" failure box, which
// gives the error's number and then its text (3024 a missing year file, 3260 a
// file in use elsewhere); true when the compacted file has taken the year
// file's place.
bool CompactDataFile(const QString& yearFile, const QString& secondFile);

}  // namespace vx
