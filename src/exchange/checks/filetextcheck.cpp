#include "exchange/checks/filetextcheck.h"

#include "core/data/fieldconvert.h"
#include "exchange/checks/sqliterows.h"
#include "yeardata/schema/schema.h"

#include <sqlite3.h>
#include <QStringList>

#include <cstring>

namespace vx {

namespace {

struct CheckedColumn {
    QString name;
    int limit = 0;
    bool code = false;
};

std::vector<CheckedColumn> textColumns(const schema::TableDef& def) {
    const QStringList keys = def.key + def.agencyKey;
    std::vector<CheckedColumn> out;
    for (const schema::ColumnDef* column : def.columnsFor(schema::Flavour::Access))
        if (column->type == schema::ColumnType::Text && column->length > 0)
            out.push_back({column->name, column->length, IsCodeColumn(column->name, keys)});
    return out;
}

// SQLite's length() of a text: the characters up to the first NUL, where a
// lead byte takes the continuation bytes after it.
qsizetype textLength(const unsigned char* z, const unsigned char* end) {
    qsizetype n = 0;
    while (z < end && *z != 0) {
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
    char32_t c = *z++;
    if (c < 0xc0) return c;
    static constexpr unsigned char kLead[] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
        0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
        0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
        0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x00, 0x01, 0x02, 0x03,
        0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00};
    c = kLead[c - 0xc0];
    while (z < end && (*z & 0xc0) == 0x80) c = char32_t(c << 6) + (0x3f & *z++);
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
    return c;
}

// What the control pattern matches: a character among U+0001-U+001F and
// U+007F-U+009F, read up to the first NUL.
bool holdsControl(const unsigned char* z, const unsigned char* end) {
    while (z < end && *z != 0) {
        const char32_t c = readCharacter(z, end);
        if ((c >= 1 && c <= 31) || (c >= 127 && c <= 159)) return true;
    }
    return false;
}

// The value's fault as SQLite's own functions would find it: a NUL byte
// anywhere, then more characters than the column's size (bytes of a blob, as
// length() counts them), then a control character in a code.
std::optional<UnfitText::Fault> faultOf(const CheckedColumn& c, const char* data, qsizetype size,
                                        bool blob) {
    const auto* begin = reinterpret_cast<const unsigned char*>(data);
    const auto* end = begin + size;
    // Most values are ASCII: one byte is one character, read as it is.
    bool nul = false;
    bool control = false;
    bool ascii = true;
    for (const unsigned char* z = begin; z < end && ascii; ++z) {
        nul |= *z == 0;
        control |= (*z >= 1 && *z <= 31) || *z == 127;
        ascii = *z < 0x80;
    }
    if (ascii) {
        if (nul) return UnfitText::Fault::NulCharacter;
        if (size > c.limit) return UnfitText::Fault::TooLong;
        if (c.code && control) return UnfitText::Fault::ControlCharacter;
        return std::nullopt;
    }
    if (std::memchr(data, 0, size_t(size))) return UnfitText::Fault::NulCharacter;
    if ((blob ? size : textLength(begin, end)) > c.limit) return UnfitText::Fault::TooLong;
    if (c.code && holdsControl(begin, end)) return UnfitText::Fault::ControlCharacter;
    return std::nullopt;
}

}  // namespace

struct UnfitTextRules::Column {
    CheckedColumn checked;
};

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
    if (column < 0 || size_t(column) >= columns_.size() || !columns_[size_t(column)]) return {};
    const CheckedColumn& c = columns_[size_t(column)]->checked;
    const std::optional<UnfitText::Fault> fault = faultOf(c, data, size, blob);
    if (!fault) return {};
    return UnfitText{table_, c.name, rowid, *fault, c.limit};
}

QString UnfitText::english() const {
    const QString where =
        QStringLiteral("Table %1 of the file, row %2, column %3").arg(table).arg(row).arg(column);
    switch (fault) {
        case Fault::NulCharacter:
            return where + QStringLiteral(" holds a NUL character");
        case Fault::ControlCharacter:
            return where + QStringLiteral(" holds a control character in a code");
        case Fault::TooLong:
            break;
    }
    return where + QStringLiteral(" is longer than its %1 characters").arg(limit);
}

QString UnfitText::thai() const {
    const QString where =
        QStringLiteral("ตาราง %1 ในไฟล์ แถวที่ %2 คอลัมน์ %3").arg(table).arg(row).arg(column);
    switch (fault) {
        case Fault::NulCharacter:
            return where + QStringLiteral(" มีอักขระ NUL");
        case Fault::ControlCharacter:
            return where + QStringLiteral(" มีอักขระควบคุมในรหัส");
        case Fault::TooLong:
            break;
    }
    return where + QStringLiteral(" ยาวเกิน %1 ตัวอักษร").arg(limit);
}

std::optional<UnfitText> FindUnfitText(const QSqlDatabase& db, const QString& table,
                                       const QString& source) {
    const schema::TableDef* def = schema::findTable(table);
    if (!def) return std::nullopt;
    const std::vector<CheckedColumn> columns = textColumns(*def);
    if (columns.empty()) return std::nullopt;
    QStringList names;
    for (const CheckedColumn& c : columns) names << QLatin1Char('"') + c.name + QLatin1Char('"');
    const QString select =
        QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(QStringLiteral(", ")), source);
    // One pass over the rows in C: the same rules as SQL expressions per column
    // cost several times the reading itself.
    SqliteRows scan(db, select);
    while (scan.next()) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const int place = int(i) + 1;
            const int type = scan.type(place);
            if (type == SQLITE_NULL) continue;
            if (const std::optional<UnfitText::Fault> fault =
                    faultOf(columns[i], scan.text(place), scan.bytes(place), type == SQLITE_BLOB))
                return UnfitText{table, columns[i].name, scan.integer(0), *fault, columns[i].limit};
        }
    }
    return std::nullopt;
}

}  // namespace vx
