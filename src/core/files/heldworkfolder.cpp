/*
 * Makes, holds and removes a private work folder under a shared parent through descriptors,
 * checking every name against the folder's device and inode. makeIn creates the folder under a
 * transit name that carries the owner tag, checks that it is this user's own directory, writes an
 * .owner mark and renames the folder to its final name without replacing anything. remove undoes
 * this in reverse order and deletes the directory under whatever name still holds it. keep
 * releases the folder instead, and the destructor and move assignment remove any folder still
 * held. An optional observer hears each step.
 */
#include "core/files/heldworkfolder.h"

#include "core/files/sharedfolder.h"
#include "core/files/sharedremoval.h"
#include "core/files/workstation.h"

#include <QFile>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vx {

namespace {

// Name of the mark file; remove keeps it while emptying the folder and deletes it separately, just
// before the folder itself.
const QString kMarkName = QStringLiteral(".owner");
// A name containing this infix is in transit: transitOf appends it and the owner tag, and remove
// uses its presence to recognise a transit name.
const QString kTransitInfix = QStringLiteral(".part-");
constexpr mode_t kPrivateFolderMode = 0700;
// O_NOFOLLOW keeps a symlink put in the folder's place from being opened as the folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::function<void(const QString&, const QString&)>& stepObserver() {
    static std::function<void(const QString&, const QString&)> observer;
    return observer;
}

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

void setProblem(QString* problem, const QString& text) {
    if (problem) *problem = text;
}

