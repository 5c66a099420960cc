#include "imports/referencetables/referencetableupdate.h"

#include "core/data/columnfacts.h"
#include "core/data/dataerror.h"
#include "core/data/fieldconvert.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"

#include <QDir>
#include <QSqlRecord>

namespace vx {

namespace {

const QString kTextNotAllCopied = QStringLiteral("ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์");

struct Refusal {
    qint32 number;
    QString description;
};

// The table's columns that the member fills, in order, each with the index of
// the file's field that fills it.
struct Mapping {
    QStringList columns;
    QList<int> fields;
    QList<ColumnClass> kinds;
};

int fieldIndex(const PersistedRecordset& recordset, const QString& name) {
    for (int i = 0; i < recordset.fields.size(); ++i)
        if (recordset.fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Mapping mapFields(const QSqlDatabase& db, const ReferenceTableMember& member,
                  const PersistedRecordset& recordset) {
    Mapping map;
    if (!member.byName.isEmpty()) {
        for (const QString& name : member.byName) {
            const int index = fieldIndex(recordset, name);
            if (index < 0)
                throw Refusal{DataErrorNumber::ItemNotFound,
                              QStringLiteral("The file has no field %1.").arg(name)};
            map.columns.append(name);
            map.fields.append(index);
        }
    } else {
        const QStringList columns = TableColumnNames(db, member.table);
        if (columns.size() < member.byPosition)
            throw Refusal{DataErrorNumber::ItemNotFound,
                          QStringLiteral("The table %1 has too few columns.").arg(member.table)};
        if (recordset.fields.size() < member.byPosition)
            throw Refusal{DataErrorNumber::ItemNotFound,
                          QStringLiteral("The file has %1 fields; %2 are needed.")
                              .arg(recordset.fields.size())
                              .arg(member.byPosition)};
        for (int i = 0; i < member.byPosition; ++i) {
            map.columns.append(columns.at(i));
            map.fields.append(i);
        }
    }
    for (const QString& column : map.columns)
        map.kinds.append(LookupColumnFacts(db, member.table, column).kind);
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
                                             const PersistedRecordset& recordset,
                                             const std::function<void(int, int)>& progress) {
    if (recordset.fields.isEmpty() || recordset.fields.first().name != member.keyField) {
        ReferenceUpdateOutcome outcome;
        outcome.result = ReferenceUpdateOutcome::Result::WrongFile;
        return outcome;
    }
    const int total = static_cast<int>(recordset.rows.size());
    try {
        const Mapping map = mapFields(db, member, recordset);
        const QString sql = insertSql(member.table, map.columns);
        BeginWriteTransaction(db);
        ExecuteSql(db, QStringLiteral("DELETE FROM ") + member.table);
        WriteStatement insert;
        QVariantList values(map.columns.size());
        for (int i = 0; i < total; ++i) {
            const QVariantList& row = recordset.rows.at(i);
            for (int c = 0; c < map.columns.size(); ++c)
                values[c] = storedValue(map.kinds.at(c), row.at(map.fields.at(c)));
            insert.run(db, sql, values);
            if (progress) progress(i + 1, total);
        }
        CommitWriteTransaction(db);
    } catch (const Refusal& refusal) {
        return failed(refusal.number, refusal.description);
    } catch (const DataError& error) {
        RollbackWriteTransaction(db);
        return failed(error.number(),
                      error.description().isEmpty() ? error.messageText() : error.description());
    }
    ReferenceUpdateOutcome outcome;
    outcome.rows = total;
    return outcome;
}

void UpdateReferenceTable(const ReferenceTableMember& member, ImportProgress& progress) {
    const QString path = progress.chooseFile(QStringLiteral("Select File"), member.filter);
    if (path.isEmpty()) return;
    progress.showWindow();
    PersistedRecordset recordset;
    QString error;
    ReferenceUpdateOutcome outcome;
    if (!ReadPersistedRecordset(path, recordset, error)) {
        outcome = failed(DataErrorNumber::Unspecified,
                         QDir::toNativeSeparators(path) + QStringLiteral(": ") + error);
    } else {
        const int rows = static_cast<int>(recordset.rows.size());
        progress.setMaximum(rows);
        outcome = ReplaceReferenceTable(DataConnection(), member, recordset, [&](int done, int) {
            progress.report(done, static_cast<int>((done - 1) * 100LL / rows));
        });
    }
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
