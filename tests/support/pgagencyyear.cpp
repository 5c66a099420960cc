/*
 * Opens and tears down a PostgreSQL service year for one test case. openPgAgencyYear builds the
 * schema afresh, then opens DataConnection on it. closePgAgencyYear drops the schema through that
 * same connection before closing it. addPgClerk and pgValue work only while DataConnection is
 * open, so calls run in the order open, use, close.
 */
#include "support/pgagencyyear.h"

#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "support/pgyear.h"
#include "support/testenv.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace vxtest {

bool openPgAgencyYear(const QString& year, const TestProgramFolder* system, QString* error) {
    if (!createFreshPgYear(year, error)) return false;
    // A null system leaves SystemConnection unopened; closing later checks for it by name.
    if (system)
        vx::OpenSqliteConnection(vx::kSystemConnection,
                                 system->file(QStringLiteral("ZRN_System.MDB")));
    vx::OpenPgConnection(vx::kDataConnection, pgYearTarget(year));
    return true;
}

void closePgAgencyYear(const QString& year) {
    // Without DataConnection there is nothing to drop the schema through, so SystemConnection is
    // left as it is too.
    if (!QSqlDatabase::contains(vx::kDataConnection)) return;
    dropPgYear(vx::DataConnection(), year);
    vx::CloseConnection(vx::kDataConnection);
    if (QSqlDatabase::contains(vx::kSystemConnection)) vx::CloseConnection(vx::kSystemConnection);
}

bool addPgClerk(const QString& windowColumn) {
    // The current user is set even when the inserts fail, and && skips the privilege insert when
    // the user insert fails.
    vx::state().CurrentUser = QStringLiteral("CLERK");
    return runSql(vx::DataConnection(),
                  QStringLiteral("INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')")) &&
           runSql(vx::DataConnection(),
                  QStringLiteral("INSERT INTO UserPrivilege (UserName, Form64, %1) VALUES "
                                 "('CLERK', 3, 3)")
                      .arg(windowColumn));
}

QString pgValue(const QString& sql) {
    QSqlQuery q(vx::DataConnection());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

}  // namespace vxtest
