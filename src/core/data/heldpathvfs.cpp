#include "core/data/heldpathvfs.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace vx {

namespace {

constexpr char kHeldPrefix[] = "/proc/self/fd/";
constexpr char kVfsName[] = "vexmir-held";
// The engine's source of random bytes for its temporary names.
constexpr char kRandomSource[] = "/dev/urandom";

using OpenCall = int (*)(const char*, int, int);

sqlite3_vfs* unixVfs = nullptr;
OpenCall unixOpen = nullptr;
sqlite3_vfs heldVfs;
bool installed = false;

thread_local std::optional<RefusedOpen> refused;

// "/proc/self/fd/N": the held folder itself, which the engine opens through
// /proc's link to sync it.
bool namesHeldFolderItself(const char* path) {
    return IsHeldPath(path) && std::strchr(path + sizeof kHeldPrefix - 1, '/') == nullptr;
}

void noteRefused(const char* path, mode_t kind) {
    const int error = errno;
    RefusedOpen what{QFile::decodeName(path), kind, QString()};
    if (kind == S_IFLNK) {
        char target[4096];
        const ssize_t size = ::readlink(path, target, sizeof target);
        if (size > 0) what.linkTarget = QFile::decodeName(QByteArray(target, int(size)));
    }
    refused = std::move(what);
    errno = error;
}

// A refused open fails as the open of a folder does: on any other error the
// engine tries again to read only, and a name flipped back meanwhile would
// leave a connection that cannot save (or, on EACCES, a journal's folder
// taken as read-only); on this one it reports that it cannot open the file.
int refuse() {
    errno = EISDIR;
    return -1;
}

int openSafely(const char* path, int flags, int mode) {
    if (namesHeldFolderItself(path) || std::strcmp(path, kRandomSource) == 0)
        return unixOpen(path, flags, mode);
    const int fd = unixOpen(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) {
        // A link (ELOOP) or a socket (ENXIO) fails the open itself.
        const int error = errno;
        struct stat there {};
        if (::lstat(path, &there) == 0 && !S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode)) {
            noteRefused(path, there.st_mode & S_IFMT);
            return refuse();
        }
        errno = error;
        return fd;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        ::close(fd);
        noteRefused(path, info.st_mode & S_IFMT);
        return refuse();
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
    if (!unixVfs || !unixVfs->xSetSystemCall || !unixVfs->xGetSystemCall) return;
    unixOpen = reinterpret_cast<OpenCall>(unixVfs->xGetSystemCall(unixVfs, "open"));
    if (!unixOpen) return;
    // The unix VFS opens every file through this one call, the held VFS's too.
    if (unixVfs->xSetSystemCall(unixVfs, "open",
                                reinterpret_cast<sqlite3_syscall_ptr>(openSafely)) != SQLITE_OK)
        return;
    heldVfs = *unixVfs;
    heldVfs.zName = kVfsName;
    heldVfs.pNext = nullptr;
    heldVfs.xFullPathname = fullPathname;
    installed = sqlite3_vfs_register(&heldVfs, 1) == SQLITE_OK;
}

}  // namespace

bool IsHeldPath(const char* path) {
    return path && std::strncmp(path, kHeldPrefix, sizeof kHeldPrefix - 1) == 0;
}

bool InstallHeldPathVfs() {
    static std::once_flag once;
    std::call_once(once, install);
    return installed;
}

std::optional<RefusedOpen> TakeRefusedOpen() {
    return std::exchange(refused, std::nullopt);
}

}  // namespace vx
