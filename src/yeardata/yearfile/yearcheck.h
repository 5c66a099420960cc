#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vx {

// What a database's tables, columns, saved queries and users make of it.
enum class YearLayout {
    Current,  // the year schema as this program makes it
    Older,    // an earlier layout that UpgradeYearDatabase brings up to date
    Newer,    // a newer version's layout (yearlayout.h), never upgraded
};

struct YearCheck {
    QString problem;  // empty when the database is a year database; else why not
    YearLayout layout = YearLayout::Current;

    bool ok() const { return problem.isEmpty(); }
    // Passes as it is, without an upgrade.
    bool current() const { return ok() && layout == YearLayout::Current; }
    // Recorded as a newer version's, whatever else the check found.
    bool newer() const { return layout == YearLayout::Newer; }
};

// The one check of a service-year database: every year table with exactly its
// columns (or the columns of the earlier layout the upgrade knows, which may
// also lack the saved queries), every saved query otherwise, and at least one
// user who can log in. A file that records a newer version's layout may hold
// more tables and columns; it passes when it holds everything this version
// uses, and its problem otherwise says that a newer version made it. Reads the
// open SQLite connection db; a lock or other engine failure throws DataError.
// The problem is in the current language.
YearCheck CheckYearDatabase(const QSqlDatabase& db);

// The same check of the agency's year schema on the server (agency columns).
YearCheck CheckYearSchemaPg(const QSqlDatabase& db, const QString& schemaName);

// Opens the SQLite file read-only and checks it whole (damage included); any
// failure, a file that is no database, or a lock that lasts becomes the problem.
YearCheck CheckYearFile(const QString& path);

}  // namespace vx
