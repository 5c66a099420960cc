#include "core/data/journalguard.h"

#include "core/data/heldpathvfs.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

namespace {

sqlite3_vfs* unixVfs = nullptr;

// The last bytes of a journal that records a super-journal: the name, then
// the name's length, its checksum and the journal's magic.
constexpr int kTrailerSize = 16;
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// The longest super-journal name the engine takes (the unix VFS's longest path).
constexpr int kLongestName = 512;
// "-mj", six hex digits, "9", two hex digits: the name the engine gives the
// super-journal of a commit, after its main database's.
constexpr std::string_view kSuperInfix = "-mj";
constexpr size_t kSuperDigits = 9;

// ---- names ----

std::string_view folderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view lastNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

bool isSuperJournalName(std::string_view name) {
    if (!isPlainName(name) || name.size() < kSuperInfix.size() + kSuperDigits) return false;
    const std::string_view digits = name.substr(name.size() - kSuperDigits);
    if (name.substr(name.size() - kSuperDigits - kSuperInfix.size(), kSuperInfix.size()) !=
        kSuperInfix)
        return false;
    return std::all_of(digits.begin(), digits.end(),
                       [](char digit) { return std::isxdigit(static_cast<unsigned char>(digit)); });
}

// ---- the recovery under way on this thread ----

// What the hot journal being rolled back recorded, and where its commit's
// files lie now. The engine closes the journal before it reads the
// super-journal, so this outlives it until the super-journal is closed or
// another journal is taken up.
struct Recovery {
    bool active = false;
    std::string recordedFolder;  // the folder part of the super-journal recorded
    std::string folder;          // the hot journal's own folder
    std::string super;           // the super-journal name the engine is given
    bool followable = false;     // false: that super-journal counts as gone
};
thread_local Recovery recovery;

// The super-journal this thread's engine is reading, while it decides whether
// to remove it: what it opens to read meanwhile is a journal it lists.
thread_local const char* superBeingRead = nullptr;

// Where a file a commit recorded lies now: one it recorded in the folder
// its super-journal lay in (recordedFolder) lies in that folder still, by
// whatever path the folder is reached now (folder).
std::string movedTo(std::string_view recorded, std::string_view recordedFolder,
                    std::string_view folder) {
    const std::string_view name = lastNameOf(recorded);
    if (folderOf(recorded) != recordedFolder || !isPlainName(name)) return std::string(recorded);
    return std::string(folder) + '/' + std::string(name);
}

// The same for the commit this thread's engine is rolling back.
std::string nowAt(std::string_view recorded) {
    return recovery.active ? movedTo(recorded, recovery.recordedFolder, recovery.folder)
                           : std::string(recorded);
}

// ---- notes ----

void note(RefusedOpen::Why why, const char* path, int error) {
    RefusedOpen refused;
    refused.path = QFile::decodeName(path);
    refused.why = why;
    refused.error = error;
    NoteRefusedOpen(refused);
}

// ---- trailers ----

quint32 bigEndian(const unsigned char* bytes) {
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
           quint32(bytes[3]);
}

void putBigEndian(unsigned char* bytes, quint32 value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The engine's checksum of a super-journal name: its bytes as signed chars.
quint32 checksumOf(std::string_view name) {
    quint32 sum = 0;
    for (const char c : name) sum += quint32(static_cast<int>(c));
    return sum;
}

// A journal's last bytes recording super, as the engine writes them.
std::string trailerRecording(std::string_view super) {
    std::string tail(super);
    unsigned char trailer[kTrailerSize];
    putBigEndian(trailer, quint32(super.size()));
    putBigEndian(trailer + 4, checksumOf(super));
    std::memcpy(trailer + 8, kJournalMagic, sizeof kJournalMagic);
    tail.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
    return tail;
}

// Reads amount bytes at offset of a journal, by its own means.
using ReadAt = int (*)(void* source, void* buffer, int amount, sqlite3_int64 offset);

// The super-journal name a journal of size records, read as the engine reads
// it: none (empty) where its last bytes record none, or a name whose checksum
// fails, which the engine takes as none too.
int recordedSuper(ReadAt read, void* source, sqlite3_int64 size, std::string* name) {
    name->clear();
    if (size < kTrailerSize) return SQLITE_OK;
    unsigned char trailer[kTrailerSize];
    int rc = read(source, trailer, kTrailerSize, size - kTrailerSize);
    if (rc != SQLITE_OK) return rc;
    const quint32 length = bigEndian(trailer);
    if (std::memcmp(trailer + 8, kJournalMagic, sizeof kJournalMagic) != 0 || length == 0 ||
        length > quint32(kLongestName) || sqlite3_int64(length) > size - kTrailerSize)
        return SQLITE_OK;
    std::string bytes(length, '\0');
    rc = read(source, bytes.data(), int(length), size - kTrailerSize - length);
    if (rc != SQLITE_OK) return rc;
    if (checksumOf(bytes) != bigEndian(trailer + 4)) return SQLITE_OK;
    name->assign(bytes.c_str());
    return SQLITE_OK;
}

// ---- the guarded journal ----

enum class Watched { OwnJournal, HotJournal, Super };

// One write to a save's journal: where, how much, and its bytes when short.
struct JournalWrite {
    sqlite3_int64 offset = -1;
    int amount = 0;
    char bytes[kLongestName] = {};
};

// A journal or super-journal the guard watches; the unix VFS's own file lies
// after it in the same allocation.
struct GuardedFile {
    sqlite3_file base;
    sqlite3_file* real;
    Watched kind;
    const char* name;  // valid until the file is closed
    // The super-journal name this process's engine wrote into its save's journal.
    char engineWrote[kLongestName + 1];
    JournalWrite recent[3];
    // The last bytes the engine is shown in place of the file's, from
    // shownFrom to the end, while it reads them.
    sqlite3_int64 shownFrom;
    int shownSize;
    char shown[kLongestName + kTrailerSize];
};

// A journal a super-journal lists, read once at its last bytes: the engine
// reads nothing else of it.
struct TailOnly {
    sqlite3_file base;
    int size;
    char content[kLongestName + kTrailerSize];
};

constexpr size_t aligned(size_t size) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    return (size + kAlign - 1) / kAlign * kAlign;
}

constexpr size_t kGuardSize = aligned(std::max(sizeof(GuardedFile), sizeof(TailOnly)));

GuardedFile* guarded(sqlite3_file* file) {
    return reinterpret_cast<GuardedFile*>(file);
}

sqlite3_file* realOf(sqlite3_file* file) {
    return guarded(file)->real;
}

int readReal(void* source, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = static_cast<sqlite3_file*>(source);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

void show(GuardedFile& file, sqlite3_int64 size, const std::string& tail) {
    file.shownFrom = size - sqlite3_int64(tail.size());
    file.shownSize = int(tail.size());
    std::memcpy(file.shown, tail.data(), tail.size());
}

// The super-journal a journal left by another process is taken to record:
// the one of the same last name in its own folder, where the engine gives
// such names; any other counts as gone.
int takeUpHotJournal(GuardedFile& file, sqlite3_int64 size, const std::string& recorded) {
    const std::string_view journal(file.name);
    const std::string_view name = lastNameOf(recorded);
    recovery = {true, std::string(folderOf(recorded)), std::string(folderOf(journal)), recorded,
                false};
    if (!isSuperJournalName(name)) return SQLITE_OK;
    recovery.super = recovery.folder + '/' + std::string(name);
    recovery.followable = true;
    if (recovery.super == recorded) return SQLITE_OK;
    const std::string tail = trailerRecording(recovery.super);
    if (recovery.super.size() > size_t(kLongestName) || sqlite3_int64(tail.size()) > size) {
        note(RefusedOpen::Why::CannotOpen, file.name, ENAMETOOLONG);
        return SQLITE_CANTOPEN;
    }
    show(file, size, tail);
    return SQLITE_OK;
}

// The engine begins to read what a journal records at its end: decides what
// it is shown there.
int decideShownTail(GuardedFile& file, sqlite3_int64 size) {
    std::string recorded;
    const int rc = recordedSuper(readReal, file.real, size, &recorded);
    if (rc != SQLITE_OK || recorded.empty()) return rc;
    if (file.kind == Watched::HotJournal) return takeUpHotJournal(file, size, recorded);
    recovery = {};
    if (recorded == file.engineWrote) return SQLITE_OK;
    // A name this save never wrote: its rollback plays back what it wrote,
    // with no super-journal (a length of none).
    show(file, size, std::string(kTrailerSize, '\0'));
    return SQLITE_OK;
}

// The engine's write of the super-journal name into its save's journal: the
// name, its length, its checksum, then the magic (this write).
void rememberWrite(GuardedFile& file, const void* data, int amount, sqlite3_int64 offset) {
    if (amount == 8 && std::memcmp(data, kJournalMagic, 8) == 0) {
        const JournalWrite& name = file.recent[0];
        const JournalWrite& length = file.recent[1];
        const JournalWrite& checksum = file.recent[2];
        if (checksum.offset == offset - 4 && checksum.amount == 4 && length.offset == offset - 8 &&
            length.amount == 4 &&
            bigEndian(reinterpret_cast<const unsigned char*>(length.bytes)) ==
                quint32(name.amount) &&
            name.offset == offset - 8 - name.amount && name.amount <= kLongestName) {
            std::memset(file.engineWrote, 0, sizeof file.engineWrote);
            std::memcpy(file.engineWrote, name.bytes, size_t(name.amount));
        }
    }
    file.recent[0] = file.recent[1];
    file.recent[1] = file.recent[2];
    JournalWrite& write = file.recent[2];
    write.offset = offset;
    write.amount = amount;
    if (amount <= kLongestName) std::memcpy(write.bytes, data, size_t(amount));
}

// ---- the guarded file's methods, each the unix file's ----

int closeGuarded(sqlite3_file* file) {
    GuardedFile* own = guarded(file);
    if (own->kind == Watched::Super && superBeingRead == own->name) {
        superBeingRead = nullptr;
        recovery = {};
    }
    return own->real->pMethods->xClose(own->real);
}

int readGuarded(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    GuardedFile* own = guarded(file);
    if (own->kind == Watched::Super) return readReal(own->real, buffer, amount, offset);
    // The engine reads a journal's record of its super-journal from its last
    // sixteen bytes on: the length first.
    if (amount == 4) {
        sqlite3_int64 size = 0;
        const int rc = own->real->pMethods->xFileSize(own->real, &size);
        if (rc != SQLITE_OK) return rc;
        if (offset == size - kTrailerSize) {
            own->shownFrom = -1;
            const int decided = decideShownTail(*own, size);
            if (decided != SQLITE_OK) return decided;
        }
    }
    if (own->shownFrom >= 0 && offset >= own->shownFrom &&
        offset + amount <= own->shownFrom + own->shownSize) {
        std::memcpy(buffer, own->shown + (offset - own->shownFrom), size_t(amount));
        return SQLITE_OK;
    }
    own->shownFrom = -1;
    return readReal(own->real, buffer, amount, offset);
}

int writeGuarded(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    GuardedFile* own = guarded(file);
    own->shownFrom = -1;
    if (own->kind == Watched::OwnJournal) rememberWrite(*own, data, amount, offset);
    return own->real->pMethods->xWrite(own->real, data, amount, offset);
}
int truncateGuarded(sqlite3_file* file, sqlite3_int64 size) {
    guarded(file)->shownFrom = -1;
    return realOf(file)->pMethods->xTruncate(realOf(file), size);
}
int syncGuarded(sqlite3_file* file, int flags) {
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}
int fileSizeGuarded(sqlite3_file* file, sqlite3_int64* size) {
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}
int lockGuarded(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xLock(realOf(file), level);
}
int unlockGuarded(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}
int checkReservedGuarded(sqlite3_file* file, int* reserved) {
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), reserved);
}
int fileControlGuarded(sqlite3_file* file, int op, void* argument) {
    return realOf(file)->pMethods->xFileControl(realOf(file), op, argument);
}
int sectorSizeGuarded(sqlite3_file* file) {
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}
int deviceGuarded(sqlite3_file* file) {
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}

