#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vx {

// How long a statement waits for another user's lock before it fails with 3260
// and the user is asked. While it waits it tries again every few milliseconds,
// so that the short gaps between other workstations' saves are found.
inline constexpr int kLockWaitMs = 1500;

// The wait of the connections opened from now on: kLockWaitMs unless a test
// shortens it.
int LockWaitMs();
void SetLockWaitMs(int ms);

struct SqliteOpenOptions {
    int busyTimeoutMs = LockWaitMs();
    bool foreignKeys = true;
    bool readOnly = false;
    // For a file of the shared program folder, which any clerk may swap (any
    // file under the program folder is always opened so): the
    // file is reached through its folder, opened as OpenSharedFolder opens it
    // and held by its descriptor while the connection is open, and the engine
    // opens it and its journal through that descriptor, never following a
    // link at their names. A link or anything but a regular file in its place
    // is refused, naming it (error 3051). A path through a folder the caller
    // holds ("/proc/self/fd/N/name") is taken as it is.
    bool throughHeldFolder = false;
};

// Opens the SQLite file filePath as the named connection (replacing one of that
// name): the short lock wait, the rollback journal (safe on shared folders,
// unlike WAL) and full syncs. A missing file is error 3024, a file that is not a
// database or is damaged 3000; the connection is then removed.
QSqlDatabase OpenSqliteConnection(const QString& connectionName, const QString& filePath,
                                  const SqliteOpenOptions& options = {});

// Attaches the SQLite file filePath to the connection db as alias (a plain
// name), reached as throughHeldFolder reaches a connection's file: its folder
// held by descriptor until the connection closes, a link or anything but a
// regular file at its name refused, naming it. A path through a folder the
// caller holds is taken as it is. Throws DataError.
void AttachSqliteFile(const QSqlDatabase& db, const QString& filePath, const QString& alias);

// text with every folder the connections hold ("/proc/self/fd/N", as the
// engine names their files) told as the clerk knows it; other text as it is.
QString ShownSqlitePaths(const QString& text);

// What the clerk is told when SQLite cannot take the layer that opens every
// file safely (InstallHeldPathVfs), and so no database is opened.
QString HeldPathVfsMissingText();

// The file of a SQLite connection as the clerk knows it: the path it was
// opened by, also when the engine reaches it through a held folder.
QString SqliteFilePath(const QSqlDatabase& db);
// Whether the name of a connection's file opened through its held folder
// still holds the file the connection has open; false when a link, another
// file or nothing is there now. True for any other connection.
bool SqliteFileInPlace(const QString& connectionName);

struct PgTarget {
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString database;
    QString schema;  // the service year's schema, such as "2557"
    int lockWaitMs = LockWaitMs();
};

// The agency server as the settings give it (SqlServerName, port, DbUser, DbPassword).
PgTarget PgTargetFromState(const QString& database, const QString& schema);

// Opens the server database as the named connection with the year's schema
// first on the search path and the short lock wait. Throws DataError.
QSqlDatabase OpenPgConnection(const QString& connectionName, const PgTarget& target);

// Closes and removes the named connection.
void CloseConnection(const QString& connectionName);

}  // namespace vx
