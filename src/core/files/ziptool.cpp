/*
 * Adds one file to a zip, or extracts a zip into a folder, either whole or as one entry, for
 * callers that want a yes or no with a reason. RunZipTool checks the mode, waits for its input
 * file and hands over to addFile or extractAll; ExtractZipEntry finds one entry and writes only
 * that. Every helper reports through warn, which logs each problem and keeps the first one in a
 * function-static string. Each public call clears that string first, and finish hands it out and
 * clears it again. Extraction checks every entry's name, kind, repetition, clash and size before
 * it writes any.
 */
#include "core/files/ziptool.h"

#include "core/files/filewait.h"
#include "core/files/inifile.h"
#include "core/files/sharedfilewriter.h"
#include "core/files/sharedfolder.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QStringList>

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

namespace {

// Whole file from the start; the named constant came with later libzip versions.
#ifdef ZIP_LENGTH_TO_END
constexpr zip_int64_t kWholeFile = ZIP_LENGTH_TO_END;
#else
constexpr zip_int64_t kWholeFile = -1;
#endif

// The fastest deflate level: the database files zipped here are mostly empty
// pages and repeated codes, which it packs nearly as small as the default level
// in a fraction of the time. The entry stays plain deflate, read by any unzip.
constexpr zip_uint32_t kDeflateLevel = 1;

// Deleter for an archive that was not closed: zip_discard drops it with its pending changes
// unwritten, so an early return leaves the zip on disk as it was.
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

// Why the current call failed; the first reason found is the one reported.
QString& failure() {
    // One reason shared by every call in the process; empty means that no problem has been found
    // yet.
    static QString reason;
    return reason;
}

// Logs every problem but keeps only the first as the failure, so a later warning that follows from
// it does not hide the cause.
void warn(const QString& what, const QString& path) {
    const QString text = what + QStringLiteral(": ") + QDir::toNativeSeparators(path);
    qWarning("zip: %s", qPrintable(text));
    if (failure().isEmpty()) failure() = text;
}

// The outcome of a public call, with its reason handed to the caller.
bool finish(bool ok, QString* error) {
    // On success the caller gets an empty text even when warnings were logged; either way the
    // reason is cleared for the next call.
    if (error) *error = ok ? QString() : failure();
    failure().clear();
    return ok;
}

// Turns a libzip error code, as zip_open or zip_fclose give it, into libzip's message through a
// temporary zip_error_t that is freed before returning.
QString errorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString repeatedEntryText(const QString& name) {
    return QStringLiteral("the zip holds more than one \"%1\"").arg(name);
}

// The first entry name the zip holds twice; the consistency check refuses
// such a zip, but only says that "a file already exists".
QString repeatedEntry(const QString& path) {
    // Opened without ZIP_CHECKCONS, so a zip that the consistency check refuses can still be
    // listed here; a zip that does not open gives an empty result.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    if (!archive) return QString();
    QSet<QByteArray> seen;
    QString repeated;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // Stops at the first name seen twice.
    for (zip_int64_t i = 0; i < count && repeated.isEmpty(); ++i) {
        // Names are compared as the raw bytes stored, and a null name counts as empty. The name
        // decoded by ZIP_FL_ENC_GUESS is read only for the report.
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const QByteArray name = raw ? QByteArray(raw) : QByteArray();
        if (seen.contains(name))
            repeated = QString::fromUtf8(
                zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
        seen.insert(name);
    }
    zip_discard(archive);
    return repeated;
}

Archive openArchive(const QString& path, int flags, const QString& shown = QString()) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), flags, &error);
    if (archive) return Archive(archive);
    // Only ZIP_ER_EXISTS leads to repeatedEntry, so the report names the entry held twice instead
    // of libzip's general message. When no repeat is found, libzip's text stands.
    const QString repeated = error == ZIP_ER_EXISTS ? repeatedEntry(path) : QString();
    warn(repeated.isEmpty() ? errorText(error) : repeatedEntryText(repeated),
         shown.isEmpty() ? path : shown);
    return Archive();
}

