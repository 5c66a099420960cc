#pragma once

#include <QString>

namespace vx {

// Brings a SQLite year file of an older layout to the current year schema: a
// table whose columns, types, defaults or keys differ is rebuilt in the current
// form with its rows (the inpatient tables get their current keys, the code
// tables their new columns), codes gaining a lock or chronic flag start at 0
// and the twelve procedure codes that may no longer be used are locked, a
// missing table is created with the rows the template starts it with, and
// every saved query of the year schema that is missing is created. It all runs
// in one transaction: on failure the file is as it was and error says why. A
// file that is current already is left unchanged, so running it twice is
// harmless. A table holding a column the current schema does not know is
// refused rather than losing that column.
bool UpgradeYearDatabase(const QString& yearFile, QString* error);

// Brings an installation's system database to the current system schema in
// the same way, keeping its rows: a newer program may need a table or column
// that the folder's file, made by an earlier build, lacks. The file is written
// only when something differs.
bool UpgradeSystemDatabase(const QString& systemFile, QString* error);

// True when the year file holds an object of the kind ("Tables" or "Queries")
// and name, compared without case. The stored documents of other engines
// ("Forms", "Modules", "Reports", "Macros") never exist here. Any other kind is
// reported in the "ObjectExists20" box. Never fails: a file that cannot be read
// lacks every object.
bool ObjectExists(const QString& yearFile, const QString& kind, const QString& name);

}  // namespace vx
