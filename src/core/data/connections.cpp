#include "core/data/connections.h"

#include "core/data/columnfacts.h"
#include "core/data/dataerror.h"
#include "core/data/heldpathvfs.h"
#include "core/data/journalguard.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace vx {

namespace {

int lockWaitMs = kLockWaitMs;
// Another workstation's save holds the file for a few milliseconds; looking
// again this often finds the gap before the next save takes the file.
constexpr int kLockPollMs = 2;

// SQLite's own wait looks again after ever longer pauses (100 ms at the last),
// and under back-to-back saves of other workstations keeps missing the short
// gaps between them. This one looks every few milliseconds for the whole wait.
int waitForLock(void* waitMs, int attempt) {
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point since;
    if (attempt == 0) since = Clock::now();
    const auto limit = std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(waitMs));
    if (Clock::now() - since >= limit) return 0;
    sqlite3_sleep(kLockPollMs);
    return 1;
}

// A connection's file reached through its folder held open.
struct HeldFile {
    FolderHandle folder;
    QString path;
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
};

// Connections of other threads (a receipt's structure check) come and go
// beside the main thread's.
std::mutex& heldFilesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<QString, HeldFile>& heldFiles() {
    static std::map<QString, HeldFile> held;
    return held;
}

// The files attached to each connection, their folders held as long as it is open.
std::multimap<QString, HeldFile>& attachedFiles() {
    static std::multimap<QString, HeldFile> attached;
    return attached;
}

// A file of the shared program folder, which any clerk may swap.
bool liesInProgramFolder(const QString& filePath) {
    const QString program = state().AppFolder;
    if (program.isEmpty()) return false;
    const QString folder = QDir::cleanPath(QFileInfo(program).absoluteFilePath());
    return QDir::cleanPath(QFileInfo(filePath).absoluteFilePath()).startsWith(folder + u'/');
}

std::optional<struct stat> regularFileAt(const HeldFile& file) {
    struct stat info {};
    if (::fstatat(file.folder.fd(), file.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return info;
}

// The folder of filePath held open, with the regular file at its name.
HeldFile holdFolderOf(const QString& filePath) {
    const QFileInfo file(filePath);
    QString problem;
    bool blocked = false;
    HeldFile held{OpenSharedFolder(file.absolutePath(), false, &problem, &blocked),
                  file.absoluteFilePath(), QFile::encodeName(file.fileName())};
    if (held.folder.isValid())
        problem = SharedFileProblem(held.folder.fd(), file.fileName(), held.path);
    else if (!blocked)
        throw FileNotFoundError(filePath);
    if (!problem.isEmpty()) throw DataError(DataErrorNumber::CannotRead, problem, problem);
    const std::optional<struct stat> info = regularFileAt(held);
    if (!info) {
        // Swapped since it was looked at: told as what stands there now.
        const QString now = SharedFileProblem(held.folder.fd(), file.fileName(), held.path);
        if (!now.isEmpty()) throw DataError(DataErrorNumber::CannotRead, now, now);
        throw FileNotFoundError(filePath);
    }
    held.device = info->st_dev;
    held.inode = info->st_ino;
    return held;
}

// Nothing at filePath, or something there that is no regular file, named for
// what it is.
DataError notAFileError(const QString& filePath) {
    struct stat there {};
    if (::lstat(QFile::encodeName(filePath).constData(), &there) != 0)
        return FileNotFoundError(filePath);
    const QString problem = NotARegularFileText(filePath, there.st_mode);
    return DataError(DataErrorNumber::CannotRead, problem, problem);
}

// The super-journals of the database's cut-off commits that no journal
// needs any more go, under its write lock, taken only where it is free at
// once (no commit of it is under way then); another opening takes them
// where it is not. Nothing of it is told: the database opened.
void settleSuperJournals(const QSqlDatabase& db, int folderFd, const QByteArray& name) {
    sqlite3* handle = SqliteHandle(db);
    if (!handle) return;
    sqlite3_busy_handler(handle, nullptr, nullptr);
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        RemoveSettledSuperJournals(folderFd, name);
        // Nothing was written: a rollback ends the transaction in every case,
        // where a commit may meet another's lock and keep this one's.
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    TakeRefusedOpen();
}

QSqlDatabase addConnection(const QString& driver, const QString& connectionName) {
    if (driver == QLatin1String("QSQLITE") && !InstallHeldPathVfs())
        RaiseDataError(DataErrorNumber::CannotRead, HeldPathVfsMissingText());
    CloseConnection(connectionName);
    ClearColumnFactsCache();
    return QSqlDatabase::addDatabase(driver, connectionName);
}

// Opens the named connection and runs its set-up statements; on failure the
// connection goes. A connection that cannot be made at all is reported by
// unreachable when given.
QSqlDatabase openAndSetUp(const QString& connectionName, const QStringList& statements,
                          const std::function<DataError(const DataError&)>& unreachable = {},
                          const std::function<void(const QSqlDatabase&)>& opened = {}) {
    std::optional<DataError> failure;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        try {
            if (!db.open()) {
                const DataError error = DataErrorFromSql(db, db.lastError());
                throw unreachable ? unreachable(error) : error;
            }
            if (opened) opened(db);
            for (const QString& sql : statements) ExecuteSql(db, sql);
        } catch (const DataError& error) {
            failure = error;
        }
    }
    if (!failure) return QSqlDatabase::database(connectionName, false);
    CloseConnection(connectionName);
    throw *failure;
}

}  // namespace

