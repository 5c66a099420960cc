#pragma once

#include <QString>

namespace vx {

// The first of the folders the program writes in from its start on (the
// program folder, and its Temp and SentData where they exist) that this user
// cannot make a file in; empty text when every one can be written. Tried by
// making a file, which a network share answers truly where permission bits may
// not.
QString UnwritableProgramFolder(const QString& programFolder);

// Tells the clerk, in the bilingual box, that the folder cannot be written and
// what to do; the program then ends.
void TellFolderNotWritable(const QString& folder);

}  // namespace vx
