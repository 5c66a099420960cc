#pragma once

#include <sqlite3.h>

namespace vx {

// The engine's recovery reads names from files a clerk can write: a hot
// journal records the super-journal of a commit over two files, and the
// super-journal lists the journals of that commit. It opens, reads whole and
// may delete the super-journal, and reads the tail of each journal listed.
// The guard lets it follow those names only where the program itself would
// go, the database's own folder:
// - a hot journal left by another process whose super-journal does not lie
//   in its database's own folder, under a name the engine gives one, stops
//   the open before anything is rolled back or removed; the journal stays,
//   and the refusal is noted (TakeRefusedOpen) with the path it records;
// - a journal the super-journal lists outside the super-journal's folder is
//   never looked at: it is taken to still need the super-journal, which then
//   stays (it is only a leftover once every journal it lists is settled);
// - a journal or super-journal that cannot be opened, written or removed is
//   noted with the system's reason.
// Installs the guard's calls into vfs (a copy of plain, the unix VFS), whose files it
// opens through plain; vfs->szOsFile grows by what the guard keeps per file.
void GuardJournals(sqlite3_vfs* vfs, sqlite3_vfs* plain);

}  // namespace vx
