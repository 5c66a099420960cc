/*
 * Gives files and folders the program shares the group and permission bits of their parent folder,
 * or those of the regular file they replace. Path-taking functions open the object once with
 * O_NOFOLLOW, check its type, and then work only through that descriptor. ReplacementShare records
 * the mode, owner and group of a regular file at the target name when it is built. applyTo later
 * gives them to the new file, or shares it as a new file of its folder when no regular file was
 * there.
 */
#include "core/files/sharedfolder.h"

#include "core/files/sharedpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace vx {

namespace {

// 07777 covers setuid, setgid, sticky and the nine access bits; kFolderBits drops sticky so a new
// folder never takes it from its parent.
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kFolderBits = kPermissionBits & ~S_ISVTX;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

std::optional<struct stat> statOf(const QString& path) {
    struct stat info {};
    if (::stat(native(path).constData(), &info) != 0) return std::nullopt;
    return info;
}

std::optional<struct stat> statOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return info;
}

QString parentOf(const QString& path) {
    return QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
}

// Opens a file or folder the program is about to share, never through a link
// and never waiting on a FIFO; -1 for anything but a regular file or a folder.
int openToShare(const QString& path, bool folder) {
    // O_NONBLOCK keeps open from waiting on a FIFO, and the fstat check then closes anything of
    // the wrong type, such as a device or FIFO where a file was expected.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                                        (folder ? O_DIRECTORY : 0));
    if (fd < 0) return -1;
    const std::optional<struct stat> now = statOf(fd);
    if (now && (folder ? S_ISDIR(now->st_mode) : S_ISREG(now->st_mode))) return fd;
    ::close(fd);
    return -1;
}

class OpenedToShare {
public:
    OpenedToShare(const QString& path, bool folder) : fd_(openToShare(path, folder)) {}
    ~OpenedToShare() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenedToShare(const OpenedToShare&) = delete;
    OpenedToShare& operator=(const OpenedToShare&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The group first: an unprivileged change of group may clear the setgid bit.
bool setGroupAndMode(int fd, const struct stat& now, gid_t group, mode_t mode) {
    bool ok = true;
    // fchown with uid -1 changes only the group. fchmod then runs whenever the group changed, even
    // with matching bits, restoring a setgid bit the change may have cleared. Both steps are
    // tried, and a failure of either makes the result false.
    if (now.st_gid != group) ok = ::fchown(fd, uid_t(-1), group) == 0;
    if ((now.st_mode & kPermissionBits) != mode || now.st_gid != group)
        ok = ::fchmod(fd, mode) == 0 && ok;
    return ok;
}

// Read and write for every class of user that may write the folder.
mode_t fileModeIn(mode_t current, const struct stat& folder) {
    // A file of mode 0600 in a folder of mode 02775 gives 0660: group write on the folder adds
    // group read and write, and others get nothing since they cannot write it.
    mode_t mode = (current & kPermissionBits) | S_IRUSR | S_IWUSR;
    if (folder.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
    if (folder.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
    return mode;
}

bool shareFileIn(int fileFd, const struct stat& folder) {
    const std::optional<struct stat> now = statOf(fileFd);
    return now && setGroupAndMode(fileFd, *now, folder.st_gid, fileModeIn(now->st_mode, folder));
}

bool shareFolderIn(int folderFd, const struct stat& parent) {
    const std::optional<struct stat> now = statOf(folderFd);
    return now && S_ISDIR(now->st_mode) &&
           setGroupAndMode(folderFd, *now, parent.st_gid, (parent.st_mode & kFolderBits) | S_IRWXU);
}

}  // namespace

bool ShareOpenedFolder(int parentFd, int folderFd) {
    const std::optional<struct stat> parent = statOf(parentFd);
    return parent && shareFolderIn(folderFd, *parent);
}

bool ShareOpenedFile(int folderFd, int fileFd) {
    const std::optional<struct stat> folder = statOf(folderFd);
    return folder && shareFileIn(fileFd, *folder);
}

bool ShareFolderLikeParent(const QString& folder) {
    const std::optional<struct stat> parent = statOf(parentOf(folder));
    const OpenedToShare opened(folder, true);
    return parent && opened.fd() >= 0 && shareFolderIn(opened.fd(), *parent);
}

bool MakeSharedFolder(const QString& folder, QString* problem) {
    return OpenSharedFolder(folder, true, problem).isValid();
}

bool ShareNewFile(const QString& file) {
    const std::optional<struct stat> folder = statOf(parentOf(file));
    const OpenedToShare opened(file, false);
    return folder && opened.fd() >= 0 && shareFileIn(opened.fd(), *folder);
}

ReplacementShare::ReplacementShare(const QString& target) : folder_(parentOf(target)) {
    // The file itself, never what a link in its place leads to.
    struct stat replaced {};
    if (::lstat(native(target).constData(), &replaced) == 0) take(replaced);
}

// The descriptor is only borrowed: applyTo stats it later, so it must stay open until then.
ReplacementShare::ReplacementShare(int folderFd, const QString& name) : folderFd_(folderFd) {
    struct stat replaced {};
    if (::fstatat(folderFd, native(name).constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0)
        take(replaced);
}

void ReplacementShare::take(const struct stat& replaced) {
    // A link, folder or missing name leaves replaces_ false, so the new file is shared as a new
    // file of its folder.
    if (!S_ISREG(replaced.st_mode)) return;
    replaces_ = true;
    mode_ = replaced.st_mode & kPermissionBits;
    owner_ = replaced.st_uid;
    group_ = replaced.st_gid;
}

bool ReplacementShare::applyTo(const QString& file) const {
    const OpenedToShare opened(file, false);
    return opened.fd() >= 0 && applyTo(opened.fd());
}

bool ReplacementShare::applyTo(int fileFd) const {
    if (!replaces_) {
        const std::optional<struct stat> folder =
            folderFd_ >= 0 ? statOf(folderFd_) : statOf(folder_);
        return folder && shareFileIn(fileFd, *folder);
    }
    const std::optional<struct stat> now = statOf(fileFd);
    if (!now) return false;
    // Only root may give a file away; anyone else keeps it and shares it.
    if (::geteuid() == 0 && now->st_uid != owner_) ::fchown(fileFd, owner_, group_);
    // The file is stat'ed again, since the owner change may alter its group or clear its setuid
    // and setgid bits before the recorded group and mode are applied.
    const std::optional<struct stat> owned = statOf(fileFd);
    return owned && setGroupAndMode(fileFd, *owned, group_, mode_);
}

bool ShareAsReplacement(const QString& replacement, const QString& target) {
    return ReplacementShare(target).applyTo(replacement);
}

}  // namespace vx
