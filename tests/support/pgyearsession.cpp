/*
 * Gives a test its own PostgreSQL year for the life of a PgYearSession. open() makes a test
 * program folder, rebuilds the schema, then opens SystemConnection on the folder's system file and
 * DataConnection on the schema. close(), which the destructor also runs, deletes loaded windows,
 * drops the schema and closes both connections.
 */
#include "support/pgyearsession.h"

#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "support/pgyear.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QWidget>

namespace vxtest {

// The suffix always has seven digits, from 1000000 to 9999998.
QString randomSchemaName(const QString& prefix) {
    return prefix + QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
}

bool PgYearSession::open(const QString& edition, const QString& schema, QString* error,
                         int lockWaitMs) {
    folder_ = std::make_unique<TestProgramFolder>(edition);
    vx::PgTarget target = pgYearTarget(schema);
    target.lockWaitMs = lockWaitMs;
    // A failed build leaves folder_ set but schema_ empty, so close() still runs but drops
    // nothing.
    if (!createFreshPgYear(schema, error)) return false;
    schema_ = schema;
    vx::OpenSqliteConnection(vx::kSystemConnection,
                             folder_->file(QStringLiteral("ZRN_System.MDB")));
    vx::OpenPgConnection(vx::kDataConnection, target);
    return true;
}

void PgYearSession::close() {
    if (!folder_) return;
    for (QWidget* w : vx::WindowHost::loadedWindows()) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (QSqlDatabase::contains(vx::kDataConnection)) {
        if (!schema_.isEmpty()) dropPgYear(vx::DataConnection(), schema_);
        vx::CloseConnection(vx::kDataConnection);
    }
    vx::CloseConnection(vx::kSystemConnection);
    schema_.clear();
    folder_.reset();
}

}  // namespace vxtest
