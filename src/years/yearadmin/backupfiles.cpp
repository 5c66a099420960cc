#include "years/yearadmin/backupfiles.h"

#include "core/files/heldworkfolder.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "yeardata/yearfile/yearcheck.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "yeardata/yearfile/yearlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace vx {

namespace {

constexpr int kBackupNumbers = 1000;
const QString kStagingPattern = QStringLiteral(".staging-*");

std::function<void(const QString&)>& stepObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

void stepDone(const char* step) {
    if (stepObserver()) stepObserver()(QString::fromLatin1(step));
}

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<struct stat> statAt(int folderFd, const QString& name) {
    struct stat info {};
    if (::fstatat(folderFd, native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

std::optional<struct stat> statOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return info;
}

bool sameFile(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
    return a && b && a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// The folder name in parent, never through a link.
FolderHandle openFolderAt(int parentFd, const QString& name) {
    return FolderHandle(::openat(parentFd, native(name).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder as the engines reach it: through its descriptor.
QString throughFolder(const FolderHandle& folder) {
    return PathThroughFolder(folder.fd(), QString());
}

// The backup's file under its own name, as a finished backup leaves it.
bool holdsFinishedBackup(int folderFd) {
    for (const QString& name : {kYearZipFile, kYearDataFile}) {
        const std::optional<struct stat> file = statAt(folderFd, name);
        if (file && S_ISREG(file->st_mode)) return true;
    }
    return false;
}

// Whether a work folder is left in the folder: another clerk's, which only
// that clerk (or root) may remove.
bool holdsWorkFolder(const QString& folder) {
    return !QDir(folder)
                .entryList({kStagingPattern}, QDir::AllEntries | QDir::Hidden | QDir::System)
                .isEmpty();
}

QString withSlash(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

QString cannotWriteText(const QString& file, const QString& reason) {
    return ThaiThenEnglish(QStringLiteral("ไม่สามารถเขียนไฟล์ %1 ได้ (%2)").arg(file, reason),
                           QStringLiteral("Cannot write the file %1: %2").arg(file, reason));
}

// Removes a folder this backup made under name in the chosen folder, held by
// folder: what it holds, then the name, only while the name holds that folder.
void removeMadeFolder(int chosenFd, const FolderHandle& folder, const QString& name) {
    const std::optional<struct stat> made = statOf(folder.fd());
    if (EmptyHeldFolder(folder.fd()) && sameFile(statAt(chosenFd, name), made))
        ::unlinkat(chosenFd, native(name).constData(), AT_REMOVEDIR);
}

// A folder made for this backup under transit, a name of this process's
// alone, and held: this user's own (another clerk may have put a folder of
// theirs under the name before it was opened), shared like the chosen folder
// and marked as this process's. A folder of an ended process of this very tag
// (its process id come round again) is taken back first.
FolderHandle makeMarkedFolder(int chosenFd, const QString& transit) {
    if (::mkdirat(chosenFd, native(transit).constData(), 0700) != 0) {
        if (errno != EEXIST || !RemoveWorkFolder(PathThroughFolder(chosenFd, transit)) ||
            ::mkdirat(chosenFd, native(transit).constData(), 0700) != 0)
            return {};
    }
    stepDone("made");
    FolderHandle folder = openFolderAt(chosenFd, transit);
    const std::optional<struct stat> made = folder.isValid() ? statOf(folder.fd()) : std::nullopt;
    if (!made || made->st_uid != ::geteuid()) return {};
    ShareOpenedFolder(chosenFd, folder.fd());
    if (MarkWorkFolder(throughFolder(folder))) {
        stepDone("marked");
        return folder;
    }
    removeMadeFolder(chosenFd, folder, transit);
    return {};
}

// The backup's file is made whole in the staging folder, no other clerk's to
// enter, then given its shared mode and renamed into the backup folder held
// since its making.
bool backUpThrough(const HeldWorkFolder& staging, const QString& yearFile,
                   const BackupFolder& backup, bool compressed, QString* error) {
    if (!SnapshotYearFileInto(yearFile, staging.fd(), kYearDataFile, staging.shownPath(), error))
        return false;
    stepDone("snapshot");
    const QString file = compressed ? kYearZipFile : kYearDataFile;
    const QString shown = QDir::toNativeSeparators(backup.path + file);
    if (compressed && !RunZipTool(kZipAdd, true, staging.filePath(kYearZipFile),
                                  staging.filePath(kYearDataFile))) {
        *error = ThaiThenEnglish(QStringLiteral("ไม่สามารถเขียนไฟล์ zip ") + shown,
                                 QStringLiteral("The zip file could not be written: ") + shown);
        return false;
    }
    // Never over a file put in the new folder meanwhile: the backup is the
    // year's own or none.
    QString problem;
    if (!staging.placeFile(file, backup.folder.fd(), file, true, &problem)) {
        *error = cannotWriteText(shown, problem);
        return false;
    }
    stepDone("placed");
    return true;
}

}  // namespace

bool IsPlainYearName(const QString& dbName) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return plain.match(dbName).hasMatch();
}

BackupFolder NewBackupFolder(const QString& chosenFolder, const QString& dbName) {
    BackupFolder backup;
    if (!IsPlainYearName(dbName)) return backup;
    backup.chosen = OpenSharedFolder(chosenFolder, false);
    if (!backup.chosen.isValid()) return backup;
    const int chosen = backup.chosen.fd();
    const QString base = QStringLiteral("Backup_") + dbName + QLatin1Char('_');
    const auto numbered = [&base](int n) { return base + QString::number(1000 + n).right(3); };
    int n = 1;
    while (n <= kBackupNumbers && statAt(chosen, numbered(n))) ++n;
    if (n > kBackupNumbers) return backup;
    // Made whole under a name that names this process, so that a kill at any
    // moment leaves a folder the next backup can attribute; then renamed to
    // the first free number, never over a folder another workstation made
    // there meanwhile.
    const QString transit = StagedCopyName(numbered(n));
    FolderHandle folder = makeMarkedFolder(chosen, transit);
    if (!folder.isValid()) return backup;
    for (; n <= kBackupNumbers; ++n) {
        const QString name = numbered(n);
        if (::renameat2(chosen, native(transit).constData(), chosen, native(name).constData(),
                        RENAME_NOREPLACE) == 0) {
            backup.folder = std::move(folder);
            backup.name = name;
            backup.path = withSlash(chosenFolder) + name + QLatin1Char('/');
            stepDone("folder");
            return backup;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) break;
    }
    removeMadeFolder(chosen, folder, transit);
    return backup;
}

bool FinishBackupFolder(const BackupFolder& backup) {
    return UnmarkWorkFolder(throughFolder(backup.folder));
}

void RemoveBackupFolder(const BackupFolder& backup) {
    if (!backup.isValid()) return;
    const std::optional<struct stat> made = statOf(backup.folder.fd());
    // Under a name of this process while it is emptied, counting from now,
    // so that a kill meanwhile leaves what a later start can attribute.
    QString name = backup.name;
    const QString transit = StagedCopyName(name);
    if (sameFile(statAt(backup.chosen.fd(), name), made) && StampMarkTimeNow(backup.folder.fd()) &&
        ::renameat2(backup.chosen.fd(), native(name).constData(), backup.chosen.fd(),
                    native(transit).constData(), RENAME_NOREPLACE) == 0)
        name = transit;
    if (!EmptyHeldFolder(backup.folder.fd()) || !sameFile(statAt(backup.chosen.fd(), name), made))
        return;
    ::unlinkat(backup.chosen.fd(), native(name).constData(), AT_REMOVEDIR);
}

void RemoveAbandonedBackups(const QString& chosenFolder) {
    if (chosenFolder.isEmpty()) return;
    const QString parent = withSlash(chosenFolder);
    // A removal of an abandoned backup that was itself cut off.
    RemoveAbandonedWorkFolders(parent, {QStringLiteral("Backup_*.part-*")});
    const FolderHandle chosen = OpenSharedFolder(parent, false);
    if (!chosen.isValid()) return;
    const QStringList names =
        QDir(parent).entryList({QStringLiteral("Backup_*")}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : names) {
        if (YearOfBackupFolder(name).isEmpty()) continue;
        const FolderHandle folder = openFolderAt(chosen.fd(), name);
        if (!folder.isValid()) continue;
        const QString through = throughFolder(folder);
        RemoveAbandonedWorkFolders(through, {kStagingPattern});
        // Another clerk's work folder waits there for that clerk, and with it
        // the folder.
        if (!IsAbandonedWorkFolder(through) || holdsWorkFolder(through)) continue;
        // Killed once its file was in place: the backup is whole and stays.
        if (holdsFinishedBackup(folder.fd()))
            UnmarkWorkFolder(through);
        else
            RemoveWorkFolder(parent + name);
    }
}

void SetBackupStepObserver(std::function<void(const QString& step)> observer) {
    stepObserver() = std::move(observer);
}

QString YearOfBackupFolder(const QString& folder) {
    static const QRegularExpression numbered(QStringLiteral("^Backup_([A-Za-z0-9_]+)_\\d{3}$"));
    QString path = QDir::fromNativeSeparators(folder);
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1) path.chop(1);
    const auto match = numbered.match(QFileInfo(path).fileName());
    return match.hasMatch() ? match.captured(1) : QString();
}

bool BackupYearFile(const QString& yearFile, const BackupFolder& backup, bool compressed,
                    QString* error) {
    // A link in the year file's place would copy what it leads to, perhaps a
    // file only root may read, into a backup the clerks read.
    if (const QString problem = SharedFileProblem(yearFile); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // Named for this process while it lives, so a later start removes it
    // after a crash.
    QString problem;
    const HeldWorkFolder staging = HeldWorkFolder::makeIn(
        backup.folder.fd(), backup.path.chopped(1), QStringLiteral(".staging"), &problem);
    if (!staging.isValid()) {
        *error = WorkFolderUnwritableText(backup.path);
        return false;
    }
    return backUpThrough(staging, yearFile, backup, compressed, error);
}

QString StageRestoreFile(const QString& chosenFolder, const HeldWorkFolder& staging,
                         QString* error) {
    const QString from = withSlash(chosenFolder);
    if (QFileInfo(from + kYearDataFile).isFile()) {
        int failure = 0;
        if (CopyFileInto(from + kYearDataFile, staging.fd(), kYearDataFile, &failure))
            return staging.filePath(kYearDataFile);
        const QString shown = QDir::toNativeSeparators(from + kYearDataFile);
        *error = BilingualText{QStringLiteral("Cannot copy ") + shown,
                               QStringLiteral("ไม่สามารถคัดลอก ") + shown}
                     .pick() +
                 QStringLiteral(": ") + (failure == ENOSPC ? DiskFullText() : systemText(failure));
        return {};
    }
    QString reason;
    if (ExtractZipEntry(from + kYearZipFile, kYearDataFile, staging.path(), true, &reason) &&
        statAt(staging.fd(), kYearDataFile))
        return staging.filePath(kYearDataFile);
    reason = ShownWithFolderName(reason, staging.shownPath());
    *error = BilingualText{QStringLiteral("The zip file holds no usable ") + kYearDataFile +
                               QStringLiteral(".\n") + reason,
                           QStringLiteral("ไม่สามารถนำ ") + kYearDataFile +
                               QStringLiteral(" ออกจากไฟล์ zip ได้\n") + reason}
                 .pick();
    return {};
}

QString RestoreFileProblem(const QString& stagedFile, const QString& chosenFolder,
                           const QString& dbName) {
    const QString backupYear = YearOfBackupFolder(chosenFolder);
    if (!backupYear.isEmpty() && backupYear != dbName)
        return QStringLiteral("ข้อมูลสำรองนี้เป็นของปีการใช้บริการ %1 ไม่ใช่ปี %2").arg(backupYear, dbName);
    const YearCheck check = CheckYearFile(stagedFile);
    if (check.newer()) return NewerYearFileText(YearFileTaking::Restore, dbName).pick();
    if (!check.ok() || check.current() || YearMayBeUpgraded(dbName)) return check.problem;
    return BilingualText{
        QStringLiteral("The file has the layout of a year before %1 and cannot become year %2.")
            .arg(kUpgradeBelowYear)
            .arg(dbName),
        QStringLiteral("ไฟล์นี้เป็นโครงสร้างของปีก่อน %1 นำมาใช้เป็นปี %2 ไม่ได้")
            .arg(kUpgradeBelowYear)
            .arg(dbName)}
        .pick();
}

bool YearMayBeUpgraded(const QString& dbName) {
    return dbName.toInt() < kUpgradeBelowYear;
}

bool SwapInRestoredFile(const HeldWorkFolder& staging, int yearFolderFd, const QString& yearFile,
                        QString* error) {
    if (QString cannotTell; IsYearFileInUse(yearFile, &cannotTell)) {
        // The mark may be another clerk's on this very machine.
        *error =
            !cannotTell.isEmpty()
                ? cannotTell
                : BilingualText{QStringLiteral("The service year is open at another workstation "
                                               "or by another clerk."),
                                QStringLiteral("ปีที่ให้บริการนี้เปิดใช้อยู่ที่เครื่องอื่น หรือโดยผู้ใช้คนอื่น")}
                      .pick();
        return false;
    }
    const QString name = QFileInfo(yearFile).fileName();
    // A link or special file in the year file's place is neither settled nor
    // replaced.
    if (const QString problem = SharedFileProblem(yearFolderFd, name, yearFile);
        !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // A journal left by a writer that stopped must never meet the restored file.
    if (statAt(yearFolderFd, QFileInfo(SqliteSideFiles(yearFile).constFirst()).fileName()))
        SettleSqliteFile(PathThroughFolder(yearFolderFd, name), nullptr);
    for (const QString& side : SqliteSideFiles(name))
        ::unlinkat(yearFolderFd, native(side).constData(), 0);
    QString problem;
    if (staging.placeFile(kYearDataFile, yearFolderFd, name, false, &problem)) return true;
    const QString shown = QDir::toNativeSeparators(yearFile);
    *error = ThaiThenEnglish(
        QStringLiteral("ไม่สามารถนำข้อมูลสำรองมาแทนที่ %1 ได้ (%2)").arg(shown, problem),
        QStringLiteral("Cannot put the backup in place of %1: %2").arg(shown, problem));
    return false;
}

}  // namespace vx
