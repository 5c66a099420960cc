#pragma once

#include <QString>

#include <optional>

namespace vx {

// The kinds of data file of other programs that the system reads.
enum class OtherFileFormat { Sqlite, Jet3, Jet4 };

// What the file at path holds, told by its first bytes and never by its name:
// "SQLite format 3" files, and Access files whose bytes 4-18 read
// "Standard Jet DB" with engine byte 0 (Jet 3) or 1 (Jet 4). Nothing for a file
// that is missing, empty, too short or of any other kind.
std::optional<OtherFileFormat> RecognizeDataFile(const QString& path);

// The page size of a Jet file of that format.
qint64 JetPageSize(OtherFileFormat format);

}  // namespace vx
