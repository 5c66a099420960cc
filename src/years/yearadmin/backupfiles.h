#pragma once

#include "core/files/sharedpath.h"

#include <QString>

#include <functional>

namespace vx {

class HeldWorkFolder;

// The files of backing up and restoring a service year's data file. Folders
// are given with or without a trailing separator.

// True when dbName can name a year folder: letters, digits and underscores.
bool IsPlainYearName(const QString& dbName);

// A numbered backup folder made for one backup, held by its descriptor (as is
// the chosen folder that holds it) from its making until the backup is in
// place or the folder removed.
struct BackupFolder {
    FolderHandle chosen;
    FolderHandle folder;
    QString name;  // Backup_<dbName>_NNN
    QString path;  // the folder as the clerk knows it, with a trailing separator
    bool isValid() const { return folder.isValid(); }
};

// Creates the first free backup folder chosenFolder/Backup_<dbName>_NNN/ (NNN
// from 001 to 999, then 000); an existing folder is never reused. Invalid
// when every name is taken or the folder cannot be made. The folder names
// this process as its owner from its making until FinishBackupFolder, so that
// what a killed backup leaves can be told from a backup: it is made and
// marked under a name of this process's, then renamed to its number.
BackupFolder NewBackupFolder(const QString& chosenFolder, const QString& dbName);
// Takes the owner's name out of a backup folder whose backup is in place.
bool FinishBackupFolder(const BackupFolder& backup);
// Removes a backup folder whose backup failed: what it holds, through its
// descriptor, and its name only while the name holds that folder.
void RemoveBackupFolder(const BackupFolder& backup);
// Removes from the numbered backup folders of chosenFolder what backups of
// this machine's ended processes left (also before a restart): their work
// folders, and a numbered folder whose backup never reached its place. One
// whose file is in place stays as a backup. Folders of live processes or
// other workstations stay.
void RemoveAbandonedBackups(const QString& chosenFolder);
// Told each step of a backup once it is done ("made" and "marked" for the
// new folder under its name of this process's, "folder" when it has its
// number, "snapshot" when the year's copy is written aside, "placed" when the
// backup's file is in place); tests see through it what a kill at that moment
// would leave. Empty: none.
void SetBackupStepObserver(std::function<void(const QString& step)> observer);

// The service year a numbered backup folder's name gives (Backup_2557_003
// gives "2557"); empty for a folder of another name.
QString YearOfBackupFolder(const QString& folder);

// Backs up yearFile into the backup folder as a consistent snapshot:
// compressed as ZRN_Data.zip holding the one entry ZRN_Data.mdb, or plain as
// ZRN_Data.mdb. The snapshot is written, checked and zipped in a work folder
// only this clerk may enter, held by its descriptor, and the backup's file is
// given its shared mode there and renamed into the backup folder. False with
// the reason on failure.
bool BackupYearFile(const QString& yearFile, const BackupFolder& backup, bool compressed,
                    QString* error);

// Puts the restore's input from chosenFolder into the restore's work folder as
// ZRN_Data.mdb and returns the path to it through the folder's descriptor:
// the chosen folder's ZRN_Data.mdb when there is one, otherwise only the entry
// ZRN_Data.mdb of its ZRN_Data.zip (no other entry is extracted). Empty with
// the reason, in the current language, on failure.
QString StageRestoreFile(const QString& chosenFolder, const HeldWorkFolder& staging,
                         QString* error);

// Years before this one may hold a file of the earlier layout, upgraded on restore.
inline constexpr int kUpgradeBelowYear = 2548;
bool YearMayBeUpgraded(const QString& dbName);

// Empty when the staged file may become the year dbName's data: a whole year
// database (of the earlier layout only for a year that is upgraded, never of a
// newer version's), and, when it comes from a numbered backup folder, one of
// that year. The reason is in the current language.
QString RestoreFileProblem(const QString& stagedFile, const QString& chosenFolder,
                           const QString& dbName);

// Puts the checked file staged as ZRN_Data.mdb in the restore's work folder
// in place of yearFile, in the year folder held by yearFolderFd, in one
// rename, refusing while the year file is marked in use; the current file
// stays whole until then. A journal left beside the current file is settled
// first so that it can never be applied to the restored file.
bool SwapInRestoredFile(const HeldWorkFolder& staging, int yearFolderFd, const QString& yearFile,
                        QString* error);

}  // namespace vx
