/*
 * Runs statements on the central PostgreSQL database within the caller's transaction.
 * RanUnlessRefused wraps a statement in a savepoint, so that chosen refusals are undone without
 * aborting the transaction. HashJoinsOnly turns nested-loop and merge joins off while it lives and
 * then restores the settings it found.
 */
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
    return RanUnlessRefused(central, sql, {QStringLiteral("21000")}, values);
}

bool RanUnlessRefused(const QSqlDatabase& central, const QString& sql, const QStringList& states,
                      const QVariantList& values) {
    const QString savepoint = QStringLiteral("rcv_unless_refused");
    // On PostgreSQL a failed statement aborts the whole transaction. Rolling back to this
    // savepoint undoes only the statement and leaves the transaction usable.
    runPlain(central, QStringLiteral("SAVEPOINT ") + savepoint);
    QSqlQuery q(central);
    const SqlDialect dialect(central);
    // When prepare fails, exec is skipped, and the prepare's error is the one compared with
    // states.
    bool ran = q.prepare(sql);
    for (const QVariant& value : values) q.addBindValue(dialect.bindValue(value));
    ran = ran && q.exec();
    if (ran) {
        runPlain(central, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        return true;
    }
    const QSqlError error = q.lastError();
    runPlain(central, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
    // The native code must hold the SQLSTATE. A listed code gives false, and any other error
    // throws after the rollback.
    if (states.contains(error.nativeErrorCode())) return false;
    throw DataErrorFromSql(central, error);
}

namespace {

QString setting(const QSqlDatabase& central, const QString& name) {
    QSqlQuery was = ExecuteSql(central, QStringLiteral("SELECT current_setting(?)"), {name});
    // When no row comes back, the setting is taken as on.
    return was.next() ? was.value(0).toString() : QStringLiteral("on");
}

void set(const QSqlDatabase& central, const QString& name, const QString& value) {
    // The third argument, true, makes the setting last only until the transaction ends.
    ExecuteSql(central, QStringLiteral("SELECT set_config(?, ?, true)"), {name, value});
}

const QString kNestedLoops = QStringLiteral("enable_nestloop");
const QString kMergeJoins = QStringLiteral("enable_mergejoin");

}  // namespace

HashJoinsOnly::HashJoinsOnly(const QSqlDatabase& central)
    : central_(central),
      nestedLoops_(setting(central, kNestedLoops)),
      mergeJoins_(setting(central, kMergeJoins)) {
    set(central, kNestedLoops, QStringLiteral("off"));
    set(central, kMergeJoins, QStringLiteral("off"));
}

HashJoinsOnly::~HashJoinsOnly() {
    // The settings are the transaction's own: a failed transaction, rolled
    // back, takes them back anyway.
    try {
        set(central_, kNestedLoops, nestedLoops_);
        set(central_, kMergeJoins, mergeJoins_);
    } catch (const DataError&) {
    }
}

}  // namespace vx