// Writes the archive's changes through libzip's temporary file and rename.
bool closeArchive(Archive archive, const QString& path) {
    // On failure the archive stays owned here: its error text is read first, and then
    // ArchiveDiscard drops it.
    if (zip_close(archive.get()) != 0) {
        warn(QString::fromLocal8Bit(zip_strerror(archive.get())), path);
        return false;
    }
    // zip_close has freed the archive; releasing it keeps the deleter from freeing it a second
    // time.
    archive.release();
    return true;
}

// The zip is reached through its folder held open, and only a regular file
// (or none) in its place is read and replaced: libzip writes beside it and
// renames within that folder.
bool addFile(bool overwrite, const QString& zipFile, const QString& file) {
    QString problem;
    const FolderHandle folder =
        OpenSharedFolder(QFileInfo(zipFile).absolutePath(), false, &problem);
    const QString zipName = QFileInfo(zipFile).fileName();
    // A problem from opening the folder, or from what SharedFileProblem finds under the zip's name
    // in it, stops the call before libzip sees any path.
    if (folder.isValid()) problem = SharedFileProblem(folder.fd(), zipName, zipFile);
    if (!problem.isEmpty()) {
        // Stored without warn, so this reason is not logged here.
        if (failure().isEmpty()) failure() = problem;
        return false;
    }
    // The zip is named through the held folder, so libzip's open, its temporary file and its
    // rename all take place in that folder; zipFile is only the name shown in messages.
    const QString pinned = PathThroughFolder(folder.fd(), zipName);
    // ZIP_CREATE: a missing zip is made new, and an existing one is opened for changes.
    Archive archive = openArchive(pinned, ZIP_CREATE, zipFile);
    if (!archive) return false;
    // Offset 0 and kWholeFile take the whole input file; libzip reads it when the archive is
    // closed.
    zip_source_t* source =
        zip_source_file(archive.get(), QFile::encodeName(file).constData(), 0, kWholeFile);
    if (!source) {
        warn(QString::fromLocal8Bit(zip_strerror(archive.get())), file);
        return false;
    }
    // Only the file's own name goes in, at the top of the zip: adding /x/y/data.db stores data.db.
    const QByteArray name = QFileInfo(file).fileName().toUtf8();
    // Without overwrite, an entry of that name already in the zip makes zip_file_add fail and the
    // call report it; with overwrite, the old entry is replaced.
    const zip_flags_t flags = ZIP_FL_ENC_UTF_8 | (overwrite ? ZIP_FL_OVERWRITE : 0);
    const zip_int64_t index = zip_file_add(archive.get(), name.constData(), source, flags);
    if (index < 0) {
        warn(QString::fromLocal8Bit(zip_strerror(archive.get())), zipFile);
        // A failed zip_file_add leaves the source with the caller, so it is freed here; after a
        // success the archive owns it.
        zip_source_free(source);
        return false;
    }
    if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 kDeflateLevel) != 0) {
        warn(QString::fromLocal8Bit(zip_strerror(archive.get())), zipFile);
        return false;
    }
    // Taken from the zip as it stands, before closing replaces it, and applied to the file that
    // closing wrote.
    const ReplacementShare share(folder.fd(), zipName);
    if (!closeArchive(std::move(archive), zipFile)) return false;
    share.applyTo(pinned);
    return true;
}

