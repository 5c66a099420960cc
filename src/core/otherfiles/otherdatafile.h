#pragma once

// Data files of other programs: earlier years' files, the reference code file,
// the old program's register file, other hospital software's import files.
//
// A file is recognised by what it holds, never by its name:
// - a SQLite file is read in place: requireTables() checks the tables and
//   columns, sqlitePath() is the file itself (attachTo() attaches it read-only
//   by a bound name, openConnection() gives a read-only connection of its own);
// - an Access (Jet 3 / Jet 4) file is read in-process with libmdb: requireTables()
//   copies the asked tables, whole, into a temporary SQLite file in the program
//   folder's Temp, and sqlitePath()/openConnection() then serve that copy;
// - anything else is refused.
//
// Tables and columns keep the file's names and column order (rows copied by
// position stay right); names are looked up without case. Copied Jet values:
// Yes/No 0/1, Currency and Decimal exact (a number when a double holds the
// value exactly, its exact text otherwise), date-times text rounded to the second
// ("yyyy-MM-dd", with " HH:mm:ss" unless midnight), Jet 3 text decoded from
// Windows-874, Null kept. OLE objects are copied as Null.
//
// Every failure throws DataError with a description naming the file (and the
// table and column), which callers show or append as their own message says:
//   3024 the file is missing, 3343 not a SQLite or Jet file, 3000 damaged,
//   3078 a table is missing, 3265 a column is missing.
// A missing table or column is found before anything is copied.
//
//   OtherDataFile file(path);
//   file.requireTables({{u"ICD10"_s, {u"ICD10Code"_s, u"Description"_s}}});
//   file.attachTo(db, u"ref"_s);   // then "SELECT ... FROM ref.ICD10 ..." on db
//
// The object owns the temporary copy and the connections it opened: both go
// when it is destroyed, so keep it alive while the file is read (and DETACH an
// attached copy before).

#include "core/otherfiles/datafileformat.h"

#include <QSqlDatabase>
#include <QStringList>

#include <memory>

namespace vx {

namespace OtherFileErrorNumber {
inline constexpr qint32 TableNotFound = 3078;
inline constexpr qint32 UnrecognizedFormat = 3343;
}  // namespace OtherFileErrorNumber

// A table a caller needs, and the columns it reads (empty: any).
struct TableRequest {
    QString table;
    QStringList columns;
};

class OtherDataFile {
public:
    // Recognises and opens filePath for reading. Throws DataError. When
    // filePath is a copy taken out of the file the clerk chose (a zip's content
    // in Temp), chosenPath is that file, and the messages name it instead.
    explicit OtherDataFile(const QString& filePath, const QString& chosenPath = QString());
    ~OtherDataFile();
    OtherDataFile(const OtherDataFile&) = delete;
    OtherDataFile& operator=(const OtherDataFile&) = delete;

    OtherFileFormat format() const;
    const QString& filePath() const;

    // The file's tables (user tables only), as it names them.
    QStringList tableNames() const;
    // The columns of table (any case), in the file's order. Throws 3078.
    QStringList columnNames(const QString& table) const;

    // Makes the tables readable through sqlitePath(): checks that every table
    // and column exists (throws 3078 / 3265 naming them, before any change),
    // then, for a Jet file, copies the tables not copied yet. May be called
    // again for more tables.
    void requireTables(const QList<TableRequest>& tables);

    // The SQLite file that holds the required tables: the file itself, or the
    // temporary copy of a Jet file (empty before requireTables()).
    QString sqlitePath() const;

    // Attaches sqlitePath() to the SQLite connection db as schema alias (letters,
    // digits and '_'), by a bound file name, read-only. Throws DataError.
    void attachTo(const QSqlDatabase& db, const QString& alias) const;

    // Opens the named read-only QSQLITE connection on sqlitePath() (replacing
    // one of that name); it is closed and removed with this object.
    QSqlDatabase openConnection(const QString& connectionName);

private:
    struct State;
    std::unique_ptr<State> d_;
};

// The folder temporary copies are made in: Temp in the program folder.
QString OtherDataTempFolder();

}  // namespace vx
