#include "imports/referencetables/referencetableupdate.h"

#include "core/data/columnfacts.h"
#include "core/data/dataerror.h"
#include "core/data/fieldconvert.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "imports/importjobs/valuefaults.h"

#include <QDir>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <limits>
#include <optional>

namespace vx {

namespace {

const QString kTextNotAllCopied = QStringLiteral("ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์");

struct Refusal {
    qint32 number;
    QString description;
};

// A column's rule, judged once before the rows are read, for the values that
// are plainly fine: a text without control characters that fits, or a whole
// number of a few digits within the column's range. Every other value goes
// the long way (checkedValue), which alone refuses, so the two always agree.
struct QuickRule {
    ColumnClass kind = ColumnClass::Other;
    int limit = 0;  // characters a text column holds; 0: no limit
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
};

QuickRule quickRule(const ColumnFacts& facts) {
    switch (facts.kind) {
        case ColumnClass::Text:
            return {facts.kind, facts.textLength};
        case ColumnClass::Byte:
            return {facts.kind, 0, 0, 255};
        case ColumnClass::SmallInt:
            return {facts.kind, 0, -32768, 32767};
        case ColumnClass::Integer:
            return {facts.kind, 0, -2147483648LL, 2147483647LL};
        default:
            return {facts.kind};
    }
}

// The table's columns that the member fills, in order, each with the index of
// the file's field that fills it.
struct Mapping {
    QStringList columns;
    QList<int> fields;
    QList<ColumnFacts> facts;
    QList<bool> codes;
    QList<QuickRule> rules;
};

// Unicode's control characters (category Cc), NUL included.
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The digits of a text of an optional sign and at most 15 digits (which a
// double holds exactly), without the sign.
std::optional<qint64> plainDigits(QStringView text) {
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) text = text.mid(1);
    if (text.isEmpty() || text.size() > 15) return std::nullopt;
    qint64 number = 0;
    for (const QChar c : text) {
        const char16_t digit = c.unicode();
        if (digit < u'0' || digit > u'9') return std::nullopt;
        number = number * 10 + (digit - u'0');
    }
    return number;
}

// The value as the column stores it when the rule sees at once that the column
// takes it, as checkedValue would store it; nothing when the value needs the
// long way.
std::optional<QVariant> quickValue(const QuickRule& rule, const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    const QString text = value.toString();
    if (rule.kind == ColumnClass::Text) {
        if (text.isEmpty()) return QVariant(QMetaType::fromType<QString>());
        if (rule.limit > 0 && text.size() > rule.limit) return std::nullopt;
        for (const QChar c : text)
            if (isControl(c.unicode())) return std::nullopt;
        return value;
    }
    if (rule.kind == ColumnClass::Date || rule.kind == ColumnClass::DateTime) return std::nullopt;
    const std::optional<qint64> digits = plainDigits(text);
    if (!digits) return std::nullopt;
    const bool negative = text.front() == u'-';
    const qint64 whole = negative ? -*digits : *digits;
    // "-0" is the double -0.0, as the long way reads it.
    const double number = negative ? -static_cast<double>(*digits) : static_cast<double>(*digits);
    switch (rule.kind) {
        case ColumnClass::Boolean:
            return QVariant(number == -1.0);
        case ColumnClass::Byte:
        case ColumnClass::SmallInt:
        case ColumnClass::Integer:
            if (whole < rule.low || whole > rule.high) return std::nullopt;
            return QVariant(static_cast<qlonglong>(whole));
        case ColumnClass::Amount:
            return QVariant(RoundToSatang(number));
        default:
            return QVariant(number);
    }
}

int fieldIndex(const QList<PersistedField>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Mapping mapFields(const QSqlDatabase& db, const ReferenceTableMember& member,
                  const QList<PersistedField>& fields) {
    Mapping map;
    if (!member.byName.isEmpty()) {
        for (const QString& name : member.byName) {
            const int index = fieldIndex(fields, name);
            if (index < 0)
                throw Refusal{DataErrorNumber::ItemNotFound,
                              QStringLiteral("ไฟล์ไม่มี Field %1").arg(name)};
            map.columns.append(name);
            map.fields.append(index);
        }
    } else {
        const QStringList columns = TableColumnNames(db, member.table);
        if (columns.size() < member.byPosition)
            throw Refusal{DataErrorNumber::ItemNotFound,
                          QStringLiteral("ตาราง %1 มีคอลัมน์น้อยกว่าที่ต้องการ").arg(member.table)};
        if (fields.size() < member.byPosition)
            throw Refusal{DataErrorNumber::ItemNotFound,
                          QStringLiteral("ไฟล์มี %1 Field ต้องมีอย่างน้อย %2 Field")
                              .arg(fields.size())
                              .arg(member.byPosition)};
        for (int i = 0; i < member.byPosition; ++i) {
            map.columns.append(columns.at(i));
            map.fields.append(i);
        }
    }
    const QStringList key = PrimaryKeyColumns(db, member.table);
    for (const QString& column : map.columns) {
        map.facts.append(LookupColumnFacts(db, member.table, column));
        map.codes.append(IsCodeColumn(column, key));
        map.rules.append(quickRule(map.facts.last()));
    }
    return map;
}

// A file's value as the column stores it; the persisted format writes true and
// false as words.
QVariant storedValue(ColumnClass kind, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QVariant(QMetaType::fromType<QString>());
    if (kind != ColumnClass::Text) {
        const QString text = value.toString().trimmed();
        const bool isTrue = text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
        if (isTrue || text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            return StoreColumnValue(
                kind, kind == ColumnClass::Boolean ? QVariant(isTrue) : QVariant(isTrue ? 1 : 0));
    }
    return StoreColumnValue(kind, value);
}

// A value the column cannot take refuses the whole file, as a malformed file
// is refused: a number column would otherwise store 0, a date column nothing
// and a text column a part of the text, and the update would report success.
// Codes are also refused for what a lookup could never match; other texts
// only lose their NUL characters.
QVariant checkedValue(const Mapping& map, int c, const QVariant& value, const QString& field,
                      qsizetype row, TableTextFit& texts) {
    const ColumnFacts& facts = map.facts.at(c);
    QString fault = ColumnValueFault(facts.kind, value);
    if (fault.isEmpty() && facts.kind == ColumnClass::Text && !value.isNull()) {
        const QString text = value.toString();
        fault = map.codes.at(c) ? CodeTextFault(facts, text)
                                : TextLengthFault(facts, QString(text).remove(QChar(0)));
    }
    if (!fault.isEmpty())
        throw DataError(kValueRefused, QStringLiteral("แถวที่ %1 ของไฟล์: ค่า '%2' ใน Field %3 %4")
                                           .arg(row)
                                           .arg(ShownValue(value.toString()), field, fault));
    if (facts.kind == ColumnClass::Text && !value.isNull())
        return texts(map.columns.at(c), value.toString());
    return storedValue(facts.kind, value);
}

QString insertSql(const QString& table, const QStringList& columns) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

ReferenceUpdateOutcome failed(qint32 number, const QString& description) {
    ReferenceUpdateOutcome outcome;
    outcome.result = ReferenceUpdateOutcome::Result::Failed;
    outcome.errorNumber = number;
    outcome.description = description;
    return outcome;
}

}  // namespace

const QList<ReferenceTableMember>& ReferenceTableMembers() {
    static const QList<ReferenceTableMember> members{
        {QStringLiteral("FormUpdateChronicDisease"),
         QStringLiteral("ChronicDisease"),
         QStringLiteral("ChronicDiseaseCode"),
         {QStringLiteral("ChronicDiseaseCode"), QStringLiteral("Description"),
          QStringLiteral("Point")},
         0,
         QStringLiteral("ChronicDisease.xml|ChronicDisease*.xml|*.xml|*.xml"),
         QStringLiteral("ChronicDisease")},
        {QStringLiteral("FormUpdateICD10"),
         QStringLiteral("ICD10"),
         QStringLiteral("ICD10Code"),
         {},
         5,
         QStringLiteral("ICD10.xml|ICD10.xml|*.xml|*.xml"),
         QStringLiteral("ICD10")},
        {QStringLiteral("FormUpdateICD9CM"),
         QStringLiteral("ICD9CM"),
         QStringLiteral("ICD9Code"),
         {},
         3,
         QStringLiteral("ICD9CM.xml|ICD9CM.xml|*.xml|*.xml"),
         QStringLiteral("ICD9CM")},
        {QStringLiteral("FormUpdateHospitalCodeTrans"),
         QStringLiteral("HospitalCodeTrans"),
         QStringLiteral("HospitalCode9Digit"),
         {},
         4,
         QStringLiteral("HospitalCodeTrans.xml|HospitalCodeTrans.xml|*.xml|*.xml"),
         QStringLiteral("HospitalCodeTrans")},
    };
    return members;
}

ReferenceUpdateOutcome ReplaceReferenceTable(const QSqlDatabase& db,
                                             const ReferenceTableMember& member,
                                             const QString& path,
                                             const std::function<void(qint64, qint64)>& progress) {
    // The file is read once, a row at a time, and never held whole; its schema
    // comes before its rows, so the first row tells the fields.
    PersistedRowReader rows(path);
    bool more = rows.next();
    const auto unreadable = [&] {
        return QDir::toNativeSeparators(path) + QStringLiteral(": ") + rows.error();
    };
    if (rows.failed()) return failed(DataErrorNumber::Unspecified, unreadable());
    if (rows.fields().isEmpty() || rows.fields().first().name != member.keyField) {
        ReferenceUpdateOutcome outcome;
        outcome.result = ReferenceUpdateOutcome::Result::WrongFile;
        return outcome;
    }
    int done = 0;
    try {
        const Mapping map = mapFields(db, member, rows.fields());
        const QString sql = insertSql(member.table, map.columns);
        BeginWriteTransaction(db);
        ExecuteSql(db, QStringLiteral("DELETE FROM ") + member.table);
        WriteStatement insert;
        TableTextFit texts(db, member.table);
        // Sized from the file's size (a row takes a few dozen bytes at least):
        // growing it row by row costs more than the rows' inserts.
        QHash<QString, qsizetype> keys;
        keys.reserve(static_cast<qsizetype>(std::min<qint64>(rows.bytesTotal() / 64, 1 << 20)));
        QVariantList values(map.columns.size());
        for (; more; more = rows.next()) {
            const QVariantList& row = rows.row();
            for (int c = 0; c < map.columns.size(); ++c) {
                const int field = map.fields.at(c);
                if (std::optional<QVariant> quick = quickValue(map.rules.at(c), row.at(field)))
                    values[c] = std::move(*quick);
                else
                    values[c] = checkedValue(map, c, row.at(field), rows.fields().at(field).name,
                                             done + 1, texts);
            }
            // The row where the key stands first; 0 for a key not met before.
            const QString keyValue = values.at(0).toString();
            qsizetype& first = keys[keyValue];
            if (first != 0)
                throw DataError(kValueRefused,
                                QStringLiteral("แถวที่ %1 ของไฟล์: รหัส '%2' ซ้ำกับแถวที่ %3")
                                    .arg(done + 1)
                                    .arg(ShownValue(keyValue))
                                    .arg(first));
            first = done + 1;
            insert.run(db, sql, values);
            ++done;
            if (progress) progress(rows.bytesRead(), rows.bytesTotal());
        }
        if (rows.failed()) throw DataError(DataErrorNumber::Unspecified, unreadable());
        CommitWriteTransaction(db);
    } catch (const Refusal& refusal) {
        return failed(refusal.number, refusal.description);
    } catch (const DataError& error) {
        RollbackWriteTransaction(db);
        return failed(error.number(),
                      error.description().isEmpty() ? error.messageText() : error.description());
    }
    ReferenceUpdateOutcome outcome;
    outcome.rows = done;
    return outcome;
}

void UpdateReferenceTable(const ReferenceTableMember& member, ImportProgress& progress) {
    const QString path = progress.chooseFile(QStringLiteral("Select File"), member.filter);
    if (path.isEmpty()) return;
    progress.showWindow();
    // Progress goes by the part of the file read: the rows are counted only
    // as they are written.
    constexpr int kSteps = 1000;
    progress.setMaximum(kSteps);
    const ReferenceUpdateOutcome outcome =
        ReplaceReferenceTable(DataConnection(), member, path, [&](qint64 read, qint64 size) {
            const int step =
                size > 0 ? static_cast<int>(std::min<qint64>(read, size) * kSteps / size) : kSteps;
            progress.report(step, step * 100 / kSteps);
        });
    switch (outcome.result) {
        case ReferenceUpdateOutcome::Result::WrongFile:
            PlatformMessageBox(QStringLiteral("ข้อมูลที่จะปรับปรุงไม่ตรงกับข้อมูลที่ต้องการ"),
                               QStringLiteral("Update"), QStringLiteral("information"));
            return;
        case ReferenceUpdateOutcome::Result::Failed:
            PlatformMessageBox(kTextNotAllCopied + QStringLiteral("\r\n") +
                                   QString::number(outcome.errorNumber) + outcome.description,
                               QStringLiteral("Update Error"), QStringLiteral("critical"));
            return;
        case ReferenceUpdateOutcome::Result::Done:
            break;
    }
    progress.finish();
    PlatformMessageBox(
        QStringLiteral("นำข้อมูลเข้า ") + QString::number(outcome.rows) + QStringLiteral(" รายการ"),
        member.title, QStringLiteral("information"));
}

}  // namespace vx
