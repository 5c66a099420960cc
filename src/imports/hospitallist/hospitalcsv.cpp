/*
 * Turns the text of a national hospital list into checked entries. CsvScanner walks the text once,
 * character by character. It keeps a position and a line counter that also advances on line breaks
 * inside quoted items, so each record carries the line it starts on. ReadHospitalList skips the
 * first record as a header and requires three items per record. It strips apostrophes from code
 * and province, measures each item against the TempImportHospital columns and refuses repeated
 * codes. The first problem ends the read with no entries.
 */
#include "imports/hospitallist/hospitalcsv.h"

#include "imports/importjobs/valuefaults.h"
#include "yeardata/schema/schema.h"

#include <QHash>

namespace vx {

namespace {

constexpr int kHospitalListItems = 3;

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Reads records one character at a time; quoted items may span lines.
class CsvScanner {
public:
    explicit CsvScanner(const QString& text) : text_(text) {}

    QList<CsvRecord> records(CsvProblem& problem) {
        QList<CsvRecord> result;
        while (pos_ < text_.size()) {
            const int start = line_;
            QStringList items;
            // A line yielding one empty unquoted item, such as an empty line, holds no record; a
            // line of "," gives a record of two empty items, because a comma always makes the
            // record count.
            bool blankLine = true;
            for (;;) {
                bool quoted = false;
                QString item;
                // An unclosed quote ends the whole read: the problem names the line its record
                // started on, and no records are returned, not even those read before.
                if (!readItem(item, quoted)) {
                    problem = {start, QStringLiteral("เครื่องหมายคำพูด (\") ที่เปิดไว้ในรายการนี้ไม่ได้ปิด")};
                    return {};
                }
                if (quoted || !item.isEmpty()) blankLine = false;
                items << item;
                if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char(',')) {
                    ++pos_;
                    blankLine = false;
                    continue;
                }
                skipLineEnd();
                break;
            }
            if (!blankLine) result << CsvRecord{items, start};
        }
        return result;
    }

private:
    // Reads one item up to the comma or line end that follows it (not taken).
    bool readItem(QString& item, bool& quoted) {
        while (pos_ < text_.size() && isBlank(text_.at(pos_))) ++pos_;
        // Text after a closing quote, up to the next comma, is trimmed and appended: "ab" c, gives
        // the item "abc".
        if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('"')) {
            quoted = true;
            if (!readQuoted(item)) return false;
        }
        QString rest;
        while (pos_ < text_.size() && text_.at(pos_) != QLatin1Char(',') &&
               !isLineEnd(text_.at(pos_)))
            rest += text_.at(pos_++);
        item += rest.trimmed();
        return true;
    }

    bool readQuoted(QString& item) {
        ++pos_;
        while (pos_ < text_.size()) {
            const QChar c = text_.at(pos_++);
            if (c == QLatin1Char('"')) {
                if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('"')) {
                    item += c;
                    ++pos_;
                    continue;
                }
                return true;
            }
            // Line breaks inside quotes are kept in the item and counted, so the next record's
            // start line stays right; a lone carriage return is kept but not counted.
            if (c == QLatin1Char('\n')) ++line_;
            item += c;
        }
        return false;
    }

    // Takes a carriage return, a line feed or the pair as one line end, and counts a line even at
    // the very end of the text.
    void skipLineEnd() {
        if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('\r')) ++pos_;
        if (pos_ < text_.size() && text_.at(pos_) == QLatin1Char('\n')) ++pos_;
        ++line_;
    }

    // Held by reference: the scanner must not outlive its text, as in ReadCsvRecords, where the
    // text outlives the call.
    const QString& text_;
    qsizetype pos_ = 0;
    int line_ = 1;
};

}  // namespace

QList<CsvRecord> ReadCsvRecords(const QString& text, CsvProblem& problem) {
    // Cleared first, so a line of 0 after the call means the text was read without problem.
    problem = {};
    return CsvScanner(text).records(problem);
}

