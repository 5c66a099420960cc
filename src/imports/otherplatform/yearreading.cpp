#include "imports/otherplatform/yearreading.h"

#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"

#include <QSqlQuery>

namespace vx::otherplatform {

namespace {

constexpr int kRenewAfterMs = 100;

}  // namespace

YearReading::YearReading(const QSqlDatabase& db) : db_(db) {
    begin();
}

YearReading::~YearReading() {
    end();
}

void YearReading::renew() {
    if (!own_ || since_.elapsed() < kRenewAfterMs) return;
    end();
    begin();
}

void YearReading::begin() {
    if (!db_.isOpen() || !SqlDialect(db_).isSqlite() || InWriteTransaction(db_)) return;
    // Deferred: the file is locked for reading at the first lookup, never for writing.
    QSqlQuery query(db_);
    own_ = query.exec(QStringLiteral("BEGIN"));
    since_.start();
}

void YearReading::end() {
    if (!own_) return;
    own_ = false;
    // Only read: the end cannot meet a lock, and nothing is lost if it failed.
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("COMMIT"))) query.exec(QStringLiteral("ROLLBACK"));
}

}  // namespace vx::otherplatform
