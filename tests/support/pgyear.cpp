#include "support/pgyear.h"

#include "shell/schema/schema.h"
#include "support/testenv.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vxtest {

namespace {
const QString kSetupConnection = QStringLiteral("setup");

QString dropStatement(const QString& year) {
    return QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(year);
}
}  // namespace

bool runSql(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q(db);
    bool done = false;
    if (values.isEmpty()) {
        done = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        done = q.exec();
    }
    if (done) return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

vx::PgTarget pgYearTarget(const QString& year) {
    const PgServer server = pgServer();
    vx::PgTarget target;
    target.host = server.host;
    target.port = server.port;
    target.user = server.user;
    target.password = server.password;
    target.database = server.database;
    target.schema = year;
    return target;
}

bool createFreshPgYear(const QString& year, QString* error) {
    bool created = false;
    {
        vx::PgTarget plain = pgYearTarget(year);
        plain.schema.clear();
        QSqlDatabase setup = vx::OpenPgConnection(kSetupConnection, plain);
        runSql(setup, QStringLiteral("SET client_min_messages TO WARNING"));
        if (!runSql(setup, dropStatement(year))) {
            if (error)
                *error = QStringLiteral("the former schema %1 could not be dropped").arg(year);
        } else {
            created = vx::schema::createYearSchemaPg(setup, year, error);
        }
    }
    vx::CloseConnection(kSetupConnection);
    return created;
}

void dropPgYear(const QSqlDatabase& db, const QString& year) {
    runSql(db, QStringLiteral("SET client_min_messages TO WARNING"));
    runSql(db, dropStatement(year));
}

}  // namespace vxtest