QSqlDatabase OpenSqliteConnection(const QString& connectionName, const QString& filePath,
                                  const SqliteOpenOptions& options) {
    std::optional<HeldFile> held;
    // A path through a folder the caller holds is taken as it is.
    if ((options.throughHeldFolder || liesInProgramFolder(filePath)) &&
        !IsHeldPath(QFile::encodeName(filePath).constData()))
        held = holdFolderOf(filePath);
    else if (!QFileInfo(filePath).isFile())
        throw notAFileError(filePath);
    QString connectOptions =
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(options.busyTimeoutMs);
    if (options.readOnly) connectOptions += QStringLiteral(";QSQLITE_OPEN_READONLY");
    {
        QSqlDatabase db = addConnection(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(
            held ? PathThroughFolder(held->folder.fd(), QFile::decodeName(held->name)) : filePath);
        db.setConnectOptions(connectOptions);
    }
    // The held folder lives as long as the connection.
    const int folderFd = held ? held->folder.fd() : -1;
    const QByteArray name = held ? held->name : QByteArray();
    if (held) {
        const std::lock_guard lock(heldFilesMutex());
        heldFiles().insert_or_assign(connectionName, std::move(*held));
    }
    QStringList statements{QStringLiteral("PRAGMA foreign_keys = ") +
                               (options.foreignKeys ? QStringLiteral("ON") : QStringLiteral("OFF")),
                           QStringLiteral("PRAGMA synchronous = FULL"),
                           // Reading the schema here finds a file that is no database.
                           QStringLiteral("SELECT count(*) FROM sqlite_master")};
    if (!options.readOnly) statements.prepend(QStringLiteral("PRAGMA journal_mode = DELETE"));
    const auto waitOften = [wait = options.busyTimeoutMs](const QSqlDatabase& db) {
        if (sqlite3* handle = SqliteHandle(db))
            sqlite3_busy_handler(handle, waitForLock,
                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(wait)));
    };
    const QSqlDatabase db = openAndSetUp(connectionName, statements, {}, waitOften);
    if (folderFd >= 0 && !options.readOnly) {
        settleSuperJournals(db, folderFd, name);
        waitOften(db);
    }
    return db;
}

void AttachSqliteFile(const QSqlDatabase& db, const QString& filePath, const QString& alias) {
    RequirePlainIdentifier(alias);
    if (IsHeldPath(QFile::encodeName(filePath).constData())) {
        if (!QFileInfo(filePath).isFile()) throw FileNotFoundError(filePath);
        ExecuteSql(db, QStringLiteral("ATTACH DATABASE ? AS ") + alias, {filePath});
        return;
    }
    HeldFile held = holdFolderOf(filePath);
    const int folderFd = held.folder.fd();
    const QString reached = PathThroughFolder(folderFd, QFile::decodeName(held.name));
    // Known before the engine opens it, so that what it refuses there is
    // told by the folder's name.
    {
        const std::lock_guard lock(heldFilesMutex());
        attachedFiles().emplace(db.connectionName(), std::move(held));
    }
    try {
        ExecuteSql(db, QStringLiteral("ATTACH DATABASE ? AS ") + alias, {reached});
    } catch (const DataError&) {
        const std::lock_guard lock(heldFilesMutex());
        auto [first, last] = attachedFiles().equal_range(db.connectionName());
        for (auto file = first; file != last; ++file)
            if (file->second.folder.fd() == folderFd) {
                attachedFiles().erase(file);
                break;
            }
        throw;
    }
}

