#pragma once

#include "core/state/sharedstate.h"

#include <QSqlDatabase>
#include <QString>

namespace vx {

// A year file records its layout in SQLite's user_version (schema::kYearLayout
// for this program's, 0 for files made before files recorded it). A file of a
// newer version's layout may hold tables, columns and values this version does
// not know, so it is never upgraded and never becomes a template, and every
// way a year file comes in says so in the clerk's words:
enum class YearFileTaking {
    Open,             // used as it is, said once a run for each file
    Restore,          // refused before any question: it would replace the year
    StartPackage,     // refused: it would become the template of every year made here
    CarryOverSource,  // refused: its rows would become rows of this version's layout
    Upgrade,          // refused: this version cannot know what to change it to
};

// The number of the error that refuses a newer version's file: the program's
// own, as DataErrorNumber::Abandoned is. A way whose failure message is only
// its own text adds this error's description, which says why.
inline constexpr qint32 kNewerLayoutRefused = 32766;

// The layout number the SQLite database db records (a year or system file).
// Throws DataError.
int RecordedLayout(const QSqlDatabase& db);

bool IsNewerYearLayout(int layout);

// True when path is a SQLite file that records a newer layout. Read-only; a
// file that is missing, of another kind or unreadable is false, so that the
// way that reads it tells why.
bool RecordsNewerYearLayout(const QString& path);

// What the clerk is told of a file of a newer layout on that way. name is the
// service year for Open and Restore, the file's path for CarryOverSource.
BilingualText NewerYearFileText(YearFileTaking taking, const QString& name = QString());

// True the first time in this run of the program that the newer year file at
// path is opened: the file itself is never written, so this run is all that
// can remember having said so.
bool FirstOpeningOfNewerYearFile(const QString& path);

}  // namespace vx
