#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>
#include <string>

namespace vx {

// A job hands SQLite a file in a folder it holds by descriptor as
// "/proc/self/fd/N/name". The VFS this installs as SQLite's default names
// such a file, for the engine and for what it records for its crash recovery
// (a journal's super-journal, the journals a super-journal lists), by the
// folder's absolute path as the kernel gives it now, which any process (the
// program with other descriptors, another workstation, an administrator's
// sqlite3) finds the same files by; and every call the engine makes by such
// a name (open, access, stat, unlink, the folder's sync) goes through the
// held descriptor, never by the name another clerk can swap. A held folder
// is known by its identity, so a descriptor closed and reused for another
// file is never taken for it. Every file the engine opens, by any path (a
// database, its journal, an attached file), is opened without following a
// link at its last name and without waiting (a FIFO would wait for a writer
// for ever), and refused unless it is a regular file (or a folder, which
// SQLite opens only to sync it). A name in no held folder (a journal listed
// in another process's super-journal) is reached by its path under the same
// rules. What a journal records of a commit over two files is followed only
// where the program itself would go (see journalguard.h). Every other step is SQLite's
// own unix VFS's. Call before any
// database opens; later calls do nothing. False when the engine offers no
// way to put the layer in place: no database may be opened then.
bool InstallHeldPathVfs();

// True when path goes through a held descriptor ("/proc/self/fd/N...").
bool IsHeldPath(const char* path);

// The absolute path of the folder held by fd as the kernel names it now: the
// name any process, the engine's recovery in another one included, finds it
// by, and the engine gives the files in it. Empty where it has none.
std::string HeldFolderPath(int fd);

// A descriptor to read the regular file at the absolute path, reached
// through its held folder where it lies in one, else from the root folder
// down one name at a time, following no link at any step and never waiting
// on a FIFO; -1 when no regular file lies there so reached.
int OpenRegularFileNoLinks(const char* path);

// A file the layer refused to open or the engine could not use: the path as
// the engine named it (through its held folder as "/proc/self/fd/N/name" when
// it lies in one), and why.
struct RefusedOpen {
    enum class Why {
        NotARegularFile,  // kind tells what lay there (S_IFLNK, S_IFIFO, ...)
        CannotOpen,       // a journal or super-journal; error is the system's reason
        CannotWrite,      // a hot journal this user may only read
        CannotRemove,     // a journal or super-journal; error is the system's reason
    };
    QString path;
    mode_t kind = 0;
    QString linkTarget;  // for a link, where it leads
    Why why = Why::NotARegularFile;
    int error = 0;
};
// Notes what this thread's engine call could not use, for TakeRefusedOpen.
void NoteRefusedOpen(RefusedOpen refused);
// How many notes this thread has made: a call that made one has told more
// than any note after it could.
quint64 RefusedOpenNotes();
// The last file this thread's engine calls were refused, taken once; none
// when nothing was refused since it was last taken.
std::optional<RefusedOpen> TakeRefusedOpen();

}  // namespace vx