// Journals are never mapped nor shared in memory: version 1 is all they use.
const sqlite3_io_methods kGuardedMethods = {1,
                                            closeGuarded,
                                            readGuarded,
                                            writeGuarded,
                                            truncateGuarded,
                                            syncGuarded,
                                            fileSizeGuarded,
                                            lockGuarded,
                                            unlockGuarded,
                                            checkReservedGuarded,
                                            fileControlGuarded,
                                            sectorSizeGuarded,
                                            deviceGuarded,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr};

// ---- the listed journal's last bytes ----

TailOnly* tailOnly(sqlite3_file* file) {
    return reinterpret_cast<TailOnly*>(file);
}

int closeTailOnly(sqlite3_file*) {
    return SQLITE_OK;
}
int readTailOnly(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    const TailOnly* own = tailOnly(file);
    if (offset < 0 || offset + amount > own->size) {
        std::memset(buffer, 0, size_t(amount));
        return SQLITE_IOERR_SHORT_READ;
    }
    std::memcpy(buffer, own->content + offset, size_t(amount));
    return SQLITE_OK;
}
int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}
int refuseTruncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}
int syncNothing(sqlite3_file*, int) {
    return SQLITE_OK;
}
int sizeOfTailOnly(sqlite3_file* file, sqlite3_int64* size) {
    *size = tailOnly(file)->size;
    return SQLITE_OK;
}
int lockNothing(sqlite3_file*, int) {
    return SQLITE_OK;
}
int noReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}
int noFileControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}
int sectorOf512(sqlite3_file*) {
    return 512;
}
int noCharacteristics(sqlite3_file*) {
    return 0;
}

