#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>

class QProcess;

namespace vxtest {

// A hospital's clerks as tests make them: Unix users of their own, each with a
// group of its own and, beside it, the clerks' group, as an installer sets
// them up. A program runs as a clerk in a process the test starts, which takes
// that user before it does anything else, which only root may; no account is
// made on the system.
inline constexpr gid_t kClerksGroup = 61000;
struct Clerk {
    uid_t uid = 0;
    mode_t umask = 002;
    gid_t ownGroup() const { return uid; }
};
inline Clerk clerkA(mode_t umask = 002) {
    return {61001, umask};
}
inline Clerk clerkB(mode_t umask = 002) {
    return {61002, umask};
}

// True when this process may start processes as clerks (it runs as root).
bool CanRunAsClerks();
// Starts the test program again with arguments, as the clerk: its user and own
// group, the clerks' group beside, and its umask. The new process starts as
// this one's user and takes the clerk first thing (TakeClerkFromArguments), so
// the program may lie where the clerk cannot reach it, as a clone in a folder
// only root may enter does.
void StartAsClerk(QProcess& process, const Clerk& clerk, const QStringList& arguments);
// For main() of a test program that StartAsClerk starts, before anything else:
// when this process was started as a clerk, takes the clerk and removes the
// arguments that named it. A clerk it cannot take ends the process with one
// line on its output that says why.
void TakeClerkFromArguments(int& argc, char** argv);
// Runs work in a child of this process that has become the clerk (user,
// groups and umask), as that clerk's program would; true when it answered true.
bool RunForkedAsClerk(const Clerk& clerk, const std::function<bool()>& work);
// Lets every user search the folders above folder, and gives folder and
// everything in it to the clerks' group, group-writable, the folders with or
// without the setgid bit: a shared program folder as an installer sets it up.
void ShareWithClerks(const QString& folder, bool setgid);
// A folder the clerk owns alone (for the clerk's runtime files).
void GiveToClerk(const QString& folder, const Clerk& clerk);

}  // namespace vxtest
