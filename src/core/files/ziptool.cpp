#include "core/files/ziptool.h"

#include "core/files/filewait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <sys/stat.h>
#include <zip.h>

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

struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

void warn(const QString& what, const QString& path) {
    qWarning("zip: %s: %s", qPrintable(what), qPrintable(QDir::toNativeSeparators(path)));
}

Archive openArchive(const QString& path, int flags) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), flags, &error);
    if (!archive) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        warn(QString::fromLocal8Bit(zip_error_strerror(&reason)), path);
        zip_error_fini(&reason);
    }
    return Archive(archive);
}

// Writes the archive's changes through libzip's temporary file and rename.
bool closeArchive(Archive archive, const QString& path) {
    if (zip_close(archive.get()) != 0) {
        warn(QString::fromLocal8Bit(zip_strerror(archive.get())), path);
        return false;
    }
    archive.release();
    return true;
}

bool addFile(bool overwrite, const QString& zipFile, const QString& file) {
    Archive archive = openArchive(zipFile, ZIP_CREATE);
    if (!archive) return false;
    zip_source_t* source =
        zip_source_file(archive.get(), QFile::encodeName(file).constData(), 0, kWholeFile);
    if (!source) return false;
    const QByteArray name = QFileInfo(file).fileName().toUtf8();
    const zip_flags_t flags = ZIP_FL_ENC_UTF_8 | (overwrite ? ZIP_FL_OVERWRITE : 0);
    if (zip_file_add(archive.get(), name.constData(), source, flags) < 0) {
        warn(QString::fromLocal8Bit(zip_strerror(archive.get())), zipFile);
        zip_source_free(source);
        return false;
    }
    return closeArchive(std::move(archive), zipFile);
}

QString entryName(zip_t* archive, zip_uint64_t index) {
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

bool isLink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return true;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The entry's path below the target folder, or nothing when it would leave it.
std::optional<QString> safeRelativePath(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return std::nullopt;
    QStringList parts;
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
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

struct PlannedEntry {
    zip_uint64_t index = 0;
    QString destination;
    bool directory = false;
};

// Copies one entry into destination, replacing whatever file was there.
bool writeEntry(zip_t* archive, zip_uint64_t index, const QString& destination) {
    const QFileInfo existing(destination);
    if (existing.isSymLink() && !QFile::remove(destination)) return false;
    if (existing.isDir() && !existing.isSymLink()) return false;
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry) return false;
    QSaveFile out(destination);
    bool ok = out.open(QIODevice::WriteOnly);
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = out.write(buffer.data(), got) == got;
    }
    // Closing reports a checksum mismatch found at the end of the data.
    ok = zip_fclose(entry) == 0 && ok;
    if (!ok) {
        out.cancelWriting();
        warn(QStringLiteral("cannot extract"), destination);
        return false;
    }
    return out.commit();
}

// Makes the entry's parent folders and checks that no existing link leads
// them out of the target folder.
bool prepareParent(const QString& destination, const QString& canonicalTarget) {
    const QString parent = QFileInfo(destination).path();
    if (!QDir().mkpath(parent)) return false;
    return isInside(QFileInfo(parent).canonicalFilePath(), canonicalTarget);
}

bool extractPlanned(zip_t* archive, const std::vector<PlannedEntry>& plan, const QString& folder) {
    const QString canonicalTarget = QFileInfo(folder).canonicalFilePath();
    for (const PlannedEntry& entry : plan) {
        if (entry.directory) {
            if (!QDir().mkpath(entry.destination) ||
                !isInside(QFileInfo(entry.destination).canonicalFilePath(), canonicalTarget))
                return false;
            continue;
        }
        if (!prepareParent(entry.destination, canonicalTarget)) {
            warn(QStringLiteral("refused, leaves the target folder"), entry.destination);
            return false;
        }
        if (!writeEntry(archive, entry.index, entry.destination)) return false;
    }
    return true;
}

bool clashes(const PlannedEntry& entry, bool overwrite) {
    return !entry.directory && !overwrite && QFileInfo::exists(entry.destination);
}

// Every entry checked before anything is written: one bad entry refuses all.
std::optional<std::vector<PlannedEntry>> planExtraction(zip_t* archive, const QString& zipFile,
                                                        const QString& folder, bool overwrite) {
    std::vector<PlannedEntry> plan;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const QString name = entryName(archive, index);
        const std::optional<QString> relative = safeRelativePath(name);
        if (!relative || isLink(archive, index)) {
            warn(QStringLiteral("refused entry \"%1\" in").arg(name), zipFile);
            return std::nullopt;
        }
        if (relative->isEmpty()) continue;
        PlannedEntry entry{index, folder + QLatin1Char('/') + *relative,
                           name.endsWith(QLatin1Char('/'))};
        if (clashes(entry, overwrite)) return std::nullopt;
        plan.push_back(entry);
    }
    return plan;
}

bool extractAll(bool overwrite, const QString& zipFile, const QString& folder) {
    Archive archive = openArchive(zipFile, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!archive) return false;
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const auto plan = planExtraction(archive.get(), zipFile, target, overwrite);
    if (!plan || !QDir().mkpath(target)) return false;
    return extractPlanned(archive.get(), *plan, target);
}

bool isBareFileName(const QString& name) {
    const std::optional<QString> relative = safeRelativePath(name);
    return relative && !relative->isEmpty() && !relative->contains(QLatin1Char('/'));
}

}  // namespace

bool RunZipTool(const QString& mode, bool overwrite, const QString& zipFile,
                const QString& target) {
    const QString upper = mode.toUpper();
    const bool adding = upper == kZipAdd.toUpper();
    if (!adding && upper != kZipExtract.toUpper()) return false;
    if (!WaitForFile(adding ? target : zipFile)) return false;
    return adding ? addFile(overwrite, zipFile, target) : extractAll(overwrite, zipFile, target);
}

bool ExtractZipEntry(const QString& zipFile, const QString& entryName, const QString& folder,
                     bool overwrite) {
    if (!isBareFileName(entryName) || !WaitForFile(zipFile)) return false;
    Archive archive = openArchive(zipFile, ZIP_RDONLY | ZIP_CHECKCONS);
    if (!archive) return false;
    const zip_int64_t found = zip_name_locate(archive.get(), entryName.toUtf8().constData(),
                                              ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (found < 0 || isLink(archive.get(), static_cast<zip_uint64_t>(found))) return false;
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const PlannedEntry entry{static_cast<zip_uint64_t>(found),
                             target + QLatin1Char('/') + entryName, false};
    if (clashes(entry, overwrite) || !QDir().mkpath(target)) return false;
    return writeEntry(archive.get(), entry.index, entry.destination);
}

}  // namespace vx
