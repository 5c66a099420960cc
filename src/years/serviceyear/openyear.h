#pragma once

#include "core/state/sharedstate.h"
#include "years/serviceyear/yearmenus.h"

#include <QString>

namespace vx {

// File > Open Database, once every child window has closed: the year chooser,
// the year's database as DataConnection, the login, the menus for the year and
// this hospital's own row and codes.
void OpenServiceYear(YearMenus& menus, const BilingualText& loginPrompt);

// Opens DataConnection on the database of a service year (Buddhist era text).
// On failure the message is shown, false is returned and the year that was open
// stays open with its state.
bool OpenYearConnection(const QString& year);

// Sets HospitalIsSet; runs the first-time dialog when this hospital's own row
// is missing and logs the user out, menus disabled, when it is still missing.
void CheckThisHospital(YearMenus& menus);

// ThisMainHospitalCode and ThisSubHospitalCode from this hospital's own row of
// the open year; empty when the year has none (and in the agency edition).
void ReadThisHospitalCodes();

// The logout command: no user, the User panel written again.
void LogOut();

}  // namespace vx
