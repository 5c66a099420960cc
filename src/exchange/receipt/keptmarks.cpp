#include "exchange/receipt/keptmarks.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"

#include <QSqlQuery>
#include <QStringList>

namespace vx {

namespace {

QString storeOf(const ReceivedTable& t) {
    return t.name + QStringLiteral("KeptMarks");
}

// The columns that tell a service apart: hospital codes, card and date.
QStringList serviceColumns(const ReceivedTable& t) {
    return {QStringLiteral("MainHospitalCode"), QStringLiteral("SubHospitalCode"),
            QStringLiteral("IDCardNumber"), t.dateColumn};
}

QString columnsOf(const ReceivedTable& t, const QString& alias = QString()) {
    QStringList out;
    for (const QString& column : serviceColumns(t))
        out << (alias.isEmpty() ? column : alias + QLatin1Char('.') + column);
    return out.join(QStringLiteral(", "));
}

bool exists(const QSqlDatabase& central, const QString& relation) {
    QSqlQuery q = ExecuteSql(central, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"),
                             {relation.toLower()});
    return q.next() && q.value(0).toBool();
}

void prepare(const QSqlDatabase& central, const ReceivedTable& t) {
    const QString store = storeOf(t);
    if (exists(central, store)) return;
    BeginWriteTransaction(central);
    try {
        ExecuteSql(central, QStringLiteral("CREATE TABLE %1 AS SELECT %2, ReceiveDate, OnTime "
                                           "FROM %3 WITH NO DATA")
                                .arg(store, columnsOf(t), t.name));
        ExecuteSql(central,
                   QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (%2)").arg(store, columnsOf(t)));
        ExecuteSql(central, QStringLiteral("CREATE INDEX IF NOT EXISTS %1_service ON %1 (%2)")
                                .arg(t.name, columnsOf(t)));
        CommitWriteTransaction(central);
    } catch (const DataError&) {
        RollbackWriteTransaction(central);
        // Another receipt made them meanwhile.
        if (!exists(central, store)) throw;
    }
}

}  // namespace

QString SameService(const ReceivedTable& t, const QString& a, const QString& b) {
    return QStringLiteral(
               "%1.IDCardNumber IS NOT DISTINCT FROM %2.IDCardNumber AND date_trunc('month', "
               "%1.%3) IS NOT DISTINCT FROM date_trunc('month', %2.%3)")
        .arg(a, b, t.dateColumn);
}

QString OfOneService(const ReceivedTable& t, const QString& a, const QString& b) {
    QStringList parts;
    for (const QString& column : serviceColumns(t))
        parts << QStringLiteral("%1.%3 = %2.%3").arg(a, b, column);
    return parts.join(QStringLiteral(" AND "));
}

void PrepareKeptMarks(const QSqlDatabase& central) {
    for (const ReceivedTable& t : ReceivedTables())
        if (t.renumbered) prepare(central, t);
}

void KeepReplacedServicesMarks(const QSqlDatabase& central, const ReceivedTable& t,
                               const QString& staged, const QString& kept) {
    QStringList sameKey;
    for (const QString& column : t.key) sameKey << QStringLiteral("s.%1 = c.%1").arg(column);
    // A service without a card or a date cannot be told apart from others: its
    // marks go with its row.
    ExecuteSql(central,
               QStringLiteral(
                   "INSERT INTO %1 (%2, ReceiveDate, OnTime) SELECT %3, c.ReceiveDate, c.OnTime "
                   "FROM %4 AS c WHERE c.IDCardNumber IS NOT NULL AND c.%5 IS NOT NULL AND "
                   "c.ReceiveDate IS NOT NULL AND EXISTS (SELECT 1 FROM %6 AS s WHERE %7 AND NOT "
                   "(%8)) ORDER BY c.ReceiveDate ON CONFLICT DO NOTHING")
                   .arg(storeOf(t), columnsOf(t), columnsOf(t, QStringLiteral("c")), t.name,
                        t.dateColumn, staged, sameKey.join(QStringLiteral(" AND ")),
                        SameService(t, QStringLiteral("s"), QStringLiteral("c"))));
    ExecuteSql(central, QStringLiteral("CREATE INDEX ON %1 (%2)").arg(staged, columnsOf(t)));
    const QString ofTheFile =
        QStringLiteral("EXISTS (SELECT 1 FROM %1 AS s WHERE %2)")
            .arg(staged, OfOneService(t, QStringLiteral("s"), QStringLiteral("m")));
    ExecuteSql(central,
               QStringLiteral(
                   "CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT DISTINCT ON (%2) %2, "
                   "ReceiveDate, OnTime FROM (SELECT %2, ReceiveDate, OnTime FROM %3 AS m WHERE "
                   "%5 UNION ALL SELECT %2, ReceiveDate, OnTime FROM %4 AS m WHERE ReceiveDate IS "
                   "NOT NULL AND %5) AS m ORDER BY %2, ReceiveDate, OnTime DESC")
                   .arg(kept, columnsOf(t), storeOf(t), t.name, ofTheFile));
}

void ForgetMarksOfHeldServices(const QSqlDatabase& central, const ReceivedTable& t,
                               const QString& staged) {
    ExecuteSql(
        central,
        QStringLiteral("DELETE FROM %1 AS m WHERE EXISTS (SELECT 1 FROM %2 AS s WHERE %3) "
                       "AND EXISTS (SELECT 1 FROM %4 AS c WHERE %5)")
            .arg(storeOf(t), staged, OfOneService(t, QStringLiteral("s"), QStringLiteral("m")),
                 t.name, OfOneService(t, QStringLiteral("c"), QStringLiteral("m"))));
}

}  // namespace vx
