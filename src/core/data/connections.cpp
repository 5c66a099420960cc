#include "core/data/connections.h"

#include "core/data/columnfacts.h"
#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"

#include <QFileInfo>
#include <QSqlError>

#include <optional>

namespace vx {

namespace {

QSqlDatabase addConnection(const QString& driver, const QString& connectionName) {
    CloseConnection(connectionName);
    ClearColumnFactsCache();
    return QSqlDatabase::addDatabase(driver, connectionName);
}

// Opens the named connection and runs its set-up statements; on failure the
// connection goes.
QSqlDatabase openAndSetUp(const QString& connectionName, const QStringList& statements) {
    std::optional<DataError> failure;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        try {
            if (!db.open()) throw DataErrorFromSql(db, db.lastError());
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
    if (!QFileInfo(filePath).isFile()) {
        const QString text =
            QStringLiteral("Could not find file '") + filePath + QStringLiteral("'.");
        throw DataError(DataErrorNumber::FileNotFound, text, text);
    }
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
    return openAndSetUp(connectionName, statements);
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
    return openAndSetUp(connectionName, statements);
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
