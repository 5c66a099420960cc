#include "core/data/connections.h"

#include "core/data/columnfacts.h"
#include "core/data/dataerror.h"
#include "core/data/heldpathvfs.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"

#include <QFileInfo>
#include <QSqlError>

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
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

QSqlDatabase addConnection(const QString& driver, const QString& connectionName) {
    InstallHeldPathVfs();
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
    if (!QFileInfo(filePath).isFile()) throw FileNotFoundError(filePath);
    QString connectOptions =
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(options.busyTimeoutMs);
    if (options.readOnly) connectOptions += QStringLiteral(";QSQLITE_OPEN_READONLY");
    {
        QSqlDatabase db = addConnection(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(filePath);
        db.setConnectOptions(connectOptions);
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
    return openAndSetUp(connectionName, statements, {}, waitOften);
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
    if (!QSqlDatabase::contains(connectionName)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

}  // namespace vx
