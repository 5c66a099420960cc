#pragma once

#include "core/files/sharedpath.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>

namespace vx {

// A job's work folder: made with no group or other access, owned by the clerk
// running the job, and held by its descriptor from making to removal. Another
// clerk can neither enter it nor, where its parent is sticky, rename it; where
// the parent is not sticky a rename of its name leads nothing astray, since
// every file in it is reached through the held descriptor. While it is made or
// removed it carries the transit name "<name>.part-<owner tag>", and under its
// own name it holds the mark ".owner" naming its owner (OwnerTag()), so that a
// later start of this clerk can attribute what a kill left.
class HeldWorkFolder {
public:
    HeldWorkFolder() = default;
    HeldWorkFolder(HeldWorkFolder&& other) noexcept;
    HeldWorkFolder& operator=(HeldWorkFolder&& other) noexcept;
    HeldWorkFolder(const HeldWorkFolder&) = delete;
    HeldWorkFolder& operator=(const HeldWorkFolder&) = delete;
    // Removes the folder and all in it, unless kept.
    ~HeldWorkFolder();

    // Makes "<prefix>-<random>" in the folder parent, opened as
    // OpenSharedFolder opens it, missing folders made. Invalid on failure,
    // with problem set.
    static HeldWorkFolder make(const QString& parent, const QString& prefix,
                               QString* problem = nullptr);
    // The same under a parent already held (the descriptor stays the
    // caller's; the folder holds one of its own).
    static HeldWorkFolder makeIn(int parentFd, const QString& parentPath, const QString& prefix,
                                 QString* problem = nullptr);

    bool isValid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int parentFd() const { return parent_.fd(); }
    // The folder as the clerk would look for it (for messages only; never
    // opened again).
    QString shownPath() const;
    // A path through the held descriptor ("/proc/self/fd/N"), for engines
    // that take paths (SQLite through the held-path VFS, libzip, QFile).
    QString path() const;
    QString filePath(const QString& name) const;

    // Gives the file name in this folder the mode and group of target's
    // replacement in the folder targetFd (ReplacementShare), through its own
    // descriptor, and renames it there as targetName; with noReplace an
    // existing target refuses it. Both folders must lie on one disk.
    bool placeFile(const QString& name, int targetFd, const QString& targetName,
                   bool noReplace = false, QString* problem = nullptr) const;

    // Removes the folder now: renamed to its transit name (only while the
    // name still holds this folder), emptied through the descriptor, its mark
    // last, then removed. True when gone.
    bool remove();
    // Leaves the folder in place (it became something that stays).
    void keep();

private:
    bool holdsName(const QString& name) const;
    QString currentName() const;
    void step(const char* done) const;

    FolderHandle parent_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    QString parentPath_;
    QString name_;
};

// Empties the folder held by folderFd, through descriptors only, never
// following a link; the entries named in kept stay. True when nothing else is
// left.
bool EmptyHeldFolder(int folderFd, const QStringList& kept = {});

// Sets the sticky bit on a folder of work folders, as /tmp has, so that no
// clerk renames or removes another's; where this user may not (another owns
// it), it stays as the administrator set it.
void KeepFolderSticky(int folderFd);

// Told each step that makes or removes a held work folder, after it is done
// ("made", "marked", "renamed", "emptied", "unmarked", "removed"), with the
// folder as shown; tests hold a kill or a swap there. Empty: none.
void SetHeldWorkFolderStepObserver(
    std::function<void(const QString& step, const QString& folder)> observer);

}  // namespace vx
