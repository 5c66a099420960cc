#pragma once

#include "core/state/sharedstate.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace vx {

// Where a service year's data lives and how it is reached. Service years are
// Buddhist-era texts such as "2557"; GroupName holds 1 January of the year as an
// ordinary date, whatever era the system shows dates in.

// A year text that may name a folder and a schema: four digits.
bool IsServiceYearName(const QString& year);
// 1 January of the service year as an ordinary date; invalid for a bad year.
QDate GroupNameDate(const QString& year);
// The service year a GroupName value stands for ("2557"); empty when it is no date.
QString ServiceYearOfGroupName(const QVariant& groupName);

// DBName of the GroupList row of the year (the highest ID when several); nullopt
// when there is none. Throws DataError.
std::optional<QString> FindYearDbName(const QString& year);

QString YearFolderPath(const QString& dbName);
// The year database file of the SQLite editions.
QString YearFilePath(const QString& dbName);
// What DataConnectionString records of a year's database (never a password).
QString YearConnectionText(const QString& dbName);

// Opens the database of a year as connectionName: the year's file, or in the
// agency edition the year's schema of the agency database. A missing file or
// schema is error 3024, a damaged file 3000. Throws DataError.
QSqlDatabase OpenYearDatabase(const QString& connectionName, const QString& dbName);
// The agency database itself, no year schema first on the search path.
QSqlDatabase OpenAgencyDatabase(const QString& connectionName);

// A year whose file this user cannot write, or whose in-use mark cannot be
// made, is never opened: text tells the clerk which path and what to do.
struct YearFileRefused {
    BilingualText text;
};
// Throws YearFileRefused when this user cannot write the year's file or its
// folder (the SQLite editions; a missing file is left to the open).
void RequireWritableYear(const QString& dbName);

// Opens the year as the data connection and marks its file in use, so that a
// restore or compaction elsewhere waits until this workstation lets it go.
// Throws DataError, or YearFileRefused as RequireWritableYear does or when the
// mark cannot be made.
void OpenYearDataConnection(const QString& dbName);
// Closes the data connection and releases the open year's in-use mark.
void CloseYearDataConnection();

// A schema name for SQL text: the year quoted as an identifier.
QString QuotedSchema(const QString& dbName);

}  // namespace vx
