#pragma once

#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

struct sqlite3_stmt;

namespace vx {

// A statement that writes many rows one after another (an INSERT, or an INSERT
// that replaces on conflict), prepared once. On a SQLite connection the values go
// to the engine directly, several times the rate of a statement run through the
// Qt driver; elsewhere it runs as PreparedStatement does. Values are bound as
// ExecuteSql binds them, and a failure throws the same DataError. Keep it no
// longer than the operation: the connection cannot close while it lives.
class BulkRowStatement {
public:
    BulkRowStatement(const QSqlDatabase& db, const QString& sqlText);
    ~BulkRowStatement();
    BulkRowStatement(const BulkRowStatement&) = delete;
    BulkRowStatement& operator=(const BulkRowStatement&) = delete;

    // Writes one row: values bound to the placeholders (?) in order.
    void run(const QVariantList& values);

private:
    void prepareSqlite();

    QSqlDatabase db_;
    SqlEngine engine_;
    QString sqlText_;
    sqlite3_stmt* statement_ = nullptr;
    PreparedStatement fallback_;
};

}  // namespace vx
