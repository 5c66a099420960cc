#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vx {

// Opens the installation's system database file as connectionName. The file
// is looked at before the engine opens it, since the engine takes an empty
// file for a new database: a missing file is error 3024; an empty file (as a
// full disk or a stopped copy leaves it), one that is no SQLite database, and
// one damaged inside are error 3000, and nothing is written to them. A file
// this user may not read, and a read-only one that a write cut off left with
// its journal, are error 3051, told in the clerk's language; another
// workstation's write that outlasts the wait is error 3260. A link or
// anything but a regular file in its place is error 3051, naming it; the file
// is reached through its folder held open while the connection is open
// (SqliteOpenOptions::throughHeldFolder). Throws DataError; the connection is
// then closed.
QSqlDatabase OpenSystemDatabaseFile(const QString& connectionName, const QString& path);

// True when the engine may only read the SQLite file open as db (the file's
// or the share's permissions), so that every write to it fails.
bool MayOnlyRead(const QSqlDatabase& db);

}  // namespace vx
