#pragma once

#include "core/data/connections.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace vxtest {

// Runs sql on db, binding values in order when there are any; a failure is
// printed with the server's message so that the test log shows why.
bool runSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// The PostgreSQL test server as the target of the given year's schema.
vx::PgTarget pgYearTarget(const QString& year);

// Drops the year's schema on the test server if a former run left it, then
// creates it afresh; false with the reason when the server refuses.
bool createFreshPgYear(const QString& year, QString* error);

// Drops the year's schema through the connection db, quietly if it is gone.
void dropPgYear(const QSqlDatabase& db, const QString& year);

}  // namespace vxtest
