#pragma once

#include "core/data/dataerror.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace vx {

// The installation's system database (the year list, the privilege table)
// lies in the program folder that the hospital's workstations share, so a
// start may find it held by another workstation's write, or unreadable for a
// while. Such a start goes on without it; each action that needs it opens it
// first, through the opener the main window registers, which tells the clerk
// why when it cannot.
void SetSystemDatabaseOpener(std::function<void()> opener);

// True when SystemConnection is open, after opening it when it was not.
bool RequireSystemDatabase();

// Runs step on the system database, opened first when needed. A lock of
// another workstation that outlasts the wait asks the save's retry question,
// and Yes runs the step again. False when the database could not be opened
// (the clerk was told why) or the clerk would not wait; any other error is
// thrown on, as ExplainedSystemDatabaseError gives it.
bool RunOnSystemDatabase(const std::function<void(const QSqlDatabase&)>& step);

// Throws error 3051 when this user cannot open the system database file at
// path for reading, with the reason and what to do in the clerk's language.
void RequireReadableSystemDatabase(const QString& path);

// error, met on the system database file at path, as the clerk is to read it:
// a file this user may only read, which a write cut off left with its journal,
// cannot be read at all (the engine says it cannot write a read-only
// database); that is error 3051, told in the clerk's language.
DataError ExplainedSystemDatabaseError(const DataError& error, const QString& path);

}  // namespace vx
