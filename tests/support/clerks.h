#pragma once

#include <QString>

#include <sys/types.h>

#include <functional>

class QProcess;

namespace vxtest {

// A hospital's clerks as tests make them: Unix users of their own, each with a
// group of its own and, beside it, the clerks' group, as an installer sets
// them up. A program runs as a clerk in a process the test starts under that
// user, which only root may; no account is made on the system.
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
// Makes process start as the clerk: its user and own group, the clerks' group
// beside, and its umask.
void RunAsClerk(QProcess& process, const Clerk& clerk);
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
