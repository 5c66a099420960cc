#include "exchange/receipt/serverruns.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vx {

namespace {

void runPlain(const QSqlDatabase& central, const QString& sql) {
    QSqlQuery q(central);
    if (!q.exec(sql)) throw DataErrorFromSql(central, q.lastError());
}

}  // namespace

bool RanOncePerKey(const QSqlDatabase& central, const QString& sql, const QVariantList& values) {
    const QString savepoint = QStringLiteral("rcv_once_per_key");
    runPlain(central, QStringLiteral("SAVEPOINT ") + savepoint);
    QSqlQuery q(central);
    const SqlDialect dialect(central);
    bool ran = q.prepare(sql);
    for (const QVariant& value : values) q.addBindValue(dialect.bindValue(value));
    ran = ran && q.exec();
    if (ran) {
        runPlain(central, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        return true;
    }
    const QSqlError error = q.lastError();
    runPlain(central, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
    if (error.nativeErrorCode() == QLatin1String("21000")) return false;
    throw DataErrorFromSql(central, error);
}

NestedLoopsOff::NestedLoopsOff(const QSqlDatabase& central) : central_(central) {
    QSqlQuery was =
        ExecuteSql(central, QStringLiteral("SELECT current_setting('enable_nestloop')"));
    previous_ = was.next() ? was.value(0).toString() : QStringLiteral("on");
    ExecuteSql(central, QStringLiteral("SELECT set_config('enable_nestloop', 'off', true)"));
}

NestedLoopsOff::~NestedLoopsOff() {
    // The setting is the transaction's own: a failed transaction, rolled back,
    // takes it back anyway.
    try {
        ExecuteSql(central_, QStringLiteral("SELECT set_config('enable_nestloop', ?, true)"),
                   {previous_});
    } catch (const DataError&) {
    }
}

}  // namespace vx
