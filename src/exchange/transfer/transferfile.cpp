/*
 * Opens, names, fills the description of, zips and copies the files a transfer is made of.
 * ExtractTransferFile refuses a zip with any unsafe entry name, then extracts its one database
 * into a fresh work subfolder, and RemoveTransferFiles later takes the file away with that folder.
 * ZipTransferDatabase zips a database and reads the archive back before it is trusted. StageCopy
 * writes a whole copy beside target and PlaceCopy renames it in within target's folder;
 * CopyWholeFile runs the two in order, and RemovePlacedCopy undoes a placement only while the name
 * still holds the same device and inode. Work folders under Temp come through
 * OpenExchangeWorkFolder, which keeps Temp sticky.
 */
#include "exchange/transfer/transferfile.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedfilewriter.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "exchange/transfer/exchangemonth.h"
#include "exchange/transfer/outgoingcopy.h"
#include "exchange/transfer/workfiles.h"
#include "exchange/transfer/workowner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vx {

namespace {

// Any '/' in the month text becomes '_' so that the text can stand inside a file name.
QString monthPart(const QDate& month) {
    return BuddhistMonthText(month).replace(QLatin1Char('/'), QLatin1Char('_'));
}

// A null error pointer is ignored, so every caller may pass nullptr.
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// zip_discard closes without writing anything back; each archive here is opened read-only.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

// ZIP_CHECKCONS asks libzip to check the archive's consistency while opening it. On failure the
// libzip code becomes text: a repeated entry (ZIP_ER_EXISTS) gets RepeatedZipEntryText when that
// is non-empty, otherwise "path: reason". A null Archive is returned then.
Archive openZip(const QString& path, QString* error) {
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        const QString repeated = code == ZIP_ER_EXISTS ? RepeatedZipEntryText(path) : QString();
        setError(error, !repeated.isEmpty()
                            ? repeated
                            : QStringLiteral("%1: %2").arg(
                                  path, QString::fromUtf8(zip_error_strerror(&reason))));
        zip_error_fini(&reason);
    }
    return Archive(archive);
}

// An entry name with a folder part, a drive or a parent step.
bool isUnsafeEntry(const QString& name) {
    // Any '/', '\\' or ':' refuses the name, as do "." and ".." on their own, so "a/b.mdb" and
    // "C:x.mdb" are refused, while "x..mdb" passes.
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
           name.contains(QLatin1Char(':')) || name == QLatin1String("..") ||
           name == QLatin1String(".");
}

// Reads the entry through to its end; libzip checks its CRC there.
bool readsWhole(zip_t* archive, zip_uint64_t index, zip_uint64_t expectedSize) {
    // A size in the directory that differs from expectedSize fails before anything is read. The
    // loop ends with got 0 at a clean end and negative on a read error, such as a CRC mismatch;
    // only a clean end with exactly expectedSize bytes counts.
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0 || stat.size != expectedSize) return false;
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    char buffer[65536];
    zip_uint64_t total = 0;
    zip_int64_t got = 0;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0)
        total += static_cast<zip_uint64_t>(got);
    zip_fclose(file);
    return got == 0 && total == expectedSize;
}

// Makes parent when it is missing, then tries up to 10 names of the form prefix, '-', and the
// first 12 hex digits of a fresh UUID. It returns the full path of the first folder made, or empty
// text when all 10 tries fail.
QString makeMarkedSubfolder(const QString& prefix, const QString& parent) {
    QDir work(parent);
    if (!work.exists() && !MakeSharedFolder(work.path())) return QString();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString name =
            prefix + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (MakeMarkedFolder(work.path(), name)) return work.filePath(name);
    }
    return QString();
}

}  // namespace

QString NetworkBaseName(const QString& subHospitalCode, const QDate& month) {
    return subHospitalCode + QLatin1Char('_') + monthPart(month);
}

