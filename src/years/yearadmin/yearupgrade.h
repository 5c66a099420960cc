#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vx {

// Brings a SQLite year file of an older layout to the current year schema: a
// table whose columns, types, defaults or keys differ is rebuilt in the current
// form with its rows and its name (the inpatient tables get their current
// keys, the code tables their new columns), codes gaining a lock or chronic
// flag start at 0 and the twelve procedure codes that may no longer be used
// are locked, a missing table is created with the rows the template starts it
// with, and every saved query of the year schema that is missing is created;
// the file then records the current layout. It all runs in one transaction: on
// failure the file is as it was and error says why. A file of the current
// layout, or current already in its tables, is left unchanged, so running it
// twice is harmless; a file of a newer program's layout is refused unchanged,
// and so is a table holding a column the current schema does not know.
bool UpgradeYearDatabase(const QString& yearFile, QString* error);

// What UpgradeSystemDatabase found.
enum class SystemLayoutFound {
    Current,   // this program's layout: nothing written
    Upgraded,  // an older one: brought to this program's layout
    Newer,     // a newer program's layout: nothing written
};

// Brings the installation's system database, open as db, to this program's
// layout when the file records an older one (0 for files made before files
// recorded it), in one transaction: a missing table arrives with its starting
// rows, a missing column is added, and the file records this layout. Nothing
// the file holds is rebuilt, renamed, dropped or changed, so rows, defaults
// and columns this program does not know stay. A file of this or a newer
// layout is not written. Throws DataError: 3260 when another workstation's
// lock outlasts the connection's wait (nothing written then), or the
// engine's failure to write, with the file as it was.
SystemLayoutFound UpgradeSystemDatabase(const QSqlDatabase& db);

// True when the year file holds an object of the kind ("Tables" or "Queries")
// and name, compared without case. The stored documents of other engines
// ("Forms", "Modules", "Reports", "Macros") never exist here. Any other kind is
// reported in the "ObjectExists20" box. Never fails: a file that cannot be read
// lacks every object.
bool ObjectExists(const QString& yearFile, const QString& kind, const QString& name);

}  // namespace vx
