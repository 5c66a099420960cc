#include "yeardata/yeardb/systemdb.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/otherfiles/datafileformat.h"
#include "core/state/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sqlite3.h>

#include <optional>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

[[noreturn]] void fail(qint32 number, const BilingualText& text) {
    const QString told = text.pick();
    throw DataError(number, told, told);
}

[[noreturn]] void damaged(const BilingualText& text) {
    fail(DataErrorNumber::Damaged, text);
}

void requireSqliteFile(const QString& path) {
    if (!QFileInfo(path).isFile()) throw FileNotFoundError(path);
    // A file this user may not read says nothing of its state: it is never
    // called damaged.
    RequireReadableSystemDatabase(path);
    if (RecognizeDataFile(path) == OtherFileFormat::Sqlite) return;
    damaged({u"The file %1 is empty or is not a database."_s.arg(path),
             u"ไฟล์ %1 ว่างเปล่าหรือไม่ใช่ฐานข้อมูล"_s.arg(path)});
}

// A file cut short keeps a readable start; its damage shows only further in.
void requireWhole(const QSqlDatabase& db, const QString& path) {
    QSqlQuery check = ExecuteSql(db, u"PRAGMA quick_check"_s);
    if (check.next() && check.value(0).toString() == QLatin1String("ok")) return;
    const QString detail = check.value(0).toString();
    damaged({u"The file %1 is damaged: %2"_s.arg(path, detail),
             u"ไฟล์ %1 เสียหาย: %2"_s.arg(path, detail)});
}

}  // namespace

QSqlDatabase OpenSystemDatabaseFile(const QString& connectionName, const QString& path) {
    requireSqliteFile(path);
    std::optional<DataError> failure;
    try {
        requireWhole(OpenSqliteConnection(connectionName, path), path);
    } catch (const DataError& error) {
        failure = ExplainedSystemDatabaseError(error, path);
    }
    if (!failure) return QSqlDatabase::database(connectionName, false);
    CloseConnection(connectionName);
    throw *failure;
}

bool MayOnlyRead(const QSqlDatabase& db) {
    sqlite3* handle = SqliteHandle(db);
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

}  // namespace vx
