#include "core/data/dataerror.h"

#include "core/data/sqldialect.h"
#include "core/state/sharedstate.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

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

DataError DataErrorFromSql(const QSqlDatabase& db, const QSqlError& error) {
    const qint32 number = SqlDialect(db).errorNumber(error);
    QString description = error.databaseText();
    if (description.isEmpty()) description = error.driverText();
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
