#pragma once

#include <QString>

namespace vx {

// The network edition's first run: when the year template is missing, offers to
// bring in the main hospital's start package (ZRN_Data.zip). Only its one entry
// ZRN_Data.mdb is taken, into a temporary place first, and only a year database
// replaces the template. True when a year may be created.
bool FirstRunImport();

}  // namespace vx
