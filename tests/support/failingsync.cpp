/*
 * Puts a pass-through SQLite VFS over the default one, so that syncs can be made to fail on
 * demand. InstallFailingSyncDisk copies the default VFS, swaps in an open that wraps each file,
 * and registers the copy as the new default. Each wrapped file forwards every I/O method to the
 * real file except sync. A FailingSync sets the shared path fragment and zeroes the shared
 * counter, then clears the fragment when it ends, so syncs on matching paths fail only during its
 * life.
 */
#include "support/failingsync.h"

#include "core/data/heldpathvfs.h"

#include <sqlite3.h>

#include <QByteArray>

#include <atomic>

namespace vxtest {

namespace {

// Each file is the real one behind a header of its own: every method passes
// the call on, and a sync of a named file fails while one is asked for.
struct WrappedFile {
    // Must stay first: SQLite hands this header out as the file, and the methods cast it back to
    // WrappedFile.
    sqlite3_file base;
    // Points just past this struct, into the room that szOsFile adds for the real VFS's file.
    sqlite3_file* real;
    // Built with placement new in wrappedOpen and destroyed by hand in wrappedClose, because
    // SQLite supplies the memory raw.
    QByteArray path;
};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs wrappedVfs{};
sqlite3_io_methods wrappedMethods{};
// While this is empty, no sync fails.
QByteArray failingPart;
// Counts the syncs made to fail; it is atomic so that it can be bumped and read from different
// threads.
std::atomic<int> failures{0};

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<WrappedFile*>(file)->real;
}

int wrappedClose(sqlite3_file* file) {
    auto* wrapped = reinterpret_cast<WrappedFile*>(file);
    // A real file without methods never opened, so there is nothing to close.
    const int rc =
        wrapped->real->pMethods ? wrapped->real->pMethods->xClose(wrapped->real) : SQLITE_OK;
    wrapped->path.~QByteArray();
    return rc;
}
int wrappedRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), data, amount, offset);
}
int wrappedWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xWrite(real(f), data, amount, offset);
}
int wrappedTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
// A match anywhere in the path counts, so a fragment of a database's name also hits its journal
// and WAL files, whose names extend it.
int wrappedSync(sqlite3_file* f, int flags) {
    const QByteArray& path = reinterpret_cast<WrappedFile*>(f)->path;
    if (!failingPart.isEmpty() && path.contains(failingPart)) {
        ++failures;
        return SQLITE_IOERR_FSYNC;
    }
    return real(f)->pMethods->xSync(real(f), flags);
}
int wrappedFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int wrappedLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int wrappedUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int wrappedCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int wrappedFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int wrappedSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int wrappedDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int wrappedShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int wrappedShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void wrappedShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int wrappedShmUnmap(sqlite3_file* f, int remove) {
    return real(f)->pMethods->xShmUnmap(real(f), remove);
}
int wrappedFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int wrappedUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// The header's methods stay null until the real open succeeds. After a failed open SQLite
// therefore does not call back into the wrapper, and the path is never constructed.
int wrappedOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapped = reinterpret_cast<WrappedFile*>(file);
    wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
    wrapped->base.pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, wrapped->real, flags, outFlags);
    if (!wrapped->real->pMethods) return rc;
    new (&wrapped->path) QByteArray(name ? name : "");
    wrapped->base.pMethods = &wrappedMethods;
    return rc;
}

}  // namespace

void InstallFailingSyncDisk() {
    // Installs once; later calls return at once.
    if (realVfs) return;
    // Over the program's own VFS, which would otherwise be put over this one.
    vx::InstallHeldPathVfs();
    // The default at this point is the held-path VFS just installed, so the wrapper sits over it.
    realVfs = sqlite3_vfs_find(nullptr);
    wrappedVfs = *realVfs;
    wrappedVfs.zName = "failing-sync";
    wrappedVfs.pNext = nullptr;
    // Each file gets room for the wrapper followed by the real file, which wrappedOpen places at
    // wrapped + 1.
    wrappedVfs.szOsFile = int(sizeof(WrappedFile)) + realVfs->szOsFile;
    wrappedVfs.xOpen = wrappedOpen;
    // Version 3 makes SQLite use the shared-memory and memory-map methods too, each passed through
    // to the real file.
    wrappedMethods = {3,
                      wrappedClose,
                      wrappedRead,
                      wrappedWrite,
                      wrappedTruncate,
                      wrappedSync,
                      wrappedFileSize,
                      wrappedLock,
                      wrappedUnlock,
                      wrappedCheckReservedLock,
                      wrappedFileControl,
                      wrappedSectorSize,
                      wrappedDeviceCharacteristics,
                      wrappedShmMap,
                      wrappedShmLock,
                      wrappedShmBarrier,
                      wrappedShmUnmap,
                      wrappedFetch,
                      wrappedUnfetch};
    // Registered as the default, so connections opened afterwards use it.
    sqlite3_vfs_register(&wrappedVfs, 1);
}

// Resets the count, so failed() counts only the syncs failed while this object lives.
FailingSync::FailingSync(const QString& pathPart) {
    failures = 0;
    failingPart = pathPart.toUtf8();
}

FailingSync::~FailingSync() {
    failingPart.clear();
}

int FailingSync::failed() const {
    return failures;
}

}  // namespace vxtest
