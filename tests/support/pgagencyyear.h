#pragma once

// An agency year of a server test's own on the PostgreSQL test server: made
// afresh when the test case starts and dropped when it ends, so that the other
// server tests never meet it.

#include "support/testenv.h"

#include <QString>
#include <QTest>

namespace vxtest {

class TestProgramFolder;

// Opens the year afresh as DataConnection, and the program folder's system
// file as SystemConnection when one is given; error says why it could not.
bool openPgAgencyYear(const QString& year, const TestProgramFolder* system, QString* error);
// Drops the year and closes what openPgAgencyYear opened.
void closePgAgencyYear(const QString& year);

// The clerk of the server tests, the current user: level 3 for "FormTemp"
// (Form64) and for the window's privilege column.
bool addPgClerk(const QString& windowColumn);
// The first value sql reads on DataConnection; "<none>" when it reads none.
QString pgValue(const QString& sql);

}  // namespace vxtest

// Skips a server test case without the PostgreSQL test server; in CI the
// server must be there.
#define VXTEST_REQUIRE_PG_SERVER()                                                         \
    do {                                                                                   \
        if (!vxtest::pgAvailable()) {                                                      \
            if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running"); \
            QSKIP("no PostgreSQL test server");                                            \
        }                                                                                  \
    } while (false)