QString entryName(zip_t* archive, zip_uint64_t index) {
    // A name libzip cannot give becomes empty, which safeRelativePath refuses.
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

bool isLink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // An entry whose attributes cannot be read counts as a link and is therefore refused.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return true;
    // Unix zips keep the file mode in the upper 16 bits: a link's mode 0120777 shifted down and
    // masked with S_IFMT gives S_IFLNK. Entries made on other systems never count as links.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

qint64 entryLimitBytes() {
    // Read afresh on every call, so the current setting in System.ini applies.
    return ZipEntryLimitBytes(state().AppFolder + QStringLiteral("/System.ini"));
}

// The entry's declared size; an entry that does not say is taken as too large.
std::optional<zip_uint64_t> declaredSize(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    return stat.size;
}

// Refuses, before anything is written, an entry larger than the setting allows
// or than the free space of the folder it goes to.
bool sizeAllowed(zip_t* archive, zip_uint64_t index, const QString& folder,
                 const QString& zipFile) {
    const std::optional<zip_uint64_t> size = declaredSize(archive, index);
    const qint64 limit = entryLimitBytes();
    // An unknown size fails the first test before *size is read. Example: with MaxZipEntryMB=50
    // the limit is 52428800 bytes, so a 60 MB entry is refused and the message says "larger than
    // 50 MB".
    if (!size || *size > static_cast<zip_uint64_t>(limit)) {
        warn(BilingualText{QStringLiteral("refused entry \"%1\", larger than %2 MB, in")
                               .arg(entryName(archive, index))
                               .arg(limit / (1024 * 1024)),
                           QStringLiteral("ไม่นำ \"%1\" ออก เพราะใหญ่เกิน %2 MB จาก")
                               .arg(entryName(archive, index))
                               .arg(limit / (1024 * 1024))}
                 .pick(),
             zipFile);
        return false;
    }
    QString existing = folder;
    // The target may not exist yet, so the loop walks up to the nearest existing folder to ask its
    // file system: /data/new/sub, then /data/new, then /data. It stops at the root, whose path()
    // is itself.
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path())
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    // A storage that cannot tell, being invalid or giving negative free bytes, lets the entry
    // through.
    if (storage.isValid() && storage.bytesAvailable() >= 0 &&
        *size > static_cast<zip_uint64_t>(storage.bytesAvailable())) {
        warn(DiskFullText(), folder);
        return false;
    }
    return true;
}

// A write that failed for want of space; errno may no longer tell.
bool noSpaceLeft(const QString& destination) {
    // Callers clear errno before the failing step, so a stale ENOSPC is not read. Otherwise less
    // than 64 KiB free (1 << 16 bytes) is taken as the cause.
    if (errno == ENOSPC) return true;
    const QStorageInfo storage(QFileInfo(destination).path());
    return storage.isValid() && storage.bytesAvailable() >= 0 &&
           storage.bytesAvailable() < (1 << 16);
}

// The entry's path below the target folder, or nothing when it would leave it.
std::optional<QString> safeRelativePath(const QString& name) {
    // Refused outright: empty names, names starting with either slash, any colon (as in a drive
    // letter such as C:), and any NUL.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return std::nullopt;
    QStringList parts;
    // Backslashes count as separators and empty parts are dropped. Example: "./a//b\c" gives
    // "a/b/c", "a/../b" is refused, and "./" gives an empty path, which callers skip.
    const QStringList components = QString(name)
                                       .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                       .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& component : components) {
        if (component == QLatin1String("..")) return std::nullopt;
        if (component != QLatin1String(".")) parts.append(component);
    }
    return parts.join(QLatin1Char('/'));
}

