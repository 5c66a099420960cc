#pragma once

#include <QString>

namespace vx {

// Reads one value of an INI file the way the Windows profile-string service
// does: section and key compare without case, the first section of that name
// counts, lines starting with ';' are comments, the value is trimmed of blanks
// and of one pair of enclosing quotation marks and cut to 2047 characters. A
// missing file, section or key, or an empty value, gives defaultValue. The
// file is read as UTF-8, or as Thai Windows-874 when it is not valid UTF-8,
// and it is never written.
QString ReadIniValue(const QString& section, const QString& key, const QString& filePath,
                     const QString& defaultValue);

}  // namespace vx
