/*
 * Finds the values of a transfer file's table that its column could not take as they are stored,
 * judging them the way SQLite's own length() and pattern matching would. The columns to judge come
 * from the table's schema; rows are read once, in C, through SqliteRows. faultOf holds the text
 * rules and is shared by two paths: the scan behind FindUnfitText and FindUnfitValues, which also
 * judges number and date columns through ValueTypeFault, and UnfitTextRules, which applies the
 * same text rules to values a reader streams. UnfitText carries each finding and words it in
 * English or Thai.
 */
#include "exchange/checks/filetextcheck.h"

#include "core/data/fieldconvert.h"
#include "core/values/dateconversions.h"
#include "exchange/checks/sqliterows.h"
#include "exchange/checks/valuefit.h"
#include "yeardata/schema/schema.h"

#include <sqlite3.h>
#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cstring>

namespace vx {

namespace {

// One judged column: limit is its size in characters (0 for a number or date column), code marks a
// code or key column, where control characters are refused, and type picks between the text rules
// and ValueTypeFault.
struct CheckedColumn {
    QString name;
    int limit = 0;
    bool code = false;
    schema::ColumnType type = schema::ColumnType::Text;
};

// The columns checked: texts of a defined size, and with types also every
// number and date column.
std::vector<CheckedColumn> checkedColumns(const schema::TableDef& def, bool types) {
    // Both key lists decide which text columns count as codes.
    const QStringList keys = def.key + def.agencyKey;
    std::vector<CheckedColumn> out;
    // The order of the template's columns is kept, and the UnfitTextRules constructor depends on
    // it to pair its columns with these entries.
    for (const schema::ColumnDef* column : def.columnsFor(schema::Flavour::Access)) {
        // A text column without a size is never judged, even when types is set.
        if (column->type == schema::ColumnType::Text && column->length > 0)
            out.push_back(
                {column->name, column->length, IsCodeColumn(column->name, keys), column->type});
        else if (types && IsCheckedType(column->type))
            out.push_back({column->name, 0, false, column->type});
    }
    return out;
}

// The text rules alone, shared by FindUnfitText and UnfitTextRules so that both judge the same
// columns.
std::vector<CheckedColumn> textColumns(const schema::TableDef& def) {
    return checkedColumns(def, false);
}

// SQLite's length() of a text: the characters up to the first NUL, where a
// lead byte takes the continuation bytes after it.
qsizetype textLength(const unsigned char* z, const unsigned char* end) {
    qsizetype n = 0;
    while (z < end && *z != 0) {
        // Any byte from 0xC0 up starts a character that also swallows every following byte of the
        // form 10xxxxxx. A lone continuation byte counts as a character of its own.
        if (*z++ >= 0xc0)
            while (z < end && (*z & 0xc0) == 0x80) ++z;
        ++n;
    }
    return n;
}

// The next character as SQLite's pattern matching reads it: a lead byte takes
// every continuation byte after it, and an overlong or invalid one becomes
// U+FFFD; any other byte is read alone, as it is.
char32_t readCharacter(const unsigned char*& z, const unsigned char* end) {
    // Bytes below 0xC0, stray continuation bytes included, come back as their own value.
    char32_t c = *z++;
    if (c < 0xc0) return c;
    static constexpr unsigned char kLead[] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
        0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
        0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
        0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x00, 0x01, 0x02, 0x03,
        0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00};
    // The lead byte, 0xC0 to 0xFF, indexes the 64-entry table; each following continuation byte
    // then shifts in six more low bits.
    c = kLead[c - 0xc0];
    while (z < end && (*z & 0xc0) == 0x80) c = char32_t(c << 6) + (0x3f & *z++);
    // A result below 0x80 is an overlong form, so it is replaced; a surrogate, or a value whose
    // low 16 bits are FFFE or FFFF, is replaced too.
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
    return c;
}

// What the control pattern matches: a character among U+0001-U+001F and
// U+007F-U+009F, read up to the first NUL.
bool holdsControl(const unsigned char* z, const unsigned char* end) {
    while (z < end && *z != 0) {
        const char32_t c = readCharacter(z, end);
        // Both C0 and C1 ranges count; NUL does not, since the loop stops at it.
        if ((c >= 1 && c <= 31) || (c >= 127 && c <= 159)) return true;
    }
    return false;
}

// The value's fault as SQLite's own functions would find it: a NUL byte
// anywhere, then more characters than the column's size (bytes of a blob, as
// length() counts them), then a control character in a code.
// With encoding, a text that is no well-formed UTF-8 is refused before its
// length is counted.
std::optional<UnfitText::Fault> faultOf(const CheckedColumn& c, const char* data, qsizetype size,
                                        bool blob, bool encoding = false) {
    const auto* begin = reinterpret_cast<const unsigned char*>(data);
    const auto* end = begin + size;
    // Most values are ASCII: one byte is one character, read as it is.
    bool nul = false;
    bool control = false;
    bool ascii = true;
    // The loop stops at the first byte of 0x80 or more, so nul and control only cover the ASCII
    // prefix; the non-ASCII path below scans the whole value again.
    for (const unsigned char* z = begin; z < end && ascii; ++z) {
        nul |= *z == 0;
        // These are the only control characters in ASCII that holdsControl would find, so both
        // paths agree.
        control |= (*z >= 1 && *z <= 31) || *z == 127;
        ascii = *z < 0x80;
    }
    // An empty value stays on this path and passes, because size 0 is never above a text column's
    // limit.
    if (ascii) {
        if (nul) return UnfitText::Fault::NulCharacter;
        // Here bytes equal characters: with limit 5, a six-byte ASCII text is TooLong.
        if (size > c.limit) return UnfitText::Fault::TooLong;
        if (c.code && control) return UnfitText::Fault::ControlCharacter;
        return std::nullopt;
    }
    if (std::memchr(data, 0, size_t(size))) return UnfitText::Fault::NulCharacter;
    if (encoding && !IsWellFormedUtf8(data, size)) return UnfitText::Fault::BadEncoding;
    // A blob counts bytes and a text counts characters: two Thai letters of three bytes each have
    // length 2 as a text, but 6 as a blob, so under a limit of 2 only the blob is TooLong.
    if ((blob ? size : textLength(begin, end)) > c.limit) return UnfitText::Fault::TooLong;
    // Control characters are looked for only after the length test, so a value that is both too
    // long and holds one reports TooLong.
    if (c.code && holdsControl(begin, end)) return UnfitText::Fault::ControlCharacter;
    return std::nullopt;
}

}  // namespace

