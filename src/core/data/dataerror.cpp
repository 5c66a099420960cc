/*
 * Turns failures from both engines into DataError, which holds a number, the engine's description
 * and a message for the clerk. DataErrorFromSql gets the number from the dialect. It rewrites a
 * repeated key into guidance, turns held-folder paths into the clerk's paths, and, for SQLite
 * codes that a refused open can cause, asks TakeRefusedOpen which file the safe open refused or
 * the engine could not use. The explanation of that file then comes first and becomes the message.
 * The order matters: the duplicate-key text wraps the engine's text before paths are translated,
 * so paths inside it are translated too.
 */
#include "core/data/dataerror.h"

#include "core/data/connections.h"
#include "core/data/heldpathvfs.h"
#include "core/data/sqldialect.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

#include <sys/stat.h>

#include <cstring>
#include <optional>

namespace vx {

// A number with no standard text, such as Unspecified, leaves messageText empty. The other
// constructor then falls back to the description.
DataError::DataError(qint32 number, const QString& description)
    : DataError(number, description, standardMessage(number)) {}

DataError::DataError(qint32 number, const QString& description, const QString& messageText)
    : number_(number), description_(description), messageText_(messageText) {
    if (messageText_.isEmpty()) messageText_ = description_;
    // what_ is a member, so the pointer that what() returns lasts as long as the error. For 3260
    // it reads "3260: Could not update; currently locked by another user."
    what_ = (QString::number(number_) + QStringLiteral(": ") + messageText_).toUtf8();
}

QString DataError::standardMessage(qint32 number) {
    switch (number) {
        case DataErrorNumber::Damaged:
            return QStringLiteral("The database file is damaged or is not a database.");
        case DataErrorNumber::NoCurrentRow:
            return QStringLiteral(
                "Either BOF or EOF is True, or the current record has been deleted.");
        case DataErrorNumber::FileNotFound:
            return QStringLiteral("Could not find the database file.");
        case DataErrorNumber::CannotRead:
            return QStringLiteral("The database file cannot be opened or read.");
        case DataErrorNumber::Locked:
            return QStringLiteral("Could not update; currently locked by another user.");
        case DataErrorNumber::ItemNotFound:
            return QStringLiteral(
                "Item cannot be found in the collection corresponding to the requested name or "
                "ordinal.");
        case DataErrorNumber::ObjectClosed:
            return QStringLiteral("Operation is not allowed when the object is closed.");
        case DataErrorNumber::Abandoned:
            return QStringLiteral("The operation was abandoned.");
        case DataErrorNumber::ProviderFailed:
            return QStringLiteral("The database could not run the statement.");
        case DataErrorNumber::RowNotLocated:
            return QStringLiteral(
                "Row cannot be located for updating. Some values may have been changed since it "
                "was "
                "last read.");
        default:
            // Numbers not listed here give empty text, which makes the message fall back to the
            // description.
            return QString();
    }
}

namespace {

// SQLite's constraint failure, and its extended codes of a primary key or
// unique index met twice.
constexpr int kSqliteConstraint = 19;
constexpr int kSqlitePrimaryKey = 1555;
constexpr int kSqliteUnique = 2067;

bool isDuplicateKey(const SqlDialect& dialect, const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // On the server, 23505 is the SQL standard's unique-violation state. SQLite's plain code 19
    // also covers NOT NULL, CHECK and foreign-key failures, so it counts only when the engine's
    // text names a UNIQUE failure.
    if (!dialect.isSqlite()) return code == QLatin1String("23505");
    const int number = code.toInt();
    return number == kSqlitePrimaryKey || number == kSqliteUnique ||
           (number == kSqliteConstraint &&
            error.databaseText().startsWith(QLatin1String("UNIQUE constraint failed")));
}

// The engine tells a repeated key in English: the clerk reads first what
// happened and what to do, with the table when the engine names it; the
// engine's own text follows as the detail.
QString duplicateKeyText(const QString& engineText) {
    static const QRegularExpression tablePattern(
        QStringLiteral("^UNIQUE constraint failed: ([A-Za-z_][A-Za-z0-9_]*)\\."));
    // "UNIQUE constraint failed: Orders.Id" gives "Orders". A quoted or unusual name does not
    // match the pattern, which leaves the table empty and picks the general wording.
    const QString table = tablePattern.match(engineText).captured(1);
    const BilingualText told =
        table.isEmpty()
            ? BilingualText{QStringLiteral("A row with the same key is stored already, so this one "
                                           "cannot be stored. Check that these data were not "
                                           "saved or imported before."),
                            QStringLiteral("มีข้อมูลที่รหัสซ้ำกับข้อมูลที่มีอยู่แล้ว จึงบันทึกข้อมูลนี้ไม่ได้ "
                                           "กรุณาตรวจสอบว่าข้อมูลนี้ไม่ได้ถูกบันทึกหรือนำเข้าไว้แล้ว")}
            : BilingualText{QStringLiteral("Table %1 holds a row with the same key already, so "
                                           "this one cannot be stored. Check that these data were "
                                           "not saved or imported before.")
                                .arg(table),
                            QStringLiteral("ตาราง %1 มีข้อมูลที่รหัสซ้ำกับข้อมูลที่มีอยู่แล้ว จึงบันทึกข้อมูลนี้ไม่ได้ "
                                           "กรุณาตรวจสอบว่าข้อมูลนี้ไม่ได้ถูกบันทึกหรือนำเข้าไว้แล้ว")
                                .arg(table)};
    // The clerk's wording comes first and the engine's own text follows after a newline, so a user
    // can see both.
    return told.pick() + QLatin1Char('\n') + engineText;
}

// The engine's errors when a file it needed could not be opened or used.
constexpr int kSqlitePermission = 3;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCannotOpen = 14;

// The engine's report of a file it could not remove.
constexpr int kSqliteIoErrorDelete = kSqliteIoError | 10 << 8;

bool mayComeFromRefusedOpen(const QSqlError& error) {
    bool ok = false;
    // The mask reduces an extended code to its primary code. For example, kSqliteIoErrorDelete is
    // 10 | 10 << 8 = 2570, and 2570 & 0xFF gives 10, an I/O error. A code that is not a number, as
    // the server's codes are, sets ok to false.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok && (code == kSqlitePermission || code == kSqliteReadOnly || code == kSqliteIoError ||
                  code == kSqliteCannotOpen);
}

// A removal the engine let pass (a leftover journal beside an empty
// database) is noted too, and is no cause of a later failure: a removal
// causes only the failure the engine reports as one.
bool causedBy(const RefusedOpen& refused, const QSqlError& error) {
    // Only a removal note has to match the exact delete failure. A note of any other kind is taken
    // as the cause whenever mayComeFromRefusedOpen let the error through.
    return refused.why != RefusedOpen::Why::CannotRemove ||
           error.nativeErrorCode().toInt() == kSqliteIoErrorDelete;
}

// A journal or super-journal the engine needed and could not use.
QString journalUnusableText(const QString& path, RefusedOpen::Why why, int error) {
    // error holds the errno saved when the file was refused, and it is told in the system's words.
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (why == RefusedOpen::Why::CannotWrite)
        return BilingualText{
            // A read-only journal gets its own warning not to delete the file, because it still
            // holds changes the database needs.
            QStringLiteral("The database cannot be opened: its journal %1, left by a save that "
                           "was cut off, must go back into the database first, and this user "
                           "may only read the journal. Ask whoever looks after this computer to "
                           "allow writing to it, then try again. Do not delete it: the database "
                           "is whole only with it.")
                .arg(path),
            QStringLiteral(
                "เปิดฐานข้อมูลไม่ได้ เนื่องจากต้องนำไฟล์บันทึกการย้อนกลับ %1 ที่การบันทึกซึ่งหยุดไปกลางคันทิ้งไว้ "
                "กลับเข้าฐานข้อมูลก่อน แต่ผู้ใช้นี้อ่านไฟล์นั้นได้อย่างเดียว "
                "กรุณาให้ผู้ดูแลเครื่องอนุญาตให้เขียนไฟล์นั้นได้ แล้วลองอีกครั้ง "
                "ห้ามลบไฟล์นั้น เพราะฐานข้อมูลจะสมบูรณ์ได้ก็ต่อเมื่อมีไฟล์นั้น")
                .arg(path)}
            .pick();
    if (why == RefusedOpen::Why::CannotRemove)
        return BilingualText{
            QStringLiteral("The database's journal file %1 could not be removed (%2). Ask "
                           "whoever looks after this computer to allow this user to remove "
                           "files in its folder, then try again.")
                .arg(path, reason),
            QStringLiteral("ไม่สามารถลบไฟล์บันทึกการย้อนกลับของฐานข้อมูล %1 ได้ (%2) "
                           "กรุณาให้ผู้ดูแลเครื่องอนุญาตให้ผู้ใช้นี้ลบไฟล์ในโฟลเดอร์นั้นได้ แล้วลองอีกครั้ง")
                .arg(path, reason)}
            .pick();
    return BilingualText{
        QStringLiteral("The database's journal file %1 could not be opened (%2). Ask whoever "
                       "looks after this computer to allow this user to read and write it, then "
                       "try again.")
            .arg(path, reason),
        QStringLiteral("ไม่สามารถเปิดไฟล์บันทึกการย้อนกลับของฐานข้อมูล %1 ได้ (%2) "
                       "กรุณาให้ผู้ดูแลเครื่องอนุญาตให้ผู้ใช้นี้อ่านและเขียนไฟล์นั้นได้ แล้วลองอีกครั้ง")
            .arg(path, reason)}
        .pick();
}

// The file the safe open refused (the database, its journal, an attached
// file) or the engine could not use, named as the clerk knows it and told
// for what it is.
QString refusedOpenText(const RefusedOpen& refused) {
    // The path is translated before it is used, so the clerk never sees "/proc/self/fd/N".
    const QString path = ShownSqlitePaths(refused.path);
    switch (refused.why) {
        case RefusedOpen::Why::CannotOpen:
        case RefusedOpen::Why::CannotWrite:
        case RefusedOpen::Why::CannotRemove:
            return journalUnusableText(path, refused.why, refused.error);
        case RefusedOpen::Why::NotARegularFile:
            break;
    }
    // For a link, the text also names where the link points, translated the same way. Any other
    // kind of file in the way is told by its kind.
    if (refused.kind == S_IFLNK)
        return LinkInTheWayText(path, ShownSqlitePaths(refused.linkTarget));
    return NotARegularFileText(path, refused.kind);
}

}  // namespace

