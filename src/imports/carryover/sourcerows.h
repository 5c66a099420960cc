#pragma once

// Rows read whole from another data file before the open year is written, so
// that no read of the source (which may be the open year's own file) runs
// while the write transaction holds its lock.

#include "core/otherfiles/otherdatafile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vx {

using SourceRows = QList<QVariantList>;

// Refuses (DataError kNewerLayoutRefused) a source file that a newer version
// of the program made, before anything of it is read: its rows would become
// rows of this version's layout, whatever they mean there. An older year file,
// or a file of the old platform, is read as it is.
void RefuseNewerSource(const QString& path);

// The rows of sql on the file's read-only connection. Throws DataError.
SourceRows ReadSourceRows(OtherDataFile& file, const QString& sql);

// The columns of the open year's table, in its order.
QStringList OpenYearColumns(const QString& table);

// The place of column among columns, whatever the case of either (the server
// names the year's columns in lower case). Throws DataError 3265 when absent.
int ColumnIndex(const QStringList& columns, const QString& column);

// Refuses (DataError 3265) a source table whose column names or order differ
// from the open year's table of that name: its rows are copied by position.
void RequireSameColumns(const OtherDataFile& file, const QString& table);

// Every text of a row of values for the columns of the open year's table that
// is longer than its column holds, in column order, each named by its value,
// its column and the row by the table's key; empty when every text fits.
QStringList WholeTextFaults(const QString& table, const QStringList& columns,
                            const QVariantList& values);

// Refuses (DataError kValueRefused) a row of values for the columns of the open
// year's table when a text is longer than its column holds: a part of it
// would be another value. The message names the value, its column and the
// row by the table's key.
void RequireWholeTexts(const QString& table, const QStringList& columns,
                       const QVariantList& values);

// A column list for SQL text from names known to the program.
QString ColumnList(const QStringList& columns);

// Adds a row of values for the columns of the open year's table.
void InsertOpenYearRow(const QString& table, const QStringList& columns,
                       const QVariantList& values);

// True when the open year has a row of table where every column equals its value.
bool OpenYearHasRow(const QString& table, const QStringList& columns, const QVariantList& values);

// The failure message of the carry-over jobs: the program's caption, no icon.
void ShowImportFailure(const QString& text);

}  // namespace vx