const sqlite3_io_methods kTailOnlyMethods = {1,
                                             closeTailOnly,
                                             readTailOnly,
                                             refuseWrite,
                                             refuseTruncate,
                                             syncNothing,
                                             sizeOfTailOnly,
                                             lockNothing,
                                             lockNothing,
                                             noReservedLock,
                                             noFileControl,
                                             sectorOf512,
                                             noCharacteristics,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             nullptr};

int readDescriptor(void* source, void* buffer, int amount, sqlite3_int64 offset) {
    const int fd = *static_cast<int*>(source);
    const ssize_t got = ::pread(fd, buffer, size_t(amount), off_t(offset));
    return got == amount ? SQLITE_OK : SQLITE_IOERR_READ;
}

// The super-journal name the journal at path records, read from its last
// bytes alone; none where no regular file lies there, reached through no link.
std::string recordedAt(const std::string& path) {
    const int fd = OpenRegularFileNoLinks(path.c_str());
    if (fd < 0) return {};
    std::string recorded;
    struct stat info {};
    int source = fd;
    if (::fstat(fd, &info) == 0) recordedSuper(readDescriptor, &source, info.st_size, &recorded);
    ::close(fd);
    return recorded;
}

// What a journal a super-journal lists records, both where its commit's
// files lie now.
std::string recordedByListed(const char* listed) {
    const std::string recorded = recordedAt(nowAt(listed));
    return recorded.empty() ? recorded : nowAt(recorded);
}

