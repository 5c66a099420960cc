#include "years/yearadmin/compaction.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearfileinuse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <optional>

namespace vx {

namespace {

constexpr int kBusyTimeoutMs = 5000;
const QString kGuardConnection = QStringLiteral("CompactionGuard");
const QString kSourceConnection = QStringLiteral("CompactionSource");
const QString kCopyConnection = QStringLiteral("CompactionCopy");

std::function<void(const QString&)>& stepObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

void stepDone(const char* step) {
    if (stepObserver()) stepObserver()(QString::fromLatin1(step));
}

// One file open for the compaction, closed on every path. Each gets a
// connection name of its own, so that the guard of one compaction is never
// replaced by another's in the same process.
class OpenFile {
public:
    OpenFile(const QString& name, const QString& path, bool readOnly,
             int busyTimeoutMs = kBusyTimeoutMs)
        : name_(name + QString::number(++opened())) {
        SqliteOpenOptions options;
        options.busyTimeoutMs = busyTimeoutMs;
        options.foreignKeys = false;
        options.readOnly = readOnly;
        options.throughHeldFolder = true;
        db_ = OpenSqliteConnection(name_, path, options);
    }
    ~OpenFile() {
        db_ = QSqlDatabase();
        CloseConnection(name_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const QSqlDatabase& db() const { return db_; }

private:
    static std::atomic<int>& opened() {
        static std::atomic<int> count{0};
        return count;
    }

    QString name_;
    QSqlDatabase db_;
};

QString lockedText() {
    return BilingualText{
        QStringLiteral("Another workstation is compacting this service year or saving to it. "
                       "Try again when it has finished."),
        QStringLiteral("มีเครื่องอื่นกำลังกระชับหรือบันทึกข้อมูลของปีที่ให้บริการนี้อยู่ "
                       "กรุณาลองใหม่อีกครั้งเมื่อเครื่องนั้นทำงานเสร็จแล้ว")}
        .pick();
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// The year's write lock, held on a connection of its own until it is
// released or the object goes.
class YearWriteLock {
public:
    YearWriteLock(const QString& yearFile, int waitMs) {
        // A compaction that waited while another put its copy in the year
        // file's place holds the lock of the file replaced: it takes the lock
        // again, on the file the year's name now gives.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::optional<FileIdentity> before = identityOf(yearFile);
            guard_ = std::make_unique<OpenFile>(kGuardConnection, yearFile, false, waitMs);
            try {
                ExecuteSql(guard_->db(), QStringLiteral("BEGIN IMMEDIATE"));
            } catch (const DataError& error) {
                guard_.reset();
                if (error.isLocked()) RaiseDataError(DataErrorNumber::Locked, lockedText());
                throw;
            }
            if (before && identityOf(yearFile) == before) return;
            release();
        }
        RaiseDataError(DataErrorNumber::Locked, lockedText());
    }
    ~YearWriteLock() { release(); }
    YearWriteLock(const YearWriteLock&) = delete;
    YearWriteLock& operator=(const YearWriteLock&) = delete;
    const QSqlDatabase& db() const { return guard_->db(); }

private:
    void release() {
        if (!guard_) return;
        QSqlQuery(guard_->db()).exec(QStringLiteral("ROLLBACK"));
        guard_.reset();
    }

    std::unique_ptr<OpenFile> guard_;
};

void removeWithSideFiles(const QString& path) {
    QFile::remove(path);
    for (const QString& side : SqliteSideFiles(path)) QFile::remove(side);
}

// Row counts of every table, to compare the compacted copy with its source.
QMap<QString, qint64> rowCounts(const QSqlDatabase& db) {
    QMap<QString, qint64> counts;
    QSqlQuery tables = ExecuteSql(
        db,
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        QSqlQuery count = ExecuteSql(db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
        count.next();
        counts.insert(table.toLower(), count.value(0).toLongLong());
    }
    return counts;
}

// The snapshot is read on a connection of its own: the guard's write lock
// lets readers in, and VACUUM INTO runs outside any transaction.
void snapshot(const QString& yearFile, const QString& copy) {
    try {
        OpenFile source(kSourceConnection, yearFile, true);
        // Made here first: the engine would write through a link left there.
        QString problem;
        if (!CreateNewSharedFile(copy, &problem))
            RaiseDataError(DataErrorNumber::Unspecified, problem);
        ExecuteSql(source.db(), QStringLiteral("VACUUM INTO ?"), {copy});
    } catch (const DataError&) {
        QFile::remove(copy);
        throw;
    }
    const QString problem = YearFileProblem(copy);
    if (problem.isEmpty()) return;
    QFile::remove(copy);
    RaiseDataError(DataErrorNumber::Damaged, problem);
}

void requireSameRows(const QSqlDatabase& source, const QString& copyPath) {
    const QMap<QString, qint64> before = rowCounts(source);
    OpenFile copy(kCopyConnection, copyPath, true);
    if (rowCounts(copy.db()) != before)
        RaiseDataError(DataErrorNumber::Unspecified,
                       QStringLiteral("The compacted copy does not hold the same rows."));
}

// A workstation that opened the year meanwhile would go on writing into the
// replaced file; its mark is made before it opens, so a last look finds it.
// The mark may be another clerk's on this very machine.
void requireUnused(const QString& yearFile) {
    QString cannotTell;
    if (!IsYearFileInUse(yearFile, &cannotTell)) return;
    if (!cannotTell.isEmpty()) RaiseDataError(DataErrorNumber::Unspecified, cannotTell);
    RaiseDataError(
        DataErrorNumber::Locked,
        BilingualText{QStringLiteral("The service year is open at another workstation or by "
                                     "another clerk."),
                      QStringLiteral("ปีที่ให้บริการนี้เปิดใช้อยู่ที่เครื่องอื่น หรือโดยผู้ใช้คนอื่น")}
            .pick());
}

void replace(const QString& copy, const QString& yearFile) {
    QString reason;
    if (!ReplaceFileAtomically(copy, yearFile, &reason))
        RaiseDataError(DataErrorNumber::Unspecified, reason);
}

// The year folder, held for the whole compaction: every file of it is opened,
// copied into, replaced and removed through this descriptor, so a folder or
// link another clerk swaps in for its name leads nothing elsewhere.
FolderHandle holdYearFolder(const QString& yearFile) {
    QString problem;
    FolderHandle folder = OpenSharedFolder(QFileInfo(yearFile).absolutePath(), false, &problem);
    if (folder.isValid()) return folder;
    if (!QFileInfo(yearFile).isSymLink() && !QFileInfo::exists(yearFile))
        throw FileNotFoundError(yearFile);
    RaiseDataError(DataErrorNumber::Unspecified, problem);
}

// Throws DataError, with the number the failure box shows, when the year file
// keeps its place; the second file is then gone. The second file lies in the
// year file's folder.
void compact(const QString& yearFile, const QString& secondFile) {
    const FolderHandle folder = holdYearFolder(yearFile);
    const QString year = PathThroughFolder(folder.fd(), QFileInfo(yearFile).fileName());
    const QString second = PathThroughFolder(folder.fd(), QFileInfo(secondFile).fileName());
    // A link or FIFO in the year file's place is neither read nor replaced.
    if (const QString problem =
            SharedFileProblem(folder.fd(), QFileInfo(yearFile).fileName(), yearFile);
        !problem.isEmpty())
        RaiseDataError(DataErrorNumber::Unspecified, problem);
    requireUnused(yearFile);
    stepDone("waiting");
    const YearWriteLock lock(year, kBusyTimeoutMs);
    stepDone("locked");
    removeWithSideFiles(second);
    try {
        snapshot(year, second);
        requireSameRows(lock.db(), second);
        stepDone("copied");
        requireUnused(yearFile);
        replace(second, year);
    } catch (...) {
        removeWithSideFiles(second);
        throw;
    }
}

}  // namespace

// The failure as the clerk is told it: the year folder by its name.
DataError shownFailure(const DataError& failure, const QString& yearFile) {
    return DataError(failure.number(), ShownWithFolderName(failure.description(),
                                                           QFileInfo(yearFile).absolutePath()));
}

bool CompactYearFile(const QString& yearFile, const QString& secondFile, QString* error) {
    try {
        compact(yearFile, secondFile);
        return true;
    } catch (const DataError& failure) {
        if (error) *error = shownFailure(failure, yearFile).description();
        return false;
    }
}

bool CompactDataFile(const QString& yearFile, const QString& secondFile) {
    SetBusyCursor(kPointerHourglass);
    std::optional<DataError> failure;
    try {
        compact(yearFile, secondFile);
    } catch (const DataError& error) {
        failure = shownFailure(error, yearFile);
    }
    SetBusyCursor(kPointerDefault);
    // The reason first, in the clerk's language; the failure's number on a
    // line of its own below the box's fixed words.
    if (failure)
        PlatformMessageBox(
            failure->description() +
                QStringLiteral("\n\nThere was a problem compacting your database.\n") +
                QString::number(failure->number()),
            QStringLiteral("Compact"), QStringLiteral("critical"));
    return !failure;
}

bool RemoveLeftoverCompactionCopy(const QString& yearFolder) {
    // Looked for and removed through the year folder held, so that a folder
    // swapped for a link meanwhile leads no removal elsewhere.
    QString problem;
    const FolderHandle folder = OpenSharedFolder(yearFolder, false, &problem);
    if (!folder.isValid())
        return !QFileInfo(yearFolder).isSymLink() && !QFileInfo::exists(yearFolder);
    const QString copy = PathThroughFolder(folder.fd(), kCompactionCopyFile);
    const auto present = [&] {
        if (QFileInfo::exists(copy)) return true;
        for (const QString& side : SqliteSideFiles(copy))
            if (QFileInfo::exists(side)) return true;
        return false;
    };
    if (!present()) return true;
    const QString yearFile = PathThroughFolder(folder.fd(), kYearDataFile);
    // Without the year file there is no lock to tell a running compaction by.
    if (!QFileInfo::exists(yearFile)) return false;
    try {
        const YearWriteLock lock(yearFile, 0);
        removeWithSideFiles(copy);
    } catch (const DataError&) {
        return false;
    }
    return !present();
}

void SetCompactionStepObserver(std::function<void(const QString& step)> observer) {
    stepObserver() = std::move(observer);
}

}  // namespace vx
