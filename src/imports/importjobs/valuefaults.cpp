/*
 * Decides why a value from an import file cannot go into a column, returning the reason text, or
 * an empty string when the value fits. Both TextLengthFault overloads share one length check,
 * which CodeTextFault runs only after its scan for control characters finds none. ColumnValueFault
 * checks by column kind: dates must read as dates, Booleans as the words or a number, and other
 * kinds as numbers, with byte, small and integer columns also held to their whole-number range.
 */
#include "imports/importjobs/valuefaults.h"

#include "core/data/fieldconvert.h"

#include <cmath>

namespace vx {

namespace {

bool isTruthWord(const QString& text) {
    const QString word = text.trimmed();
    return word.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
           word.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0;
}

// The whole numbers a column of kind holds; none for other numbers.
bool wholeRange(ColumnClass kind, double& low, double& high) {
    switch (kind) {
        case ColumnClass::Byte:
            low = 0;
            high = 255;
            return true;
        case ColumnClass::SmallInt:
            low = -32768;
            high = 32767;
            return true;
        case ColumnClass::Integer:
            low = -2147483648.0;
            high = 2147483647.0;
            return true;
        // Kinds without a whole range have no bounds, so any readable number passes.
        default:
            return false;
    }
}

}  // namespace

QString TextLengthFault(const ColumnFacts& facts, const QString& text) {
    const int limit = facts.kind == ColumnClass::Text ? facts.textLength : 0;
    // The cheap UTF-16 size test comes first, so TextCharacters runs only when the text could be
    // over the limit. A limit of 0, from a non-text column or a text column without a length,
    // never faults.
    if (limit > 0 && text.size() > limit && TextCharacters(text) > limit)
        return QStringLiteral("ยาวเกิน %1 ตัวอักษร").arg(limit);
    return QString();
}

QString TextLengthFault(const QSqlDatabase& db, const QString& table, const QString& column,
                        const QString& text) {
    return TextLengthFault(LookupColumnFacts(db, table, column), text);
}

QString CodeTextFault(const ColumnFacts& facts, const QString& code) {
    for (const QChar c : code)
        if (c.category() == QChar::Other_Control) return QStringLiteral("มีอักขระควบคุมซึ่งใช้ในรหัสไม่ได้");
    return TextLengthFault(facts, code);
}

QString ColumnValueFault(ColumnClass kind, const QVariant& value) {
    // Invalid, Null and whitespace-only strings are accepted for every kind, before the kind is
    // looked at.
    if (!value.isValid() || value.isNull()) return QString();
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
        return QString();
    switch (kind) {
        case ColumnClass::Text:
            return QString();
        case ColumnClass::Date:
        case ColumnClass::DateTime:
            return ReadDateValue(value) ? QString() : QStringLiteral("ไม่ใช่วันที่");
        case ColumnClass::Boolean:
            if (value.typeId() == QMetaType::QString && isTruthWord(value.toString()))
                return QString();
            // Any readable number is accepted for a Boolean column, not only 0 and 1.
            return ReadNumberValue(value) ? QString() : QStringLiteral("ไม่ใช่ค่า True หรือ False");
        default:
            break;
    }
    // Number columns take the words True and False as well.
    if (value.typeId() == QMetaType::QString && isTruthWord(value.toString())) return QString();
    const std::optional<double> number = ReadNumberValue(value);
    if (!number) return QStringLiteral("ไม่ใช่ตัวเลข");
    double low = 0;
    double high = 0;
    // The number is rounded before the range test: in a Byte column 255.4 rounds to 255 and
    // passes, while 255.6 rounds to 256 and is refused.
    if (wholeRange(kind, low, high) &&
        (std::nearbyint(*number) < low || std::nearbyint(*number) > high))
        return QStringLiteral("เกินขอบเขต %1 ถึง %2 ของช่องนี้")
            .arg(static_cast<qlonglong>(low))
            .arg(static_cast<qlonglong>(high));
    return QString();
}

}  // namespace vx
