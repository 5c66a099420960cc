#pragma once

#include "core/state/sharedstate.h"

#include <QDate>
#include <QString>

#include <functional>

namespace vx {

struct NewYearPrompts {
    BilingualText newYearPrompt;   // the input box's text
    BilingualText createdMessage;  // follows "Group '" and the year
};

// File > New Database: asks for a Buddhist-era year, refuses years out of range
// or already listed, and creates the year with the master data of the year
// before. Either the whole year is made (GroupList row, folder or schema, copied
// master data) or nothing of it stays. The open year is not touched. Until its
// row is committed the year folder names the creating process; a folder that
// an ended creation of this workstation left without a row is taken back by
// the next creation of that year.
void CreateNewGroup(const NewYearPrompts& prompts);

// Told each step of a creation once it is done ("placed" when the year folder
// is in its place, "committed" when the year's row is); tests see through it
// what a kill at that moment would leave. Empty: none.
void SetYearCreationStepObserver(std::function<void(const QString& step)> observer);

// A service year the user may create: four digits, from 2541 up to the current
// Buddhist-era year plus 4, whatever era the system shows dates in.
bool IsAcceptableServiceYear(const QString& text, const QDate& today);

// The next year number from Running, stored back; inside the caller's
// transaction on SystemConnection. Throws DataError.
int NextGroupId();

}  // namespace vx