struct UnfitTextRules::Column {
    CheckedColumn checked;
};

// columns_ gets one slot per template column, in template order; the slot holds the judged column
// when the next entry of textColumns has the same name, and is empty otherwise. For an unknown
// table columns_ stays empty, so check finds nothing.
UnfitTextRules::UnfitTextRules(const QString& table) : table_(table) {
    const schema::TableDef* def = schema::findTable(table);
    if (!def) return;
    const std::vector<CheckedColumn> checked = textColumns(*def);
    auto next = checked.begin();
    for (const schema::ColumnDef* column : def->columnsFor(schema::Flavour::Access)) {
        if (next != checked.end() && next->name == column->name)
            columns_.push_back(Column{*next++});
        else
            columns_.push_back(std::nullopt);
    }
}

UnfitTextRules::~UnfitTextRules() = default;

std::optional<UnfitText> UnfitTextRules::check(int column, qint64 rowid, const char* data,
                                               qsizetype size, bool blob) const {
    // An index outside the template, or a column that is not judged, yields no fault.
    if (column < 0 || size_t(column) >= columns_.size() || !columns_[size_t(column)]) return {};
    const CheckedColumn& c = columns_[size_t(column)]->checked;
    // Encoding is not judged here, which matches FindUnfitText.
    const std::optional<UnfitText::Fault> fault = faultOf(c, data, size, blob);
    if (!fault) return {};
    return UnfitText{table_, c.name, rowid, *fault, c.limit};
}