QString systemText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Twelve characters of a fresh UUID in plain hex: prefix imp gives imp- followed by 12 hex digits.
QString randomName(const QString& prefix) {
    return prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString transitOf(const QString& name) {
    return name + kTransitInfix + OwnerTag();
}

// O_EXCL makes the mark fail where a file of that name already exists; success needs both a full
// write of the UTF-8 owner tag and a clean close.
bool writeMark(int folderFd) {
    const int fd = ::openat(folderFd, native(kMarkName).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray tag = OwnerTag().toUtf8();
    const bool written = ::write(fd, tag.constData(), size_t(tag.size())) == tag.size();
    return ::close(fd) == 0 && written;
}

// A folder this process made for itself: its own, and no one else's way in.
bool isOwnPrivateFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

// The moved-from object is left with fd -1, so its destructor removes nothing.
HeldWorkFolder::HeldWorkFolder(HeldWorkFolder&& other) noexcept
    : parent_(std::move(other.parent_)),
      fd_(std::exchange(other.fd_, -1)),
      device_(other.device_),
      inode_(other.inode_),
      parentPath_(std::move(other.parentPath_)),
      name_(std::move(other.name_)) {}

HeldWorkFolder& HeldWorkFolder::operator=(HeldWorkFolder&& other) noexcept {
    if (this != &other) {
        // A folder this object still holds is removed before it takes over the other's.
        if (fd_ >= 0) remove();
        parent_ = std::move(other.parent_);
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
        parentPath_ = std::move(other.parentPath_);
        name_ = std::move(other.name_);
    }
    return *this;
}

HeldWorkFolder::~HeldWorkFolder() {
    if (fd_ >= 0) remove();
}

// makeIn duplicates the parent descriptor, so the folder does not depend on this local handle.
HeldWorkFolder HeldWorkFolder::make(const QString& parent, const QString& prefix,
                                    QString* problem) {
    const FolderHandle held = OpenSharedFolder(parent, true, problem);
    if (!held.isValid()) return {};
    return makeIn(held.fd(), parent, prefix, problem);
}

HeldWorkFolder HeldWorkFolder::makeIn(int parentFd, const QString& parentPath,
                                      const QString& prefix, QString* problem) {
    HeldWorkFolder folder;
    // The folder holds its parent by a descriptor of its own.
    FolderHandle parent(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0));
    if (!parent.isValid()) {
        setProblem(problem, parentPath + QStringLiteral(": ") + systemText());
        return {};
    }
    // Up to ten random names are tried: only a name clash (EEXIST) moves on to the next name, and
    // every other failure returns an empty folder with the problem set.
    for (int attempt = 0; attempt < 10 && !folder.isValid(); ++attempt) {
        const QString name = randomName(prefix);
        const QByteArray transit = native(transitOf(name));
        // The mode given here is reduced by the umask; the fchmod below sets 0700 again on the
        // opened folder.
        if (::mkdirat(parentFd, transit.constData(), kPrivateFolderMode) != 0) {
            if (errno == EEXIST) continue;
            setProblem(problem, parentPath + QStringLiteral(": ") + systemText());
            return {};
        }
        folder.fd_ = ::openat(parentFd, transit.constData(), kFolderFlags);
        struct stat info {};
        // Another clerk may have put a folder of theirs under the new name
        // before it was opened: only this clerk's own folder is worked in.
        if (folder.fd_ < 0 || ::fstat(folder.fd_, &info) != 0 || !isOwnPrivateFolder(info) ||
            ::fchmod(folder.fd_, kPrivateFolderMode) != 0) {
            setProblem(problem, parentPath + QStringLiteral(": ") + systemText());
            if (folder.fd_ >= 0) ::close(std::exchange(folder.fd_, -1));
            return {};
        }
        // From here the folder counts as held, so a later failure's remove() undoes both the mkdir
        // and the mark.
        folder.parent_ = std::move(parent);
        folder.device_ = info.st_dev;
        folder.inode_ = info.st_ino;
        folder.parentPath_ = parentPath;
        folder.name_ = transitOf(name);
        folder.step("made");
        if (!writeMark(folder.fd_)) {
            setProblem(problem, parentPath + QStringLiteral(": ") + systemText());
            folder.remove();
            return {};
        }
        folder.step("marked");
        // RENAME_NOREPLACE keeps the final name from replacing a folder that already has it;
        // holdsName then confirms that the name leads to this same inode.
        if (::renameat2(parentFd, transit.constData(), parentFd, native(name).constData(),
                        RENAME_NOREPLACE) != 0 ||
            !folder.holdsName(name)) {
            setProblem(problem, parentPath + QStringLiteral(": ") + systemText());
            folder.remove();
            return {};
        }
        folder.name_ = name;
        folder.step("renamed");
    }
    // Reached without a folder only after ten name clashes, when errno still holds the clash.
    if (!folder.isValid()) setProblem(problem, parentPath + QStringLiteral(": ") + systemText());
    return folder;
}

QString HeldWorkFolder::shownPath() const {
    return parentPath_ + QLatin1Char('/') + name_;
}

// Reaches the folder through this process's own descriptor, so files land in the held folder even
// after its name changes; the path is valid only while the folder is held.
QString HeldWorkFolder::path() const {
    return QStringLiteral("/proc/self/fd/%1").arg(fd_);
}

QString HeldWorkFolder::filePath(const QString& name) const {
    return path() + QLatin1Char('/') + name;
}

// True when name in the parent is a directory with this folder's device and inode; a symlink under
// that name is not followed.
bool HeldWorkFolder::holdsName(const QString& name) const {
    struct stat info {};
    return ::fstatat(parent_.fd(), native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode) && info.st_dev == device_ && info.st_ino == inode_;
}

// Moves a regular file of the folder to targetName in targetFd. O_NONBLOCK keeps a FIFO from
// blocking the open, the target's ReplacementShare is applied, and the data is synced before the
// rename; noReplace refuses an existing target.
bool HeldWorkFolder::placeFile(const QString& name, int targetFd, const QString& targetName,
                               bool noReplace, QString* problem) const {
    const int file =
        ::openat(fd_, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    bool placed =
        file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
        ReplacementShare(targetFd, targetName).applyTo(file) && ::fsync(file) == 0 &&
        ::renameat2(fd_, native(name).constData(), targetFd, native(targetName).constData(),
                    noReplace ? RENAME_NOREPLACE : 0) == 0;
    if (!placed) setProblem(problem, targetName + QStringLiteral(": ") + systemText());
    if (file >= 0) ::close(file);
    // The new name is made durable with its folder; a failure here leaves the
    // file in place, which is told.
    if (placed && ::fsync(targetFd) != 0) {
        setProblem(problem, targetName + QStringLiteral(": ") + systemText());
        placed = false;
    }
    return placed;
}

bool HeldWorkFolder::remove() {
    if (fd_ < 0) return false;
    // A name already in transit is kept; otherwise one is made from it, so work-abc becomes
    // work-abc.part- followed by the owner tag.
    const QString transit = name_.contains(kTransitInfix) ? name_ : transitOf(name_);
    // Only the name that still holds this folder is renamed: a swapped name
    // is someone else's, and stays as it is. The transit name counts from
    // now, not from the folder's last change.
    if (transit != name_ && holdsName(name_) && StampMarkTimeNow(fd_) &&
        ::renameat2(parent_.fd(), native(name_).constData(), parent_.fd(),
                    native(transit).constData(), RENAME_NOREPLACE) == 0) {
        name_ = transit;
        step("renamed");
    }
    // Everything but the mark goes first, so the mark stays as long as the folder holds any file.
    bool gone = EmptyHeldFolder(fd_, {kMarkName});
    if (gone) {
        step("emptied");
        // A mark that is already gone counts as removed.
        gone = ::unlinkat(fd_, native(kMarkName).constData(), 0) == 0 || errno == ENOENT;
    }
    if (gone) {
        step("unmarked");
        // Where another clerk renamed it, it is looked for by what it is.
        if (!holdsName(name_)) name_ = currentName();
        // An empty folder of another's that took the name meanwhile would go
        // too: it held nothing.
        gone = !name_.isEmpty() &&
               ::unlinkat(parent_.fd(), native(name_).constData(), AT_REMOVEDIR) == 0;
    }
    if (gone) step("removed");
    ::close(std::exchange(fd_, -1));
    parent_ = FolderHandle();
    return gone;
}

// Scans the parent for an entry with this inode that holdsName confirms; empty when the listing
// cannot be opened or no entry matches. A duplicate descriptor is listed because closedir closes
// the one fdopendir takes.
QString HeldWorkFolder::currentName() const {
    const int listed = ::fcntl(parent_.fd(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0) ::close(listed);
        return QString();
    }
    ::rewinddir(listing);
    QString found;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (entry->d_ino == inode_ && holdsName(name)) {
            found = name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// Leaves the folder on disk: the descriptors are released without removing anything, so the
// destructor does nothing.
void HeldWorkFolder::keep() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    parent_ = FolderHandle();
}

void HeldWorkFolder::step(const char* done) const {
    // The observer gets the step name and the parent path joined with the current name.
    if (stepObserver()) stepObserver()(QString::fromLatin1(done), shownPath());
}

bool EmptyHeldFolder(int folderFd, const QStringList& kept) {
    return EmptyOpenedFolder(folderFd, kept);
}

// Adds the sticky bit, keeping the other mode bits, when it is missing and this user owns the
// folder or runs as root; failures are ignored.
void KeepFolderSticky(int folderFd) {
    struct stat info {};
    if (::fstat(folderFd, &info) != 0 || (info.st_mode & S_ISVTX)) return;
    if (info.st_uid == ::geteuid() || ::geteuid() == 0)
        ::fchmod(folderFd, (info.st_mode & 07777) | S_ISVTX);
}

void SetHeldWorkFolderStepObserver(
    std::function<void(const QString& step, const QString& folder)> observer) {
    // An empty observer stops the step reports.
    stepObserver() = std::move(observer);
}

}  // namespace vx
