/*
 * Maps a four-digit service-year name to where its data lives and opens it: a file in a folder
 * under the application folder for the SQLite editions, or a schema of the server database for the
 * agency edition. FindYearDbName uses GroupNameDate to build a one-year date range and reads
 * GroupList on the system connection. OpenYearDataConnection first refuses a year the user cannot
 * write, then marks the year file in use before opening it as kDataConnection, and releases the
 * mark if the open throws. CloseYearDataConnection closes that connection and releases the mark of
 * the year named in shared state.
 */
#include "yeardata/yeardb/yeardb.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"
#include "yeardata/yearfile/yearfileaccess.h"
#include "yeardata/yearfile/yearfileinuse.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {
// Added to a Gregorian year to get the service-year number, and subtracted to go back: "2557" and
// 2014 stand for the same year.
constexpr int kEraOffset = 543;
}

bool IsServiceYearName(const QString& year) {
    // Anchored at both ends, so "25570" or " 2557" fail; only digits can reach the folder path and
    // schema name built from the year.
    static const QRegularExpression fourDigits(u"^[0-9]{4}$"_s);
    return fourDigits.match(year).hasMatch();
}

QDate GroupNameDate(const QString& year) {
    if (!IsServiceYearName(year)) return {};
    // "2557" gives 2557 − 543 = 2014, so 1 January 2014.
    return QDate(year.toInt() - kEraOffset, 1, 1);
}

QString ServiceYearOfGroupName(const QVariant& groupName) {
    QDate date = groupName.toDate();
    // A value that is not a date is read as text, and only its first ten characters are parsed, so
    // "2014-01-01T08:00:00" still gives 2014 and "2557".
    if (!date.isValid()) date = QDate::fromString(groupName.toString().left(10), Qt::ISODate);
    return date.isValid() ? QString::number(date.year() + kEraOffset) : QString();
}

std::optional<QString> FindYearDbName(const QString& year) {
    const QDate first = GroupNameDate(year);
    if (!first.isValid()) return std::nullopt;
    // Half-open range: for "2557" it is GroupName >= '2014-01-01' and < '2015-01-01', so any value
    // within that year matches; descending ID puts the highest ID first.
    QSqlQuery query = ExecuteSql(
        SystemConnection(),
        u"SELECT DBName FROM GroupList WHERE GroupName >= ? AND GroupName < ? ORDER BY ID DESC"_s,
        {first.toString(Qt::ISODate), first.addYears(1).toString(Qt::ISODate)});
    if (!query.next()) return std::nullopt;
    return query.value(0).toString();
}

QString YearFolderPath(const QString& dbName) {
    return state().AppFolder + QLatin1Char('/') + dbName;
}

QString YearFilePath(const QString& dbName) {
    return YearFolderPath(dbName) + u"/ZRN_Data.mdb"_s;
}

QString YearConnectionText(const QString& dbName) {
    const SharedState& s = state();
    // The SQLite editions record only the file path; the agency text names server, port, database,
    // user and the year as schema, and never a password.
    if (!s.isAgency()) return YearFilePath(dbName);
    return u"host=%1;port=%2;dbname=%3;user=%4;schema=%5"_s.arg(s.SqlServerName)
        .arg(s.SqlServerPort)
        .arg(s.SqlDatabaseName, s.DbUser, dbName);
}

QString QuotedSchema(const QString& dbName) {
    QString inner = dbName;
    // Inner quotes are doubled, so a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), u"\"\""_s);
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QSqlDatabase OpenAgencyDatabase(const QString& connectionName) {
    return OpenPgConnection(connectionName, PgTargetFromState(state().SqlDatabaseName, QString()));
}

QSqlDatabase OpenYearDatabase(const QString& connectionName, const QString& dbName) {
    // Checked before the name is spliced into a path or looked up as a schema.
    if (!IsServiceYearName(dbName))
        RaiseDataError(DataErrorNumber::Unspecified, u"Not a service year: "_s + dbName);
    if (!state().isAgency()) {
        SqliteOpenOptions options;
        // The file is reached through its folder, held open while the connection is open.
        options.throughHeldFolder = true;
        return OpenSqliteConnection(connectionName, YearFilePath(dbName), options);
    }
    QSqlDatabase db =
        OpenPgConnection(connectionName, PgTargetFromState(state().SqlDatabaseName, dbName));
    bool exists = false;
    {
        // Connecting does not prove the year's schema exists, so it is looked up; the block ends
        // the query before the connection may be closed.
        QSqlQuery found = ExecuteSql(
            db, u"SELECT count(*) FROM information_schema.schemata WHERE schema_name = ?"_s,
            {dbName});
        exists = found.next() && found.value(0).toInt() > 0;
    }
    if (exists) return db;
    // Closed before throwing, so a missing schema leaves no connection under connectionName.
    CloseConnection(connectionName);
    const QString text = u"Could not find the service year '"_s + dbName + u"' on the server."_s;
    throw DataError(DataErrorNumber::FileNotFound, text, text);
}

namespace {

// The SQLite editions' year file, when it is there to be used.
QString presentYearFile(const QString& dbName) {
    // Empty for the agency edition, for a bad year name, and when the path is not a regular file,
    // such as a missing one.
    if (state().isAgency() || !IsServiceYearName(dbName)) return QString();
    const QString yearFile = YearFilePath(dbName);
    return QFileInfo(yearFile).isFile() ? yearFile : QString();
}

}  // namespace

void RequireWritableYear(const QString& dbName) {
    // A link or special file in the year file's place is never opened.
    if (!state().isAgency() && IsServiceYearName(dbName))
        if (const QString problem = SharedFileProblem(YearFilePath(dbName)); !problem.isEmpty())
            throw YearFileRefused{{problem, problem}};
    const QString yearFile = presentYearFile(dbName);
    if (yearFile.isEmpty()) return;
    // Names the path this user cannot write, which the refusal text tells the clerk.
    const QString unwritable = UnwritableYearPath(yearFile);
    if (!unwritable.isEmpty()) throw YearFileRefused{YearNotWritableText(unwritable)};
}

void OpenYearDataConnection(const QString& dbName) {
    RequireWritableYear(dbName);
    // Marked before it is opened, so that a compaction or restore that looks
    // for users of the file just before replacing it cannot miss this one.
    const QString yearFile = presentYearFile(dbName);
    const bool marked = !yearFile.isEmpty();
    QString inTheWay;
    // With text in inTheWay, that text is shown; without it, the marker folder is reported as not
    // writable.
    if (marked && !MarkYearFileInUse(yearFile, &inTheWay))
        throw YearFileRefused{inTheWay.isEmpty()
                                  ? YearNotWritableText(YearFileMarkerFolder(yearFile))
                                  : BilingualText{inTheWay, inTheWay}};
    try {
        OpenYearDatabase(kDataConnection, dbName);
    } catch (const DataError&) {
        // A failed open releases the mark, so the file is not left marked in use by a connection
        // that never opened.
        if (marked) ReleaseYearFileInUse(YearFilePath(dbName));
        throw;
    }
}

void CloseYearDataConnection() {
    // Read before closing: the mark released is that of the year in shared state, so YearDbName
    // must still name the year that was opened.
    const QString openYear = state().YearDbName;
    CloseConnection(kDataConnection);
    if (!state().isAgency() && IsServiceYearName(openYear))
        ReleaseYearFileInUse(YearFilePath(openYear));
}

}  // namespace vx
