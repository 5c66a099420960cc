#pragma once

#include <QString>

namespace vx {

// The privilege check of a year that is not open: asks for a login and accepts
// a user of the year file whose level for key (its UserPrivilege column named
// by FormProperties) reaches requiredLevel. A wrong name or password, or too
// low a level, asks again; Cancel refuses. The shared current user is not
// changed. False also when the file's users cannot be read.
bool CheckYearFilePrivilege(const QString& yearFile, const QString& key, int requiredLevel);

}  // namespace vx
