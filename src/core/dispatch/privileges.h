#pragma once

#include "core/state/sharedstate.h"

#include <QString>

#include <stdexcept>

namespace vx {

// A failure met while checking a privilege: the number and text the user sees.
struct PrivilegeError : std::runtime_error {
    PrivilegeError(int number, const QString& text)
        : std::runtime_error(text.toStdString()), number(number), text(text) {}
    int number;
    QString text;
};

// Levels a privilege check asks for.
enum PrivilegeLevel : int { LevelOpen = 1, LevelChange = 2, LevelAddDelete = 3 };

BilingualText LoginPrompt();

// Shows a failed privilege check as the number, one blank and the text, in both
// languages.
void ShowPrivilegeError(const PrivilegeError& error,
                        const QString& caption = QStringLiteral("MESSAGE"));

// The UserPrivilege column that holds the level for key; "ProgrammerErr" when
// FormProperties has no row for it. FormProperties lies in the system
// database: a lock of another workstation on it is asked about as a save's is.
// Throws PrivilegeError when the column cannot be read, 32767 when the clerk
// would not wait or the system database could not be opened (told already).
QString PrivilegeColumnOf(const QString& key);
// True when the current user, or the user who logs in instead, holds at least
// requiredLevel for key; nobody logged in holds nothing. False at once when the
// year database cannot be reached (reported, and the program is ending), when
// the system database cannot be opened (reported), or when the user would not
// wait for another workstation's lock on either. Throws PrivilegeError when
// the level cannot be read.
bool CheckPrivilege(const QString& key, int requiredLevel);
// The login loop; true once a user has logged in, false on Cancel. The name is
// found without regard to case; a blank name never logs in. A lock on Users
// that outlasts the wait asks as a save does; No ends the loop as Cancel does.
bool Login(const BilingualText& prompt);

}  // namespace vx
