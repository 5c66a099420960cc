/*
 * Checks the file's Outpatient table against the open year before the outpatient import and writes
 * what it finds to the transfer log. CheckImportOutpatient2 first runs two whole-file checks, ages
 * and one person's visits within 30 minutes of each other, and ends with false when
 * WriteFileFaults returns true. It then walks every row in stored order, and checkVisit,
 * checkDiagnoses and checkOperations collect that visit's lines into a VisitFindings. The lines
 * are then written grouped under the visit's transaction heading. Duplicates of stored visits are
 * reported only while showRepeatLog holds, and FinishCheck decides between the closing line and
 * the replacement question.
 */
#include "imports/otherplatform/outpatientcheck.h"

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "exchange/checks/transferlog.h"
#include "imports/otherplatform/codelookups.h"
#include "imports/otherplatform/otherplatformframe.h"
#include "imports/otherplatform/recordchecks.h"
#include "imports/otherplatform/yearreading.h"

#include <QHash>
#include <QSqlQuery>

#include <vector>

namespace vx::otherplatform {

namespace {

const QString kHeading = QStringLiteral("การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล");
// Eight spaces set before each visit line, under the record heading.
const QString kIndent8 = QStringLiteral("        ");

QString n(int value) {
    return QString::number(value);
}

QString when(const QDateTime& moment) {
    return GeneralDateText(moment);
}

// Minute boundaries from a fixed origin: differences count boundaries passed.
qint64 minuteIndex(const QDateTime& moment) {
    // Seconds are dropped, so 08:15:00 and 08:45:59 differ by 30 and count as within 30 minutes,
    // while 08:15:59 and 08:46:00 differ by 31 and do not.
    return moment.date().toJulianDay() * 1440 + moment.time().hour() * 60 + moment.time().minute();
}

// Reads only the three columns the age check needs, in stored order; the lambda builds the log
// line giving the birth date and the visit date.
bool writeAges(const QSqlDatabase& file, TransferLog& log) {
    FileRows query(file, QStringLiteral("SELECT IDCardNumber, BirthDate, AdmitDate FROM \"") +
                             kOutpatientTable + QStringLiteral("\" ORDER BY rowid"));
    return WriteAgeFaults(
        query, QStringLiteral("AdmitDate"), log, [](const FileRow& row, const QDateTime& birth) {
            return QStringLiteral("       วันเกิด ") + when(birth) + QStringLiteral(" วันที่รักษา : ") +
                   when(*row.moment(QStringLiteral("AdmitDate")));
        });
}

// What tells two visits of one person apart, with the moment they began.
struct TimedRow {
    QString transaction;
    QString main;
    QString service;
    QDateTime admit;
};

// The stable sort keeps file order among equal moments and puts the logged pairs in time order of
// their first visit.
bool writePairsOf(std::vector<TimedRow>& rows, const QString& card, TransferLog& log) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TimedRow& a, const TimedRow& b) { return a.admit < b.admit; });
    bool found = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TimedRow& first = rows[i];
        for (size_t j = 0; j < rows.size(); ++j) {
            const TimedRow& second = rows[j];
            // Only visits on the same calendar day are paired, so 23:50 and 00:10 of the next day
            // are never reported, though 20 minutes apart.
            if (i == j || first.admit.date() != second.admit.date()) continue;
            // A row identical in transaction, main and service hospital counts as the same visit,
            // not a repeat.
            if (first.transaction == second.transaction && first.main == second.main &&
                first.service == second.service)
                continue;
            const qint64 minutes = minuteIndex(second.admit) - minuteIndex(first.admit);
            // Example: first at 08:00, second at 08:30 gives 30 and is reported; 08:31 gives 31
            // and is skipped. A negative difference means the second visit came earlier, and that
            // pair is seen with the roles swapped.
            if (minutes < 0 || minutes > 30) continue;
            found = true;
            log.line();
            log.line(kPersonFault + card + QStringLiteral("' มีการใช้บริการซ้ำภายในเวลาไม่เกิน 30 นาที "));
            log.line(QStringLiteral("       วันที่รักษา ") + when(first.admit) +
                     QStringLiteral(" และ ") + when(second.admit));
            log.line(QStringLiteral("       Transaction เลขที่ ") + first.transaction +
                     QStringLiteral(" และ ") + second.transaction);
        }
    }
    return found;
}

