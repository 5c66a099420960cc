#pragma once

#include <QString>

namespace vx {

// New Database, Restore and a compressed Backup work in folders of their own
// beside what they make, named for the process and workstation (as the
// exchange's work folders are) and entered by their clerk alone: ".newyear-*"
// in the program folder, ".restore-*" in a year's folder, ".staging-*" in a
// backup folder. Removes those that ended processes of this workstation left
// in programFolder and the folders in it; those of live processes and of
// other workstations stay, and another clerk's wait for that clerk's next
// start (or root's).
void RemoveAbandonedYearWork(const QString& programFolder);

}  // namespace vx
