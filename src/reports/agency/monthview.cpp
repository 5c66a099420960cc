/*
 * Builds the SELECT behind the month view: live OutpatientHdr rows grouped by the year and month
 * of Months, both hospital codes, the hospital type and the on-time mark. Each group gets a record
 * count, four summed counts and three summed amounts. EnsureMonthView creates the view from that
 * SELECT only when the connection lacks it.
 */
#include "reports/agency/monthview.h"

#include "core/data/dataaccess.h"
#include "core/data/sqldialect.h"

namespace vx {

QString MonthViewSql(const SqlDialect& d) {
    const QString year = d.yearOf(QStringLiteral("Months"));
    const QString month = d.monthOf(QStringLiteral("Months"));
    // Only the agency's received rows carry an on-time mark; a hospital's own
    // records, and a row the receipt did not mark, count as sent on time.
    const QString onTime =
        d.isSqlite() ? QStringLiteral("1") : QStringLiteral("COALESCE(OnTime, 1)");
    QString sql = QStringLiteral("SELECT ") + year + QStringLiteral(" AS nYear, ") + month +
                  QStringLiteral(" AS nMonth, MainHospitalCode, SubHospitalCode, HospitalType, ") +
                  onTime + QStringLiteral(" AS OnTime, COUNT(*) AS NumberOfRecords");
    // COALESCE turns a null count into 0, so a group whose values are all null sums to 0 rather
    // than null.
    for (const char* count :
         {"NumberOfIllness", "NumberOfAccident", "NumberOfVisitor", "NumberOfOthersService"})
        sql += QStringLiteral(", SUM(COALESCE(%1, 0)) AS %1").arg(QLatin1String(count));
    // Amounts are summed through the dialect's sumAmount, which supplies the engine's own form of
    // the sum.
    for (const char* amount : {"TotalFee", "TotalAmount", "NetAmount"})
        sql += QStringLiteral(", ") +
               d.sumAmount(QStringLiteral("COALESCE(%1, 0)").arg(QLatin1String(amount))) +
               QStringLiteral(" AS ") + QLatin1String(amount);
    // The GROUP BY repeats the same year, month and on-time expressions as the select list, so
    // each output row is exactly one group of those values.
    return sql + QStringLiteral(" FROM OutpatientHdr WHERE Deleted = 0 GROUP BY ") + year +
           QStringLiteral(", ") + month +
           QStringLiteral(", MainHospitalCode, SubHospitalCode, HospitalType, ") + onTime;
}

bool EnsureMonthView(const QSqlDatabase& connection) {
    // An existing view of that name is kept as it is, even if its definition differs from
    // MonthViewSql.
    if (ViewExists(connection, kMonthView)) return true;
    return CreateView(connection, kMonthView, MonthViewSql(SqlDialect(connection)));
}

}  // namespace vx