// One person's rows at a time, so memory follows the largest person, not the file.
bool writeRepeatsInFile(const QSqlDatabase& file, TransferLog& log) {
    // Ordering by card and then rowid keeps each person's rows together, which the change of card
    // below relies on, and keeps file order within a person.
    FileRows query(
        file, QStringLiteral("SELECT TransactionNumber, MainHospitalCode, ServiceHospitalCode, "
                             "IDCardNumber, AdmitDate FROM \"") +
                  kOutpatientTable + QStringLiteral("\" ORDER BY IDCardNumber, rowid"));
    FileRow row(query);
    bool found = false;
    QString card;
    std::vector<TimedRow> rows;
    // Only a person with two or more timed rows can form a pair; clearing keeps at most one
    // person's rows in memory.
    auto flush = [&] {
        if (rows.size() > 1 && writePairsOf(rows, card, log)) found = true;
        rows.clear();
    };
    while (query.next()) {
        const QString rowCard = row.text(QStringLiteral("IDCardNumber"));
        // The card starts empty, so the first row flushes an empty list, which writes nothing.
        if (rowCard != card) {
            flush();
            card = rowCard;
        }
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        // A row whose AdmitDate is no date is left out of the pairing here; the visit loop of
        // CheckImportOutpatient2 throws on it when it reaches it.
        if (!admit) continue;
        rows.push_back({row.text(QStringLiteral("TransactionNumber")),
                        row.text(QStringLiteral("MainHospitalCode")),
                        row.text(QStringLiteral("ServiceHospitalCode")), *admit});
    }
    // The last person's rows are flushed after the final row.
    flush();
    return found;
}

// One visit's lines, kept apart by group so each group gets its own heading in the log; duplicate
// holds a single line, set when the year already has the visit.
struct VisitFindings {
    QStringList visit;
    QStringList diagnoses;
    QStringList operations;
    QString duplicate;
};

// The places of the fee amounts, found once for the file: every visit reads
// all 54 of them.
struct FeePlaces {
    // Each vector starts with a filler -1 so that places[m] belongs to fee row m, counted from 1.
    std::vector<int> social, patient, others;
};

// place throws DataError 3265 when a fee column is missing, so such a file stops before its first
// visit is checked.
FeePlaces feePlaces(const FileRow& row) {
    const OutpatientNumberedColumns& columns = OutpatientColumn();
    FeePlaces p;
    for (auto [column, to] :
         {std::pair{&columns.social, &p.social}, std::pair{&columns.patient, &p.patient},
          std::pair{&columns.others, &p.others}}) {
        to->push_back(-1);
        for (int m = 1; m <= kOutpatientFeeRows; ++m) to->push_back(row.place((*column)[m]));
    }
    return p;
}

void checkVisit(const FileRow& row, const QDateTime& admit, const FeePlaces& fees,
                YearLookups& year, VisitFindings& f) {
    const QString card = row.text(QStringLiteral("IDCardNumber"));
    const QString service = row.text(QStringLiteral("ServiceHospitalCode"));
    CheckRecordKeys(row, year, f.visit);
    const VisitsNear near = year.visitsNear(card, admit);
    // A visit the year already has at this moment goes to duplicate, reported only while
    // showRepeatLog holds, whereas one within 30 minutes of a stored visit is always a fault.
    if (near.same)
        f.duplicate = QStringLiteral("- รหัสผู้ประกันตน '") + card + QStringLiteral("' วันที่รักษา  ") +
                      when(admit) + QStringLiteral(" มีการบันทึกการรักษาแล้ว");
    if (near.within30)
        f.visit << QStringLiteral("- รหัสผู้ประกันตน '") + card + QStringLiteral("'  วันที่รักษา  ") +
                       when(admit) +
                       QStringLiteral(" มีการบันทึกการรักษาแล้ว ไม่สามารถใช้บริการซ้ำได้ภายใน 30 นาที");
    // A time of exactly 00:00 is taken as no time recorded, as when the file gives only a date.
    if (admit.time().hour() == 0 && admit.time().minute() == 0)
        f.visit << QStringLiteral("- รหัสผู้ประกันตน '") + card + QStringLiteral("'  รหัสโรงพยาบาล  ") +
                       service + QStringLiteral(" วันที่รักษา  ") + when(admit) +
                       QStringLiteral("  ไม่มีการบันทึกเวลา");
    // The visit must fall in the service year open in the shared state.
    if (admit.date().year() != state().ServiceYearNumber)
        f.visit << QStringLiteral("- วันที่รับการรักษาไม่ใช่ปีการให้บริการที่เปิดอยู่");
    const OutpatientNumberedColumns& columns = OutpatientColumn();
    const struct {
        QString total;
        const NumberedColumn& part;
        const std::vector<int>& places;
        const char* line;
    } totals[] = {
        {QStringLiteral("TotalSocialPaid"), columns.social, fees.social,
         "- ค่าใช้จ่ายประกันสังคมรวมไม่ถูกต้อง"},
        {QStringLiteral("TotalPatientPaid"), columns.patient, fees.patient,
         "- ค่าใช้จ่ายที่ผู้ป่วยจ่ายรวมไม่ถูกต้อง"},
        {QStringLiteral("TotalOthersPaid"), columns.others, fees.others, "- ค่าใช้จ่ายอื่นๆรวมไม่ถูกต้อง"}};
    // Amounts are in ten-thousandths: social fees of 100.5 and 20 give 1005000 + 200000 = 1205000,
    // which must equal TotalSocialPaid 120.5, read as 1205000; a sum or total with no value is
    // reported as wrong.
    std::optional<qint64> grand = 0;
    for (const auto& t : totals) {
        std::optional<qint64> sum = 0;
        for (int m = 1; m <= kOutpatientFeeRows; ++m)
            sum = PlusAmount(sum, CheckedAmount(row, t.places[m], t.part[m], f.visit));
        const auto total = CheckedAmount(row, t.total, f.visit);
        if (!total || !sum || *total != *sum) f.visit << QString::fromUtf8(t.line);
        // The grand total is checked against the totals as the file gives them.
        grand = PlusAmount(grand, total);
    }
    // The grand total must equal the three group totals together, for example 1205000 + 0 + 50000
    // = 1255000.
    const auto grandTotal = CheckedAmount(row, QStringLiteral("GrandTotal"), f.visit);
    if (!grand || !grandTotal || *grand != *grandTotal)
        f.visit << QStringLiteral("- ค่าใช้จ่ายรวมไม่ถูกต้อง");
    CheckTransferHospital(row, year, f.visit);
    CheckTextsFit(row, year, QStringLiteral("OutpatientHdr2"), {QStringLiteral("HN")}, f.visit);
}

