#pragma once

#include <QString>

#include <chrono>

namespace vx {

// SQLite keeps no lock file while a database is open, so the system keeps its
// own in-use mark beside each year file: a folder "<name>.inuse" holding one
// mark file per process that has the year open, naming the process and its
// workstation (WorkstationId). The holder refreshes its file's time every
// minute from a background thread.
//
// A mark is judged by reading it, never by taking it over (another clerk's file
// may not be ours to take), through the mark folder held open: only a regular
// file is a mark, and none is opened through a link or waited on. A mark of
// this machine counts while its process runs, and never after the machine
// restarted (its boot began after the mark's last refresh); one of another
// machine, of another boot refreshed since this boot began (a machine
// installed from the same disk image), one whose text names no holder, or one
// this user cannot read (another user's, of mode 0600), counts until
// kYearFileStaleAfter has passed since its last refresh. A mark whose time lies ahead
// of this machine's clock (a workstation whose clock runs ahead) counts until that time is ten
// minutes past: while its holder's clock is ahead, a refresh that stopped cannot be told from one
// that goes on, and counting it as gone would let a compaction or restore replace a year file still
// open.
inline constexpr std::chrono::minutes kYearFileStaleAfter{10};

// Marks yearFile as open by this process (the year-opening code calls it
// before the data connection is opened). True when the mark was made or was
// held already; false when this user cannot make it, with problem (when
// given) naming a link or file in the way. Marking the same file twice keeps
// one mark.
bool MarkYearFileInUse(const QString& yearFile, QString* problem = nullptr);
// Removes this process's mark of yearFile (the connection was closed).
void ReleaseYearFileInUse(const QString& yearFile);
// True when any live process, this one included, has marked yearFile, and
// when that cannot be told: something other than a folder (a link a clerk
// made, a file) lies in the mark folder's place, or the folder cannot be
// read; cannotTell (when given) then says so, naming it. When the only marks
// that count are ones this user cannot read, cannotTell names one. Marks
// judged dead on the way are removed where this user may remove them; one this
// user cannot read is never removed by it.
bool IsYearFileInUse(const QString& yearFile, QString* cannotTell = nullptr);
// The clerk is told that whether the year is open cannot be told, and why
// (problem names what is in the way).
QString YearUseUnknownText(const QString& problem);
// The mark folder of a year file.
QString YearFileMarkerFolder(const QString& yearFile);

}  // namespace vx
