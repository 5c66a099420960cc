#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vx {

// Runs a statement that takes each row it reads as the only one of its key.
// False, with nothing of the statement kept, when a key repeats after all: the
// server refuses to change a row twice in one statement. Throws DataError on
// any other failure.
bool RanOncePerKey(const QSqlDatabase& central, const QString& sql,
                   const QVariantList& values = {});

// Runs a statement; false, with nothing of it kept, when the server refuses it
// with one of the given SQLSTATE codes. Throws DataError on any other failure.
bool RanUnlessRefused(const QSqlDatabase& central, const QString& sql, const QStringList& states,
                      const QVariantList& values = {});

// While alive, the server's planner joins by hashing only, in the
// transaction. The statistics of a table may say it is empty while it holds a
// year (taken while a receipt's rows were not yet committed): a nested loop
// chosen on them would read the whole table once for each row of the file, and
// a merge join would sort a month's rows to meet a handful.
class HashJoinsOnly {
public:
    explicit HashJoinsOnly(const QSqlDatabase& central);
    ~HashJoinsOnly();
    HashJoinsOnly(const HashJoinsOnly&) = delete;
    HashJoinsOnly& operator=(const HashJoinsOnly&) = delete;

private:
    QSqlDatabase central_;
    QString nestedLoops_;
    QString mergeJoins_;
};

}  // namespace vx
