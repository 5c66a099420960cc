/*
 * Turns a refusal met while receiving a hospital's file into the clerk's message, written once in
 * English and once in Thai, with the server's own text as the detail. place says where a refused
 * value sits. fault says what is wrong with it, reading the SQLSTATE first and then the column's
 * schema type. Locks and other failures get fixed wording around the file name. CopyPlaceOf reads
 * the line and column out of the server's COPY context.
 */
#include "exchange/receipt/receiptfailure.h"

#include "core/data/dataerror.h"
#include "yeardata/schema/schema.h"

#include <QRegularExpression>

namespace vx {

namespace {

// A value longer than this is cut: a 100-character value shows its first 60 characters followed by
// "...".
constexpr qsizetype kShownValueLength = 60;

struct Words {
    QString english;
    QString thai;
};

QString shownValue(const QString& value) {
    if (value.size() <= kShownValueLength) return value;
    return value.left(kShownValueLength) + QStringLiteral("...");
}

bool isNumber(schema::ColumnType type) {
    switch (type) {
        case schema::ColumnType::Integer:
        case schema::ColumnType::Flag:
        case schema::ColumnType::Byte:
        case schema::ColumnType::Single:
        case schema::ColumnType::Amount:
            return true;
        default:
            return false;
    }
}

bool isDate(schema::ColumnType type) {
    return type == schema::ColumnType::Date || type == schema::ColumnType::DateTime;
}

// "File F, table T, row R, column C", as much of it as is known.
Words place(const RefusedValue& v) {
    // The file and table are always named, and row and column are added only when known. For
    // example, with row 0 the English reads "File f, table Doctor, column DoctorCode".
    Words where{QStringLiteral("File %1, table %2").arg(v.fileName, v.table),
                QStringLiteral("ไฟล์ %1 ตาราง %2").arg(v.fileName, v.table)};
    if (v.row > 0) {
        where.english += QStringLiteral(", row %1").arg(v.row);
        where.thai += QStringLiteral(" แถวที่ %1").arg(v.row);
    }
    if (!v.column.isEmpty()) {
        where.english += QStringLiteral(", column %1").arg(v.column);
        where.thai += QStringLiteral(" คอลัมน์ %1").arg(v.column);
    }
    return where;
}

// What is wrong with the value, by the server's code and the column's type.
Words fault(const RefusedValue& v) {
    // The type is looked up only for a known column, and a table or column missing from the schema
    // leaves it null. In that case the SQLSTATE alone decides.
    const schema::ColumnDef* column =
        v.column.isEmpty() ? nullptr : schema::findColumn(v.table, v.column);
    const QString value = shownValue(v.value);
    const Words holds{QStringLiteral(" holds \"%1\", ").arg(value),
                      QStringLiteral(" มีค่า \"%1\" ").arg(value)};
    const QString state = v.sqlState;
    // The encoding and length messages quote no value, while the other three quote it through
    // shownValue.
    if (state == QLatin1String("22021"))
        return {QStringLiteral(" holds text that is not valid UTF-8"),
                QStringLiteral(" มีตัวอักษรที่ไม่ใช่รหัส UTF-8 ที่ถูกต้อง")};
    if (state == QLatin1String("22001"))
        return {QStringLiteral(" holds a text longer than its column takes"),
                QStringLiteral(" มีข้อความยาวเกินขนาดของคอลัมน์")};
    if (state == QLatin1String("22003"))
        return {holds.english + QStringLiteral("a number too large for its column"),
                holds.thai + QStringLiteral("ซึ่งเป็นตัวเลขที่เกินขนาดที่คอลัมน์รับได้")};
    // Once the codes above have not matched, a date column gets the date message whatever the
    // code. A number column then gets the number message, and any other column gets the general
    // one.
    if (state == QLatin1String("22007") || state == QLatin1String("22008") ||
        (column && isDate(column->type)))
        return {holds.english + QStringLiteral("which is not a valid date"),
                holds.thai + QStringLiteral("ซึ่งไม่ใช่วันที่ที่ถูกต้อง")};
    if (column && isNumber(column->type))
        return {holds.english + QStringLiteral("which is not a number"),
                holds.thai + QStringLiteral("ซึ่งไม่ใช่ตัวเลข")};
    return {holds.english + QStringLiteral("which its column cannot take"),
            holds.thai + QStringLiteral("ซึ่งคอลัมน์นี้รับไม่ได้")};
}

}  // namespace

// Only the first two characters count, so 22001, 22003 and 22021 all qualify, while a code of
// another class does not.
bool IsRefusedValueState(const QString& sqlState) {
    // Class 22 is the server's "data exception": the value, not the statement.
    return sqlState.startsWith(QLatin1String("22"));
}

ReceiptRefused RefusalOfValue(const RefusedValue& v) {
    const Words where = place(v);
    const Words what = fault(v);
    return ReceiptRefused(
        where.english + what.english +
            QStringLiteral(". Ask the main hospital to correct it and send the file again."),
        where.thai + what.thai + QStringLiteral(" กรุณาให้โรงพยาบาลหลักแก้ไขข้อมูลนี้แล้วส่งไฟล์มาใหม่"),
        v.serverText);
}

ReceiptRefused RefusalOfLock(const QString& fileName, const DataError& error) {
    return ReceiptRefused(
        QStringLiteral("Rows that file %1 writes are in use by another user (another workstation "
                       "may be receiving the same hospital's file). Try again when that work has "
                       "finished.")
            .arg(fileName),
        QStringLiteral("ข้อมูลที่ไฟล์ %1 ต้องบันทึกมีผู้อื่นใช้งานอยู่ (อาจมีเครื่องอื่นกำลังรับข้อมูลของโรงพยาบาลเดียวกัน) "
                       "กรุณาลองรับข้อมูลอีกครั้งเมื่องานนั้นเสร็จแล้ว")
            .arg(fileName),
        error.description());
}

ReceiptRefused RefusalOfFailure(const QString& fileName, const DataError& error) {
    return ReceiptRefused(
        QStringLiteral("File %1 could not be received. Try again; if it fails again, tell the "
                       "system's administrator the details below.")
            .arg(fileName),
        QStringLiteral("ไม่สามารถรับข้อมูลของไฟล์ %1 ได้ กรุณาลองอีกครั้ง หากยังไม่ได้ "
                       "กรุณาแจ้งผู้ดูแลระบบพร้อมรายละเอียดด้านล่าง")
            .arg(fileName),
        error.description());
}

CopyPlace CopyPlaceOf(const QString& context) {
    static const QRegularExpression pattern(
        QStringLiteral("^COPY [^,]+, line (\\d+)(?:, column ([A-Za-z0-9_]+))?"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(context);
    if (!match.hasMatch()) return {};
    return {match.captured(1).toLongLong(), match.captured(2)};
}

}  // namespace vx
