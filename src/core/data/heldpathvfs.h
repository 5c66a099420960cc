#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>

namespace vx {

// A job hands SQLite a file in a folder it holds by descriptor as
// "/proc/self/fd/N/name". SQLite's own full-path step would read /proc's link
// back to the folder's name, which another clerk can swap; the VFS this
// installs as SQLite's default takes such a path as it is. Every file the
// engine opens, by any path (a database, its journal, an attached file), is
// opened without following a link at its last name and without waiting (a
// FIFO would wait for a writer for ever), and refused unless it is a regular
// file (or a folder, which SQLite opens only to sync it). Every other step is
// SQLite's own unix VFS's. Call before any database opens; later calls do
// nothing. False when the engine offers no way to put the layer in place: no
// database may be opened then.
bool InstallHeldPathVfs();

// True when path goes through a held descriptor ("/proc/self/fd/N...").
bool IsHeldPath(const char* path);

// A file the layer refused to open: the path as the engine named it, what
// lay there (S_IFLNK, S_IFIFO, S_IFCHR, ...) and, for a link, where it leads.
struct RefusedOpen {
    QString path;
    mode_t kind = 0;
    QString linkTarget;
};
// The last file this thread's engine calls were refused, taken once; none
// when nothing was refused since it was last taken.
std::optional<RefusedOpen> TakeRefusedOpen();

}  // namespace vx
