#pragma once

#include <QString>

#include <functional>

namespace vx {

// Compacts the SQLite year file through the second file. The year's write
// lock is taken first and held throughout: it keeps other writers out and
// makes the second file this compaction's alone, since a compaction works on
// its second file only while it holds that lock. Under it a second file left
// by a crash is removed, a snapshot is taken with VACUUM INTO, checked, and
// renamed over the year file in one step. A compaction that finds the lock
// held beyond the short wait (another workstation compacting or saving) is
// refused, as is a year file that another process has marked in use. On
// failure the year file is untouched, the second file is gone and error says
// why, in the user's language.
bool CompactYearFile(const QString& yearFile, const QString& secondFile, QString* error);

// CompactYearFile with the hourglass and the "Compact" failure box, which
// gives the error's number and then its text (3024 a missing year file, 3260 a
// file in use elsewhere); true when the compacted file has taken the year
// file's place.
bool CompactDataFile(const QString& yearFile, const QString& secondFile);

// The second file of the year folder's compactions.
inline const QString kCompactionCopyFile = QStringLiteral("ZRN_Backup.mdb");

// Removes a second file (with its journal) that a compaction of the year in
// yearFolder left when it was stopped by a crash or a kill: a torn copy, never
// a backup. It is removed only while the year's write lock can be taken at
// once, so the copy of a compaction running now on another workstation stays.
// True when no such file is left.
bool RemoveLeftoverCompactionCopy(const QString& yearFolder);

// Told each step of a compaction ("waiting": the write lock is asked for,
// "locked": it is held, "copied": the second file is made and checked), from
// the thread compacting; tests act there as another workstation would at that
// moment. Empty: none.
void SetCompactionStepObserver(std::function<void(const QString& step)> observer);

}  // namespace vx