QString ProvinceCodeOf(const QString& province) {
    return LeftCharacters(province, 2);
}

namespace {

// What keeps a hospital's items out of the list table, on either engine.
QString entryFault(const QStringList& items) {
    const QString& code = items.at(0);
    const QString& name = items.at(1);
    const QString& province = items.at(2);
    const int codeLength = schema::columnTextLength(QStringLiteral("TempImportHospital"),
                                                    QStringLiteral("MainHospitalCode"));
    const int nameLength =
        schema::columnTextLength(QStringLiteral("TempImportHospital"), QStringLiteral("FullName"));
    ColumnFacts facts;
    facts.kind = ColumnClass::Text;
    facts.textLength = codeLength;
    // Faults are checked in the order code, name length, NUL in the name, province, and only the
    // first is returned.
    if (const QString fault = CodeTextFault(facts, code); !fault.isEmpty())
        return QStringLiteral("รหัสโรงพยาบาล '") + ShownValue(code) + QStringLiteral("' ") + fault;
    facts.textLength = nameLength;
    if (const QString fault = TextLengthFault(facts, name); !fault.isEmpty())
        return QStringLiteral("ชื่อโรงพยาบาล '") + ShownValue(name) + QStringLiteral("' ") + fault;
    // A quoted name may span lines; only NUL, which no engine keeps in a text, is refused.
    if (name.contains(QChar(0)))
        return QStringLiteral("ชื่อโรงพยาบาล '") + ShownValue(name) + QStringLiteral("' มีอักขระ NUL");
    // The province's code is its first two characters, whatever they are; a
    // control character among them would match no lookup.
    facts.textLength = 2;
    if (const QString fault = CodeTextFault(facts, ProvinceCodeOf(province)); !fault.isEmpty())
        return QStringLiteral("จังหวัด '") + ShownValue(province) + QStringLiteral("' ") + fault;
    return {};
}

}  // namespace

QList<HospitalListEntry> ReadHospitalList(const QString& text, CsvProblem& problem) {
    const QList<CsvRecord> records = ReadCsvRecords(text, problem);
    if (problem.line != 0) return {};
    QList<HospitalListEntry> entries;
    entries.reserve(records.size());
    QHash<QString, int> codeLines;
    // Index 0 is the header record, whatever it holds; an empty text or a header alone yields no
    // entries and no problem.
    for (qsizetype i = 1; i < records.size(); ++i) {
        const CsvRecord& record = records.at(i);
        if (record.items.size() != kHospitalListItems) {
            problem = {record.line, QStringLiteral("รายการนี้มี %1 ช่อง โรงพยาบาลหนึ่งแห่งต้องมี %2 ช่อง: "
                                                   "รหัส ชื่อ จังหวัด")
                                        .arg(record.items.size())
                                        .arg(kHospitalListItems)};
            return {};
        }
        // Lists written by spreadsheets mark codes as text with apostrophes,
        // which no lookup of a code would match. Names keep theirs.
        QStringList items = record.items;
        items[0].remove(QLatin1Char('\''));
        items[2].remove(QLatin1Char('\''));
        // Checked after apostrophes are removed, so a code of "'" alone counts as missing.
        if (items.at(0).isEmpty()) {
            problem = {record.line, QStringLiteral("รายการนี้ไม่มีรหัสโรงพยาบาล")};
            return {};
        }
        if (const QString fault = entryFault(items); !fault.isEmpty()) {
            problem = {record.line, fault};
            return {};
        }
        const auto earlier = codeLines.constFind(items.at(0));
        if (earlier != codeLines.constEnd()) {
            problem = {record.line, QStringLiteral("รหัสโรงพยาบาล '%1' ซ้ำกับบรรทัดที่ %2")
                                        .arg(ShownValue(items.at(0)))
                                        .arg(*earlier)};
            return {};
        }
        codeLines.insert(items.at(0), record.line);
        entries << HospitalListEntry{items.at(0), items.at(1), items.at(2), record.line};
    }
    return entries;
}

}  // namespace vx