bool isInside(const QString& path, const QString& folder) {
    // The appended '/' keeps /data/target2 from counting as inside /data/target; both paths are
    // compared as given, so callers pass canonical ones.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// One entry to write: its index in the archive, its absolute destination, and whether its name
// ends in '/', which makes it a folder.
struct PlannedEntry {
    zip_uint64_t index = 0;
    QString destination;
    bool directory = false;
};

// Copies one entry into destination, replacing whatever file was there.
bool writeEntry(zip_t* archive, zip_uint64_t index, const QString& destination,
                const QString& zipFile) {
    const QFileInfo existing(destination);
    // A link at the destination is removed rather than written through, and a real folder there
    // cannot be replaced by a file.
    if ((existing.isSymLink() && !QFile::remove(destination)) ||
        (existing.isDir() && !existing.isSymLink())) {
        warn(QStringLiteral("cannot replace"), destination);
        return false;
    }
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry) {
        warn(QString::fromLocal8Bit(zip_strerror(archive)), destination);
        return false;
    }
    SharedFileWriter out(destination);
    QString reason;
    // A failed open becomes the reason, which skips the read loop and ends in cancelWriting.
    if (!out.open()) reason = out.errorString();
    // An entry whose data runs past the size it declared is cut off there.
    const zip_uint64_t allowed = std::min<zip_uint64_t>(
        declaredSize(archive, index).value_or(0), static_cast<zip_uint64_t>(entryLimitBytes()));
    zip_uint64_t written = 0;
    std::vector<char> buffer(1 << 16);
    while (reason.isEmpty()) {
        const zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
        // zip_fread gives 0 at the end of the entry's data.
        if (got == 0) break;
        // Cleared before each step so that noSpaceLeft sees only that step's errno.
        errno = 0;
        if (got < 0)
            reason = QString::fromLocal8Bit(zip_file_strerror(entry));
        else if ((written += static_cast<zip_uint64_t>(got)) > allowed)
            reason = QStringLiteral("the entry holds more than it declares");
        else if (out.write(buffer.data(), got) != got)
            reason = noSpaceLeft(destination) ? DiskFullText() : out.errorString();
    }
    // Closing reports a checksum mismatch found at the end of the data.
    if (const int closed = zip_fclose(entry); closed != 0 && reason.isEmpty())
        reason = errorText(closed);
    if (reason.isEmpty()) {
        errno = 0;
        if (out.commit()) return true;
        reason = noSpaceLeft(destination) ? DiskFullText() : out.errorString();
    } else {
        out.cancelWriting();
    }
    warn(QStringLiteral("cannot extract %1 (%2) from")
             .arg(QDir::toNativeSeparators(destination), reason),
         zipFile);
    return false;
}

// Makes the entry's parent folders and checks that no existing link leads
// them out of the target folder.
bool prepareParent(const QString& destination, const QString& canonicalTarget) {
    const QString parent = QFileInfo(destination).path();
    if (!MakeSharedFolder(parent)) return false;
    // The parent's canonical path resolves any links among its folders; one that leads outside the
    // target makes the entry refused.
    return isInside(QFileInfo(parent).canonicalFilePath(), canonicalTarget);
}

bool extractPlanned(zip_t* archive, const std::vector<PlannedEntry>& plan, const QString& folder,
                    const QString& zipFile) {
    // extractAll made the target before this point, so its canonical path exists to compare
    // against.
    const QString canonicalTarget = QFileInfo(folder).canonicalFilePath();
    for (const PlannedEntry& entry : plan) {
        // Folder entries carry no data: they are only made and checked.
        if (entry.directory) {
            if (!MakeSharedFolder(entry.destination) ||
                !isInside(QFileInfo(entry.destination).canonicalFilePath(), canonicalTarget)) {
                warn(QStringLiteral("refused, leaves the target folder"), entry.destination);
                return false;
            }
            continue;
        }
        if (!prepareParent(entry.destination, canonicalTarget)) {
            warn(QStringLiteral("refused, leaves the target folder"), entry.destination);
            return false;
        }
        // The first failing write stops the loop; the entries written before it stay written.
        if (!writeEntry(archive, entry.index, entry.destination, zipFile)) return false;
    }
    return true;
}

bool clashes(const PlannedEntry& entry, bool overwrite) {
    // Folders never clash. With overwrite off, anything existing at a file's destination refuses
    // the whole zip.
    if (entry.directory || overwrite || !QFileInfo::exists(entry.destination)) return false;
    warn(QStringLiteral("file exists and overwrite is off"), entry.destination);
    return true;
}

