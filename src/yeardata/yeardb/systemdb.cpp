#include "yeardata/yeardb/systemdb.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/data/systemdatabase.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

// Read without following a link and without waiting on a FIFO, whatever a
// clerk swapped in since the file was looked at.
bool startsAsSqlite(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    char head[16] = {};
    const bool sqlite = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        ::read(fd, head, sizeof head) == ssize_t(sizeof head) &&
                        std::memcmp(head, "SQLite format 3", sizeof head) == 0;
    ::close(fd);
    return sqlite;
}

void requireSqliteFile(const QString& path) {
    // A link or FIFO a clerk put in its place is refused, naming it.
    if (const QString problem = SharedFileProblem(path); !problem.isEmpty())
        throw DataError(DataErrorNumber::CannotRead, problem, problem);
    if (!QFileInfo(path).isFile()) throw FileNotFoundError(path);
    // A file this user may not read says nothing of its state: it is never
    // called damaged.
    RequireReadableSystemDatabase(path);
    if (startsAsSqlite(path)) return;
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
        SqliteOpenOptions options;
        options.throughHeldFolder = true;
        requireWhole(OpenSqliteConnection(connectionName, path, options), path);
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
