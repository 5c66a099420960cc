#pragma once

#include <QString>

#include <chrono>

namespace vx {

// SQLite keeps no lock file while a database is open, so the system keeps its
// own in-use marker beside each year file: a folder "<name>.inuse" holding one
// lock file per process (host and process id) that has the year open. The
// holder refreshes its file every minute from a background thread; a marker of
// a process that has died on this host counts as gone at once, one from
// another host once it has not been refreshed for kYearFileStaleAfter.
inline constexpr std::chrono::minutes kYearFileStaleAfter{10};

// Marks yearFile as open by this process (the year-opening code calls it once
// the data connection is open). True when the marker was made or was held
// already. Marking the same file twice keeps one marker.
bool MarkYearFileInUse(const QString& yearFile);
// Removes this process's marker of yearFile (the connection was closed).
void ReleaseYearFileInUse(const QString& yearFile);
// True when any live process, this one included, has marked yearFile. Markers
// of dead processes found on the way are removed.
bool IsYearFileInUse(const QString& yearFile);
// The marker folder of a year file.
QString YearFileMarkerFolder(const QString& yearFile);

}  // namespace vx
