#include "core/data/heldpathvfs.h"

#include "core/data/journalguard.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

namespace {

constexpr char kHeldPrefix[] = "/proc/self/fd/";
constexpr char kVfsName[] = "vexmir-held";
// The engine's source of random bytes for its temporary names.
constexpr char kRandomSource[] = "/dev/urandom";

using OpenCall = int (*)(const char*, int, int);
using AccessCall = int (*)(const char*, int);
using StatCall = int (*)(const char*, struct stat*);
using UnlinkCall = int (*)(const char*);
using ReadlinkCall = ssize_t (*)(const char*, char*, size_t);
using OpenDirectoryCall = int (*)(const char*, int*);

sqlite3_vfs* unixVfs = nullptr;
OpenCall unixOpen = nullptr;
AccessCall unixAccess = nullptr;
StatCall unixStat = nullptr;
StatCall unixLstat = nullptr;
UnlinkCall unixUnlink = nullptr;
ReadlinkCall unixReadlink = nullptr;
OpenDirectoryCall unixOpenDirectory = nullptr;
sqlite3_vfs heldVfs;
bool installed = false;

thread_local std::optional<RefusedOpen> refused;
thread_local quint64 notesMade = 0;

// A folder a caller holds by descriptor and has handed the engine a file in,
// known by its identity so that a descriptor closed and given to another
// file is never taken for it, and by the path the engine was given for it,
// which keeps leading to the descriptor after a clerk renames the folder and
// puts another at that name.
struct HeldFolder {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
};

std::mutex& heldFoldersMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<HeldFolder>& heldFolders() {
    static std::vector<HeldFolder> folders;
    return folders;
}

bool isFolder(int fd, const HeldFolder& folder) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == folder.device &&
           info.st_ino == folder.inode;
}

std::string linkOf(int fd) {
    char link[sizeof kHeldPrefix + 16];
    std::snprintf(link, sizeof link, "%s%d", kHeldPrefix, fd);
    std::string target(PATH_MAX, '\0');
    const ssize_t size = ::readlink(link, target.data(), target.size());
    if (size <= 0 || size_t(size) >= target.size()) return {};
    target.resize(size_t(size));
    return target;
}

bool rememberHeldFolder(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    const std::lock_guard lock(heldFoldersMutex());
    std::vector<HeldFolder>& folders = heldFolders();
    std::erase_if(folders, [&](const HeldFolder& folder) {
        return folder.fd == fd && (folder.path == path || !isFolder(fd, folder));
    });
    folders.push_back({fd, info.st_dev, info.st_ino, path});
    return true;
}

// The last name of an absolute path in a folder some caller holds, with a
// descriptor of its own on that folder (closed with it) and the number of
// the caller's; none found for any other path.
class InHeldFolder {
public:
    explicit InHeldFolder(const char* path) {
        const char* slash = path && path[0] == '/' ? std::strrchr(path, '/') : nullptr;
        if (!slash || slash == path || slash[1] == '\0') return;
        const std::string_view folder(path, size_t(slash - path));
        const std::lock_guard lock(heldFoldersMutex());
        std::vector<HeldFolder>& folders = heldFolders();
        for (auto held = folders.begin(); held != folders.end();) {
            if (!isFolder(held->fd, *held)) {
                held = folders.erase(held);
                continue;
            }
            if (held->path == folder) {
                // Its own copy stays the same folder while it is used.
                const int copy = ::fcntl(held->fd, F_DUPFD_CLOEXEC, 3);
                if (copy >= 0 && isFolder(copy, *held)) {
                    fd_ = copy;
                    heldFd_ = held->fd;
                    name_ = slash + 1;
                    return;
                }
                if (copy >= 0) ::close(copy);
            }
            ++held;
        }
    }
    ~InHeldFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    InHeldFolder(const InHeldFolder&) = delete;
    InHeldFolder& operator=(const InHeldFolder&) = delete;

    bool found() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const char* name() const { return name_.c_str(); }
    // The name as the program gave it ("/proc/self/fd/N/name"), which the
    // connections tell by the folder's name the clerk knows.
    std::string heldName() const { return kHeldPrefix + std::to_string(heldFd_) + '/' + name_; }

private:
    int fd_ = -1;
    int heldFd_ = -1;
    std::string name_;
};

