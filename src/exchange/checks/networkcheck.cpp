/*
 * Before a network hospital's file is merged, compares its live inpatient stays and per-visit
 * records, attached as TransferFile, with the open year's records in the main schema. checkStays
 * and checkVisits each run a single query that gives, for every file row, flags for matches
 * already held, and they write their findings to the StepLog under the row's TransactionNumber.
 * Both record into a shared Flags: clean is cleared by any finding, and error is set only by a
 * repeat visit within 30 minutes. CheckNetworkImport then publishes the log and turns the flags
 * into a refusal, a question, or a pass.
 */
#include "exchange/checks/networkcheck.h"

#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/checks/sqliterows.h"
#include "exchange/checks/steplog.h"

#include <QSqlQuery>
#include <QStringList>

namespace vx {

namespace {

// Column 6 is a year stay with the same hospital, card, HN and AN. Column 7 is a year stay with
// the same card and the same admission and discharge days, whose discharge month number equals the
// bound month; the year itself is not compared.
const QString kStays = QStringLiteral(
    "SELECT f.TransactionNumber, f.IDCardNumber, f.HN, f.AN, f.AdmitDate, f.OutDate, "
    "EXISTS (SELECT 1 FROM main.InpatientHdr AS y WHERE y.Deleted = 0 "
    "AND y.SubHospitalCode = f.SubHospitalCode AND y.IDCardNumber = f.IDCardNumber "
    "AND y.HN = f.HN AND y.AN = f.AN), "
    "EXISTS (SELECT 1 FROM main.InpatientHdr AS y WHERE y.Deleted = 0 "
    "AND CAST(strftime('%m', y.OutDate) AS INTEGER) = ? AND y.IDCardNumber = f.IDCardNumber "
    "AND date(y.AdmitDate) = date(f.AdmitDate) AND date(y.OutDate) = date(f.OutDate)) "
    "FROM TransferFile.InpatientHdr AS f WHERE f.Deleted = 0 ORDER BY f.rowid");

// C: the same moment to the second; D: another moment within 30 minute
// boundaries of it. A year visit without a status matches a file visit of any
// status; a file visit without one matches as the merge reads it, as an
// ordinary visit. The year's index of patient and moment finds both at once.
const QString kVisits = QStringLiteral(
    "SELECT f.TransactionNumber, f.IDCardNumber, f.AdmitDate, "
    "EXISTS (SELECT 1 FROM main.OutpatientHdr2 AS y WHERE y.IDCardNumber = f.IDCardNumber "
    "AND y.AdmitDate = f.AdmitDate AND y.Deleted = 0 "
    "AND (y.Status IS NULL OR y.Status = COALESCE(f.Status, '0'))), "
    "EXISTS (SELECT 1 FROM main.OutpatientHdr2 AS y WHERE y.IDCardNumber = f.IDCardNumber "
    "AND y.AdmitDate <> f.AdmitDate "
    "AND y.AdmitDate BETWEEN datetime(f.AdmitDate, '-31 minutes') "
    "AND datetime(f.AdmitDate, '+31 minutes') AND y.Deleted = 0 "
    "AND (y.Status IS NULL OR y.Status = COALESCE(f.Status, '0')) "
    "AND CAST(strftime('%s', y.AdmitDate) AS INTEGER) / 60 - "
    "CAST(strftime('%s', f.AdmitDate) AS INTEGER) / 60 BETWEEN -30 AND 30) "
    "FROM TransferFile.OutpatientHdr2 AS f WHERE f.Deleted = 0 ORDER BY f.rowid");

const QString kPatient = QStringLiteral("- รหัสผู้ประกันตน '");
const QString kHeld = QStringLiteral("มีการบันทึกการรักษาแล้ว");
const QString kVisitDate = QStringLiteral("' วันที่รักษา  ");
const QString kRepeatWithin30 = QStringLiteral(" ไม่สามารถใช้บริการซ้ำได้ภายใน 30 นาที");

// clean stays true only while nothing is found; error marks a finding that is refused outright.
struct Flags {
    bool clean = true;
    bool error = false;
};

const QString kEntry = QStringLiteral("    - ข้อมูลผิดพลาดที่ Transaction Number  '");
const QString kFinding = QStringLiteral("        ");

// Writes one line naming the transaction, then one indented line per finding. A row with no
// findings writes nothing and leaves clean alone.
void writeEntry(StepLog& log, const QString& number, const QStringList& findings, Flags& flags) {
    if (findings.isEmpty()) return;
    log.lineOf(kEntry, number, QLatin1Char('\''));
    for (const QString& finding : findings) log.lineOf(kFinding, finding);
    flags.clean = false;
}

void checkStays(StepLog& log, const QDate& month, Flags& flags) {
    // The month number is bound to the single placeholder in the column 7 test.
    QSqlQuery q = ExecuteSql(DataConnection(), kStays, {month.month()});
    bool first = true;
    while (q.next()) {
        // The heading is written at the first stay of the file, whether or not anything is found
        // for it.
        if (first) log.line(QStringLiteral("การนำเข้าบันทึกการให้บริการผู้ป่วยใน"));
        first = false;
        const QString card = q.value(1).toString();
        QStringList findings;
        if (q.value(6).toBool())
            findings << kPatient + card + QStringLiteral("'  HN ") + q.value(2).toString() +
                            QStringLiteral(" AN ") + q.value(3).toString() + QStringLiteral("  ") +
                            kHeld;
        if (q.value(7).toBool())
            findings << kPatient + card + QStringLiteral("'  วันที่รักษา ") +
                            GeneralDateText(q.value(4)) + QStringLiteral(" วันที่ออก ") +
                            GeneralDateText(q.value(5)) + QStringLiteral("  ") + kHeld;
        writeEntry(log, q.value(0).toString(), findings, flags);
    }
}

void checkVisits(StepLog& log, Flags& flags) {
    // Most visits find nothing: their texts are made only for a finding.
    SqliteRows q(DataConnection(), kVisits);
    GeneralDates dates;
    bool first = true;
    while (q.next()) {
        if (first) log.line(QStringLiteral("การนำเข้าบันทึกการให้บริการผู้ป่วยนอกรายบุคคล"));
        first = false;
        const bool same = q.integer(3) != 0;
        const bool near = q.integer(4) != 0;
        // A visit with neither flag writes nothing, but it still caused the heading above.
        if (!same && !near) continue;
        // A month already merged finds every visit: its lines are written as
        // pieces rather than built.
        const QString card = q.string(1);
        const QString date = dates.text(q.value(2));
        log.lineOf(kEntry, q.string(0), QLatin1Char('\''));
        if (same) log.lineOf(kFinding, kPatient, card, kVisitDate, date, QLatin1Char(' '), kHeld);
        // A visit can match both ways and then gets two lines; only the near match makes the
        // import refused.
        if (near) {
            log.lineOf(kFinding, kPatient, card, kVisitDate, date, QLatin1Char(' '), kHeld,
                       kRepeatWithin30);
            flags.error = true;
        }
        flags.clean = false;
    }
}

const QString kCheckMessage = QStringLiteral("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '");

}  // namespace

bool CheckNetworkImport(const QDate& month, StepLog& log) {
    Flags flags;
    // Stays are checked before visits, so the log lists them in that order.
    try {
        checkStays(log, month, flags);
        checkVisits(log, flags);
    } catch (const DataError& error) {
        // The clerk reads what was found up to the failure, never an earlier check.
        log.failed(error.description());
        // The log is published before the rethrow, so it is in place when the caller handles the
        // error.
        log.publish();
        throw;
    }
    // complete is written only when nothing was found.
    if (flags.clean) log.complete();
    // Publishing comes before any message box because the boxes point the user to the log.
    log.publish();
    // A repeat visit within 30 minutes is refused without a choice, even when other findings would
    // only replace records.
    if (flags.error) {
        PlatformMessageBox(kCheckMessage + TransferLog::namedInMessage(), QStringLiteral("Import"),
                           QStringLiteral("critical"), {QStringLiteral("Ok")});
        return false;
    }
    if (flags.clean) return true;
    const QString answer =
        PlatformMessageBox(kCheckMessage + TransferLog::namedInMessage() +
                               QStringLiteral("\nต้องการนำข้อมูลทั้งหมดเข้าโดยข้อมูลที่ซ้ำจะแทนที่ข้อมูลเดิมหรือไม่"),
                           QStringLiteral("Import"), QStringLiteral("question"),
                           {QStringLiteral("Ok"), QStringLiteral("Cancel")});
    // Any answer other than "Ok", a closed box included, stops the merge.
    return answer == QLatin1String("Ok");
}

}  // namespace vx