namespace {

// A value as the user is shown it: quoted, without control characters, cut
// short when long.
QString shownText(const char* data, qsizetype size) {
    // Counted in QChars: a 50-character value is shown as its first 40 followed by "...".
    constexpr qsizetype kShown = 40;
    QString text = QString::fromUtf8(data, size);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    if (text.size() > kShown) text = text.left(kShown) + QStringLiteral("...");
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString shownValue(const SqliteRows& scan, int place, int storage) {
    switch (storage) {
        case SQLITE_INTEGER:
            return QString::number(scan.integer(place));
        case SQLITE_FLOAT:
            return QString::number(scan.real(place), 'g', 15);
        default:
            // Texts and blobs both take this branch and are shown as UTF-8.
            return shownText(scan.text(place), scan.bytes(place));
    }
}

// "yyyy-MM-dd", alone or with the time "HH:mm:ss", as the program writes dates.
bool isStoredDateForm(const QString& text) {
    // Only these two lengths can match; any other text is not in the stored form.
    if (text.size() == 10) return QDate::fromString(text, Qt::ISODate).isValid();
    return text.size() == 19 && text.at(10) == QLatin1Char(' ') &&
           QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

// Only the field that matches storage is filled in; ValueTypeFault reads storage to know which one
// that is.
StoredValue storedValue(const SqliteRows& scan, int place, int storage) {
    StoredValue v;
    v.storage = storage;
    if (storage == SQLITE_INTEGER) {
        v.integer = scan.integer(place);
    } else if (storage == SQLITE_FLOAT) {
        v.real = scan.real(place);
    } else {
        v.text = scan.text(place);
        v.size = scan.bytes(place);
    }
    return v;
}

}  // namespace

void JudgeDateOfNoMonth(const SqliteRows& scan, int place, UnfitText& unfit) {
    const int storage = scan.type(place);
    // A missing date leaves value unset, since there is nothing to show.
    if (storage == SQLITE_NULL || (storage == SQLITE_TEXT && scan.bytes(place) == 0)) {
        unfit.fault = UnfitText::Fault::NoDate;
        return;
    }
    // value is set before the type test so that NotADate and the month faults can both name what
    // was stored.
    unfit.value = shownValue(scan, place, storage);
    if (ValueTypeFault(schema::ColumnType::Date, storedValue(scan, place, storage))) {
        unfit.fault = UnfitText::Fault::NotADate;
        return;
    }
    const QVariant stored = scan.value(place);
    const QDate date = ToDateOrEmpty(stored);
    // A text the windows would read as another date than it stores names none.
    if (isStoredDateForm(stored.toString())) unfit.shownDate = ToShortDateText(stored);
    // The rows of monthly totals take their month from its first day.
    const bool monthsColumn =
        unfit.column.compare(QLatin1String("Months"), Qt::CaseInsensitive) == 0;
    // Only a valid date in Months that falls on a day other than the first gets NotFirstDay; a
    // date on the 15th becomes NotFirstDay, while a first day that fits no month of the year, or
    // any date in another column, becomes NoMonth.
    unfit.fault = monthsColumn && date.isValid() && date.day() != 1 ? UnfitText::Fault::NotFirstDay
                                                                    : UnfitText::Fault::NoMonth;
}

QString UnfitText::english() const {
    // The record's key, when set, replaces the file's row number, which is easier for the user to
    // find.
    const QString where =
        record.isEmpty()
            ? QStringLiteral("Table %1 of the file, row %2, column %3")
                  .arg(table)
                  .arg(row)
                  .arg(column)
            : QStringLiteral("Table %1, record %2, column %3").arg(table, record, column);
    switch (fault) {
        case Fault::NulCharacter:
            return where + QStringLiteral(" holds a NUL character");
        case Fault::ControlCharacter:
            return where + QStringLiteral(" holds a control character in a code");
        case Fault::BadEncoding:
            return where + QStringLiteral(" holds bytes that are not UTF-8 text");
        case Fault::NotANumber:
            return where + QStringLiteral(" holds %1, which is not a number").arg(value);
        case Fault::NumberOutOfRange:
            return where + QStringLiteral(" holds %1, a number the column cannot hold").arg(value);
        case Fault::NotADate:
            return where + QStringLiteral(" holds %1, which is not a date").arg(value);
        case Fault::NoDate:
            return where + QStringLiteral(" has no date");
        case Fault::NoMonth:
            return where + QStringLiteral(" holds %1, which falls in no month of the service year")
                               .arg(value);
        case Fault::NotFirstDay:
            return where + QStringLiteral(
                               " holds %1, which is not the first day of a month of the "
                               "service year")
                               .arg(value);
        // TooLong leaves the switch so that the final return, the only one that uses limit,
        // handles it.
        case Fault::TooLong:
            break;
    }
    // Also reached if fault holds a value the switch does not name.
    return where + QStringLiteral(" is longer than its %1 characters").arg(limit);
}

QString UnfitText::thai() const {
    const QString where =
        record.isEmpty()
            ? QStringLiteral("ตาราง %1 ในไฟล์ แถวที่ %2 คอลัมน์ %3").arg(table).arg(row).arg(column)
            : QStringLiteral("ตาราง %1 รายการ %2 คอลัมน์ %3").arg(table, record, column);
    // The same cases as english, in the same order.
    switch (fault) {
        case Fault::NulCharacter:
            return where + QStringLiteral(" มีอักขระ NUL");
        case Fault::ControlCharacter:
            return where + QStringLiteral(" มีอักขระควบคุมในรหัส");
        case Fault::BadEncoding:
            return where + QStringLiteral(" มีข้อความที่ไม่ใช่รหัส UTF-8");
        case Fault::NotANumber:
            return where + QStringLiteral(" มีค่า %1 ซึ่งไม่ใช่ตัวเลข").arg(value);
        case Fault::NumberOutOfRange:
            return where + QStringLiteral(" มีค่า %1 ซึ่งเป็นตัวเลขที่คอลัมน์นี้รับไม่ได้").arg(value);
        case Fault::NotADate:
            return where + QStringLiteral(" มีค่า %1 ซึ่งไม่ใช่วันที่").arg(value);
        case Fault::NoDate:
            return where + QStringLiteral(" ไม่มีวันที่");
        case Fault::NoMonth:
            return where + QStringLiteral(" มีค่า %1 ซึ่งไม่อยู่ในเดือนใดของปีการให้บริการ").arg(value);
        case Fault::NotFirstDay:
            return where + QStringLiteral(" มีค่า %1 ซึ่งไม่ใช่วันที่ 1 ของเดือนใดในปีการให้บริการ").arg(value);
        case Fault::TooLong:
            break;
    }
    return where + QStringLiteral(" ยาวเกิน %1 ตัวอักษร").arg(limit);
}

namespace {

// Returns at most `most` faults, in row order and, within a row, in column order, and stops
// reading the table once that many are found. With `only`, the other columns are dropped by name,
// ignoring case. Nothing is read for an unknown table, for most below 1, or when no column is
// left.
std::vector<UnfitText> findUnfit(const QSqlDatabase& db, const QString& table,
                                 const QString& source, bool types, int most,
                                 const QString& only = QString()) {
    std::vector<UnfitText> found;
    const schema::TableDef* def = schema::findTable(table);
    if (!def || most < 1) return found;
    std::vector<CheckedColumn> columns = checkedColumns(*def, types);
    if (!only.isEmpty())
        std::erase_if(columns, [&only](const CheckedColumn& c) {
            return c.name.compare(only, Qt::CaseInsensitive) != 0;
        });
    if (columns.empty()) return found;
    QStringList names;
    // Names are quoted, and rowid comes first, so column i is read at place i + 1.
    for (const CheckedColumn& c : columns) names << QLatin1Char('"') + c.name + QLatin1Char('"');
    const QString select =
        QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(QStringLiteral(", ")), source);
    // One pass over the rows in C: the same rules as SQL expressions per column
    // cost several times the reading itself.
    SqliteRows scan(db, select);
    while (scan.next()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const CheckedColumn& column = columns[i];
            const int place = int(i) + 1;
            const int storage = scan.type(place);
            // A NULL is never a fault here; whether a date is required is judged by
            // JudgeDateOfNoMonth.
            if (storage == SQLITE_NULL) continue;
            // Starts with TooLong and the column's limit; the branches below overwrite fault, and
            // value is set only for number and date faults.
            UnfitText unfit{table, column.name, 0, UnfitText::Fault::TooLong, column.limit, {}, {}};
            if (column.type == schema::ColumnType::Text) {
                const std::optional<UnfitText::Fault> fault = faultOf(
                    column, scan.text(place), scan.bytes(place), storage == SQLITE_BLOB, types);
                if (!fault) continue;
                unfit.fault = *fault;
            } else {
                const std::optional<TypeFault> fault =
                    ValueTypeFault(column.type, storedValue(scan, place, storage));
                if (!fault) continue;
                // Any type fault other than NotADate or NotANumber is reported as
                // NumberOutOfRange.
                unfit.fault = *fault == TypeFault::NotADate ? UnfitText::Fault::NotADate
                              : *fault == TypeFault::NotANumber
                                  ? UnfitText::Fault::NotANumber
                                  : UnfitText::Fault::NumberOutOfRange;
                unfit.value = shownValue(scan, place, storage);
            }
            unfit.row = scan.integer(0);
            found.push_back(unfit);
            // The check comes after each finding, so a row with several faults can be cut off part
            // way through.
            if (int(found.size()) >= most) return found;
        }
    }
    return found;
}

}  // namespace

std::optional<UnfitText> FindUnfitText(const QSqlDatabase& db, const QString& table,
                                       const QString& source) {
    // Only text rules, and at most one finding.
    std::vector<UnfitText> found = findUnfit(db, table, source, false, 1);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<UnfitText> FindUnfitValues(const QSqlDatabase& db, const QString& table,
                                       const QString& source, int most, const QString& column) {
    return findUnfit(db, table, source, true, most, column);
}

}  // namespace vx
