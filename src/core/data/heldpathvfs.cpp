#include "core/data/heldpathvfs.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace vx {

namespace {

constexpr char kHeldPrefix[] = "/proc/self/fd/";
constexpr char kVfsName[] = "vexmir-held";

using OpenCall = int (*)(const char*, int, int);

sqlite3_vfs* unixVfs = nullptr;
OpenCall unixOpen = nullptr;
sqlite3_vfs heldVfs;

// "/proc/self/fd/N/name...": a name under a held folder, not the folder.
bool namesFileInHeldFolder(const char* path) {
    if (!IsHeldPath(path)) return false;
    return std::strchr(path + sizeof kHeldPrefix - 1, '/') != nullptr;
}

int openHeld(const char* path, int flags, int mode) {
    if (!namesFileInHeldFolder(path)) return unixOpen(path, flags, mode);
    const int fd = unixOpen(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (!IsHeldPath(name)) return unixVfs->xFullPathname(unixVfs, name, size, out);
    const size_t length = std::strlen(name);
    if (length + 1 > size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

void install() {
    unixVfs = sqlite3_vfs_find("unix");
    if (!unixVfs || !unixVfs->xSetSystemCall) return;
    unixOpen = reinterpret_cast<OpenCall>(unixVfs->xGetSystemCall(unixVfs, "open"));
    if (!unixOpen) return;
    // The unix VFS opens every file through this one call, the held VFS's too.
    unixVfs->xSetSystemCall(unixVfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(openHeld));
    heldVfs = *unixVfs;
    heldVfs.zName = kVfsName;
    heldVfs.pNext = nullptr;
    heldVfs.xFullPathname = fullPathname;
    sqlite3_vfs_register(&heldVfs, 1);
}

}  // namespace

bool IsHeldPath(const char* path) {
    return path && std::strncmp(path, kHeldPrefix, sizeof kHeldPrefix - 1) == 0;
}

void InstallHeldPathVfs() {
    static std::once_flag installed;
    std::call_once(installed, install);
}

}  // namespace vx