// "/proc/self/fd/N": the held folder itself, which the engine opens through
// /proc's link to sync it.
bool namesHeldFolderItself(const char* path) {
    return IsHeldPath(path) && std::strchr(path + sizeof kHeldPrefix - 1, '/') == nullptr;
}

void noteRefused(const char* path, mode_t kind, const char* linkTarget) {
    RefusedOpen note;
    note.path = QFile::decodeName(path);
    note.kind = kind;
    if (linkTarget) note.linkTarget = QFile::decodeName(linkTarget);
    NoteRefusedOpen(note);
}

// What lies at path that is neither a regular file nor a folder, noted; its
// kind, or 0 when a file or folder or nothing is there.
mode_t noteStrangeThing(const char* path, const InHeldFolder& held) {
    const int error = errno;
    struct stat there {};
    const bool found = held.found()
                           ? ::fstatat(held.fd(), held.name(), &there, AT_SYMLINK_NOFOLLOW) == 0
                           : ::lstat(path, &there) == 0;
    const mode_t kind = there.st_mode & S_IFMT;
    if (!found || kind == S_IFREG || kind == S_IFDIR) {
        errno = error;
        return 0;
    }
    char target[4096];
    ssize_t size = -1;
    if (kind == S_IFLNK)
        size = held.found() ? ::readlinkat(held.fd(), held.name(), target, sizeof target - 1)
                            : ::readlink(path, target, sizeof target - 1);
    if (size >= 0) target[size] = '\0';
    noteRefused(held.found() ? held.heldName().c_str() : path, kind, size > 0 ? target : nullptr);
    errno = error;
    return kind;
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
    const InHeldFolder held(path);
    const int safeFlags = flags | O_NOFOLLOW | O_NONBLOCK;
    const int fd = held.found() ? ::openat(held.fd(), held.name(), safeFlags, mode)
                                : unixOpen(path, safeFlags, mode);
    if (fd < 0) {
        // A link (ELOOP) or a socket (ENXIO) fails the open itself.
        if (noteStrangeThing(path, held) != 0) return refuse();
        return fd;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        ::close(fd);
        noteRefused(held.found() ? held.heldName().c_str() : path, info.st_mode & S_IFMT, nullptr);
        return refuse();
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The engine's other calls that take a name reach a name in a held folder
// through its descriptor, never following a link there.
int accessSafely(const char* path, int mode) {
    const InHeldFolder held(path);
    return held.found() ? ::faccessat(held.fd(), held.name(), mode, AT_SYMLINK_NOFOLLOW)
                        : unixAccess(path, mode);
}

int statSafely(const char* path, struct stat* info) {
    const InHeldFolder held(path);
    return held.found() ? ::fstatat(held.fd(), held.name(), info, AT_SYMLINK_NOFOLLOW)
                        : unixStat(path, info);
}

int lstatSafely(const char* path, struct stat* info) {
    const InHeldFolder held(path);
    return held.found() ? ::fstatat(held.fd(), held.name(), info, AT_SYMLINK_NOFOLLOW)
                        : unixLstat(path, info);
}

ssize_t readlinkSafely(const char* path, char* buffer, size_t size) {
    const InHeldFolder held(path);
    return held.found() ? ::readlinkat(held.fd(), held.name(), buffer, size)
                        : unixReadlink(path, buffer, size);
}

int unlinkSafely(const char* path) {
    const InHeldFolder held(path);
    return held.found() ? ::unlinkat(held.fd(), held.name(), 0) : unixUnlink(path);
}

// The folder of path, opened to sync it after a file there was made or removed.
int openDirectorySafely(const char* path, int* fd) {
    const InHeldFolder held(path);
    if (!held.found()) return unixOpenDirectory(path, fd);
    *fd = ::openat(held.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return *fd >= 0 ? SQLITE_OK : SQLITE_CANTOPEN;
}

// "/proc/self/fd/N/name" as the folder's path now and the name, the folder
// remembered so that the engine's calls by that path go through N.
std::optional<std::string> pathOfHeld(const char* name) {
    const char* number = name + sizeof kHeldPrefix - 1;
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(number, &end, 10);
    if (end == number || *end != '/' || errno != 0 || fd < 0 || fd > INT_MAX) return std::nullopt;
    const std::string folder = HeldFolderPath(int(fd));
    if (folder.empty() || !rememberHeldFolder(int(fd), folder)) return std::nullopt;
    if (folder == "/") return std::string(end);
    return folder + end;
}

// A name through a held folder is recorded (the database's own, its journal's
// and a two-file commit's super-journal's, and the names the super-journal
// lists) by the folder's absolute path, which any process resolves to the
// same files, never by this process's descriptor number.
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (!IsHeldPath(name)) return unixVfs->xFullPathname(unixVfs, name, size, out);
    const std::optional<std::string> path = pathOfHeld(name);
    if (!path || path->size() + 1 > size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, path->c_str(), path->size() + 1);
    return SQLITE_OK;
}

template <typename Call>
bool take(const char* name, Call& original) {
    original = reinterpret_cast<Call>(unixVfs->xGetSystemCall(unixVfs, name));
    return original != nullptr;
}

template <typename Call>
bool replace(const char* name, Call safe) {
    return unixVfs->xSetSystemCall(unixVfs, name, reinterpret_cast<sqlite3_syscall_ptr>(safe)) ==
           SQLITE_OK;
}

void install() {
    unixVfs = sqlite3_vfs_find("unix");
    if (!unixVfs || !unixVfs->xSetSystemCall || !unixVfs->xGetSystemCall) return;
    if (!take("open", unixOpen) || !take("access", unixAccess) || !take("stat", unixStat) ||
        !take("lstat", unixLstat) || !take("unlink", unixUnlink) ||
        !take("readlink", unixReadlink) || !take("openDirectory", unixOpenDirectory))
        return;
    // The unix VFS makes every call by name through these, the held VFS's too.
    if (!replace("open", openSafely) || !replace("access", accessSafely) ||
        !replace("stat", statSafely) || !replace("lstat", lstatSafely) ||
        !replace("unlink", unlinkSafely) || !replace("readlink", readlinkSafely) ||
        !replace("openDirectory", openDirectorySafely))
        return;
    heldVfs = *unixVfs;
    heldVfs.zName = kVfsName;
    heldVfs.pNext = nullptr;
    heldVfs.xFullPathname = fullPathname;
    GuardJournals(&heldVfs, unixVfs);
    installed = sqlite3_vfs_register(&heldVfs, 1) == SQLITE_OK;
}

// The file at the absolute path, each folder on the way opened by itself
// and not through a link.
int openFromRootFollowingNoLink(std::string_view path) {
    if (path.empty() || path.front() != '/') {
        errno = ENOENT;
        return -1;
    }
    int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    path.remove_prefix(1);
    while (folder >= 0) {
        const size_t slash = path.find('/');
        const std::string name(path.substr(0, slash));
        if (slash != std::string_view::npos && (name.empty() || name == ".")) {
            path.remove_prefix(slash + 1);
            continue;
        }
        int next = -1;
        if (name.empty() || name == "." || name == "..")
            errno = ENOENT;
        else if (slash == std::string_view::npos)
            next = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        else
            next = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(folder);
        errno = error;
        if (slash == std::string_view::npos || next < 0) return next;
        folder = next;
        path.remove_prefix(slash + 1);
    }
    return -1;
}

}  // namespace

int OpenRegularFileNoLinks(const char* path) {
    const InHeldFolder held(path);
    const int fd = held.found() ? ::openat(held.fd(), held.name(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                : openFromRootFollowingNoLink(path ? path : "");
    struct stat info {};
    if (fd < 0 || (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))) return fd;
    ::close(fd);
    errno = EINVAL;
    return -1;
}

std::string HeldFolderPath(int fd) {
    const std::string path = linkOf(fd);
    return path.empty() || path.front() != '/' ? std::string() : path;
}

bool IsHeldPath(const char* path) {
    return path && std::strncmp(path, kHeldPrefix, sizeof kHeldPrefix - 1) == 0;
}

bool InstallHeldPathVfs() {
    static std::once_flag once;
    std::call_once(once, install);
    return installed;
}

void NoteRefusedOpen(RefusedOpen note) {
    refused = std::move(note);
    ++notesMade;
}

quint64 RefusedOpenNotes() {
    return notesMade;
}

std::optional<RefusedOpen> TakeRefusedOpen() {
    return std::exchange(refused, std::nullopt);
}

}  // namespace vx
