/*
 * Builds each server test's PostgreSQL year. pgYearTarget points the test server at a schema named
 * after the year. createFreshPgYear drops any leftover schema and builds it again over a
 * short-lived setup connection. openYear then opens DataConnection on that schema, plus
 * SystemConnection on a SQLite system file when one is given. closeYear reverses this, dropping
 * the schema through DataConnection before closing it, and PgYearSession ties the same steps to a
 * test program folder it owns.
 */
#include "support/pgyear.h"

#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "yeardata/schema/schema.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

namespace vxtest {

namespace {
// Name of the schema-less connection createFreshPgYear opens; it is closed before the function
// returns.
const QString kSetupConnection = QStringLiteral("setup");

// IF EXISTS keeps a first run, with no leftover schema, from failing, and CASCADE removes the
// year's tables along with the schema.
QString dropStatement(const QString& year) {
    return QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(year);
}

// Makes the year afresh and opens it as DataConnection, with the system file
// as SystemConnection when there is one.
bool openYear(const vx::PgTarget& target, const QString& systemFile, QString* error) {
    if (!createFreshPgYear(target.schema, error)) return false;
    if (!systemFile.isEmpty()) vx::OpenSqliteConnection(vx::kSystemConnection, systemFile);
    vx::OpenPgConnection(vx::kDataConnection, target);
    return true;
}

// Drops the year through DataConnection and closes both connections.
void closeYear(const QString& year) {
    if (QSqlDatabase::contains(vx::kDataConnection)) {
        // An empty year means no schema was made, so there are only connections to close.
        if (!year.isEmpty()) dropPgYear(vx::DataConnection(), year);
        vx::CloseConnection(vx::kDataConnection);
    }
    if (QSqlDatabase::contains(vx::kSystemConnection)) vx::CloseConnection(vx::kSystemConnection);
}
}  // namespace

bool runSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q(db);
    bool done = false;
    // Without values the SQL runs directly; with values it is prepared and each value bound
    // positionally, so values {a, b} fill the first and second placeholder in that order.
    if (values.isEmpty()) {
        done = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        done = q.exec();
    }
    if (done) return true;
    // The failed SQL is printed with the driver's error, so callers that ignore the result still
    // leave a trace in the log.
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

QString pgValue(const QString& sql) {
    QSqlQuery q(vx::DataConnection());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

vx::PgTarget pgYearTarget(const QString& year) {
    const PgServer server = pgServer();
    vx::PgTarget target;
    target.host = server.host;
    target.port = server.port;
    target.user = server.user;
    target.password = server.password;
    target.database = server.database;
    // Only the schema differs between years; host, credentials and database all come from the test
    // server settings.
    target.schema = year;
    return target;
}

QString randomSchemaName(const QString& prefix) {
    // bounded(1000000, 9999999) returns 1000000 up to 9999998, so the suffix always has seven
    // digits: prefix "y" gives y1000000 to y9999998.
    return prefix + QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
}

bool createFreshPgYear(const QString& year, QString* error) {
    bool created = false;
    {
        vx::PgTarget plain = pgYearTarget(year);
        // The setup connection goes to the database without a schema, because the year's schema
        // may not exist yet and is about to be dropped.
        plain.schema.clear();
        QSqlDatabase setup = vx::OpenPgConnection(kSetupConnection, plain);
        // Keeps the notice PostgreSQL raises for DROP ... IF EXISTS on a missing schema out of the
        // test log.
        runSql(setup, QStringLiteral("SET client_min_messages TO WARNING"));
        // The schema is built only after the old one is gone; a failed drop leaves created false
        // with its own reason in error.
        if (!runSql(setup, dropStatement(year))) {
            if (error)
                *error = QStringLiteral("the former schema %1 could not be dropped").arg(year);
        } else {
            created = vx::schema::createYearSchemaPg(setup, year, error);
        }
    }
    // The setup handle went out of scope in the block above, so no handle to the connection is
    // still held when it is closed by name.
    vx::CloseConnection(kSetupConnection);
    return created;
}

void dropPgYear(const QSqlDatabase& db, const QString& year) {
    runSql(db, QStringLiteral("SET client_min_messages TO WARNING"));
    runSql(db, dropStatement(year));
}

bool openPgAgencyYear(const QString& year, const TestProgramFolder* system, QString* error) {
    // A null system passes an empty file name, and openYear then opens no SystemConnection.
    return openYear(pgYearTarget(year),
                    system ? system->file(QStringLiteral("ZRN_System.MDB")) : QString(), error);
}

void closePgAgencyYear(const QString& year) {
    // Without an open DataConnection nothing is done, not even closing SystemConnection.
    if (QSqlDatabase::contains(vx::kDataConnection)) closeYear(year);
}

bool addPgClerk(const QString& windowColumn) {
    vx::state().CurrentUser = QStringLiteral("CLERK");
    return runSql(vx::DataConnection(),
                  QStringLiteral("INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')")) &&
           runSql(vx::DataConnection(),
                  QStringLiteral("INSERT INTO UserPrivilege (UserName, Form64, %1) VALUES "
                                 "('CLERK', 3, 3)")
                      .arg(windowColumn));
}

bool PgYearSession::open(const QString& edition, const QString& schema, QString* error,
                         int lockWaitMs) {
    // The folder is made first and kept even when opening fails, so close() still tears down a
    // half-opened session.
    folder_ = std::make_unique<TestProgramFolder>(edition);
    vx::PgTarget target = pgYearTarget(schema);
    // The lock wait reaches DataConnection only; createFreshPgYear builds its own target from
    // pgYearTarget without it.
    target.lockWaitMs = lockWaitMs;
    if (!openYear(target, folder_->file(QStringLiteral("ZRN_System.MDB")), error)) return false;
    // schema_ is set only on success, so after a failed open, close() drops no schema.
    schema_ = schema;
    return true;
}

void PgYearSession::close() {
    // A session never opened, or already closed, owns no folder, so the destructor's close() after
    // an explicit one does nothing.
    if (!folder_) return;
    // Windows are deleted, and the deferred deletions they post are delivered, while both
    // connections are still open and before the schema is dropped.
    for (QWidget* w : vx::WindowHost::loadedWindows()) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeYear(schema_);
    schema_.clear();
    // Resetting folder_ last marks the session closed for any later close().
    folder_.reset();
}

}  // namespace vxtest
