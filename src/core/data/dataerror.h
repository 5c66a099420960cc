#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

class QSqlDatabase;
class QSqlError;

namespace vx {

// The error numbers the save and delete paths react to, and the few others the
// data layer raises itself.
namespace DataErrorNumber {
inline constexpr qint32 Damaged = 3000;       // the file must be repaired
inline constexpr qint32 NoCurrentRow = 3021;  // before the first or after the last row
inline constexpr qint32 FileNotFound = 3024;  // the database file is missing
inline constexpr qint32 CannotRead = 3051;    // the file is there, but this user may not read it
inline constexpr qint32 Locked = 3260;        // held by another user
inline constexpr qint32 ItemNotFound = 3265;  // no field of that name or index
inline constexpr qint32 ObjectClosed = 3704;  // the recordset is not open
inline constexpr qint32 Abandoned = 32767;    // the user declined a retry
inline constexpr qint32 ProviderFailed = qint32(0x80040E14);  // a statement could not be run
inline constexpr qint32 RowNotLocated = qint32(0x80040E38);   // the row changed or vanished
inline constexpr qint32 Unspecified = qint32(0x80004005);     // any other database failure
}  // namespace DataErrorNumber

// A database failure as the save paths see it: a number, the database's own
// description, and the general message text that goes with the number.
class DataError : public std::exception {
public:
    DataError(qint32 number, const QString& description);
    DataError(qint32 number, const QString& description, const QString& messageText);

    qint32 number() const { return number_; }
    const QString& description() const { return description_; }
    const QString& messageText() const { return messageText_; }
    bool isLocked() const { return number_ == DataErrorNumber::Locked; }
    bool isDamaged() const { return number_ == DataErrorNumber::Damaged; }

    const char* what() const noexcept override { return what_.constData(); }

    // The general message text of an error number.
    static QString standardMessage(qint32 number);

private:
    qint32 number_;
    QString description_;
    QString messageText_;
    QByteArray what_;
};

// The error a failed statement on db becomes.
DataError DataErrorFromSql(const QSqlDatabase& db, const QSqlError& error);

[[noreturn]] void RaiseDataError(qint32 number, const QString& description = QString());

// The error of a data file that is not where it was looked for, told in the
// clerk's language with the file's path.
DataError FileNotFoundError(const QString& filePath);

}  // namespace vx
