#include "core/data/systemdatabase.h"

#include "core/data/connections.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vx {

using namespace Qt::Literals::StringLiterals;

namespace {

std::function<void()>& opener() {
    static std::function<void()> registered;
    return registered;
}

// Why a file could not be opened, and what the clerk can do about it.
struct OpenRefusal {
    BilingualText reason;
    BilingualText advice;
};

// The system's reason (errno) in the clerk's words; a reason without words of
// its own keeps the system's text in English and its number in Thai.
OpenRefusal refusalOf(int reason) {
    const BilingualText askToAllow{
        u"Ask whoever looks after this computer to let this user read and write the file, "
        "then try again."_s,
        u"กรุณาให้ผู้ดูแลเครื่องอนุญาตให้ผู้ใช้นี้อ่านและเขียนไฟล์นี้ได้ แล้วลองอีกครั้ง"_s};
    switch (reason) {
        case EACCES:
        case EPERM:
            return {{u"this user is not allowed to read it"_s, u"ผู้ใช้นี้ไม่มีสิทธิ์อ่านไฟล์นี้"_s}, askToAllow};
        case ENOENT:
        case ENOTDIR:
            return {{u"it is not there"_s, u"ไม่พบไฟล์นี้"_s},
                    {u"Check that the program folder can be reached from this computer, then "
                     "try again."_s,
                     u"กรุณาตรวจสอบว่าเครื่องนี้เข้าถึงโฟลเดอร์ของโปรแกรมได้ แล้วลองอีกครั้ง"_s}};
        case EROFS:
            return {{u"it lies where files may only be read"_s, u"ไฟล์อยู่ในที่ที่อ่านได้อย่างเดียว"_s},
                    askToAllow};
        case EBUSY:
        case ETXTBSY:
        case EAGAIN:
        case ENOLCK:
            return {
                {u"another workstation or program holds it"_s,
                 u"ไฟล์ถูกใช้งานอยู่โดยเครื่องอื่นหรือโปรแกรมอื่น"_s},
                {u"Try again once it has let the file go."_s, u"กรุณาลองอีกครั้งเมื่อเลิกใช้งานไฟล์นี้แล้ว"_s}};
        default:
            return {{QString::fromLocal8Bit(std::strerror(reason)),
                     u"ระบบแจ้งข้อผิดพลาดหมายเลข %1"_s.arg(reason)},
                    {u"Ask whoever looks after this computer to look at the file, then try "
                     "again."_s,
                     u"กรุณาให้ผู้ดูแลเครื่องตรวจสอบไฟล์นี้ แล้วลองอีกครั้ง"_s}};
    }
}

// 0 when this user may open path for reading, else the system's reason.
int readRefusal(const QString& path) {
    // Never waits on a FIFO, nor reads through a link, put in the file's place.
    const int file =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return errno;
    ::close(file);
    return 0;
}

}  // namespace

void SetSystemDatabaseOpener(std::function<void()> open) {
    opener() = std::move(open);
}

bool RequireSystemDatabase() {
    if (SystemConnection().isOpen()) {
        // A file put in its place since (a link or FIFO a clerk made, or a
        // copy by hand) is opened anew, and what is in the way is told; never
        // in the middle of a transaction.
        sqlite3* handle = SqliteHandle(SystemConnection());
        if (SqliteFileInPlace(kSystemConnection) || (handle && !sqlite3_get_autocommit(handle)))
            return true;
        CloseConnection(kSystemConnection);
    }
    if (opener()) opener()();
    return SystemConnection().isOpen();
}

bool RunOnSystemDatabase(const std::function<void(const QSqlDatabase&)>& step) {
    if (!RequireSystemDatabase()) return false;
    const QSqlDatabase system = SystemConnection();
    try {
        return RunWithLockRetry([&step, &system] { step(system); });
    } catch (const DataError& error) {
        throw ExplainedSystemDatabaseError(error, SqliteFilePath(system));
    }
}

void RequireReadableSystemDatabase(const QString& path) {
    const int reason = readRefusal(path);
    if (reason == 0) return;
    const OpenRefusal refusal = refusalOf(reason);
    const QString shown = QDir::toNativeSeparators(path);
    const QString told = BilingualText{u"The system database %1 cannot be read: %2. %3"_s.arg(
                                           shown, refusal.reason.english, refusal.advice.english),
                                       u"ไม่สามารถอ่านฐานข้อมูลระบบ %1 ได้ เนื่องจาก%2 %3"_s.arg(
                                           shown, refusal.reason.thai, refusal.advice.thai)}
                             .pick();
    throw DataError(DataErrorNumber::CannotRead, told, told);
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
