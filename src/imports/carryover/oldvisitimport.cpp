#include "imports/carryover/oldvisitimport.h"

#include "imports/carryover/sourcerows.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"
#include "exchange/checks/transferlog.h"
#include "imports/importjobs/valuefaults.h"
#include "yeardata/yeardb/yeardb.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

namespace vx {

namespace {

const QString kHeaders = QStringLiteral("OutpatientHdr2");
const QString kDiagnoses = QStringLiteral("OutpatientDiagnosisDtl2");
const QString kSurgeries = QStringLiteral("OutpatientSurgeryDtl2");
const QString kCharges = QStringLiteral("OutpatientChargesDtl2");
const QString kNumbering = QStringLiteral("GenerateTransaction");
const QStringList kVisitKey = {QStringLiteral("TransactionNumber"),
                               QStringLiteral("MainHospitalCode"),
                               QStringLiteral("SubHospitalCode"), QStringLiteral("IDCardNumber")};
const QString kHyphens = QString(89, QLatin1Char('-'));
const QString kLogCheckData = QStringLiteral("   - กรุณาตรวจสอบข้อมูล");
const QStringList kOrder{kNumbering, kHeaders, kDiagnoses, kSurgeries, kCharges};
const QString kHeading = QStringLiteral("การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล");

std::function<void(const QString&)>& stepObserver() {
    static std::function<void(const QString&)> observer;
    return observer;
}

void stepDone(const QString& step) {
    if (stepObserver()) stepObserver()(step);
}

// One source table read whole, with the open year's column names.
struct SourceTable {
    QString name;
    QStringList columns;
    SourceRows rows;

