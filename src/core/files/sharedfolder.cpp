#include "core/files/sharedfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace vx {

namespace {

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

QString parentOf(const QString& path) {
    return QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
}

// The group first: an unprivileged change of group may clear the setgid bit.
bool setGroupAndMode(const QString& path, const struct stat& now, gid_t group, mode_t mode) {
    bool ok = true;
    if (now.st_gid != group) ok = ::chown(native(path).constData(), uid_t(-1), group) == 0;
    if ((now.st_mode & kPermissionBits) != mode || now.st_gid != group)
        ok = ::chmod(native(path).constData(), mode) == 0 && ok;
    return ok;
}

// Read and write for every class of user that may write the folder.
mode_t fileModeIn(mode_t current, const struct stat& folder) {
    mode_t mode = (current & kPermissionBits) | S_IRUSR | S_IWUSR;
    if (folder.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
    if (folder.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
    return mode;
}

bool shareFileIn(const QString& file, const QString& folderPath) {
    const std::optional<struct stat> folder = statOf(folderPath);
    const std::optional<struct stat> now = statOf(file);
    if (!folder || !now) return false;
    return setGroupAndMode(file, *now, folder->st_gid, fileModeIn(now->st_mode, *folder));
}

}  // namespace

bool ShareFolderLikeParent(const QString& folder) {
    const std::optional<struct stat> parent = statOf(parentOf(folder));
    const std::optional<struct stat> now = statOf(folder);
    if (!parent || !now || !S_ISDIR(now->st_mode)) return false;
    return setGroupAndMode(folder, *now, parent->st_gid, (parent->st_mode & kFolderBits) | S_IRWXU);
}

bool MakeSharedFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(path);
    if (info.isDir()) return true;
    if (info.exists() || info.isSymLink()) return false;
    const QString parent = info.absolutePath();
    if (parent != path && !MakeSharedFolder(parent)) return false;
    // Another workstation may make the same folder at the same moment.
    if (!QDir().mkdir(path)) return QFileInfo(path).isDir();
    ShareFolderLikeParent(path);
    return true;
}

bool ShareNewFile(const QString& file) {
    return shareFileIn(file, parentOf(file));
}

ReplacementShare::ReplacementShare(const QString& target) : folder_(parentOf(target)) {
    const std::optional<struct stat> replaced = statOf(target);
    if (!replaced || !S_ISREG(replaced->st_mode)) return;
    replaces_ = true;
    mode_ = replaced->st_mode & kPermissionBits;
    owner_ = replaced->st_uid;
    group_ = replaced->st_gid;
}

bool ReplacementShare::applyTo(const QString& file) const {
    if (!replaces_) return shareFileIn(file, folder_);
    const std::optional<struct stat> now = statOf(file);
    if (!now) return false;
    // Only root may give a file away; anyone else keeps it and shares it.
    if (::geteuid() == 0 && now->st_uid != owner_)
        ::chown(native(file).constData(), owner_, group_);
    const std::optional<struct stat> owned = statOf(file);
    return owned && setGroupAndMode(file, *owned, group_, mode_);
}

bool ShareAsReplacement(const QString& replacement, const QString& target) {
    return ReplacementShare(target).applyTo(replacement);
}

bool CommitShared(QSaveFile& file) {
    const ReplacementShare share(file.fileName());
    if (!file.commit()) return false;
    share.applyTo(file.fileName());
    return true;
}

}  // namespace vx
