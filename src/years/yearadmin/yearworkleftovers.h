#pragma once

#include <QString>

namespace vx {

// New Database, Restore and a compressed Backup work in folders of their own
// beside what they make, named for the process and workstation (as the
// exchange's work folders are): ".newyear-*" in the program folder,
// ".restore-*" in a year's folder, ".staging-*" in a backup folder. Removes
// those that ended processes of this workstation left in programFolder and
// the folders in it; those of live processes and of other workstations stay.
void RemoveAbandonedYearWork(const QString& programFolder);

}  // namespace vx
