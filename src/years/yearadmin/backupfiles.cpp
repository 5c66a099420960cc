#include "years/yearadmin/backupfiles.h"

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
#include <QStorageInfo>

namespace vx {

namespace {

constexpr int kBackupNumbers = 1000;

std::function<void(const QString&)>& stepObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

void stepDone(const char* step) {
    if (stepObserver()) stepObserver()(QString::fromLatin1(step));
}

// The backup's file under its own name, as a finished backup leaves it.
bool holdsFinishedBackup(const QString& folder) {
    for (const QString& name : {kYearZipFile, kYearDataFile}) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile() && !file.isSymLink()) return true;
    }
    return false;
}

QString withSlash(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

bool plainBackup(const QString& yearFile, const QString& backupFolder, QString* error) {
    const QString part = backupFolder + kYearDataFile + QStringLiteral(".part");
    QFile::remove(part);
    if (!SnapshotYearFile(yearFile, part, error)) return false;
    stepDone("snapshot");
    if (ReplaceFileAtomically(part, backupFolder + kYearDataFile, error)) {
        stepDone("placed");
        return true;
    }
    QFile::remove(part);
    return false;
}

bool compressedBackup(const QString& yearFile, const QString& backupFolder, QString* error) {
    // Named for this process while it lives, so a later start removes it
    // after a crash.
    const WorkFolderInScope staging(MakeWorkSubfolder(QStringLiteral(".staging"), backupFolder));
    if (!staging.isValid()) {
        *error = WorkFolderUnwritableText(backupFolder);
        return false;
    }
    const QString snapshot = staging.filePath(kYearDataFile);
    if (!SnapshotYearFile(yearFile, snapshot, error)) return false;
    stepDone("snapshot");
    if (RunZipTool(kZipAdd, true, backupFolder + kYearZipFile, snapshot)) {
        stepDone("placed");
        return true;
    }
    *error = ThaiThenEnglish(
        QStringLiteral("ไม่สามารถเขียนไฟล์ zip ") + backupFolder + kYearZipFile,
        QStringLiteral("The zip file could not be written: ") + backupFolder + kYearZipFile);
    return false;
}

}  // namespace

bool IsPlainYearName(const QString& dbName) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return plain.match(dbName).hasMatch();
}

QString NewBackupFolder(const QString& chosenFolder, const QString& dbName) {
    if (!IsPlainYearName(dbName)) return {};
    const QString base =
        withSlash(chosenFolder) + QStringLiteral("Backup_") + dbName + QLatin1Char('_');
    QDir parent(withSlash(chosenFolder));
    for (int n = 1; n <= kBackupNumbers; ++n) {
        const QString name = QString::number(1000 + n).right(3);
        const QString candidate = base + name;
        if (QFileInfo::exists(candidate)) continue;
        // mkdir fails when another workstation made the same folder meanwhile.
        if (parent.mkdir(candidate)) {
            ShareFolderLikeParent(candidate);
            if (!MarkWorkFolder(candidate)) {
                QDir().rmdir(candidate);
                return {};
            }
            stepDone("folder");
            return candidate + QLatin1Char('/');
        }
        if (!QFileInfo::exists(candidate)) return {};
    }
    return {};
}

bool FinishBackupFolder(const QString& backupFolder) {
    return UnmarkWorkFolder(backupFolder);
}

void RemoveAbandonedBackups(const QString& chosenFolder) {
    if (chosenFolder.isEmpty()) return;
    const QString parent = withSlash(chosenFolder);
    // A removal of an abandoned backup that was itself cut off.
    RemoveAbandonedWorkFolders(parent, {QStringLiteral("Backup_*.part-*")});
    const QFileInfoList folders = QDir(parent).entryInfoList(
        {QStringLiteral("Backup_*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || YearOfBackupFolder(folder.fileName()).isEmpty()) continue;
        RemoveAbandonedWorkFolders(folder.filePath(), {QStringLiteral(".staging-*")});
        if (!IsAbandonedWorkFolder(folder.filePath())) continue;
        // Killed once its file was in place: the backup is whole and stays.
        if (holdsFinishedBackup(folder.filePath()))
            FinishBackupFolder(folder.filePath());
        else
            RemoveWorkFolder(folder.filePath());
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

bool BackupYearFile(const QString& yearFile, const QString& backupFolder, bool compressed,
                    QString* error) {
    // A link in the year file's place would copy what it leads to, perhaps a
    // file only root may read, into a backup the clerks read.
    if (const QString problem = SharedFileProblem(yearFile); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    const QString folder = withSlash(backupFolder);
    return compressed ? compressedBackup(yearFile, folder, error)
                      : plainBackup(yearFile, folder, error);
}

QString StageRestoreFile(const QString& chosenFolder, const QString& stagingFolder,
                         QString* error) {
    const QString from = withSlash(chosenFolder);
    const QString staged = withSlash(stagingFolder) + kYearDataFile;
    if (QFileInfo(from + kYearDataFile).isFile()) {
        if (QFile::copy(from + kYearDataFile, staged)) return staged;
        QFile::remove(staged);
        const QString reason =
            QStorageInfo(stagingFolder).bytesAvailable() < QFileInfo(from + kYearDataFile).size()
                ? DiskFullText()
                : QString();
        *error = BilingualText{QStringLiteral("Cannot copy ") + from + kYearDataFile,
                               QStringLiteral("ไม่สามารถคัดลอก ") + from + kYearDataFile}
                     .pick();
        if (!reason.isEmpty()) *error += QStringLiteral(": ") + reason;
        return {};
    }
    QString reason;
    if (ExtractZipEntry(from + kYearZipFile, kYearDataFile, stagingFolder, true, &reason) &&
        QFileInfo(staged).isFile())
        return staged;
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

bool SwapInRestoredFile(const QString& stagedFile, const QString& yearFile, QString* error) {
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
    // A journal left by a writer that stopped must never meet the restored file.
    if (QFileInfo::exists(SqliteSideFiles(yearFile).constFirst()))
        SettleSqliteFile(yearFile, nullptr);
    for (const QString& side : SqliteSideFiles(yearFile)) QFile::remove(side);
    return ReplaceFileAtomically(stagedFile, yearFile, error);
}

}  // namespace vx
