#pragma once

// Service years of the server tests on the PostgreSQL test server: each test
// makes its own schema afresh and drops it when it ends, so that the other
// server tests never meet it.

#include "core/data/connections.h"
#include "support/testenv.h"

#include <QSqlDatabase>
#include <QString>
#include <QTest>
#include <QVariantList>

#include <memory>

// Skips the test function when no PostgreSQL test server runs; in CI, where
// the server must run, its absence fails the test instead.
#define VXTEST_REQUIRE_PG_SERVER()                                                         \
    do {                                                                                   \
        if (!vxtest::pgAvailable()) {                                                      \
            if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running"); \
            QSKIP("no PostgreSQL test server");                                            \
        }                                                                                  \
    } while (false)

namespace vxtest {

// Runs sql on db, binding values in order when there are any; a failure is
// printed with the server's message so that the test log shows why.
bool runSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});
// The first value sql reads on DataConnection; "<none>" when it reads none.
QString pgValue(const QString& sql);

// The PostgreSQL test server as the target of the given year's schema.
vx::PgTarget pgYearTarget(const QString& year);
// A schema name no other run meets: prefix followed by seven random digits.
QString randomSchemaName(const QString& prefix);

// Drops the year's schema on the test server if a former run left it, then
// creates it afresh; false with the reason when the server refuses.
bool createFreshPgYear(const QString& year, QString* error);
// Drops the year's schema through the connection db, quietly if it is gone.
void dropPgYear(const QSqlDatabase& db, const QString& year);

// Opens the year afresh as DataConnection, and the program folder's system
// file as SystemConnection when one is given; error says why it could not.
bool openPgAgencyYear(const QString& year, const TestProgramFolder* system, QString* error);
// Drops the year and closes what openPgAgencyYear opened.
void closePgAgencyYear(const QString& year);

// The clerk of the server tests, the current user: level 3 for "FormTemp"
// (Form64) and for the window's privilege column.
bool addPgClerk(const QString& windowColumn);

// A service year in a schema of the test's own, made afresh, with the system
// file of a new program folder of the edition beside it; both are open as the
// program's data and system connections. close() (and the destructor) deletes
// the windows still loaded, drops the schema and closes both connections.
class PgYearSession {
public:
    PgYearSession() = default;
    PgYearSession(const PgYearSession&) = delete;
    PgYearSession& operator=(const PgYearSession&) = delete;
    ~PgYearSession() { close(); }

    // False, with the reason in error, when the schema could not be made.
    bool open(const QString& edition, const QString& schema, QString* error,
              int lockWaitMs = vx::kLockWaitMs);
    void close();

private:
    std::unique_ptr<TestProgramFolder> folder_;
    QString schema_;
};

}  // namespace vxtest