QString ShownSqlitePaths(const QString& text) {
    static const QRegularExpression heldFolder(QStringLiteral("/proc/self/fd/(\\d+)(?![0-9])"));
    const std::lock_guard lock(heldFilesMutex());
    const auto shownFolder = [](int fd) -> std::optional<QString> {
        for (const auto& [name, file] : heldFiles())
            if (file.folder.fd() == fd) return QFileInfo(file.path).absolutePath();
        for (const auto& [name, file] : attachedFiles())
            if (file.folder.fd() == fd) return QFileInfo(file.path).absolutePath();
        return std::nullopt;
    };
    QString shown;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator held = heldFolder.globalMatch(text); held.hasNext();) {
        const QRegularExpressionMatch match = held.next();
        const std::optional<QString> folder = shownFolder(match.captured(1).toInt());
        shown += text.mid(from, match.capturedStart() - from) +
                 (folder ? QDir::toNativeSeparators(*folder) : match.captured());
        from = match.capturedEnd();
    }
    return shown + text.mid(from);
}

QString HeldPathVfsMissingText() {
    return ThaiThenEnglish(
        QStringLiteral("ไม่สามารถเตรียมการเปิดไฟล์ข้อมูลอย่างปลอดภัยได้ (SQLite %1 ไม่ยอมให้เปลี่ยนวิธีเปิดไฟล์) "
                       "โปรแกรมจึงไม่เปิดไฟล์ข้อมูลใดเลย กรุณาแจ้งผู้ดูแลระบบ")
            .arg(QString::fromLatin1(sqlite3_libversion())),
        QStringLiteral("The safe way of opening data files cannot be set up (SQLite %1 lets no "
                       "one replace how it opens files), so the program opens no data file. "
                       "Tell the system administrator.")
            .arg(QString::fromLatin1(sqlite3_libversion())));
}

QString SqliteFilePath(const QSqlDatabase& db) {
    const std::lock_guard lock(heldFilesMutex());
    const auto held = heldFiles().find(db.connectionName());
    return held == heldFiles().end() ? db.databaseName() : held->second.path;
}

bool SqliteFileInPlace(const QString& connectionName) {
    const std::lock_guard lock(heldFilesMutex());
    const auto held = heldFiles().find(connectionName);
    if (held == heldFiles().end()) return true;
    const std::optional<struct stat> info = regularFileAt(held->second);
    return info && info->st_dev == held->second.device && info->st_ino == held->second.inode;
}

int LockWaitMs() {
    return lockWaitMs;
}

void SetLockWaitMs(int ms) {
    lockWaitMs = ms;
}

PgTarget PgTargetFromState(const QString& database, const QString& schema) {
    const SharedState& s = state();
    PgTarget target;
    target.host = s.SqlServerName;
    target.port = s.SqlServerPort;
    target.user = s.DbUser;
    target.password = s.DbPassword;
    target.database = database;
    target.schema = schema;
    return target;
}

QSqlDatabase OpenPgConnection(const QString& connectionName, const PgTarget& target) {
    for (const QChar c : target.schema)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            RaiseDataError(DataErrorNumber::ProviderFailed,
                           QStringLiteral("Not a valid schema name: ") + target.schema);
    {
        QSqlDatabase db = addConnection(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(target.host);
        db.setPort(target.port);
        db.setUserName(target.user);
        db.setPassword(target.password);
        db.setDatabaseName(target.database);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    }
    QStringList statements{SqlDialect(SqlEngine::Postgres).lockWaitStatement(target.lockWaitMs)};
    if (!target.schema.isEmpty())
        statements.append(QStringLiteral("SET search_path TO \"") + target.schema +
                          QStringLiteral("\", public"));
    // The driver's own text is English and long; the clerk is told what to check.
    const auto unreachable = [&target](const DataError& error) {
        const QString english =
            QStringLiteral(
                "The database server %1 (port %2) could not be reached, or it refused "
                "the login of the user \"%3\". Check the server and the settings in %4.")
                .arg(target.host)
                .arg(target.port)
                .arg(target.user, SettingsFilePath());
        const QString thai =
            QStringLiteral(
                "ติดต่อเครื่องแม่ข่ายฐานข้อมูล %1 (พอร์ต %2) ไม่ได้ หรือเครื่องแม่ข่ายไม่ยอมให้ผู้ใช้ \"%3\" "
                "เข้าระบบ กรุณาตรวจสอบเครื่องแม่ข่ายและค่าที่ตั้งในไฟล์ %4")
                .arg(target.host)
                .arg(target.port)
                .arg(target.user, SettingsFilePath());
        const QString text = BilingualText{english, thai}.pick();
        return DataError(error.number(), text, text);
    };
    return openAndSetUp(connectionName, statements, unreachable);
}

void CloseConnection(const QString& connectionName) {
    ClearColumnFactsCache();
    ForgetTransactionState(connectionName);
    if (QSqlDatabase::contains(connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }
    // The folder is let go only once the engine has closed the file.
    const std::lock_guard lock(heldFilesMutex());
    heldFiles().erase(connectionName);
    attachedFiles().erase(connectionName);
}

}  // namespace vx