void checkDiagnoses(const FileRow& row, YearLookups& year, VisitFindings& f) {
    const OutpatientNumberedColumns& columns = OutpatientColumn();
    // A slot with no diagnosis code is skipped whole, even when its cause or doctor is filled.
    for (int i = 1; i <= kOutpatientSlots; ++i) {
        const QString code = row.code(columns.diagnosis[i]);
        if (code.isEmpty()) continue;
        const QString cause = row.code(columns.cause[i]);
        const QString doctor = row.text(columns.doctor[i]);
        QStringList lines;
        CheckDiagnosisCode(code, year, lines);
        CheckCause(code, cause, lines);
        // The refusal check gets the cause as the file gives it, while CheckCause gets it
        // upper-cased; a non-empty answer is the line to report.
        const QString refused =
            year.refusedCode(QStringLiteral("OutpatientDiagnosisDtl2"), QStringLiteral("CauseCode"),
                             columns.cause[i], row.text(columns.cause[i]));
        if (!refused.isEmpty()) lines << refused;
        if (doctor.isEmpty()) lines << QStringLiteral("    - ไม่ได้ระบุแพทย์ผู้วินิจฉัย");
        // The doctor is looked up only when given; a missing doctor already has its own line.
        const bool unknownDoctor = !doctor.isEmpty() && !year.doctorExists(doctor);
        if (unknownDoctor)
            lines << QStringLiteral("    - รหัสแพทย์ ") + doctor +
                         QStringLiteral(" ไม่พบในฐานข้อมูลแพทย์");
        if (lines.isEmpty()) continue;
        // When the unknown doctor is the slot's only finding, the slot heading takes its spaced
        // form; otherwise the unspaced one.
        const bool onlyDoctor = unknownDoctor && lines.size() == 1;
        f.diagnoses << (onlyDoctor ? QStringLiteral("- รายการโรค ที่ ")
                                   : QStringLiteral("- รายการโรคที่ ")) +
                           n(i);
        f.diagnoses << lines;
    }
}

void checkOperations(const FileRow& row, const QDateTime& admit, YearLookups& year,
                     VisitFindings& f) {
    const OutpatientNumberedColumns& columns = OutpatientColumn();
    // An operation slot counts only when it has an ICD9 code; its date must fall on the admission
    // day, and its time is not compared.
    for (int i = 1; i <= kOutpatientSlots; ++i) {
        const QString code = row.code(columns.icd9[i]);
        if (code.isEmpty()) continue;
        const QString surgeon = row.text(columns.surgeon[i]);
        QStringList lines;
        CheckProcedureCode(code, year, lines);
        // A text that is no date counts as no date given.
        const auto operated = row.moment(columns.operated[i]);
        if (!operated)
            lines << QStringLiteral("    - ไม่ได้ระบุวันที่ทำการผ่าตัด");
        else if (operated->date() != admit.date())
            lines << QStringLiteral("    - วันที่ทำการผ่าตัดไม่ตรงกับวันเข้ารักษา");
        if (surgeon.isEmpty())
            lines << QStringLiteral("    - ไม่ได้ระบุแพทย์ผู้ผ่าตัด");
        else if (!year.doctorExists(surgeon))
            lines << QStringLiteral("    - รหัสแพทย์ ") + surgeon +
                         QStringLiteral(" ไม่พบในฐานข้อมูลแพทย์");
        if (lines.isEmpty()) continue;
        f.operations << QStringLiteral("- รายการผ่าตัดหัตถการ ที่ ") + n(i);
        f.operations << lines;
    }
}

