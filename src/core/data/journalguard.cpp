#include "core/data/journalguard.h"

#include "core/data/heldpathvfs.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

namespace vx {

namespace {

sqlite3_vfs* unixVfs = nullptr;

// The last bytes of a journal that records a super-journal: the name's
// length, the name's checksum and the journal's magic.
constexpr int kTrailerSize = 16;
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// "-mj", six hex digits, "9", two hex digits: the name the engine gives the
// super-journal of a commit, after its main database's.
constexpr std::string_view kSuperInfix = "-mj";
constexpr size_t kSuperDigits = 9;

// The super-journal this thread's engine is reading, while it decides whether
// to remove it: what it opens to read meanwhile is a journal it lists.
thread_local const char* superBeingRead = nullptr;

// One read of a journal: where, how much, and its first bytes.
struct JournalRead {
    sqlite3_int64 offset = -1;
    int amount = 0;
    unsigned char head[8] = {};
};

enum class Watched { OwnJournal, HotJournal, Super };

// A journal or super-journal the guard watches; the unix VFS's own file lies
// after it in the same allocation.
struct GuardedFile {
    sqlite3_file base;
    sqlite3_file* real;
    Watched kind;
    const char* name;  // valid until the file is closed
    JournalRead recent[3];
};

// A journal listed outside the super-journal's folder, never opened: it reads
// as one that records the super-journal.
struct PointingBack {
    sqlite3_file base;
    char* content;
    int size;
};

constexpr size_t aligned(size_t size) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    return (size + kAlign - 1) / kAlign * kAlign;
}

constexpr size_t kGuardSize = aligned(std::max(sizeof(GuardedFile), sizeof(PointingBack)));

GuardedFile* guarded(sqlite3_file* file) {
    return reinterpret_cast<GuardedFile*>(file);
}

sqlite3_file* realOf(sqlite3_file* file) {
    return guarded(file)->real;
}

// ---- names ----

// True when name lies in the folder of beside, by their names: the same
// folder part, and a last name of its own.
bool liesBeside(std::string_view name, std::string_view beside) {
    const size_t slash = beside.rfind('/');
    if (slash == std::string_view::npos) return false;
    const size_t leaf = slash + 1;
    if (name.size() <= leaf || name.substr(0, leaf) != beside.substr(0, leaf)) return false;
    const std::string_view last = name.substr(leaf);
    return last.find('/') == std::string_view::npos && last != "." && last != "..";
}

bool endsAsSuperJournal(std::string_view name) {
    if (name.size() < kSuperInfix.size() + kSuperDigits) return false;
    const std::string_view digits = name.substr(name.size() - kSuperDigits);
    if (name.substr(name.size() - kSuperDigits - kSuperInfix.size(), kSuperInfix.size()) !=
        kSuperInfix)
        return false;
    for (const char digit : digits)
        if (!std::isxdigit(static_cast<unsigned char>(digit))) return false;
    return true;
}

// A super-journal the program itself would go to for this journal: one the
// engine named, in the journal's own folder.
bool isOwnSuperJournal(std::string_view super, std::string_view journal) {
    return liesBeside(super, journal) && endsAsSuperJournal(super);
}

// ---- notes ----

void note(RefusedOpen::Why why, const char* path, int error, const QString& recorded = {}) {
    RefusedOpen refused;
    refused.path = QFile::decodeName(path);
    refused.why = why;
    refused.error = error;
    refused.recorded = recorded;
    NoteRefusedOpen(refused);
}

// ---- the hot journal's super-journal name ----

quint32 bigEndian(const unsigned char* bytes) {
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
           quint32(bytes[3]);
}

void remember(GuardedFile& file, const void* data, int amount, sqlite3_int64 offset) {
    file.recent[0] = file.recent[1];
    file.recent[1] = file.recent[2];
    JournalRead& read = file.recent[2];
    read.offset = offset;
    read.amount = amount;
    std::memcpy(read.head, data, size_t(std::min(amount, int(sizeof read.head))));
}

// True when the read of amount bytes at offset is the engine's read of the
// super-journal name: it has just read the trailer right after them (the
// length, which is amount, the checksum, then the magic).
bool readsSuperName(const GuardedFile& file, int amount, sqlite3_int64 offset) {
    const JournalRead& length = file.recent[0];
    const JournalRead& checksum = file.recent[1];
    const JournalRead& magic = file.recent[2];
    const sqlite3_int64 trailer = offset + amount;
    return amount > 0 && length.offset == trailer && length.amount == 4 &&
           bigEndian(length.head) == quint32(amount) && checksum.offset == trailer + 4 &&
           checksum.amount == 4 && magic.offset == trailer + 8 && magic.amount == 8 &&
           std::memcmp(magic.head, kJournalMagic, sizeof kJournalMagic) == 0;
}

// The name the engine takes from those bytes: none where the checksum fails
// (it then rolls back without a super-journal), else up to its first zero.
std::string_view superNameRead(const GuardedFile& file, const char* name, int amount) {
    quint32 sum = bigEndian(file.recent[1].head);
    for (int i = 0; i < amount; ++i) sum -= quint32(static_cast<int>(name[i]));
    if (sum != 0) return {};
    return std::string_view(name, ::strnlen(name, size_t(amount)));
}

// ---- the guarded file's methods, each the unix file's ----

int closeGuarded(sqlite3_file* file) {
    GuardedFile* own = guarded(file);
    if (own->kind == Watched::Super && superBeingRead == own->name) superBeingRead = nullptr;
    return own->real->pMethods->xClose(own->real);
}

int readGuarded(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    GuardedFile* own = guarded(file);
    const int rc = own->real->pMethods->xRead(own->real, buffer, amount, offset);
    if (rc != SQLITE_OK || own->kind != Watched::HotJournal) return rc;
    if (readsSuperName(*own, amount, offset)) {
        const std::string_view super =
            superNameRead(*own, static_cast<const char*>(buffer), amount);
        if (!super.empty() && !isOwnSuperJournal(super, own->name)) {
            note(RefusedOpen::Why::RecordedElsewhere, own->name, 0,
                 QFile::decodeName(QByteArray(super.data(), qsizetype(super.size()))));
            return SQLITE_CANTOPEN;
        }
    }
    remember(*own, buffer, amount, offset);
    return rc;
}

int writeGuarded(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    return realOf(file)->pMethods->xWrite(realOf(file), data, amount, offset);
}
int truncateGuarded(sqlite3_file* file, sqlite3_int64 size) {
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

// ---- the journal listed elsewhere ----

int closePointingBack(sqlite3_file* file) {
    sqlite3_free(reinterpret_cast<PointingBack*>(file)->content);
    return SQLITE_OK;
}
int readPointingBack(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    const PointingBack* own = reinterpret_cast<PointingBack*>(file);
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
int sizePointingBack(sqlite3_file* file, sqlite3_int64* size) {
    *size = reinterpret_cast<PointingBack*>(file)->size;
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

const sqlite3_io_methods kPointingBackMethods = {1,
                                                 closePointingBack,
                                                 readPointingBack,
                                                 refuseWrite,
                                                 refuseTruncate,
                                                 syncNothing,
                                                 sizePointingBack,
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

// A journal's tail that records super: the name, its length, its checksum
// and the magic, as the engine writes them.
int openPointingBack(sqlite3_file* file, const char* super, int* outFlags) {
    const int length = int(std::strlen(super));
    const int size = length + kTrailerSize;
    char* content = static_cast<char*>(sqlite3_malloc(size));
    if (!content) return SQLITE_NOMEM;
    quint32 sum = 0;
    for (int i = 0; i < length; ++i) sum += quint32(static_cast<int>(super[i]));
    std::memcpy(content, super, size_t(length));
    unsigned char* trailer = reinterpret_cast<unsigned char*>(content + length);
    for (int i = 0; i < 4; ++i) {
        trailer[i] = static_cast<unsigned char>(quint32(length) >> (24 - 8 * i));
        trailer[4 + i] = static_cast<unsigned char>(sum >> (24 - 8 * i));
    }
    std::memcpy(trailer + 8, kJournalMagic, sizeof kJournalMagic);
    PointingBack* own = new (file) PointingBack{};
    own->content = content;
    own->size = size;
    own->base.pMethods = &kPointingBackMethods;
    if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

// ---- the VFS's calls ----

int openWatched(const char* name, sqlite3_file* file, int flags, int* outFlags, Watched kind) {
    GuardedFile* own = new (file) GuardedFile{};
    own->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kGuardSize);
    own->kind = kind;
    own->name = name;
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

int openGuarded(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // The engine opens, to read, the super-journal and then each journal it
    // lists, all under the super-journal's flag.
    const bool readsSuper =
        (flags & SQLITE_OPEN_SUPER_JOURNAL) && (flags & SQLITE_OPEN_READONLY) && name;
    if (readsSuper && superBeingRead) {
        if (!liesBeside(name, superBeingRead))
            return openPointingBack(file, superBeingRead, outFlags);
        const quint64 notes = RefusedOpenNotes();
        const int rc = unixVfs->xOpen(unixVfs, name, file, flags, outFlags);
        const int error = errno;
        if (rc != SQLITE_OK && RefusedOpenNotes() == notes && error != ENOENT)
            note(RefusedOpen::Why::CannotOpen, name, error);
        return rc;
    }
    if (readsSuper) return openWatched(name, file, flags, outFlags, Watched::Super);
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && name)
        return openWatched(
            name, file, flags, outFlags,
            (flags & SQLITE_OPEN_CREATE) ? Watched::OwnJournal : Watched::HotJournal);
    return unixVfs->xOpen(unixVfs, name, file, flags, outFlags);
}

// While a super-journal is read, a journal it lists outside its folder is
// never looked at: it counts as there.
int accessGuarded(sqlite3_vfs*, const char* name, int flags, int* result) {
    if (superBeingRead && flags == SQLITE_ACCESS_EXISTS && !liesBeside(name, superBeingRead)) {
        *result = 1;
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

}  // namespace

void GuardJournals(sqlite3_vfs* vfs, sqlite3_vfs* plain) {
    unixVfs = plain;
    vfs->szOsFile = int(kGuardSize) + plain->szOsFile;
    vfs->xOpen = openGuarded;
    vfs->xAccess = accessGuarded;
    vfs->xDelete = deleteGuarded;
}

}  // namespace vx
