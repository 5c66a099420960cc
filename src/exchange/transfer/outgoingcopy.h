#pragma once

#include "core/files/heldworkfolder.h"
#include "core/files/sharedpath.h"
#include "exchange/transfer/transferfile.h"

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace vx {

// A file of a job's held work folder on its way to target, a file in a
// shared folder (SentData, a folder the clerk chose, the program folder),
// whose folder is held from staging to placing. The copy is given the mode
// and group of the file it replaces (ReplacementShare) through its own
// descriptor, then renamed in from the work folder's descriptor, where no
// other clerk can swap it. Where target's folder lies on another disk, the
// copy is written through that folder's descriptor under a staged name
// beside target, and once renamed into place it is checked to be that very
// file. What is staged and not placed goes with the object.
class OutgoingCopy {
public:
    OutgoingCopy(const HeldWorkFolder& work, const QString& target);
    ~OutgoingCopy();
    OutgoingCopy(const OutgoingCopy&) = delete;
    OutgoingCopy& operator=(const OutgoingCopy&) = delete;

    // Readies the file name of the work folder for its place: the file
    // itself when move is set, else a copy of it. False, with error fit to
    // show, when target's folder cannot be reached, something other than a
    // regular file stands in target's place (told as what it is), or no copy
    // can be written.
    bool stage(const QString& name, bool move, QString* error);
    // Renames the staged copy over target in one step, and makes the new name
    // last with its folder. False, with error, when it cannot; displaced()
    // then tells whether what stood at target was replaced all the same (by a
    // file not this copy, swapped in for the staged one on another disk). A
    // copy renamed in whose folder could not be synced is in place but does
    // not count: false, with placed filled so that the caller may take it back.
    bool place(QString* error, PlacedCopy* placed = nullptr);
    bool displaced() const { return displaced_; }

    const QString& target() const { return target_; }
    QString targetName() const;
    // target's folder, held since stage(); -1 before.
    int folderFd() const { return folder_.fd(); }

private:
    bool stageInWork(const QString& name, bool move, QString* error);
    bool stageBeside(const QString& name, QString* error);
    void discard();

    const HeldWorkFolder& work_;
    QString target_;
    FolderHandle folder_;
    QString workName_;    // the copy in the work folder, renamed in from there
    QString stagedName_;  // the copy beside target, on another disk
    bool moved_ = false;
    bool displaced_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Copies the regular file name of folder from into a new file to of folder
// into, neither followed through a link; the new file's descriptor, or -1
// (errno telling why, and nothing left) when it cannot be made whole. source,
// when given, gets what the file copied was.
int CopyRegularFileBetween(int from, const QString& name, int into, const QString& to,
                           struct stat* source = nullptr);

// The text of a copy that cannot be written at target, naming the file and
// its folder.
QString CannotWriteCopyText(const QString& target);

}  // namespace vx
