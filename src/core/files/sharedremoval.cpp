#include "core/files/sharedremoval.h"

#include "core/files/sharedpath.h"
#include "core/files/workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vx {

namespace {

std::function<void(const QString&)>& listedHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Folders this near the top stay held while the walk is below them. Deeper
// ones, which only a forged tree reaches, are let go on the way down, so that
// no depth runs out of descriptors, and found again through "..", only while
// it is the very folder the walk came down from.
constexpr std::size_t kHeldLevels = 64;

Descriptor openFolderIn(int parent, const std::string& name) {
    return Descriptor(::openat(parent, name.c_str(), kFolderFlags));
}

QFileInfo entryOf(const QString& path) {
    return QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

Descriptor openParentOf(const QString& path) {
    return Descriptor(::open(QFile::encodeName(entryOf(path).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::string nameOf(const QString& path) {
    return QFile::encodeName(entryOf(path).fileName()).toStdString();
}

QString pathIn(const QString& folder, const std::string& name) {
    return folder + QLatin1Char('/') + QFile::decodeName(name.c_str());
}

// The names in the folder, read whole before anything is removed.
bool listFolder(int folder, std::vector<std::string>* names) {
    const int copy = ::dup(folder);
    if (copy < 0) return false;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return false;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names->push_back(name);
    }
    ::closedir(listing);
    return true;
}

bool gone(int result) {
    return result == 0 || errno == ENOENT;
}

// Removes name in the folder parent as itself: a link or anything but a folder.
bool removeNonFolder(int parent, const std::string& name) {
    return gone(::unlinkat(parent, name.c_str(), 0));
}

// A folder emptied through its own descriptor is then removed by name: a link
// or a file that took its name meanwhile goes as itself.
bool removeEmptiedFolder(int parent, const std::string& name) {
    if (gone(::unlinkat(parent, name.c_str(), AT_REMOVEDIR))) return true;
    return errno == ENOTDIR && removeNonFolder(parent, name);
}

// Empties a folder tree one level at a time, without recursion, so that no
// depth a clerk can forge stalls or ends the program.
class TreeEmptier {
public:
    explicit TreeEmptier(const QString& topPath) : topPath_(topPath) {}

    // Empties the folder held by fd but for the kept names. True when nothing
    // else is left.
    bool run(int fd, const std::vector<std::string>& kept) {
        if (!enter(Descriptor(::dup(fd)), std::string(), kept)) return false;
        while (levels_.size() > 1 || !levels_.back().left.empty()) {
            if (levels_.back().left.empty()) {
                if (!leave()) return false;
                continue;
            }
            std::string name = std::move(levels_.back().left.back());
            levels_.back().left.pop_back();
            if (!removeEntry(name)) levels_.back().emptied = false;
        }
        return levels_.back().emptied;
    }

private:
    struct Level {
        Descriptor folder;
        dev_t device = 0;
        ino_t inode = 0;
        std::string name;
        std::vector<std::string> left;
        bool emptied = true;
    };

    QString pathOf(const std::string& name) const {
        QString path = topPath_;
        for (std::size_t i = 1; i < levels_.size(); ++i) path = pathIn(path, levels_[i].name);
        return name.empty() ? path : pathIn(path, name);
    }

    // Reads the folder's listing and goes down into it.
    bool enter(Descriptor folder, const std::string& name, const std::vector<std::string>& kept) {
        struct stat info {};
        std::vector<std::string> names;
        if (!folder.valid() || ::fstat(folder.get(), &info) != 0 ||
            !listFolder(folder.get(), &names))
            return false;
        if (listedHook()) listedHook()(pathOf(name));
        std::erase_if(names, [&kept](const std::string& entry) {
            return std::find(kept.begin(), kept.end(), entry) != kept.end();
        });
        levels_.push_back(Level{std::move(folder), info.st_dev, info.st_ino, name, names});
        if (levels_.size() > kHeldLevels + 1) levels_[levels_.size() - 2].folder = Descriptor();
        return true;
    }

    bool removeEntry(const std::string& name) {
        const int parent = levels_.back().folder.get();
        struct stat info {};
        if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (!S_ISDIR(info.st_mode)) return removeNonFolder(parent, name);
        Descriptor folder = openFolderIn(parent, name);
        if (!folder.valid()) {
            if (errno == ELOOP || errno == ENOTDIR) return removeNonFolder(parent, name);
            return errno == ENOENT;
        }
        return enter(std::move(folder), name, {});
    }

    // Goes back up from an emptied folder and removes it. False when the
    // folder above is no longer the one the walk came down from (the tree was
    // moved meanwhile): the walk stops there rather than remove elsewhere.
    bool leave() {
        Level done = std::move(levels_.back());
        levels_.pop_back();
        Level& parent = levels_.back();
        if (!parent.folder.valid()) {
            Descriptor up = openFolderIn(done.folder.get(), "..");
            struct stat info {};
            if (!up.valid() || ::fstat(up.get(), &info) != 0 || info.st_dev != parent.device ||
                info.st_ino != parent.inode)
                return false;
            parent.folder = std::move(up);
        }
        if (!done.emptied || !removeEmptiedFolder(parent.folder.get(), done.name))
            parent.emptied = false;
        return true;
    }

    QString topPath_;
    std::vector<Level> levels_;
};

bool emptyFolder(int folder, const QString& path, const std::vector<std::string>& kept) {
    return TreeEmptier(path).run(folder, kept);
}

// Removes name in parent, a folder with everything in it or anything else as
// itself.
bool removeEntry(int parent, const std::string& name, const QString& path) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return removeNonFolder(parent, name);
    const Descriptor folder = openFolderIn(parent, name);
    if (!folder.valid()) {
        if (errno == ELOOP || errno == ENOTDIR) return removeNonFolder(parent, name);
        return errno == ENOENT;
    }
    return emptyFolder(folder.get(), path, {}) && removeEmptiedFolder(parent, name);
}

QString defaultPrivateName(const QString& folder) {
    return entryOf(folder).fileName() + QStringLiteral(".part-") + OwnerTag();
}

// Renames the folder name in parent, its time first set to now through its
// own descriptor, so that the new name counts from the rename; false for
// anything but a folder this user may stamp, or a rename refused.
bool renameFolderNow(int parent, const std::string& name, const std::string& renamed) {
    const Descriptor folder = openFolderIn(parent, name);
    return folder.valid() && StampMarkTimeNow(folder.get()) &&
           ::renameat2(parent, name.c_str(), parent, renamed.c_str(), RENAME_NOREPLACE) == 0;
}

bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

}  // namespace

bool RemoveSharedFolder(const QString& folder, const QString& privateName) {
    const QString taken = privateName.isEmpty() ? defaultPrivateName(folder) : privateName;
    if (folder.isEmpty() || !isPlainName(taken)) return false;
    const Descriptor parent = openParentOf(folder);
    if (!parent.valid()) return false;
    std::string name = nameOf(folder);
    const std::string renamed = QFile::encodeName(taken).toStdString();
    // Under a name of its own no other process makes or removes it meanwhile,
    // counting from now; where the rename is refused the folder goes where
    // it is.
    if (renamed != name && renameFolderNow(parent.get(), name, renamed)) name = renamed;
    return removeEntry(parent.get(), name, pathIn(entryOf(folder).absolutePath(), name));
}

bool EmptySharedFolder(const QString& folder, const QStringList& kept) {
    const Descriptor parent = openParentOf(folder);
    if (!parent.valid()) return false;
    const Descriptor held = openFolderIn(parent.get(), nameOf(folder));
    if (!held.valid()) return false;
    std::vector<std::string> keptNames;
    for (const QString& name : kept) keptNames.push_back(QFile::encodeName(name).toStdString());
    return emptyFolder(held.get(), entryOf(folder).filePath(), keptNames);
}

bool EmptyOpenedFolder(int folderFd, const QStringList& kept) {
    std::vector<std::string> keptNames;
    for (const QString& name : kept) keptNames.push_back(QFile::encodeName(name).toStdString());
    return emptyFolder(folderFd, PathThroughFolder(folderFd, QString()), keptNames);
}

void SetSharedRemovalListedHook(std::function<void(const QString& folder)> hook) {
    listedHook() = std::move(hook);
}

}  // namespace vx
