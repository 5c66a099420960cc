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

void insertRow(const QString& table, const QStringList& columns, const QVariantList& values) {
    const QString marks =
        QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    ExecuteSql(
        DataConnection(),
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, ColumnList(columns), marks),
        values);
}

// The first text of the row that its column of the open year's table cannot
// hold whole, named as RequireWholeTexts names it; empty when every text fits.
QString overLongText(const QString& table, const QStringList& columns, const QVariantList& row) {
    try {
        RequireWholeTexts(table, columns, row);
    } catch (const DataError& error) {
        if (error.number() != kValueRefused) throw;
        return error.description();
    }
    return QString();
}

// Fills the work table with the detail rows that have their visit header,
// each followed by the header's admission date and HN. A row with a text too
// long for its column stays out: the import names that text after the check.
void fillWorkTable(const QString& workTable, const SourceTable& details,
                   const SourceTable& headers) {
    QHash<QString, QVariantList> headerOf;
    for (const QVariantList& row : headers.rows)
        headerOf.insert(headers.visitKey(row), {headers.value(row, QStringLiteral("AdmitDate")),
                                                headers.value(row, QStringLiteral("HN"))});
    const QStringList columns =
        details.columns + QStringList{QStringLiteral("AdmitDate"), QStringLiteral("HN")};
    for (const QVariantList& row : details.rows) {
        const auto header = headerOf.constFind(details.visitKey(row));
        if (header == headerOf.constEnd()) continue;
        const QVariantList checked = row + *header;
        if (overLongText(workTable, columns, checked).isEmpty())
            insertRow(workTable, columns, checked);
    }
}

// The rows of the work table whose code has no row in the code list, as log lines.
QStringList unknownCodeLines(const QString& workTable, const QString& numberColumn,
                             const QString& codeColumn, const QString& codeList,
                             const QString& listColumn) {
    QSqlQuery query = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT w.TransactionNumber, w.MainHospitalCode, w.SubHospitalCode, "
                       "w.IDCardNumber, w.%2, w.%3, w.AdmitDate, w.HN FROM %1 w WHERE "
                       "COALESCE(w.%3, '') = '' OR NOT EXISTS (SELECT 1 FROM %4 c WHERE c.%5 = "
                       "w.%3)")
            .arg(workTable, numberColumn, codeColumn, codeList, listColumn));
    QStringList lines;
    while (query.next())
        lines.append(query.value(0).toString() + tabs(1) + query.value(1).toString() + tabs(2) +
                     query.value(2).toString() + afterSubCode(query.value(2)) +
                     query.value(3).toString() + tabs(1) + query.value(4).toString() + tabs(1) +
                     query.value(5).toString() + tabs(2) + ToShortDateText(query.value(6)) +
                     tabs(1) + query.value(7).toString());
    ExecuteSql(DataConnection(), QStringLiteral("DELETE FROM ") + workTable);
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

// A section after the first kind of fault is set off by a line of hyphens,
// also when the kinds before it found nothing.
void writeSection(TransferLog& log, bool hyphens, const QString& count, const QString& heading,
                  const QStringList& lines) {
    if (lines.isEmpty()) return;
    if (hyphens) log.line(kHyphens);
    log.line(count);
    log.line(heading);
    for (const QString& line : lines) log.line(line);
}