    int column(const QString& name) const { return ColumnIndex(columns, name); }
    QVariant value(const QVariantList& row, const QString& name) const {
        return row.at(column(name));
    }
    QString visitKey(const QVariantList& row) const {
        QStringList parts;
        for (const QString& c : kVisitKey) parts.append(value(row, c).toString());
        return parts.join(QLatin1Char('\x1f'));
    }
};

QString tabs(int n) {
    return QString(n, QLatin1Char('\t'));
}

// The tab after a sub hospital code: one for a code with its suffix, so the
// columns of the log stay aligned.
QString afterSubCode(const QVariant& code) {
    return tabs(code.toString().size() <= 9 ? 2 : 1);
}

QString countLine(const QString& what, int count) {
    return QStringLiteral("        - ") + what + QStringLiteral(" จำนวน ") +
           QString::number(count) + QStringLiteral(" แถวข้อมูล");
}

// A visit header's facts that its detail rows are logged with.
struct Visit {
    QVariant admitDate;
    QVariant hn;
};

// The source's visit headers by their key.
QHash<QString, Visit> visitsOf(const SourceTable& headers) {
    QHash<QString, Visit> visits;
    for (const QVariantList& row : headers.rows)
        visits.insert(headers.visitKey(row), {headers.value(row, QStringLiteral("AdmitDate")),
                                              headers.value(row, QStringLiteral("HN"))});
    return visits;
}

// The codes of detail rows checked against one code list of the open year,
// through a work table of the year.
struct CodeCheck {
    QString workTable;
    QString numberColumn;
    QString codeColumn;
    QString codeList;
    QString listColumn;
};

// The codes among codes that the code list lacks; an empty code is lacking.
// Each other code goes once through the work table and one statement finds
// those without a row in the list, whatever the number of rows that carry
// them. A code too long for the list's column is lacking without asking.
QSet<QString> unlistedCodes(const CodeCheck& check, const QSet<QString>& codes) {
    const QSqlDatabase db = DataConnection();
    QSet<QString> unlisted;
    PreparedStatement insert;
    const QString insertSql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(check.workTable, check.codeColumn);
    for (const QString& code : codes) {
        if (code.isEmpty() ||
            !TextLengthFault(db, check.codeList, check.listColumn, code).isEmpty())
            unlisted.insert(code);
        else
            insert.run(db, insertSql, {code});
    }
    QSqlQuery query = ExecuteSql(
        db, QStringLiteral("SELECT w.%2 FROM %1 w WHERE NOT EXISTS (SELECT 1 FROM %3 c WHERE "
                           "c.%4 = w.%2)")
                .arg(check.workTable, check.codeColumn, check.codeList, check.listColumn));
    while (query.next()) unlisted.insert(query.value(0).toString());
    ExecuteSql(db, QStringLiteral("DELETE FROM ") + check.workTable);
    return unlisted;
}

// The detail rows with their visit header whose code the list lacks, as log
// lines in the source's order. Every such row is checked, whatever the length
// of its texts: each value is logged whole.
QStringList unknownCodeLines(const CodeCheck& check, const SourceTable& details,
                             const QHash<QString, Visit>& visits) {
    QSet<QString> codes;
    for (const QVariantList& row : details.rows)
        if (visits.contains(details.visitKey(row)))
            codes.insert(details.value(row, check.codeColumn).toString());
    const QSet<QString> unlisted = unlistedCodes(check, codes);
    QStringList lines;
    for (const QVariantList& row : details.rows) {
        const auto visit = visits.constFind(details.visitKey(row));
        if (visit == visits.constEnd()) continue;
        const QString code = details.value(row, check.codeColumn).toString();
        if (!unlisted.contains(code)) continue;
        const QVariant sub = details.value(row, QStringLiteral("SubHospitalCode"));
        lines.append(details.value(row, QStringLiteral("TransactionNumber")).toString() + tabs(1) +
                     details.value(row, QStringLiteral("MainHospitalCode")).toString() + tabs(2) +
                     sub.toString() + afterSubCode(sub) +
                     details.value(row, QStringLiteral("IDCardNumber")).toString() + tabs(1) +
                     details.value(row, check.numberColumn).toString() + tabs(1) + code + tabs(2) +
                     ToShortDateText(visit->admitDate) + tabs(1) + visit->hn.toString());
    }
    return lines;
}

QString codeHeading(const QString& codeTitle) {
    return QStringLiteral("เลขที่งาน") + tabs(1) + QStringLiteral("รพ.หลัก") + tabs(2) +
           QStringLiteral("รพ.ที่รักษา") + tabs(2) + QStringLiteral("รหัสบัตร") + tabs(2) +
           QStringLiteral("ลำดับ") + tabs(1) + codeTitle + tabs(1) + QStringLiteral("เข้ารักษา") +
           tabs(2) + QStringLiteral("HN");
}

QStringList otherYearLines(const SourceTable& headers) {
    const int year = GroupNameDate(state().CurrentServiceYear).year();
    QStringList lines;
    for (const QVariantList& row : headers.rows) {
        const QVariant admit = headers.value(row, QStringLiteral("AdmitDate"));
        const std::optional<QDateTime> moment = ReadDate(admit);
        if (!moment || moment->date().year() == year) continue;
        const QVariant sub = headers.value(row, QStringLiteral("SubHospitalCode"));
        lines.append(headers.value(row, QStringLiteral("TransactionNumber")).toString() + tabs(1) +
                     headers.value(row, QStringLiteral("MainHospitalCode")).toString() + tabs(2) +
                     sub.toString() + afterSubCode(sub) +
                     headers.value(row, QStringLiteral("IDCardNumber")).toString() + tabs(1) +
                     ToShortDateText(admit) + tabs(1) +
                     headers.value(row, QStringLiteral("HN")).toString());
    }
    return lines;
}

bool hasAmount(const SourceTable& charges, const QVariantList& row) {
    for (const char* column : {"SocialPaid", "PatientPaid", "OthersPaid"})
        if (charges.value(row, QString::fromLatin1(column)).toDouble() != 0) return true;
    return false;
}

// Charge rows without an amount stay behind.
bool isCopied(const SourceTable& table, const QVariantList& row) {
    return table.name != kCharges || hasAmount(table, row);
}

// Every text to be copied that its column cannot hold whole, named.
QStringList overLongTexts(const QHash<QString, SourceTable>& tables) {
    QStringList named;
    for (const QString& name : kOrder) {
        const SourceTable table = tables.value(name);
        for (const QVariantList& row : table.rows)
            if (isCopied(table, row)) named += WholeTextFaults(table.name, table.columns, row);
    }
    return named;
}

// What the check found in the source, by kind.
struct Findings {
    QStringList diagnoses;
    QStringList surgeries;
    QStringList years;
    QStringList overLong;

