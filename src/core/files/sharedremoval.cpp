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
#include <vector>

namespace vx {

namespace {

std::function<void(const QString&)>& listedHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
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

bool removeEntry(int parent, const std::string& name, const QString& path);

bool emptyFolder(int folder, const QString& path, const std::vector<std::string>& kept) {
    std::vector<std::string> names;
    if (!listFolder(folder, &names)) return false;
    if (listedHook()) listedHook()(path);
    bool emptied = true;
    for (const std::string& name : names) {
        if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
        emptied = removeEntry(folder, name, pathIn(path, name)) && emptied;
    }
    return emptied;
}

bool gone(int result) {
    return result == 0 || errno == ENOENT;
}

// A folder is emptied through its own descriptor and then removed by name:
// a link or a file that took its name meanwhile goes as itself.
bool removeEntry(int parent, const std::string& name, const QString& path) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return gone(::unlinkat(parent, name.c_str(), 0));
    const Descriptor folder = openFolderIn(parent, name);
    if (!folder.valid()) {
        if (errno == ELOOP || errno == ENOTDIR) return gone(::unlinkat(parent, name.c_str(), 0));
        return errno == ENOENT;
    }
    if (!emptyFolder(folder.get(), path, {})) return false;
    if (gone(::unlinkat(parent, name.c_str(), AT_REMOVEDIR))) return true;
    // A link swapped in for the folder after it was opened.
    return errno == ENOTDIR && gone(::unlinkat(parent, name.c_str(), 0));
}

QString defaultPrivateName(const QString& folder) {
    return entryOf(folder).fileName() + QStringLiteral(".part-") + OwnerTag();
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
    // Under a name of its own no other process makes or removes it meanwhile;
    // where the rename is refused the folder goes where it is.
    if (renamed != name && ::renameat2(parent.get(), name.c_str(), parent.get(), renamed.c_str(),
                                       RENAME_NOREPLACE) == 0)
        name = renamed;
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
