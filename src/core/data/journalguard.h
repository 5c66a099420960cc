#pragma once

#include <QByteArray>

#include <sqlite3.h>

namespace vx {

// The engine's recovery reads names from files a clerk can write: a journal
// records the super-journal of a commit over two files, and the super-journal
// lists the journals of that commit. It opens, reads whole and may delete the
// super-journal, and reads the tail of each journal listed. The guard lets it
// follow those names only where the program itself would go, and wherever
// the program folder lies now:
// - a save's journal is a new file of its own: whatever lay at its name
//   before is removed first, so the save's rollback, in the process or at the
//   next open, reads nothing the save did not write; a super-journal name in
//   it is followed only where this process's engine wrote it;
// - a hot journal left by another process is taken to record the
//   super-journal of the same last name in its database's own folder, when
//   that is a name the engine gives one; where none lies there the commit
//   was complete (or was no commit of the program's) and the database opens
//   as it stands, as the engine takes a journal whose super-journal is gone;
// - while the engine reads that super-journal, each journal it lists beside
//   the folder the commit recorded is looked for in the folder it lies in
//   now, and any journal listed is read only at its last bytes, as a regular
//   file reached through no link; the super-journal is removed once none
//   still records it;
// - a journal or super-journal that cannot be opened, written or removed is
//   noted with the system's reason.
// Installs the guard's calls into vfs (a copy of plain, the unix VFS), whose
// files it opens through plain; vfs->szOsFile grows by what the guard keeps
// per file.
void GuardJournals(sqlite3_vfs* vfs, sqlite3_vfs* plain);

// A commit over two files cut off before its journals recorded its
// super-journal leaves that file behind, and the engine, which looks for one
// only where a journal names it, never removes it. Removes, from the folder
// held by folderFd, each super-journal of a commit whose main file was
// database (its name there) that no journal it lists still records, decided
// as the engine decides it (each journal listed read only at its last bytes,
// a regular file reached through no link, in the folder the commit lay in
// by whatever path that folder has now). Call only while holding the
// database's write lock, so that no commit of it is under way.
void RemoveSettledSuperJournals(int folderFd, const QByteArray& database);

}  // namespace vx
