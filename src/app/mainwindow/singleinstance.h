#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace vx {

// "Another instance" is another program on this machine, of this user, for this
// program folder: the hospital's workstations share the program folder and each
// runs its own program. So the lock lives on this machine, in the user's
// runtime folder, named after the program folder's canonical path; never in the
// program folder. A lock whose program has died (a crash, a kill) is taken over.
// Whether it has died is asked of the kernel (the living holder's lock on the
// file), not judged from the host name or machine id the lock records: those
// may name another machine (the machine id changed since), yet a lock in this
// folder is always this machine's.

// Where the lock of programFolder lives on this machine; empty text when the
// user has no runtime folder here.
QString SingleInstanceLockPath(const QString& programFolder);

// Held for as long as the returned object lives; nullptr when another running
// instance holds it. Where no lock can be made on this machine the object
// holds nothing and keeps no one away: a missing runtime folder is no reason
// to refuse the start.
std::unique_ptr<QLockFile> ClaimSingleInstance(const QString& programFolder);

// Refuses a second instance: the plain message box "Already Running !".
void TellAlreadyRunning();

}  // namespace vx
