#include "exchange/transfer/workowner.h"

#include "core/files/sharedfilewriter.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedremoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <map>
#include <memory>
#include <mutex>

namespace vx {

namespace {

const QString kMarkName = QStringLiteral(".owner");
const QString kStagedInfix = QStringLiteral(".part-");
const QString kKeptInfix = QStringLiteral(".kept-");
const QStringList kWorkFolderPatterns = {QStringLiteral("export-*"), QStringLiteral("package-*"),
                                         QStringLiteral("otherdata-*"), QStringLiteral("report-*"),
                                         QStringLiteral("open-*")};

// What a mark tells: its owner's tag, and when it was last changed.
struct Mark {
    QString tag;
    MarkTime changed;
};

// Only a plain file is read: a FIFO or a link planted as the mark would hold
// every start, or lead it out of the folder.
Mark readMark(const QString& folder) {
    const int fd = ::open(QFile::encodeName(QDir(folder).filePath(kMarkName)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    char text[1024];
    ssize_t length = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) length = ::read(fd, text, sizeof text);
    ::close(fd);
    if (length <= 0) return {};
    return {QString::fromUtf8(text, length).trimmed(), MarkTimeOf(info)};
}

// "/proc/self/fd/N": a folder this process holds, opened again through /proc.
bool IsHeldFolderPath(const QString& folder) {
    static const QRegularExpression held(QStringLiteral("^/proc/self/fd/\\d+/?$"));
    return held.match(folder).hasMatch();
}

std::function<void(const QString&)>& stepObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

void stepDone(const char* step) {
    if (stepObserver()) stepObserver()(QString::fromLatin1(step));
}

QString transitName(const QString& path, const QString& tag) {
    return path + kStagedInfix + tag;
}

// The owner of a work folder in the folder held as parentFd: named by its
// transit name, the folder itself its mark, or by its mark file.
Mark ownerOf(int parentFd, const QFileInfo& folder) {
    const QString name = folder.fileName();
    const qsizetype transit = name.lastIndexOf(kStagedInfix);
    if (transit < 0) return readMark(folder.filePath());
    struct stat info {};
    if (::fstatat(parentFd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {name.mid(transit + kStagedInfix.size()), MarkTimeOf(info)};
}

struct HeldFolders {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<HeldWorkFolder>> byPath;
};

HeldFolders& heldFolders() {
    static HeldFolders folders;
    return folders;
}

std::unique_ptr<HeldWorkFolder> takeHeld(const QString& path) {
    HeldFolders& held = heldFolders();
    const std::lock_guard lock(held.mutex);
    const auto found = held.byPath.find(path);
    if (found == held.byPath.end()) return nullptr;
    std::unique_ptr<HeldWorkFolder> folder = std::move(found->second);
    held.byPath.erase(found);
    return folder;
}

}  // namespace

QString KeepHeldWorkFolder(HeldWorkFolder folder) {
    if (!folder.isValid()) return QString();
    const QString path = folder.path();
    HeldFolders& held = heldFolders();
    const std::lock_guard lock(held.mutex);
    held.byPath[path] = std::make_unique<HeldWorkFolder>(std::move(folder));
    return path;
}

HeldWorkFolder* HeldWorkFolderAt(const QString& path) {
    HeldFolders& held = heldFolders();
    const std::lock_guard lock(held.mutex);
    const auto found = held.byPath.find(path);
    return found == held.byPath.end() ? nullptr : found->second.get();
}

void ReleaseWorkFolder(const QString& path) {
    if (const std::unique_ptr<HeldWorkFolder> folder = takeHeld(path)) folder->keep();
}

bool MarkWorkFolder(const QString& folder) {
    SharedFileWriter mark(QDir(folder).filePath(kMarkName));
    return mark.open() && mark.write(OwnerTag().toUtf8()) >= 0 && mark.commit();
}

bool MakeMarkedFolder(const QString& parent, const QString& name) {
    const QDir work(parent);
    const QString folder = work.filePath(name);
    const QString transit = transitName(folder, OwnerTag());
    if (QFileInfo::exists(folder) || !work.mkdir(QFileInfo(transit).fileName())) return false;
    ShareFolderLikeParent(transit);
    stepDone("made");
    const bool marked = MarkWorkFolder(transit);
    if (marked) stepDone("marked");
    // rename() would replace an empty folder of that name: only a free name is taken.
    if (marked && !QFileInfo::exists(folder) && QDir().rename(transit, folder)) {
        stepDone("renamed");
        return true;
    }
    RemoveWorkFolder(transit);
    return false;
}

bool RemoveWorkFolder(const QString& path) {
    if (path.isEmpty()) return false;
    if (const std::unique_ptr<HeldWorkFolder> held = takeHeld(path)) return held->remove();
    // Every step goes through the folders held by descriptor, the parent
    // opened once it is checked: a link put in place of either leads no
    // removal elsewhere.
    const QFileInfo info(path);
    const FolderHandle parent = OpenSharedFolder(info.absolutePath(), false);
    if (!parent.isValid()) return false;
    QByteArray name = QFile::encodeName(info.fileName());
    const auto openFolder = [&parent](const QByteArray& at) {
        return FolderHandle(
            ::openat(parent.fd(), at.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    };
    FolderHandle folder = openFolder(name);
    if (!folder.isValid()) return false;
    if (!info.fileName().contains(kStagedInfix)) {
        // The mark is read from a shared folder: only a tag that stays a name
        // names the transit folder.
        QString tag = readMark(PathThroughFolder(folder.fd(), QString())).tag;
        if (tag.isEmpty() || tag.contains(QLatin1Char('/')) || tag.contains(QLatin1Char('\\')))
            tag = OwnerTag();
        const QByteArray transit = QFile::encodeName(transitName(info.fileName(), tag));
        // Where the rename fails the folder goes where it is, its mark last;
        // one met under the transit name that is not the folder held stays.
        // The transit name counts from now, not from the folder's last change.
        if (StampMarkTimeNow(folder.fd()) &&
            ::renameat2(parent.fd(), name.constData(), parent.fd(), transit.constData(),
                        RENAME_NOREPLACE) == 0) {
            struct stat renamed {};
            struct stat held {};
            if (::fstatat(parent.fd(), transit.constData(), &renamed, AT_SYMLINK_NOFOLLOW) != 0 ||
                ::fstat(folder.fd(), &held) != 0 || renamed.st_dev != held.st_dev ||
                renamed.st_ino != held.st_ino)
                return false;
            name = transit;
            stepDone("renamed");
        }
    }
    if (!EmptyOpenedFolder(folder.fd(), {kMarkName})) return false;
    stepDone("emptied");
    const QByteArray mark = QFile::encodeName(kMarkName);
    struct stat there {};
    if (::fstatat(folder.fd(), mark.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (::unlinkat(folder.fd(), mark.constData(), S_ISDIR(there.st_mode) ? AT_REMOVEDIR : 0) !=
            0)
            return false;
        stepDone("unmarked");
    }
    // Only the folder held goes: one swapped in under its name stays.
    struct stat named {};
    struct stat held {};
    if (::fstatat(parent.fd(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(folder.fd(), &held) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino || ::unlinkat(parent.fd(), name.constData(), AT_REMOVEDIR) != 0)
        return false;
    stepDone("removed");
    return true;
}

int RemoveAbandonedWorkFolders(const QString& workFolder) {
    return RemoveAbandonedWorkFolders(workFolder, kWorkFolderPatterns);
}

int RemoveAbandonedWorkFolders(const QString& parent, const QStringList& patterns) {
    int removed = 0;
    const FolderHandle held = OpenSharedFolder(parent, false);
    if (!held.isValid()) return 0;
    const QFileInfoList folders =
        QDir(parent).entryInfoList(patterns, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink()) continue;
        const Mark owner = ownerOf(held.fd(), folder);
        if (!IsAbandonedHere(owner.tag, owner.changed)) continue;
        if (RemoveWorkFolder(folder.filePath())) ++removed;
    }
    return removed;
}

QString WorkFolderOwner(const QString& folder) {
    return readMark(folder).tag;
}

bool IsAbandonedWorkFolder(const QString& folder) {
    const Mark owner = readMark(folder);
    return IsAbandonedHere(owner.tag, owner.changed);
}

bool UnmarkWorkFolder(const QString& folder) {
    const FolderHandle held = IsHeldFolderPath(folder)
                                  ? FolderHandle(::open(QFile::encodeName(folder).constData(),
                                                        O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                                  : OpenSharedFolder(folder, false);
    if (!held.isValid()) return false;
    const QByteArray mark = QFile::encodeName(kMarkName);
    return ::unlinkat(held.fd(), mark.constData(), 0) == 0 || errno == ENOENT;
}

WorkFolderInScope::~WorkFolderInScope() {
    if (!folder_.isEmpty()) RemoveWorkFolder(folder_);
}

void WorkFolderInScope::keep() {
    ReleaseWorkFolder(folder_);
    folder_.clear();
}

void SetWorkFolderStepObserver(std::function<void(const QString& step)> observer) {
    if (observer)
        SetHeldWorkFolderStepObserver(
            [observer](const QString& step, const QString&) { observer(step); });
    else
        SetHeldWorkFolderStepObserver({});
    stepObserver() = std::move(observer);
}

QString StagedCopyName(const QString& target) {
    return target + kStagedInfix + OwnerTag();
}

QString KeptCopyName(const QString& target) {
    return target + kKeptInfix + OwnerTag();
}

QString StagedCopyOwner(const QString& name) {
    // A month's file name never holds an infix: the first follows it. A copy
    // being written under a staged or kept name carries a random part of its
    // own after the tag.
    qsizetype at = name.indexOf(kStagedInfix);
    const qsizetype kept = name.indexOf(kKeptInfix);
    if (kept >= 0 && (at < 0 || kept < at)) at = kept;
    if (at < 0) return QString();
    const QString tag = name.mid(at + kStagedInfix.size());
    const qsizetype random = tag.indexOf(kStagedInfix);
    return random >= 0 ? tag.left(random) : tag;
}

void RemoveAbandonedStagedCopies(const QString& folder) {
    // The folder is held once it is checked, and every name is removed from
    // it: a link put in place of the folder, or of a folder above it, leads
    // no removal elsewhere.
    const FolderHandle held = OpenSharedFolder(folder, false);
    if (!held.isValid()) return;
    const int listed = ::dup(held.fd());
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0) ::close(listed);
        return;
    }
    QList<QByteArray> abandoned;
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.contains(kStagedInfix) && !name.contains(kKeptInfix)) continue;
        struct stat info {};
        if (::fstatat(held.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && IsAbandonedHere(StagedCopyOwner(name), MarkTimeOf(info)))
            abandoned.append(QByteArray(entry->d_name));
    }
    ::closedir(entries);
    for (const QByteArray& name : abandoned) ::unlinkat(held.fd(), name.constData(), 0);
}

}  // namespace vx
