#pragma once

#include "core/state/sharedstate.h"

#include <QDate>
#include <QString>

namespace vx {

struct NewYearPrompts {
    BilingualText newYearPrompt;   // the input box's text
    BilingualText createdMessage;  // follows "Group '" and the year
};

// File > New Database: asks for a Buddhist-era year, refuses years out of range
// or already listed, and creates the year with the master data of the year
// before. Either the whole year is made (GroupList row, folder or schema, copied
// master data) or nothing of it stays. The open year is not touched.
void CreateNewGroup(const NewYearPrompts& prompts);

// A service year the user may create: four digits, from 2541 up to the current
// Buddhist-era year plus 4, whatever era the system shows dates in.
bool IsAcceptableServiceYear(const QString& text, const QDate& today);

// The next year number from Running, stored back; inside the caller's
// transaction on SystemConnection. Throws DataError.
int NextGroupId();

}  // namespace vx
