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

#include <optional>

namespace vx {

DataError::DataError(qint32 number, const QString& description)
    : DataError(number, description, standardMessage(number)) {}

DataError::DataError(qint32 number, const QString& description, const QString& messageText)
    : number_(number), description_(description), messageText_(messageText) {
    if (messageText_.isEmpty()) messageText_ = description_;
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
    return told.pick() + QLatin1Char('\n') + engineText;
}

// The engine's errors when a file it needed could not be opened or used.
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCannotOpen = 14;

bool mayComeFromRefusedOpen(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    return ok && (code == kSqliteReadOnly || code == kSqliteIoError || code == kSqliteCannotOpen);
}

// The file the safe open refused (the database, its journal, an attached
// file), named as the clerk knows it and told for what it is.
QString refusedOpenText(const RefusedOpen& refused) {
    const QString path = ShownSqlitePaths(refused.path);
    if (refused.kind == S_IFLNK)
        return LinkInTheWayText(path, ShownSqlitePaths(refused.linkTarget));
    return NotARegularFileText(path, refused.kind);
}

}  // namespace

DataError DataErrorFromSql(const QSqlDatabase& db, const QSqlError& error) {
    const SqlDialect dialect(db);
    const qint32 number = dialect.errorNumber(error);
    QString description = error.databaseText();
    if (description.isEmpty()) description = error.driverText();
    if (isDuplicateKey(dialect, error)) description = duplicateKeyText(description);
    if (dialect.isSqlite()) description = ShownSqlitePaths(description);
    if (dialect.isSqlite() && mayComeFromRefusedOpen(error)) {
        if (const std::optional<RefusedOpen> refused = TakeRefusedOpen()) {
            const QString told = refusedOpenText(*refused);
            return DataError(number, told + QLatin1Char('\n') + description, told);
        }
    }
    return DataError(number, description);
}

void RaiseDataError(qint32 number, const QString& description) {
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
    return DataError(DataErrorNumber::FileNotFound, text, text);
}

}  // namespace vx
