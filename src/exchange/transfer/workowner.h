#pragma once

#include "core/files/heldworkfolder.h"
#include "core/files/workstation.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vx {

// The program folder, and with it the work folder Temp, may be shared by
// several workstations. Work left there names the machine, its boot and the
// process that made it, so that a start-up removes only work of this machine
// whose process has ended (a crash, a kill, a power cut and restart), never
// that of a program still running elsewhere.

// A work folder names its owner at every moment, so that a kill at any point
// leaves nothing a later start cannot attribute: while it is made or removed
// it carries a transit name ("<name>.part-<tag>") that names the owner, and
// under its own name it holds the mark file naming the owner.

// Marks a work folder just made as this process's; false when the mark cannot
// be written (a read-only work folder).
bool MarkWorkFolder(const QString& folder);
// Makes the folder name under parent, marked as this process's: made and
// marked under its transit name, then renamed. False (and nothing left) when
// it cannot be made or marked, or the name is taken.
bool MakeMarkedFolder(const QString& parent, const QString& name);
// Keeps a held work folder for this process until RemoveWorkFolder or
// ReleaseWorkFolder takes it, and returns the path through its descriptor
// ("/proc/self/fd/N") that jobs and engines use; empty for an invalid folder.
QString KeepHeldWorkFolder(HeldWorkFolder folder);
// The held work folder that path (as KeepHeldWorkFolder gave it) names, or
// null; valid until it is removed or released.
HeldWorkFolder* HeldWorkFolderAt(const QString& path);
// Stops holding a kept folder, which stays where it is; its path goes stale.
void ReleaseWorkFolder(const QString& path);
// Removes a work folder with everything in it (a held one through its
// descriptor, as HeldWorkFolder::remove does): first renamed to its transit
// name (its owner's, as its mark names it), then its contents, its mark last,
// then the folder itself. True when it is gone.
bool RemoveWorkFolder(const QString& folder);
// Takes the mark out of a work folder that has become something that stays.
bool UnmarkWorkFolder(const QString& folder);
// Removes the work folder given to it when it goes out of scope, unless kept.
class WorkFolderInScope {
public:
    explicit WorkFolderInScope(QString folder) : folder_(std::move(folder)) {}
    WorkFolderInScope(const WorkFolderInScope&) = delete;
    WorkFolderInScope& operator=(const WorkFolderInScope&) = delete;
    ~WorkFolderInScope();
    const QString& path() const { return folder_; }
    QString filePath(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    bool isValid() const { return !folder_.isEmpty(); }
    // Leaves the folder in place; a held one is released (its path goes stale).
    void keep();

private:
    QString folder_;
};
// Removes the work folders (export-*, package-*, otherdata-*, report-*,
// open-*) under workFolder that this machine's ended processes left behind,
// under their own
// names with their mark or under a transit name. Folders without an owner, of
// other machines or of live processes, and every other file, stay. Returns how
// many were removed.
int RemoveAbandonedWorkFolders(const QString& workFolder);
// The same for the work folders under parent whose names match patterns.
int RemoveAbandonedWorkFolders(const QString& parent, const QStringList& patterns);
// The owner a work folder's mark names under its own name; empty without one.
QString WorkFolderOwner(const QString& folder);
// True when folder, under its own name, holds the mark of an ended process
// of this machine (see IsAbandonedHere).
bool IsAbandonedWorkFolder(const QString& folder);
// Told each step that makes or removes a work folder, after it is done
// ("made", "marked", "renamed", "emptied", "unmarked", "removed"); tests see
// through it what a kill at that moment would leave. Empty: none.
void SetWorkFolderStepObserver(std::function<void(const QString& step)> observer);

// The temporary name under which a copy of file is written beside target
// before it is renamed into place.
QString StagedCopyName(const QString& target);
// The name under which the file at target is kept aside while a copy
// replaces it, until the replacement is settled or taken back.
QString KeptCopyName(const QString& target);
// The owner a staged or kept copy's name carries ("<file>.part-<tag>",
// "<file>.kept-<tag>", and either being written as ".<that>.part-<random>");
// empty text for any other name.
QString StagedCopyOwner(const QString& name);
// Removes, from folder, staged and kept copies that this machine's ended
// processes left, also while they were being written.
void RemoveAbandonedStagedCopies(const QString& folder);

}  // namespace vx
