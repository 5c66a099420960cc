#pragma once

namespace vx {

// A job hands SQLite a file in a folder it holds by descriptor as
// "/proc/self/fd/N/name". SQLite's own full-path step would read /proc's link
// back to the folder's name, which another clerk can swap; the VFS this
// installs as SQLite's default takes such a path as it is, and opens its last
// name without following a link and refuses anything but a regular file (or a
// folder, which SQLite opens only to sync it) there. Every other path is
// handled as SQLite's own unix VFS handles it. Call before any database opens;
// later calls do nothing.
void InstallHeldPathVfs();

// True when path goes through a held descriptor ("/proc/self/fd/N...").
bool IsHeldPath(const char* path);

}  // namespace vx
