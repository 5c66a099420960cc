#pragma once

#include "core/data/recordset.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace vx {

// The helpers every window reads and writes its tables with. Values always
// travel as bound values, never inside the SQL text. Unless said otherwise they
// throw DataError, which the caller's save or delete path hands to HandleDataError.

// Opens sqlText on connection into recordset and returns its number of rows.
int OpenRecordset(const QSqlDatabase& connection, Recordset& recordset, const QString& sqlText,
                  const QVariantList& values = {});
// The same, locking the rows it reads where the engine locks rows.
int OpenRecordsetLocked(const QSqlDatabase& connection, Recordset& recordset,
                        const QString& sqlText, const QVariantList& values = {});

// The current row's field (a name or a 0-based index): Null gives empty text in a
// text or date column and 0 in any other; a date column gives a date.
QVariant GetFieldValue(const Recordset& recordset, const QVariant& field);
// Stores value into the field of the current (new or edited) row, converted by
// the column's type (empty text is Null; a non-date in a date column is Null; a
// non-number in a number column is 0; only true or -1 is true in a Boolean column).
void SetFieldValue(Recordset& recordset, const QVariant& field, const QVariant& value);

// Fills state().CurrentRow from the first row of sqlText on DataConnection, one
// element per field (empty text in every element when there is no row); true
// when there was a row.
bool LoadCurrentRow(const QString& sqlText, const QVariantList& values = {});

// True when table has a row whose column equals value (bound) and that meets
// extraCondition, a fixed condition the code writes, with its own bound values.
bool RecordExists(const QString& table, const QString& column, const QVariant& value,
                  const QString& extraCondition = QString(), const QVariantList& extraValues = {});

// Deletes every row of recordset, one at a time; nothing when it has none.
void DeleteAllRows(Recordset& recordset);
// Deletes the rows that sqlText returns on DataConnection.
void DeleteQueryRows(const QString& sqlText, const QVariantList& values = {});

// Input length for an edit box of the field: 0 for no field name, the declared
// size of a text column, 5 small integer, 10 integer, date and date-time, 3 byte,
// 14 anything else.
int FieldTextLength(const Recordset& recordset, const QString& fieldName);
// Length given to a text column without a declared size (memo).
inline constexpr int kMemoTextLength = 32767;

// Opens a second connection to the open year's database and closes it again.
// When that fails: the error's text in the message box, DataConnection closed,
// and the program ended at once (returns false only when the end action returns).
bool TestDataConnection();
// What ends the program for TestDataConnection; replaced in tests.
void SetProgramEndAction(std::function<void()> action);

// Views; an error shows "Unexpected error - " with its number and text, titled
// with the view name, and gives false.
bool ViewExists(const QSqlDatabase& connection, const QString& viewName);
bool CreateView(const QSqlDatabase& connection, const QString& viewName, const QString& sqlText);

}  // namespace vx