// Only Supra and One change the suffix, so the Network scope also ends in "_All".
QString CentralBaseName(const QString& code7, const QString& mainHospitalCode, const QDate& month,
                        TransferScope scope, const QString& hospitalCode) {
    QString suffix = QStringLiteral("_All");
    if (scope == TransferScope::Supra) suffix = QStringLiteral("_Supra");
    if (scope == TransferScope::One) suffix = QLatin1Char('_') + hospitalCode;
    return code7 + QLatin1Char('(') + mainHospitalCode + QStringLiteral(")_") + monthPart(month) +
           suffix;
}

// Only ASCII letters and digits pass; an empty code passes too, since all_of holds on an empty
// range.
bool FitsFileName(const QString& code) {
    return std::all_of(code.cbegin(), code.cend(),
                       [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
}

// Network has no description text and gets empty text.
QString ScopeDescription(TransferScope scope) {
    switch (scope) {
        case TransferScope::All:
            return QStringLiteral("ALL");
        case TransferScope::Supra:
            return QStringLiteral("SUPRA");
        case TransferScope::One:
            return QStringLiteral("SELECT");
        case TransferScope::Network:
            break;
    }
    return QString();
}

// Only the first row is read, by column position in the SELECT's order; an empty table raises
// NoCurrentRow.
TransferDescription ReadTransferDescription(const QSqlDatabase& transfer) {
    QSqlQuery q =
        ExecuteSql(transfer, QStringLiteral("SELECT Month, MainHospitalCode, MainHospitalName, "
                                            "SubHospitalCode, SubHospitalName, HospitalType, "
                                            "Description FROM TransferDescription LIMIT 1"));
    if (!q.next())
        RaiseDataError(DataErrorNumber::NoCurrentRow,
                       QStringLiteral("The transfer file has no description row."));
    TransferDescription row;
    row.month = q.value(0).toString();
    row.mainHospitalCode = q.value(1).toString();
    row.mainHospitalName = q.value(2).toString();
    row.subHospitalCode = q.value(3).toString();
    row.subHospitalName = q.value(4).toString();
    row.hospitalType = q.value(5).toString();
    row.description = q.value(6).toString();
    return row;
}

// An empty description is stored as a typed NULL string; every other field is stored as given,
// empty or not.
void WriteTransferDescription(const QSqlDatabase& transfer, const TransferDescription& row) {
    const auto orNull = [](const QString& text) {
        return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
    };
    ExecuteSql(transfer,
               QStringLiteral("INSERT INTO TransferDescription (Month, MainHospitalCode, "
                              "MainHospitalName, SubHospitalCode, SubHospitalName, HospitalType, "
                              "Description) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {row.month, row.mainHospitalCode, row.mainHospitalName, row.subHospitalCode,
                row.subHospitalName, row.hospitalType, orNull(row.description)});
}

std::optional<ExtractedTransfer> ExtractTransferFile(const QString& zipPath,
                                                     const QString& workFolder, QString* error) {
    const QString zipName = QFileInfo(zipPath).fileName();
    // The name must end in ".zip" in any letter case and have something before it: "A.ZIP" gives
    // base "A", while ".zip" alone is refused.
    if (!zipName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) || zipName.size() <= 4) {
        setError(error, QStringLiteral("not a zip file name: ") + zipName);
        return std::nullopt;
    }
    ExtractedTransfer opened;
    opened.baseName = zipName.left(zipName.size() - 4);
    // The database entry is named after the zip itself: "C_03_2548.zip" must hold "C_03_2548.mdb".
    const QString entry = opened.baseName + QStringLiteral(".mdb");
    {
        // Every entry is checked, not only the one to be extracted, and the archive closes at the
        // end of this block, before extraction starts.
        Archive archive = openZip(zipPath, error);
        if (!archive) return std::nullopt;
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const QString name = QString::fromUtf8(
                zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
            if (isUnsafeEntry(name)) {
                setError(error, QStringLiteral("refused entry \"%1\" in %2").arg(name, zipPath));
                return std::nullopt;
            }
        }
    }
    // Temp, however it is named, is made sticky with the folder.
    const bool inTemp = workFolder.isEmpty() ||
                        QDir::cleanPath(workFolder) == QDir::cleanPath(ExchangeWorkFolder());
    opened.folder = MakeWorkSubfolder(QStringLiteral("open"), inTemp ? QString() : workFolder);
    if (opened.folder.isEmpty()) {
        setError(error, WorkFolderUnwritableText(workFolder));
        return std::nullopt;
    }
    // The folder made for this opening is removed again when extraction fails, and the error names
    // that folder.
    if (!ExtractZipEntry(zipPath, entry, opened.folder, false, error)) {
        if (error) *error = ShownWorkText(*error, opened.folder);
        RemoveWorkFolder(opened.folder);
        return std::nullopt;
    }
    opened.databasePath = opened.folder + QLatin1Char('/') + entry;
    return opened;
}

void RemoveTransferFiles(const QString& databasePath) {
    if (databasePath.isEmpty()) return;
    // The database goes first, so that its folder can be empty when it is checked below.
    QFile::remove(databasePath);
    const QString folder = QFileInfo(databasePath).absolutePath();
    // Only a folder this module made for the file goes with it, and only when
    // its owner's mark is all that is left in it.
    const QString name = QFileInfo(folder).fileName();
    if (!HeldWorkFolderAt(folder) && !name.startsWith(QLatin1String("open-")) &&
        !name.startsWith(QLatin1String("export-")))
        return;
    if (!QDir(folder).isEmpty()) return;
    RemoveWorkFolder(folder);
}

bool ZipTransferDatabase(const QString& databasePath, const QString& zipPath, QString* error) {
    // After zipping, the archive is opened again: it must hold exactly one entry, under the
    // database's bare file name, and that entry must read through to the database file's size.
    if (!RunZipTool(kZipAdd, true, zipPath, databasePath, error)) {
        if (error) *error = ShownWorkText(*error, zipPath);
        return false;
    }
    Archive archive = openZip(zipPath, error);
    if (!archive) return false;
    const QString entry = QFileInfo(databasePath).fileName();
    const zip_int64_t index =
        zip_name_locate(archive.get(), entry.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    const bool whole = zip_get_num_entries(archive.get(), 0) == 1 && index >= 0 &&
                       readsWhole(archive.get(), static_cast<zip_uint64_t>(index),
                                  static_cast<zip_uint64_t>(QFileInfo(databasePath).size()));
    if (!whole) setError(error, QStringLiteral("the zip does not read back whole: ") + zipPath);
    // ShownWorkText wraps the text set just above, which names zipPath.
    if (!whole && error) *error = ShownWorkText(*error, zipPath);
    return whole;
}

// Any staged copy left from before is removed first. The source is opened as a regular file and
// copied in 1 MiB blocks; an empty block read before atEnd counts as failure. The staged path is
// returned on success; on failure the writer is cancelled and empty text is returned.
QString StageCopy(const QString& file, const QString& target, QString* error) {
    const QString staged = StagedCopyName(target);
    QFile::remove(staged);
    QString problem;
    const int fromFd = OpenRegularFileToRead(file, &problem);
    QFile from;
    // AutoCloseHandle hands the descriptor to QFile, which closes it with itself.
    if (fromFd >= 0) from.open(fromFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    SharedFileWriter out(staged);
    bool copied = from.isOpen() && out.open();
    while (copied && !from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        copied = !block.isEmpty() && out.write(block) == block.size();
    }
    if (copied && out.commit()) {
        // Best effort: a file system without owners (a memory stick) refuses it.
        ShareAsReplacement(staged, target);
        return staged;
    }
    out.cancelWriting();
    // The writer's own error text is shown when it was refused by something in the way; otherwise
    // the general cannot-write text is shown.
    setError(error, out.refusedInTheWay() ? out.errorString() : CannotWriteCopyText(target));
    return QString();
}

// The staged file is looked up by its file name alone in target's folder, so it must lie beside
// target, as StageCopy puts it. It must be a regular file, not followed through a link. On any
// failure the staged copy is removed.
bool PlaceCopy(const QString& staged, const QString& target, QString* error, PlacedCopy* placed) {
    // Renamed within the folder held open: a link in target's place is
    // refused, and one swapped in after the look is replaced, not followed.
    QString problem;
    bool blocked = false;
    const FolderHandle folder =
        OpenSharedFolder(QFileInfo(target).absolutePath(), false, &problem, &blocked);
    const QString name = QFileInfo(target).fileName();
    if (folder.isValid()) {
        problem = SharedFileProblem(folder.fd(), name, target);
        blocked = !problem.isEmpty();
    }
    struct stat file {};
    const QByteArray stagedName = QFile::encodeName(QFileInfo(staged).fileName());
    const bool known =
        folder.isValid() && !blocked &&
        ::fstatat(folder.fd(), stagedName.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(file.st_mode);
    // rename() replaces an existing target in one step: the name never
    // stands for a half-written file, nor for none at all.
    if (known && ::renameat(folder.fd(), stagedName.constData(), folder.fd(),
                            QFile::encodeName(name).constData()) == 0) {
        // The device and inode come from the fstatat taken before the rename; renameat keeps the
        // inode, so they name the placed file.
        if (placed) *placed = {target, quint64(file.st_dev), quint64(file.st_ino)};
        return true;
    }
    QFile::remove(staged);
    setError(error, blocked ? problem : CannotWriteCopyText(target));
    return false;
}

// Empty path or a failed stat does nothing; stat follows links, so a link now at the path is
// compared by the file it points to.
void RemovePlacedCopy(const PlacedCopy& copy) {
    if (copy.path.isEmpty()) return;
    struct stat file {};
    if (::stat(QFile::encodeName(copy.path).constData(), &file) != 0) return;
    if (quint64(file.st_dev) == copy.device && quint64(file.st_ino) == copy.inode)
        QFile::remove(copy.path);
}

// The error comes from whichever half failed; a failed stage never reaches PlaceCopy.
bool CopyWholeFile(const QString& file, const QString& target, QString* error) {
    const QString staged = StageCopy(file, target, error);
    return !staged.isEmpty() && PlaceCopy(staged, target, error);
}

QString ExchangeWorkFolder() {
    return state().AppFolder + QStringLiteral("/Temp");
}

FolderHandle OpenExchangeWorkFolder() {
    FolderHandle work = OpenSharedFolder(ExchangeWorkFolder(), true);
    // Temp holds only work folders: sticky, as /tmp is, so that no clerk
    // renames or removes another's.
    if (work.isValid()) KeepFolderSticky(work.fd());
    return work;
}

// Any parent other than the exact text of ExchangeWorkFolder(), such as "…/Temp/", gets a marked
// subfolder made by name instead of a held one.
QString MakeWorkSubfolder(const QString& prefix, const QString& parent) {
    if (!parent.isEmpty() && parent != ExchangeWorkFolder())
        return makeMarkedSubfolder(prefix, parent);
    const FolderHandle work = OpenExchangeWorkFolder();
    if (!work.isValid()) return QString();
    // The held folder is given to KeepHeldWorkFolder, whose returned path text is the result.
    return KeepHeldWorkFolder(HeldWorkFolder::makeIn(work.fd(), ExchangeWorkFolder(), prefix));
}

QString WorkFolderUnwritableText(const QString& workFolder) {
    // An empty workFolder is reported as Temp, in native separators; pick() chooses between the
    // English and the Thai text.
    const QString folder =
        QDir::toNativeSeparators(workFolder.isEmpty() ? ExchangeWorkFolder() : workFolder);
    return BilingualText{QStringLiteral("Cannot write in the work folder ") + folder +
                             QStringLiteral(". Check that it exists and may be written to."),
                         QStringLiteral("ไม่สามารถเขียนไฟล์ในโฟลเดอร์ทำงาน ") + folder +
                             QStringLiteral(" กรุณาตรวจสอบว่ามีโฟลเดอร์นี้และมีสิทธิ์เขียน")}
        .pick();
}

}  // namespace vx