void writeDuplicate(TransferLog& log, const QString& duplicate) {
    WriteFaultGroup(log, QStringLiteral("        - ข้อมูลซ้ำ"), {duplicate});
}

}  // namespace

const OutpatientNumberedColumns& OutpatientColumn() {
    // Built on the first call and shared by every caller after it.
    static const OutpatientNumberedColumns columns;
    return columns;
}

// Twelve single columns, then six per slot for ten slots and three per fee row for eighteen rows:
// 12 + 60 + 54 = 126 names, slot 1's six names before slot 2's.
QStringList OutpatientColumns() {
    QStringList columns = {QStringLiteral("TransactionNumber"),
                           QStringLiteral("MainHospitalCode"),
                           QStringLiteral("ServiceHospitalCode"),
                           QStringLiteral("IDCardNumber"),
                           QStringLiteral("HN"),
                           QStringLiteral("BirthDate"),
                           QStringLiteral("AdmitDate"),
                           QStringLiteral("TransferToHospitalCode"),
                           QStringLiteral("TotalSocialPaid"),
                           QStringLiteral("TotalPatientPaid"),
                           QStringLiteral("TotalOthersPaid"),
                           QStringLiteral("GrandTotal")};
    for (int i = 1; i <= kOutpatientSlots; ++i)
        for (const char* name : {"DiagnosisCode", "CauseCode", "DoctorCode", "ICD9Code",
                                 "OperatingDate", "OperatingDoctorCode"})
            columns << QLatin1String(name) + n(i);
    for (int m = 1; m <= kOutpatientFeeRows; ++m)
        for (const char* name : {"SocialPaid", "PatientPaid", "OthersPaid"})
            columns << QLatin1String(name) + n(m);
    return columns;
}

bool CheckImportOutpatient2(const QSqlDatabase& file, const std::function<bool()>& showRepeatLog) {
    TransferLog log;
    // When WriteFileFaults returns true, the check returns false before any visit is read or the
    // year is opened.
    if (WriteFileFaults(file, log, kHeading, {writeAges, writeRepeatsInFile})) return false;
    bool fault = false;
    bool duplicate = false;
    YearReading reading(DataConnection());
    YearLookups year(DataConnection());
    FileRows query(file, FileRowsSql(kOutpatientTable));
    FileRow row(query);
    // The fee places are found before the first row is read, from the columns the query returns.
    const FeePlaces fees = feePlaces(row);
    while (query.next()) {
        reading.renew();
        const QString transaction = row.text(QStringLiteral("TransactionNumber"));
        const auto admit = row.moment(QStringLiteral("AdmitDate"));
        // A visit without a readable admission date stops the whole check with DataError 94,
        // naming its transaction.
        if (!admit) throw DataError(94, NoAdmitDateText(transaction));
        VisitFindings f;
        checkVisit(row, *admit, fees, year, f);
        checkDiagnoses(row, year, f);
        checkOperations(row, *admit, year, f);
        // showRepeatLog is called first, so it is asked for every visit, with or without a
        // duplicate.
        const bool showDuplicate = showRepeatLog() && !f.duplicate.isEmpty();
        if (!f.visit.isEmpty() || !f.diagnoses.isEmpty() || !f.operations.isEmpty()) {
            fault = true;
            WriteRecordHeading(log, transaction);
            for (const QString& line : f.visit) log.line(kIndent8 + line);
            WriteFaultGroup(log, QStringLiteral("        - ข้อมูลการวินิจฉัยโรคผิดพลาด"), f.diagnoses);
            WriteFaultGroup(log, QStringLiteral("        - ข้อมูลการผ่าตัดหัตถการผิดพลาด"), f.operations);
            // A faulty visit's duplicate line goes under the same heading as its faults.
            if (showDuplicate) {
                writeDuplicate(log, f.duplicate);
                duplicate = true;
            }
        } else if (showDuplicate) {
            WriteRecordHeading(log, transaction);
            writeDuplicate(log, f.duplicate);
            duplicate = true;
        }
    }
    // The replacement question may wait on the user: no lock of the year meanwhile.
    reading.close();
    return FinishCheck(log, fault, duplicate);
}

}  // namespace vx::otherplatform
