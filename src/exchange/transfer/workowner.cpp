#include "exchange/transfer/workowner.h"

#include "core/files/sharedfilewriter.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedremoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

namespace vx {

namespace {

const QString kMarkName = QStringLiteral(".owner");
const QString kStagedInfix = QStringLiteral(".part-");
const QString kKeptInfix = QStringLiteral(".kept-");
const QStringList kWorkFolderPatterns = {QStringLiteral("export-*"), QStringLiteral("package-*"),
                                         QStringLiteral("open-*")};

// Only a plain file is read: a FIFO or a link planted as the mark would hold
// every start, or lead it out of the folder.
QString readMark(const QString& folder) {
    const int fd = ::open(QFile::encodeName(QDir(folder).filePath(kMarkName)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return QString();
    struct stat info {};
    char text[1024];
    ssize_t length = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) length = ::read(fd, text, sizeof text);
    ::close(fd);
    return length > 0 ? QString::fromUtf8(text, length).trimmed() : QString();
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

// The owner of a work folder: named by its transit name, or by its mark.
QString ownerOf(const QFileInfo& folder) {
    const QString name = folder.fileName();
    const qsizetype transit = name.lastIndexOf(kStagedInfix);
    if (transit >= 0) return name.mid(transit + kStagedInfix.size());
    return readMark(folder.filePath());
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
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) return false;
    QString folder = info.absoluteFilePath();
    if (!info.fileName().contains(kStagedInfix)) {
        // The mark is read from a shared folder: only a tag that stays a name
        // names the transit folder.
        QString tag = readMark(folder);
        if (tag.isEmpty() || tag.contains(QLatin1Char('/')) || tag.contains(QLatin1Char('\\')))
            tag = OwnerTag();
        const QString transit = transitName(folder, tag);
        // Where the rename fails the folder goes where it is, its mark last.
        if (QDir().rename(folder, transit)) {
            folder = transit;
            stepDone("renamed");
        }
    }
    if (!EmptySharedFolder(folder, {kMarkName})) return false;
    stepDone("emptied");
    const QFileInfo mark(QDir(folder).filePath(kMarkName));
    if (mark.exists() || mark.isSymLink()) {
        if (!QFile::remove(mark.filePath())) return false;
        stepDone("unmarked");
    }
    if (!QDir().rmdir(folder)) return false;
    stepDone("removed");
    return true;
}

int RemoveAbandonedWorkFolders(const QString& workFolder) {
    return RemoveAbandonedWorkFolders(workFolder, kWorkFolderPatterns);
}

int RemoveAbandonedWorkFolders(const QString& parent, const QStringList& patterns) {
    int removed = 0;
    const QFileInfoList folders =
        QDir(parent).entryInfoList(patterns, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || !IsAbandonedHere(ownerOf(folder))) continue;
        if (RemoveWorkFolder(folder.filePath())) ++removed;
    }
    return removed;
}

QString WorkFolderOwner(const QString& folder) {
    return readMark(folder);
}

bool IsAbandonedWorkFolder(const QString& folder) {
    return IsAbandonedHere(readMark(folder));
}

bool UnmarkWorkFolder(const QString& folder) {
    const QString mark = QDir(folder).filePath(kMarkName);
    return QFile::remove(mark) || !QFileInfo(mark).exists();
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
    const QFileInfoList files =
        QDir(folder).entryInfoList({QLatin1Char('*') + kStagedInfix + QLatin1Char('*'),
                                    QLatin1Char('*') + kKeptInfix + QLatin1Char('*')},
                                   QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files)
        if (IsAbandonedHere(StagedCopyOwner(file.fileName()))) QFile::remove(file.filePath());
}

}  // namespace vx
