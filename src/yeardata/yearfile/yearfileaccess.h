#pragma once

#include "core/state/sharedstate.h"

#include <QString>

namespace vx {

// The first of the year file and its folder (where the engine keeps the file's
// journal while it writes) that this user cannot write; empty when both can be.
// A file not there is not tried.
// Tried by opening and making files, which a network share answers truly where
// permission bits may not.
QString UnwritableYearPath(const QString& yearFile);

// Tells the clerk that the year cannot be opened since path cannot be written,
// and what to do.
BilingualText YearNotWritableText(const QString& path);
// Tells the clerk that a backup cannot be restored into the year since path
// cannot be written, and what to do.
BilingualText RestoreNotWritableText(const QString& path);

}  // namespace vx