// Every entry checked before anything is written: one bad entry refuses all.
std::optional<std::vector<PlannedEntry>> planExtraction(zip_t* archive, const QString& zipFile,
                                                        const QString& folder, bool overwrite) {
    std::vector<PlannedEntry> plan;
    // Relative paths already planned, used to find two entries that resolve to one path.
    QSet<QString> planned;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString name = entryName(archive, index);
        const std::optional<QString> relative = safeRelativePath(name);
        if (!relative || isLink(archive, index)) {
            warn(QStringLiteral("refused entry \"%1\" in").arg(name), zipFile);
            return std::nullopt;
        }
        // A name of only "." parts and slashes, such as "./", names the target itself and is
        // skipped.
        if (relative->isEmpty()) continue;
        // Two entries for one file ("a" and "./a"): which one is meant is unclear.
        if (planned.contains(*relative)) {
            warn(repeatedEntryText(*relative), zipFile);
            return std::nullopt;
        }
        planned.insert(*relative);
        PlannedEntry entry{index, folder + QLatin1Char('/') + *relative,
                           name.endsWith(QLatin1Char('/'))};
        if (clashes(entry, overwrite)) return std::nullopt;
        // Only file entries are checked for size; folders take no space here.
        if (!entry.directory && !sizeAllowed(archive, index, folder, zipFile)) return std::nullopt;
        plan.push_back(entry);
    }
    // A zip of only folders, or of nothing at all, is refused.
    if (std::none_of(plan.begin(), plan.end(),
                     [](const PlannedEntry& e) { return !e.directory; })) {
        warn(QStringLiteral("the zip holds no file"), zipFile);
        return std::nullopt;
    }
    return plan;
}

bool extractAll(bool overwrite, const QString& zipFile, const QString& folder) {
    // ZIP_CHECKCONS refuses an inconsistent zip, and openArchive then names any entry that it
    // holds twice.
    Archive archive = openArchive(zipFile, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!archive) return false;
    // A clean absolute target, so that the destinations built from it and the isInside comparisons
    // use one form.
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const auto plan = planExtraction(archive.get(), zipFile, target, overwrite);
    if (!plan) return false;
    // The target is made only after the whole plan passes, so a refused zip leaves no folder
    // behind.
    if (!MakeSharedFolder(target)) {
        warn(QStringLiteral("cannot make the folder"), target);
        return false;
    }
    return extractPlanned(archive.get(), *plan, target, zipFile);
}

bool isBareFileName(const QString& name) {
    const std::optional<QString> relative = safeRelativePath(name);
    // Bare after cleaning: "data.db" and "./data.db" pass, while "sub/data.db" and "" do not.
    return relative && !relative->isEmpty() && !relative->contains(QLatin1Char('/'));
}

bool awaitInput(const QString& path) {
    // Whatever makes WaitForFile fail is reported as a missing file.
    if (WaitForFile(path)) return true;
    warn(QStringLiteral("no such file"), path);
    return false;
}

bool runZipTool(const QString& mode, bool overwrite, const QString& zipFile,
                const QString& target) {
    // Compared without case, so any casing of the two mode names is accepted.
    const QString upper = mode.toUpper();
    const bool adding = upper == kZipAdd.toUpper();
    if (!adding && upper != kZipExtract.toUpper()) {
        warn(QStringLiteral("unknown mode %1").arg(mode), zipFile);
        return false;
    }
    // Waits for the file that will be read: the file to add, or the zip to extract.
    if (!awaitInput(adding ? target : zipFile)) return false;
    return adding ? addFile(overwrite, zipFile, target) : extractAll(overwrite, zipFile, target);
}

