#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vx {

class SqlDialect;

// The month view of the agency's service reports: the live monthly outpatient
// records of the open year, one row per calendar month and hospital.
inline const QString kMonthView = QStringLiteral("MainMonthYear");

// The SELECT the month view is defined by on the connection's engine.
QString MonthViewSql(const SqlDialect& dialect);
// Creates the month view on the connection (in the open year's schema on the
// server) when it is missing there. False when it is missing and could not be
// made; the failure has been shown.
bool EnsureMonthView(const QSqlDatabase& connection);

}  // namespace vx