// Checks the source into the check log; true when it found nothing. Runs in
// the caller's transaction and leaves the work tables empty.
bool checkOldOutpatientData(const QHash<QString, SourceTable>& tables) {
    TransferLog log;
    log.line(QStringLiteral("การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล"));
    fillWorkTable(QStringLiteral("TempDiagnosis"), tables.value(kDiagnoses),
                  tables.value(kHeaders));
    const QStringList diagnoses = unknownCodeLines(
        QStringLiteral("TempDiagnosis"), QStringLiteral("DiagnosisNumber"),
        QStringLiteral("DiagnosisCode"), QStringLiteral("ICD10"), QStringLiteral("ICD10Code"));
    fillWorkTable(QStringLiteral("TempSurgery"), tables.value(kSurgeries), tables.value(kHeaders));
    const QStringList surgeries = unknownCodeLines(
        QStringLiteral("TempSurgery"), QStringLiteral("SurgeryNumber"), QStringLiteral("ICD9Code"),
        QStringLiteral("ICD9CM"), QStringLiteral("ICD9Code"));
    const QStringList years = otherYearLines(tables.value(kHeaders));

    writeSection(log, false,
                 countLine(QStringLiteral("ไม่พบรหัสวินิจฉัยต่อไปนี้ ในฐานข้อมูล"), diagnoses.size()),
                 codeHeading(QStringLiteral("รหัสวินิจฉัย")), diagnoses);
    writeSection(log, true,
                 countLine(QStringLiteral("ไม่พบรหัสหัตถการต่อไปนี้ ในฐานข้อมูล"), surgeries.size()),
                 codeHeading(QStringLiteral("รหัสหัตถการ")), surgeries);
    writeSection(log, true,
                 countLine(QStringLiteral("มีข้อมูล AdmitDate ไม่ตรงกับปีที่นำเข้า"), years.size()),
                 QStringLiteral("เลขที่งาน") + tabs(1) + QStringLiteral("รพ.หลัก") + tabs(2) +
                     QStringLiteral("รพ.ที่รักษา") + tabs(2) + QStringLiteral("รหัสบัตร") + tabs(2) +
                     QStringLiteral("เข้ารักษา") + tabs(2) + QStringLiteral("HN"),
                 years);
    const bool clean = diagnoses.isEmpty() && surgeries.isEmpty() && years.isEmpty();
    log.line(clean ? kLogComplete : QStringLiteral("   - กรุณาตรวจสอบข้อมูล"));
    return clean;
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

// The first text to be copied that its column cannot hold whole, named;
// empty when every one fits.
QString firstOverLongText(const QHash<QString, SourceTable>& tables, const QStringList& order) {
    for (const QString& name : order) {
        const SourceTable table = tables.value(name);
        for (const QVariantList& row : table.rows) {
            if (!isCopied(table, row)) continue;
            const QString named = overLongText(table.name, table.columns, row);
            if (!named.isEmpty()) return named;
        }
    }
    return QString();
}

void appendAll(const SourceTable& table) {
    for (const QVariantList& row : table.rows) {
        if (!isCopied(table, row)) continue;
        try {
            insertRow(table.name, table.columns, row);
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

int insuredCount() {
    QSqlQuery query = ExecuteSql(DataConnection(), QStringLiteral("SELECT COUNT(*) FROM Patient"));
    return query.next() ? query.value(0).toInt() : 0;
}

}  // namespace

void ImportOldOutpatientData(const QString& sourcePath) {
    if (insuredCount() == 0) {
        PlatformMessageBox(QStringLiteral("ต้องนำเข้าข้อมูลผู้ประกันตนก่อนที่จะนำเข้าข้อมูลผู้ป่วยนอก"),
                           QStringLiteral("นำเข้าทะเบียนผู้ป่วยนอก"), QStringLiteral("critical"));
        return;
    }
    RefuseNewerSource(sourcePath);
    OtherDataFile file(sourcePath);
    const QStringList order{kNumbering, kHeaders, kDiagnoses, kSurgeries, kCharges};
    QList<TableRequest> requests;
    QHash<QString, SourceTable> tables;
    for (const QString& name : order) {
        tables.insert(name, {name, OpenYearColumns(name), {}});
        requests.append({name, tables[name].columns});
    }
    file.requireTables(requests);
    for (const QString& name : order) {
        RequireSameColumns(file, name);
        tables[name].rows = ReadSourceRows(
            file, QStringLiteral("SELECT %1 FROM %2").arg(ColumnList(tables[name].columns), name));
    }
    bool clean = false;
    QString overLong;
    try {
        BeginWriteTransaction(DataConnection());
        // The check and its log come first: a text too long for its column is
        // named besides what the log lists, never instead of it.
        clean = checkOldOutpatientData(tables);
        overLong = firstOverLongText(tables, order);
        if (clean && !overLong.isEmpty()) throw DataError(kValueRefused, overLong);
        if (clean)
            for (const QString& name : order) appendAll(tables.value(name));
        CommitWriteTransaction(DataConnection());
    } catch (...) {
        RollbackWriteTransaction(DataConnection());
        throw;
    }
    if (clean)
        PlatformMessageBox(QStringLiteral("นำเข้าข้อมูลผู้ป่วยนอกจากฐานข้อมูลเดิม เสร็จเรียบร้อยแล้ว"),
                           QStringLiteral("ZRN"), QStringLiteral("information"));
    else
        PlatformMessageBox(QStringLiteral("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '") +
                               QDir::toNativeSeparators(TransferLog::defaultPath()) +
                               QLatin1Char('\'') +
                               (overLong.isEmpty() ? QString() : QLatin1Char('\n') + overLong),
                           QString(), QStringLiteral("critical"));
}

}  // namespace vx
