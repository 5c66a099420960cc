#include "core/data/systemdatabase.h"

#include "core/data/recordlocks.h"
#include "core/state/sharedstate.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

std::function<void()>& opener() {
    static std::function<void()> registered;
    return registered;
}

}  // namespace

void SetSystemDatabaseOpener(std::function<void()> open) {
    opener() = std::move(open);
}

bool RequireSystemDatabase() {
    if (SystemConnection().isOpen()) return true;
    if (opener()) opener()();
    return SystemConnection().isOpen();
}

bool RunOnSystemDatabase(const std::function<void(const QSqlDatabase&)>& step) {
    if (!RequireSystemDatabase()) return false;
    const QSqlDatabase system = SystemConnection();
    try {
        return RunWithLockRetry([&step, &system] { step(system); });
    } catch (const DataError& error) {
        throw ExplainedSystemDatabaseError(error, system.databaseName());
    }
}

// The engine must roll a journal left by a write that was cut off back into
// the file before anything can be read; the journal must stay, since the file
// is whole only with it.
DataError ExplainedSystemDatabaseError(const DataError& error, const QString& path) {
    const QString journal = path + u"-journal"_s;
    if (error.number() != SQLITE_READONLY || !QFileInfo::exists(journal)) return error;
    const QString file = QDir::toNativeSeparators(path);
    const QString left = QDir::toNativeSeparators(journal);
    const QString told =
        BilingualText{
            u"The system database %1 cannot be read now: a write that was cut off left its "
            "journal %2, which must go back into the file before the file can be read, and "
            "this user may only read the file. Ask whoever looks after this computer to allow "
            "writing to %1, then try again. Do not delete %2: the file is whole only with it."_s
                .arg(file, left),
            u"ยังอ่านฐานข้อมูลระบบ %1 ไม่ได้ เพราะการบันทึกที่หยุดกลางคันทิ้งไฟล์ %2 ไว้ "
            "ซึ่งต้องนำกลับเข้าไฟล์ก่อนจึงจะอ่านได้ แต่สำหรับผู้ใช้นี้ไฟล์อ่านได้อย่างเดียว "
            "กรุณาให้ผู้ดูแลเครื่องอนุญาตให้เขียนไฟล์ %1 ได้ แล้วลองอีกครั้ง ห้ามลบไฟล์ %2 "
            "เพราะข้อมูลในไฟล์จะครบถ้วนได้ก็ด้วยไฟล์นี้"_s.arg(file, left)}
            .pick();
    return DataError(DataErrorNumber::CannotRead, told, told);
}

}  // namespace vx
