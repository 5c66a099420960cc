#pragma once

#include "core/data/connections.h"
#include "support/testenv.h"

#include <QString>
#include <QTest>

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

// A schema name no other run meets: prefix followed by seven random digits.
QString randomSchemaName(const QString& prefix);

// A service year on the PostgreSQL test server in a schema of the test's own,
// made afresh, with the system file of a new program folder of the edition
// beside it; both are open as the program's data and system connections.
// close() (and the destructor) deletes the windows still loaded, drops the
// schema and closes both connections.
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
