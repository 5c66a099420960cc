#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace vx {

// The lock that keeps a second instance of the program from running on the same
// program folder. Held for as long as the returned object lives; nullptr when
// another running instance holds it.
std::unique_ptr<QLockFile> ClaimSingleInstance(const QString& programFolder);

// Refuses a second instance: the plain message box "Already Running !".
void TellAlreadyRunning();

}  // namespace vx