// The entry named exactly entryName; without one, the one entry whose name
// differs only in case. Two entries of the name (or, without the exact name,
// two that differ only in case) leave it unclear which is meant: refused.
std::optional<zip_uint64_t> locateEntry(zip_t* archive, const QString& wanted,
                                        const QString& zipFile) {
    std::vector<zip_uint64_t> exact;
    std::vector<zip_uint64_t> caseless;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString name = entryName(archive, index);
        if (name == wanted)
            exact.push_back(index);
        else if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            caseless.push_back(index);
    }
    // Exact matches win over caseless ones. Example: with entries "Data.db" and "data.db", asking
    // for "data.db" finds one exact match and takes it, while asking for "DATA.DB" finds two
    // caseless matches and is refused as repeated.
    const std::vector<zip_uint64_t>& candidates = exact.empty() ? caseless : exact;
    if (candidates.size() == 1) return candidates.front();
    if (candidates.empty())
        warn(QStringLiteral("the zip does not hold \"%1\"").arg(wanted), zipFile);
    else
        warn(repeatedEntryText(wanted), zipFile);
    return std::nullopt;
}

bool extractZipEntry(const QString& zipFile, const QString& entryName, const QString& folder,
                     bool overwrite) {
    if (!isBareFileName(entryName)) {
        warn(QStringLiteral("not a bare file name \"%1\"").arg(entryName), zipFile);
        return false;
    }
    if (!awaitInput(zipFile)) return false;
    Archive archive = openArchive(zipFile, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!archive) return false;
    const std::optional<zip_uint64_t> found = locateEntry(archive.get(), entryName, zipFile);
    if (!found) return false;
    // A link is reported as not held, the same as a missing entry.
    if (isLink(archive.get(), *found)) {
        warn(QStringLiteral("the zip does not hold \"%1\"").arg(entryName), zipFile);
        return false;
    }
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    // Written under the name asked for, not the name stored: asking for "data.db" when the zip
    // holds "DATA.DB" writes target/data.db.
    const PlannedEntry entry{*found, target + QLatin1Char('/') + entryName, false};
    if (clashes(entry, overwrite)) return false;
    if (!sizeAllowed(archive.get(), entry.index, target, zipFile)) return false;
    // The target is made only after every check has passed.
    if (!MakeSharedFolder(target)) {
        warn(QStringLiteral("cannot make the folder"), target);
        return false;
    }
    return writeEntry(archive.get(), entry.index, entry.destination, zipFile);
}

}  // namespace

QString RepeatedZipEntryText(const QString& zipFile) {
    const QString repeated = repeatedEntry(zipFile);
    // Empty when the zip holds no name twice or cannot be opened.
    return repeated.isEmpty() ? QString()
                              : repeatedEntryText(repeated) + QStringLiteral(": ") +
                                    QDir::toNativeSeparators(zipFile);
}

QString DiskFullText() {
    return BilingualText{QStringLiteral("The disk is full"), QStringLiteral("พื้นที่บนดิสก์เต็ม")}.pick();
}

qint64 ZipEntryLimitBytes(const QString& iniFile) {
    bool ok = false;
    const qint64 megabytes =
        ReadIniValue(QStringLiteral("System"), QStringLiteral("MaxZipEntryMB"), iniFile, QString())
            .toLongLong(&ok);
    // A missing, non-numeric, zero or negative MaxZipEntryMB falls back to
    // kDefaultZipEntryLimitMB. Example: 200 gives 209715200 bytes.
    return (ok && megabytes > 0 ? megabytes : kDefaultZipEntryLimitMB) * 1024 * 1024;
}

bool RunZipTool(const QString& mode, bool overwrite, const QString& zipFile, const QString& target,
                QString* error) {
    // Cleared first, so that a reason left in the shared string by anything earlier is not
    // reported as this call's.
    failure().clear();
    return finish(runZipTool(mode, overwrite, zipFile, target), error);
}

bool ExtractZipEntry(const QString& zipFile, const QString& entryName, const QString& folder,
                     bool overwrite, QString* error) {
    failure().clear();
    return finish(extractZipEntry(zipFile, entryName, folder, overwrite), error);
}

}  // namespace vx
