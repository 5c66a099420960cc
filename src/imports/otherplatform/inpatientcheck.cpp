/*
 * Checks another platform's inpatient file before import and writes every finding to a transfer
 * log. File-wide faults come first: repeated stays and wrong ages. If any are found, the check
 * stops and returns false. Otherwise each stay row is checked through YearLookups and two prepared
 * duplicate queries for its header, diagnoses, operations and payments, and its findings are
 * written under its transaction number. Faults and duplicates are tracked apart and handed to
 * FinishCheck, which decides the result.
 */
#include "imports/otherplatform/inpatientcheck.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "exchange/checks/transferlog.h"
#include "imports/otherplatform/codelookups.h"
#include "imports/otherplatform/otherplatformframe.h"
#include "imports/otherplatform/recordchecks.h"
#include "imports/otherplatform/yearreading.h"

#include <QSqlQuery>

namespace vx::otherplatform {

namespace {

QString n(int value) {
    return QString::number(value);
}

// Empty when there is no moment; otherwise only the day is shown, at midnight.
QString dayText(const std::optional<QDateTime>& moment) {
    return moment ? GeneralDateText(QDateTime(moment->date(), QTime(0, 0))) : QString();
}

// Stays repeated in the file share card, admit and out date. Groups are logged in the order of
// their first row (MIN(rowid)). Returns whether any group was found.
bool writeRepeats(const QSqlDatabase& file, TransferLog& log) {
    FileRows query(
        file,
        QStringLiteral("SELECT IDCardNumber, AdmitDate, OutDate, COUNT(*) AS Repeats FROM \"") +
            kInpatientTable +
            QStringLiteral("\" GROUP BY IDCardNumber, AdmitDate, OutDate HAVING COUNT(*) > 1 "
                           "ORDER BY MIN(rowid)"));
    // Reads the current row of query by column name.
    FileRow row(query);
    bool found = false;
    while (query.next()) {
        found = true;
        log.line();
        log.line(kPersonFault + row.text(QStringLiteral("IDCardNumber")) + QStringLiteral("' ซ้ำ ") +
                 row.text(QStringLiteral("Repeats")) + QStringLiteral(" รายการ "));
        log.line(QStringLiteral("       วันที่รักษา : ") +
                 dayText(row.moment(QStringLiteral("AdmitDate"))) + QStringLiteral("  วันที่ออก : ") +
                 dayText(row.moment(QStringLiteral("OutDate"))));
    }
    return found;
}

// A stay's age is the one at its out date.
bool writeAges(const QSqlDatabase& file, TransferLog& log) {
    // Only the columns the age check and its detail line use, in file order.
    FileRows query(file,
                   QStringLiteral("SELECT IDCardNumber, BirthDate, AdmitDate, OutDate FROM \"") +
                       kInpatientTable + QStringLiteral("\" ORDER BY rowid"));
    // The age is judged at "OutDate"; the lambda builds the detail line under each fault.
    return WriteAgeFaults(
        query, QStringLiteral("OutDate"), log, [](const FileRow& row, const QDateTime& birth) {
            return QStringLiteral("       วันเกิด ") + dayText(birth) +
                   QStringLiteral(" วันที่รักษา : ") +
                   dayText(row.moment(QStringLiteral("AdmitDate"))) +
                   QStringLiteral("  วันที่ออก : ") + dayText(row.moment(QStringLiteral("OutDate")));
        });
}

// Lines per section of one stay. duplicates is left out of faulty(), so a stay that only repeats a
// recorded one is logged but does not count as a fault.
struct StayFindings {
    QStringList header, diagnoses, operations, payments, duplicates;
    bool faulty() const {
        return !header.isEmpty() || !diagnoses.isEmpty() || !operations.isEmpty() ||
               !payments.isEmpty();
    }
};

// The two duplicate queries run on the year's database. Their statements come from the caller, so
// each is prepared once for the whole file.
void checkStay(const FileRow& row, const QDate& admit, const QDate& out, YearLookups& year,
               LookupStatement& byNumbers, LookupStatement& byDates, StayFindings& f) {
    const QString card = row.text(QStringLiteral("IDCardNumber"));
    const QString service = row.text(QStringLiteral("ServiceHospitalCode"));
    const QString hn = row.text(QStringLiteral("HN"));
    const QString an = row.text(QStringLiteral("AN"));
    CheckRecordKeys(row, year, f.header);
    // A duplicate here is a non-deleted stay with the same service hospital, card, HN and AN.
    if (!byNumbers
             .run(DataConnection(),
                  QStringLiteral("SELECT 1 FROM InpatientHdr WHERE Deleted = 0 AND "
                                 "SubHospitalCode = ? AND IDCardNumber = ? AND HN = ? AND AN = ?"),
                  {service, card, hn, an})
             .isEmpty())
        f.duplicates << QStringLiteral("- รหัสโรงพยาบาล ") + service + QStringLiteral("  HN '") +
                            hn + QStringLiteral("' และ AN '") + an +
                            QStringLiteral("' ของผู้ประกันตน '") + card +
                            QStringLiteral("' ซ้ำกับที่มีอยู่ในฐานข้อมูล");
    // A second kind of duplicate: the same card with the same admit and out days, whatever the
    // hospital.
    if (!byDates
             .run(
                 DataConnection(),
                 QStringLiteral("SELECT 1 FROM InpatientHdr WHERE Deleted = 0 AND IDCardNumber = ? "
                                "AND AdmitDate = ? AND OutDate = ?"),
                 {card, admit, out})
             .isEmpty())
        f.duplicates << QStringLiteral("- รหัสผู้ประกันตน '") + card + QStringLiteral("'  วันที่รักษา ") +
                            dayText(QDateTime(admit, QTime(0, 0))) + QStringLiteral(" วันที่ออก ") +
                            dayText(QDateTime(out, QTime(0, 0))) +
                            QStringLiteral("  มีการบันทึกการรักษาแล้ว");
    // The out date decides the year, so a stay admitted in the previous year but ending in the
    // open one passes.
    if (out.year() != state().ServiceYearNumber)
        f.header << QStringLiteral("- วันที่ออกจากโรงพยาบาลไม่ใช่ปีการให้บริการที่เปิดอยู่");
    if (out < admit) f.header << QStringLiteral("- วันที่ออกจากโรงพยาบาลต้องอยู่หลังวันเข้า");
    const QString doctor = row.text(QStringLiteral("DoctorPatientCode"));
    if (!year.doctorExists(doctor))
        f.header << QStringLiteral("- รหัสแพทย์เจ้าของใข้ '") + doctor +
                        QStringLiteral("' ไม่พบในฐานข้อมูลแพทย์");
    const QString ward = row.text(QStringLiteral("WardCode"));
    if (!year.codeExists(QStringLiteral("Ward"), QStringLiteral("WardCode"), ward))
        f.header << QStringLiteral("- รหัสหอผู้ป่วย '") + ward +
                        QStringLiteral("' ไม่พบในฐานข้อมูลหอผู้ป่วย");
    const QString status = row.text(QStringLiteral("DistributionStatusCode"));
    if (!year.codeExists(QStringLiteral("DistributionStatus"),
                         QStringLiteral("DistributionStatusCode"), status))
        f.header << QStringLiteral("- รหัสสถานภาพการจำหน่าย '") + status +
                        QStringLiteral("' ไม่พบในฐานข้อมูลสถานภาพ");
    const QString type = row.text(QStringLiteral("DistributionTypeCode"));
    if (!year.codeExists(QStringLiteral("DistributionType"), QStringLiteral("DistributionTypeCode"),
                         type))
        f.header << QStringLiteral("- รหัสชนิดการจำหน่าย '") + type +
                        QStringLiteral("' ไม่พบในฐานข้อมูลชนิดการจำหน่าย");
    // The type is read as a number, so "4", " 4" and "04" all count as a transfer, while a text
    // that is no number never requires a transfer hospital.
    bool numeric = false;
    const double typeNumber = type.trimmed().toDouble(&numeric);
    const QString transfer = row.text(QStringLiteral("TransferToHospitalCode"));
    if (numeric && typeNumber == 4 && transfer.isEmpty())
        f.header << QStringLiteral(
            "- ชนิดการจำหน่ายเป็น 'By Transfer' ต้องระบุโรงพยาบาลที่ส่งต่อที่ "
            "Field ชื่อ 'TransferToHospitalCode'");
    CheckTransferHospital(row, year, f.header);
    CheckTextsFit(row, year, QStringLiteral("InpatientHdr"),
                  {QStringLiteral("HN"), QStringLiteral("AN")}, f.header);
}

const QString kDiagnosisTable = QStringLiteral("InpatientDiagnosisDtl");

// Numbered diagnoses with an empty code are skipped, so gaps in the numbering are allowed.
void checkDiagnoses(const FileRow& row, YearLookups& year, StayFindings& f) {
    for (int i = 1; i <= kInpatientDiagnoses; ++i) {
        const QString code = row.code(QStringLiteral("DiagnosisCode") + n(i));
        if (code.isEmpty()) continue;
        QStringList lines;
        CheckDiagnosisCode(code, year, lines);
        // The main diagnosis has the stay's cause; the others their type.
        if (i == 1) {
            CheckCause(code, row.code(QStringLiteral("CauseCode1")), lines);
            lines << year.refusedCode(kDiagnosisTable, QStringLiteral("CauseCode"),
                                      QStringLiteral("CauseCode1"),
                                      row.text(QStringLiteral("CauseCode1")));
        } else {
            const QString type = row.text(QStringLiteral("DiagnosisTypeCode") + n(i));
            if (type.isEmpty()) lines << QStringLiteral("    - ไม่ได้ระบุชนิดของโรค");
            lines << year.refusedCode(kDiagnosisTable, QStringLiteral("DiagnosisTypeCode"),
                                      QStringLiteral("DiagnosisTypeCode") + n(i), type);
        }
        // refusedCode adds an empty string when the column takes the code. These are removed, so
        // only real findings head a diagnosis.
        lines.removeAll(QString());
        if (lines.isEmpty()) continue;
        f.diagnoses << QStringLiteral("- รายการโรคที่ ") + n(i);
        f.diagnoses << lines;
    }
}

// Each operation present needs a known ICD-9 code, a date between the admit and out days
// inclusive, and a known surgeon.
void checkOperations(const FileRow& row, const QDate& admit, const QDate& out, YearLookups& year,
                     StayFindings& f) {
    for (int i = 1; i <= kInpatientOperations; ++i) {
        const QString code = row.code(QStringLiteral("ICD9Code") + n(i));
        if (code.isEmpty()) continue;
        QStringList lines;
        CheckProcedureCode(code, year, lines);
        // A text that is no date counts as no date given.
        const auto operated = row.moment(QStringLiteral("OperatingDate") + n(i));
        if (!operated)
            lines << QStringLiteral("    - ไม่ได้ระบุวันที่ทำการผ่าตัด");
        else if (operated->date() < admit || operated->date() > out)
            lines << QStringLiteral("    - วันที่ทำการผ่าตัดไม่ได้อยู่ระหว่างวันเข้าและออกจากโรงพยาบาล");
        const QString surgeon = row.text(QStringLiteral("OperatingDoctorCode") + n(i));
        if (surgeon.isEmpty()) lines << QStringLiteral("    - ไม่ได้ระบุแพทย์ผู้ผ่าตัด");
        if (!year.doctorExists(surgeon))
            lines << QStringLiteral("    - รหัสแพทย์ '") + surgeon +
                         QStringLiteral("' ไม่พบในฐานข้อมูลแพทย์");
        // An operation with no findings adds nothing, not even its heading.
        if (lines.isEmpty()) continue;
        f.operations << QStringLiteral("- รายการผ่าตัดหัตถการ ที่ ") + n(i);
        f.operations << lines;
    }
}

// An amount that is no number makes its row or total wrong, as in the
// outpatient check: it is never counted as 0.
void checkPayments(const FileRow& row, StayFindings& f) {
    // Same order as totals below; index p pairs each payer with its total.
    static const char* const payers[] = {"SocialPaid", "PatientPaid", "InsurancePaid",
                                         "OthersPaid"};
    bool headed = false;
    // Only fee rows 14 and 15 carry days and a daily rate. Paid is scaled by 10000 to the
    // product's eight decimals. Example: 3 days (30000) at 500 baht (5000000) gives 150000000000,
    // and 1500 baht paid (15000000) scaled gives the same, so the row passes.
    for (int fee : {14, 15}) {
        std::optional<qint64> paid = 0;
        for (const char* payer : payers)
            paid = PlusAmount(paid, row.amount(QLatin1String(payer) + n(fee)));
        // Days and rate both in ten-thousandths: their product carries eight decimals.
        const auto days = CheckedAmount(row, QStringLiteral("NumberOfDays") + n(fee), f.payments);
        const auto rate = CheckedAmount(row, QStringLiteral("BahtPerDay") + n(fee), f.payments);
        // The 128-bit product cannot overflow where qint64 could. The row passes when the product
        // does not exceed what was paid, and fails whenever an amount has no value.
        if (paid && days && rate &&
            static_cast<__int128>(*days) * *rate <= static_cast<__int128>(*paid) * 10000)
            continue;
        // The heading is written once, naming the first fee row that failed.
        if (!headed) f.payments << QStringLiteral("- รายการการจ่ายเงิน ที่ ") + n(fee);
        headed = true;
        f.payments << QStringLiteral("    - รายการค่าใช้จ่ายที่ ") + n(fee) +
                          QStringLiteral(
                              "  ผลรวมผิดพลาด กรุณาตรวจสอบ ค่าห้องต่อวัน จำนวนวัน "
                              "และการจ่ายรวมของรายการนี้");
    }
    const struct {
        const char* total;
        const char* line;
    } totals[] = {{"TotalSocialPaid", "- ผลรวมประกันสังคมจ่ายไม่ถูกต้อง"},
                  {"TotalPatientPaid", "- ผลรวมผู้ป่วยจ่ายไม่ถูกต้อง"},
                  {"TotalInsurancePaid", "- ผลรวม พ.ร.บ. จ่ายไม่ถูกต้อง"},
                  {"TotalOthersPaid", "- ผลรวม อื่นๆ จ่ายไม่ถูกต้อง"}};
    std::optional<qint64> grand = 0;
    // For each payer, the sum over every fee row must equal that payer's total. The sums also
    // build the grand total.
    for (int p = 0; p < 4; ++p) {
        std::optional<qint64> sum = 0;
        for (int m = 1; m <= kInpatientFeeRows; ++m)
            sum = PlusAmount(sum, CheckedAmount(row, QLatin1String(payers[p]) + n(m), f.payments));
        grand = PlusAmount(grand, sum);
        const auto total = CheckedAmount(row, QLatin1String(totals[p].total), f.payments);
        // A total or sum with no value is reported as wrong, as is a mismatch.
        if (!total || !sum || *total != *sum) f.payments << QString::fromUtf8(totals[p].line);
    }
    const auto grandTotal = CheckedAmount(row, QStringLiteral("GrandTotal"), f.payments);
    if (!grandTotal || !grand || *grandTotal != *grand)
        f.payments << QStringLiteral("- ผลรวมค่าใช้จ่ายทั้งหมดไม่ถูกต้อง");
}

}  // namespace

// Lists the stay's columns, then the numbered ones: diagnoses from 2 with their types, each
// operation's code, date and surgeon, and each fee row's four payer amounts.
QStringList InpatientColumns() {
    QStringList columns = {QStringLiteral("TransactionNumber"),
                           QStringLiteral("MainHospitalCode"),
                           QStringLiteral("ServiceHospitalCode"),
                           QStringLiteral("IDCardNumber"),
                           QStringLiteral("HN"),
                           QStringLiteral("AN"),
                           QStringLiteral("BirthDate"),
                           QStringLiteral("AdmitDate"),
                           QStringLiteral("OutDate"),
                           QStringLiteral("DoctorPatientCode"),
                           QStringLiteral("WardCode"),
                           QStringLiteral("DistributionStatusCode"),
                           QStringLiteral("DistributionTypeCode"),
                           QStringLiteral("TransferToHospitalCode"),
                           QStringLiteral("DiagnosisCode1"),
                           QStringLiteral("CauseCode1"),
                           QStringLiteral("NumberOfDays14"),
                           QStringLiteral("NumberOfDays15"),
                           QStringLiteral("BahtPerDay14"),
                           QStringLiteral("BahtPerDay15"),
                           QStringLiteral("TotalSocialPaid"),
                           QStringLiteral("TotalPatientPaid"),
                           QStringLiteral("TotalInsurancePaid"),
                           QStringLiteral("TotalOthersPaid"),
                           QStringLiteral("GrandTotal")};
    for (int i = 2; i <= kInpatientDiagnoses; ++i)
        columns << QStringLiteral("DiagnosisCode") + n(i)
                << QStringLiteral("DiagnosisTypeCode") + n(i);
    for (int i = 1; i <= kInpatientOperations; ++i)
        columns << QStringLiteral("ICD9Code") + n(i) << QStringLiteral("OperatingDate") + n(i)
                << QStringLiteral("OperatingDoctorCode") + n(i);
    for (int m = 1; m <= kInpatientFeeRows; ++m)
        for (const char* payer : {"SocialPaid", "PatientPaid", "InsurancePaid", "OthersPaid"})
            columns << QLatin1String(payer) + n(m);
    return columns;
}

// Returns false when file-wide faults are found. Otherwise it returns what FinishCheck makes of
// the fault and duplicate flags. Throws DataError 94 on a stay without a readable admit or out
// date.
bool CheckImportInpatient(const QSqlDatabase& file) {
    TransferLog log;
    if (WriteFileFaults(file, log, QStringLiteral("การนำเข้าข้อมูลการรักษาผู้ป่วยใน"),
                        {writeRepeats, writeAges}))
        return false;
    bool fault = false;
    bool duplicate = false;
    YearReading reading(DataConnection());
    YearLookups year(DataConnection());
    LookupStatement byNumbers, byDates;
    FileRows query(file, FileRowsSql(kInpatientTable));
    FileRow row(query);
    while (query.next()) {
        reading.renew();
        const QString transaction = row.text(QStringLiteral("TransactionNumber"));
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        const auto out = row.moment(QStringLiteral("OutDate"));
        // A missing or unreadable date aborts the whole check instead of becoming a log line,
        // since the later checks compare against these days.
        if (!admit || !out) throw DataError(94, NoAdmitDateText(transaction, true));
        StayFindings f;
        checkStay(row, admit->date(), out->date(), year, byNumbers, byDates, f);
        checkDiagnoses(row, year, f);
        checkOperations(row, admit->date(), out->date(), year, f);
        checkPayments(row, f);
        // Clean stays write nothing, not even a heading.
        if (!f.faulty() && f.duplicates.isEmpty()) continue;
        WriteRecordHeading(log, transaction);
        for (const QString& line : f.header) log.line(QStringLiteral("        ") + line);
        WriteFaultGroup(log, QStringLiteral("        - ข้อมูลการวินิจฉัยโรคผิดพลาด"), f.diagnoses);
        WriteFaultGroup(log, QStringLiteral("        - ข้อมูลการผ่าตัดหัตถการผิดพลาด"), f.operations);
        WriteFaultGroup(log, QStringLiteral("        - ข้อมูลการจ่ายเงินผิดพลาด"), f.payments);
        WriteFaultGroup(log, QStringLiteral("        - ข้อมูลซ้ำ"), f.duplicates);
        // Only faulty() sets fault; a stay with duplicates alone sets just duplicate.
        if (f.faulty()) fault = true;
        if (!f.duplicates.isEmpty()) duplicate = true;
    }
    // The replacement question may wait on the user: no lock of the year meanwhile.
    reading.close();
    return FinishCheck(log, fault, duplicate);
}

}  // namespace vx::otherplatform
