#pragma once

#include "core/files/heldworkfolder.h"

#include <QString>

namespace vx {

// Files of a job's held work folder, reached through its descriptor only.

// Copies the regular file source (a template of the program folder, a file
// the clerk chose) into the work folder as the new file name, readable and
// writable by this clerk alone. False with error fit to show: the source
// missing or not a regular file, or the copy not written whole (nothing is
// left of it then).
bool CopyIntoWorkFolder(const QString& source, const HeldWorkFolder& work, const QString& name,
                        QString* error);

// text with the work folder's path through its descriptor ("/proc/self/fd/N")
// shown as the clerk knows the folder, for messages.
QString ShownWorkText(QString text, const HeldWorkFolder& work);
// The same for the held work folder of this process that path names or lies
// in; text as it is for any other path.
QString ShownWorkText(const QString& text, const QString& path);

}  // namespace vx
