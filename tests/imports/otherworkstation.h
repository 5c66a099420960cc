#pragma once

// Another workstation saving to the open year while this one checks a file or
// waits on its user: a connection of its own that waits for no lock, and a hook
// at each end of a transaction on this workstation's connection.

#include "core/data/sqlexec.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <sqlite3.h>

#include <functional>

namespace otherplatformtest {

// Saves doctor code into the year file at once, as a save on another
// workstation does, but gives up at the first lock instead of waiting: the
// empty text when it was written, else why not.
inline QString saveElsewhere(const QString& yearFile, const QString& code) {
    const QString name = QStringLiteral("OtherWorkstation");
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(yearFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!db.open()) failure = db.lastError().text();
        QSqlQuery q(db);
        const auto run = [&](const QString& sql, const QVariantList& values = {}) {
            if (!failure.isEmpty()) return;
            bool done = q.prepare(sql);
            for (const QVariant& value : values) q.addBindValue(value);
            done = done && q.exec();
            if (!done) failure = sql + QStringLiteral(": ") + q.lastError().text();
        };
        run(QStringLiteral("BEGIN IMMEDIATE"));
        run(QStringLiteral("INSERT INTO Doctor (DoctorCode, DoctorName) VALUES (?, ?)"),
            {code, QStringLiteral("หมออื่น")});
        run(QStringLiteral("COMMIT"));
        if (!failure.isEmpty()) q.exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

// Runs action each time a COMMIT on db has finished, before db runs anything
// else: where a read transaction has ended and the file must be free.
class AtEachCommit {
public:
    AtEachCommit(const QSqlDatabase& db, std::function<void()> action)
        : handle_(vx::SqliteHandle(db)), action_(std::move(action)) {
        if (handle_) sqlite3_trace_v2(handle_, SQLITE_TRACE_PROFILE, &AtEachCommit::traced, this);
    }
    ~AtEachCommit() {
        if (handle_) sqlite3_trace_v2(handle_, 0, nullptr, nullptr);
    }
    AtEachCommit(const AtEachCommit&) = delete;
    AtEachCommit& operator=(const AtEachCommit&) = delete;

    int seen() const { return seen_; }

private:
    static int traced(unsigned, void* context, void* statement, void*) {
        auto* self = static_cast<AtEachCommit*>(context);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && QByteArray(sql).trimmed().toUpper() == "COMMIT") {
            ++self->seen_;
            self->action_();
        }
        return 0;
    }

    sqlite3* handle_;
    std::function<void()> action_;
    int seen_ = 0;
};

}  // namespace otherplatformtest