    bool clean() const {
        return diagnoses.isEmpty() && surgeries.isEmpty() && years.isEmpty() && overLong.isEmpty();
    }
};

// Checks every row of the source. Runs in the caller's transaction and
// leaves the work tables empty.
Findings checkOldOutpatientData(const QHash<QString, SourceTable>& tables) {
    const QHash<QString, Visit> visits = visitsOf(tables[kHeaders]);
    Findings found;
    found.diagnoses = unknownCodeLines(
        {QStringLiteral("TempDiagnosis"), QStringLiteral("DiagnosisNumber"),
         QStringLiteral("DiagnosisCode"), QStringLiteral("ICD10"), QStringLiteral("ICD10Code")},
        tables[kDiagnoses], visits);
    found.surgeries = unknownCodeLines(
        {QStringLiteral("TempSurgery"), QStringLiteral("SurgeryNumber"), QStringLiteral("ICD9Code"),
         QStringLiteral("ICD9CM"), QStringLiteral("ICD9Code")},
        tables[kSurgeries], visits);
    found.years = otherYearLines(tables[kHeaders]);
    found.overLong = overLongTexts(tables);
    return found;
}

// A section after the first kind of fault is set off by a line of hyphens,
// also when the kinds before it found nothing.
void writeSection(TransferLog& log, bool hyphens, const QString& count, const QString& heading,
                  const QStringList& lines) {
    if (lines.isEmpty()) return;
    if (hyphens) log.line(kHyphens);
    log.line(count);
    if (!heading.isEmpty()) log.line(heading);
    for (const QString& line : lines) log.line(line);
}

void writeFindings(TransferLog& log, const Findings& found) {
    writeSection(log, false,
                 countLine(QStringLiteral("ไม่พบรหัสวินิจฉัยต่อไปนี้ ในฐานข้อมูล"), found.diagnoses.size()),
                 codeHeading(QStringLiteral("รหัสวินิจฉัย")), found.diagnoses);
    writeSection(log, true,
                 countLine(QStringLiteral("ไม่พบรหัสหัตถการต่อไปนี้ ในฐานข้อมูล"), found.surgeries.size()),
                 codeHeading(QStringLiteral("รหัสหัตถการ")), found.surgeries);
    writeSection(log, true,
                 countLine(QStringLiteral("มีข้อมูล AdmitDate ไม่ตรงกับปีที่นำเข้า"), found.years.size()),
                 QStringLiteral("เลขที่งาน") + tabs(1) + QStringLiteral("รพ.หลัก") + tabs(2) +
                     QStringLiteral("รพ.ที่รักษา") + tabs(2) + QStringLiteral("รหัสบัตร") + tabs(2) +
                     QStringLiteral("เข้ารักษา") + tabs(2) + QStringLiteral("HN"),
                 found.years);
    // Each value names itself, its column and its row: no heading.
    writeSection(log, true,
                 QStringLiteral("        - ข้อมูลต่อไปนี้ยาวเกินกว่าที่ฐานข้อมูลรับได้ จำนวน ") +
                     QString::number(found.overLong.size()) + QStringLiteral(" รายการ"),
                 QString(), found.overLong);
}

// Why the run failed, in the log the clerk reads after it, in place of any
// earlier run's.
void writeFailure(TransferLog& log, const QString& why) {
    log.line(QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้"));
    for (const QString& line : why.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        log.line(line);
    log.line(kLogCheckData);
}

void appendAll(const SourceTable& table) {
    for (const QVariantList& row : table.rows) {
        if (!isCopied(table, row)) continue;
        try {
            InsertOpenYearRow(table.name, table.columns, row);
        } catch (const DataError& error) {
            QStringList key;
            const QStringList keyColumns =
                table.name == kNumbering
                    ? QStringList{QStringLiteral("TableName"), QStringLiteral("MainHospitalCode"),
                                  QStringLiteral("SubHospitalCode")}
                    : kVisitKey;
            for (const QString& c : keyColumns)
                key.append(c + QStringLiteral(" = ") + table.value(row, c).toString());
            // The database's text comes first (a repeated key is told there in
            // the clerk's words); the row it met follows.
            throw DataError(error.number(), QStringLiteral("%1\n%2 (%3)")
                                                .arg(error.description(), table.name,
                                                     key.join(QStringLiteral(", "))));
        }
    }
}

// The log in place while the copied rows are committed: a run killed before
// its own log is closed leaves these words, which say that the year may hold
// the source's visits and where to look before the file is taken again.
void placeUnderWayLog(const QString& sourcePath, qsizetype visits) {
    const QString source = QDir::toNativeSeparators(sourcePath);
    const BilingualText writing{
        QStringLiteral("   - Writing %1 outpatient visits of %2 into the service year.")
            .arg(visits)
            .arg(source),
        QStringLiteral("   - กำลังบันทึกข้อมูลผู้ป่วยนอก %1 รายการจากไฟล์ %2 ลงในปีการให้บริการ")
            .arg(visits)
            .arg(source)};
    const BilingualText lookFirst{
        QStringLiteral("     Should this line stay, the program stopped before the import's "
                       "completion message: the visits may be in the year already. Look at the "
                       "year's outpatient visits before importing this file again."),
        QStringLiteral("     หากบรรทัดนี้ยังอยู่ แสดงว่าโปรแกรมหยุดทำงานก่อนแสดงข้อความนำเข้าเสร็จเรียบร้อย "
                       "ข้อมูลเหล่านี้อาจอยู่ในปีการให้บริการแล้ว "
                       "กรุณาตรวจสอบข้อมูลผู้ป่วยนอกของปีการให้บริการก่อนนำเข้าไฟล์นี้อีกครั้ง")};
    TransferLog log;
    log.line(kHeading);
    log.line(writing.pick());
    log.line(lookFirst.pick());
    if (log.close()) return;
    const QString path = QDir::toNativeSeparators(TransferLog::defaultPath());
    RaiseDataError(DataErrorNumber::Unspecified,
                   BilingualText{QStringLiteral("The check log %1 could not be written, so "
                                                "nothing was imported.")
                                     .arg(path),
                                 QStringLiteral("ไม่สามารถเขียนบันทึกการตรวจสอบ %1 ได้ "
                                                "จึงไม่ได้นำเข้าข้อมูล")
                                     .arg(path)}
                       .pick());
}

int insuredCount() {
    QSqlQuery query = ExecuteSql(DataConnection(), QStringLiteral("SELECT COUNT(*) FROM Patient"));
    return query.next() ? query.value(0).toInt() : 0;
}

// The five tables of the source read whole, before the open year is written.
QHash<QString, SourceTable> readSource(const QString& sourcePath) {
    RefuseNewerSource(sourcePath);
    OtherDataFile file(sourcePath);
    QList<TableRequest> requests;
    QHash<QString, SourceTable> tables;
    for (const QString& name : kOrder) {
        tables.insert(name, {name, OpenYearColumns(name), {}});
        requests.append({name, tables[name].columns});
    }
    file.requireTables(requests);
    for (const QString& name : kOrder) {
        RequireSameColumns(file, name);
        tables[name].rows = ReadSourceRows(
            file, QStringLiteral("SELECT %1 FROM %2").arg(ColumnList(tables[name].columns), name));
    }
    return tables;
}

// Checks the source into the log and copies it when the check found nothing,
// in one transaction of the open year.
Findings checkAndCopy(TransferLog& log, const QHash<QString, SourceTable>& tables,
                      const QString& sourcePath) {
    BeginWriteTransaction(DataConnection());
    try {
        const Findings found = checkOldOutpatientData(tables);
        writeFindings(log, found);
        if (found.clean()) {
            for (const QString& name : kOrder) appendAll(tables.value(name));
            placeUnderWayLog(sourcePath, tables.value(kHeaders).rows.size());
            stepDone(QStringLiteral("copied"));
        }
        CommitWriteTransaction(DataConnection());
        stepDone(QStringLiteral("committed"));
        return found;
    } catch (...) {
        RollbackWriteTransaction(DataConnection());
        throw;
    }
}

}  // namespace

void SetOldVisitImportStepObserver(std::function<void(const QString& step)> observer) {
    stepObserver() = std::move(observer);
}

void ImportOldOutpatientData(const QString& sourcePath) {
    if (insuredCount() == 0) {
        PlatformMessageBox(QStringLiteral("ต้องนำเข้าข้อมูลผู้ประกันตนก่อนที่จะนำเข้าข้อมูลผู้ป่วยนอก"),
                           QStringLiteral("นำเข้าทะเบียนผู้ป่วยนอก"), QStringLiteral("critical"));
        return;
    }
    // The log is begun before the source is opened: a run that fails leaves
    // its reason there, never an earlier run's findings. It says complete
    // only once the rows are in the open year. Until the rows are copied the
    // log in place is this run's heading alone, so that a run killed on the
    // way never leaves an earlier run's word that all is complete; from then
    // until this run's log is closed it says that the copy is under way.
    {
        TransferLog begun;
        begun.line(kHeading);
        begun.close();
    }
    stepDone(QStringLiteral("begun"));
    TransferLog log;
    log.line(kHeading);
    Findings found;
    try {
        found = checkAndCopy(log, readSource(sourcePath), sourcePath);
    } catch (const DataError& error) {
        writeFailure(log, error.description());
        log.close();
        throw;
    }
    log.line(found.clean() ? kLogComplete : kLogCheckData);
    log.close();
    if (found.clean())
        PlatformMessageBox(QStringLiteral("นำเข้าข้อมูลผู้ป่วยนอกจากฐานข้อมูลเดิม เสร็จเรียบร้อยแล้ว"),
                           QStringLiteral("ZRN"), QStringLiteral("information"));
    else
        PlatformMessageBox(
            QStringLiteral("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '") +
                QDir::toNativeSeparators(TransferLog::defaultPath()) + QLatin1Char('\'') +
                (found.overLong.isEmpty() ? QString() : QLatin1Char('\n') + found.overLong.first()),
            QString(), QStringLiteral("critical"));
}

}  // namespace vx