// A journal a super-journal lists, opened as its last bytes: the name it
// records, seen from where its commit's files lie now.
int openTailOnly(const char* listed, sqlite3_file* file, int* outFlags) {
    TailOnly* own = new (file) TailOnly{};
    const std::string recorded = recordedByListed(listed);
    if (!recorded.empty() && recorded.size() <= size_t(kLongestName)) {
        const std::string tail = trailerRecording(recorded);
        std::memcpy(own->content, tail.data(), tail.size());
        own->size = int(tail.size());
    }
    own->base.pMethods = &kTailOnlyMethods;
    if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

// ---- the VFS's calls ----

int openWatched(const char* name, sqlite3_file* file, int flags, int* outFlags, Watched kind) {
    GuardedFile* own = new (file) GuardedFile{};
    own->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kGuardSize);
    own->kind = kind;
    own->name = name;
    own->shownFrom = -1;
    int opened = 0;
    const quint64 notes = RefusedOpenNotes();
    const int rc = unixVfs->xOpen(unixVfs, name, own->real, flags, &opened);
    const int error = errno;
    if (outFlags) *outFlags = opened;
    if (rc != SQLITE_OK) {
        own->base.pMethods = nullptr;
        // What lay there instead of a file is told already; a journal gone
        // meanwhile (its writer finished) is no fault, and the engine goes on.
        if (RefusedOpenNotes() != notes || error == ENOENT) return rc;
        note(RefusedOpen::Why::CannotOpen, name, error);
        // The engine takes a journal it cannot open as none and would read
        // the database half-written: one this user may not read holds it back.
        if (kind == Watched::HotJournal && (error == EACCES || error == EPERM)) return SQLITE_PERM;
        return rc;
    }
    own->base.pMethods = &kGuardedMethods;
    // A hot journal this user may only read cannot be rolled back.
    if (kind == Watched::HotJournal && (flags & SQLITE_OPEN_READWRITE) &&
        (opened & SQLITE_OPEN_READONLY))
        note(RefusedOpen::Why::CannotWrite, name, EACCES);
    if (kind == Watched::Super) superBeingRead = name;
    return SQLITE_OK;
}

// A save's journal is a new file: a file a clerk left at its name (any
// content, a second name of another file) would otherwise be taken up as it
// is, and its stale end read back as this save's own.
int openSavesJournal(const char* name, sqlite3_file* file, int flags, int* outFlags) {
    recovery = {};
    const int removed = unixVfs->xDelete(unixVfs, name, 0);
    if (removed != SQLITE_OK && removed != SQLITE_IOERR_DELETE_NOENT) {
        note(RefusedOpen::Why::CannotRemove, name, errno);
        return SQLITE_IOERR_DELETE;
    }
    return openWatched(name, file, flags | SQLITE_OPEN_EXCLUSIVE, outFlags, Watched::OwnJournal);
}