DataError DataErrorFromSql(const QSqlDatabase& db, const QSqlError& error) {
    const SqlDialect dialect(db);
    const qint32 number = dialect.errorNumber(error);
    QString description = error.databaseText();
    // The driver's text stands in when the engine gives none, so the description is empty only
    // when both are empty.
    if (description.isEmpty()) description = error.driverText();
    if (isDuplicateKey(dialect, error)) description = duplicateKeyText(description);
    if (dialect.isSqlite()) description = ShownSqlitePaths(description);
    // A refused-open note is asked for only when the error's code is one an open could produce.
    if (dialect.isSqlite() && mayComeFromRefusedOpen(error)) {
        const std::optional<RefusedOpen> refused = TakeRefusedOpen();
        if (refused && causedBy(*refused, error)) {
            const QString told = refusedOpenText(*refused);
            // The explanation becomes the message text, and the description keeps it followed by
            // the engine's text.
            return DataError(number, told + QLatin1Char('\n') + description, told);
        }
    }
    return DataError(number, description);
}

void RaiseDataError(qint32 number, const QString& description) {
    // For empty text the standard message is used as the description, and the constructor then
    // looks it up again for the message.
    throw DataError(number,
                    description.isEmpty() ? DataError::standardMessage(number) : description);
}

DataError FileNotFoundError(const QString& filePath) {
    const QString text =
        BilingualText{
            QStringLiteral("Could not find file '%1'. Check the file's name and folder, "
                           "then try again.")
                .arg(filePath),
            QStringLiteral("ไม่พบไฟล์ '%1' กรุณาตรวจสอบชื่อไฟล์และโฟลเดอร์ แล้วลองอีกครั้ง").arg(filePath)}
            .pick();
    // The same text is given as both description and message, so the path reaches the clerk
    // whichever of the two a caller shows.
    return DataError(DataErrorNumber::FileNotFound, text, text);
}

}  // namespace vx
