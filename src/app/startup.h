#pragma once

#include <QString>

namespace vx {

// Starts the program in the given edition and runs it until its main window closes.
int RunVexmir(int argc, char** argv, const QString& editionCode);

}  // namespace vx