int openGuarded(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // The engine opens, to read, the super-journal and then each journal it
    // lists, all under the super-journal's flag.
    const bool readsSuper =
        (flags & SQLITE_OPEN_SUPER_JOURNAL) && (flags & SQLITE_OPEN_READONLY) && name;
    if (readsSuper && superBeingRead) return openTailOnly(name, file, outFlags);
    if (readsSuper) return openWatched(name, file, flags, outFlags, Watched::Super);
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && name) {
        if (flags & SQLITE_OPEN_CREATE) return openSavesJournal(name, file, flags, outFlags);
        recovery = {};
        return openWatched(name, file, flags, outFlags, Watched::HotJournal);
    }
    return unixVfs->xOpen(unixVfs, name, file, flags, outFlags);
}

int accessGuarded(sqlite3_vfs*, const char* name, int flags, int* result) {
    if (flags == SQLITE_ACCESS_EXISTS && superBeingRead) {
        const int fd = OpenRegularFileNoLinks(nowAt(name).c_str());
        *result = fd >= 0 ? 1 : 0;
        if (fd >= 0) ::close(fd);
        return SQLITE_OK;
    }
    if (flags == SQLITE_ACCESS_EXISTS && recovery.active && !recovery.followable &&
        recovery.super == name) {
        *result = 0;
        return SQLITE_OK;
    }
    return unixVfs->xAccess(unixVfs, name, flags, result);
}

int deleteGuarded(sqlite3_vfs*, const char* name, int syncFolder) {
    const int rc = unixVfs->xDelete(unixVfs, name, syncFolder);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_DELETE_NOENT)
        note(RefusedOpen::Why::CannotRemove, name, errno);
    return rc;
}

// ---- super-journals no journal needs ----

// The names of the super-journals the engine gave commits with database as
// their main file, in the folder held by fd.
std::vector<std::string> superJournalsOf(int fd, const std::string& database) {
    std::vector<std::string> names;
    const int copy = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0) ::close(copy);
        return names;
    }
    const std::string prefix = database + std::string(kSuperInfix);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() == prefix.size() + kSuperDigits &&
            name.substr(0, prefix.size()) == prefix && isSuperJournalName(name))
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// The journals a super-journal lists, read whole from the regular file name
// in the folder held by fd; none when it is no such file, or larger than a
// list of journals would be.
std::optional<std::vector<std::string>> listedIn(int fd, const std::string& name) {
    constexpr off_t kLargestList = 1 << 20;
    const int file = ::openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    struct stat info {};
    std::string content;
    if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestList) {
        content.resize(size_t(info.st_size));
        if (::pread(file, content.data(), content.size(), 0) != ssize_t(content.size()))
            info.st_mode = 0;
    } else {
        info.st_mode = 0;
    }
    ::close(file);
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    std::vector<std::string> listed;
    for (size_t from = 0; from < content.size();) {
        const size_t end = std::min(content.find('\0', from), content.size());
        if (end > from) listed.emplace_back(content.substr(from, end - from));
        from = end + 1;
    }
    return listed;
}

}  // namespace

void RemoveSettledSuperJournals(int folderFd, const QByteArray& database) {
    const std::string folder = HeldFolderPath(folderFd);
    if (folder.empty()) return;
    const std::string mainJournal = database.toStdString() + "-journal";
    for (const std::string& name : superJournalsOf(folderFd, database.toStdString())) {
        const std::optional<std::vector<std::string>> listed = listedIn(folderFd, name);
        if (!listed) continue;
        // The folder the commit lay in, by the path its main journal had.
        std::string recordedFolder = folder;
        for (const std::string& journal : *listed)
            if (lastNameOf(journal) == mainJournal) recordedFolder = folderOf(journal);
        const std::string self = folder + '/' + name;
        const bool needed = std::any_of(listed->begin(), listed->end(), [&](const auto& journal) {
            const std::string recorded = recordedAt(movedTo(journal, recordedFolder, folder));
            return !recorded.empty() && movedTo(recorded, recordedFolder, folder) == self;
        });
        if (!needed) ::unlinkat(folderFd, name.c_str(), 0);
    }
}

void GuardJournals(sqlite3_vfs* vfs, sqlite3_vfs* plain) {
    unixVfs = plain;
    vfs->szOsFile = int(kGuardSize) + plain->szOsFile;
    vfs->xOpen = openGuarded;
    vfs->xAccess = accessGuarded;
    vfs->xDelete = deleteGuarded;
}

}  // namespace vx
