/*
 * Checks the data connection for duplicate inpatient stays and outpatient visits in one month
 * before an export. Two SQL queries take the month number as their only parameter. listStays and
 * listVisits write each hit to a TransferLog, with a heading before the first one only, and report
 * whether anything was found. CheckDuplicatesBeforeExport runs both and completes the log,
 * allowing the export, when neither found anything. Otherwise it closes the log and asks the user,
 * allowing the export only on "Ok".
 */
#include "exchange/checks/exportcheck.h"

#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/checks/transferlog.h"

#include <QSqlQuery>

namespace vx {

namespace {

// Stays sharing a card and both dates with another live stay, discharged in the
// month (the month number alone: a year database holds one service year).
const QString kDuplicateStays = QStringLiteral(
    "SELECT h.TransactionNumber, h.IDCardNumber, h.SubHospitalCode, h.AdmitDate, h.OutDate "
    "FROM InpatientHdr AS h WHERE CAST(strftime('%m', h.OutDate) AS INTEGER) = ? "
    "AND EXISTS (SELECT 1 FROM CheckInpatientAdmitDate AS c WHERE c.IDCardNumber = h.IDCardNumber "
    "AND c.AdmitDate = h.AdmitDate AND c.OutDate = h.OutDate) "
    "ORDER BY h.IDCardNumber, h.OutDate");

// Visits of one hospital, card, moment and status entered more than once in
// the month, listed with every record of that hospital, card and moment.
const QString kDuplicateVisits = QStringLiteral(
    "WITH Repeated AS (SELECT h.SubHospitalCode, h.IDCardNumber, h.AdmitDate "
    "FROM OutpatientHdr2 AS h WHERE CAST(strftime('%m', h.AdmitDate) AS INTEGER) = ? "
    "AND EXISTS (SELECT 1 FROM CheckOutpatient2AdmitDate AS c "
    "WHERE c.SubHospitalCode = h.SubHospitalCode AND c.IDCardNumber = h.IDCardNumber "
    "AND c.AdmitDate = h.AdmitDate) "
    "GROUP BY h.SubHospitalCode, h.IDCardNumber, h.AdmitDate, COALESCE(h.Status, '0') "
    "HAVING COUNT(*) > 1) "
    "SELECT v.TransactionNumber, v.IDCardNumber, v.SubHospitalCode, v.AdmitDate, v.HN "
    "FROM OutpatientHdr2 AS v WHERE EXISTS (SELECT 1 FROM Repeated AS r "
    "WHERE r.SubHospitalCode = v.SubHospitalCode AND r.IDCardNumber = v.IDCardNumber "
    "AND r.AdmitDate = v.AdmitDate) ORDER BY v.IDCardNumber, v.AdmitDate, v.TransactionNumber");

QString text(const QSqlQuery& q, int column) {
    return q.value(column).toString();
}

bool listStays(TransferLog& log, int month) {
    // The month is bound as an integer and compared with strftime('%m') cast to integer, so
    // January matches 1 rather than "01".
    QSqlQuery q = ExecuteSql(DataConnection(), kDuplicateStays, {month});
    bool found = false;
    while (q.next()) {
        // The heading is written only when the first row arrives, so a check with no rows adds
        // nothing to the log.
        if (!found) log.line(QStringLiteral("ตรวจสอบวันที่รักษาข้อมุลผู้ป่วยในซ้ำ"));
        found = true;
        log.line(QStringLiteral("     -ข้อมูล ลำดับที่ ") + text(q, 0) +
                 QStringLiteral(" เลขบัตรประชาชน   ") + text(q, 1));
        log.line(QStringLiteral("        รหัส ร.พ. ") + text(q, 2) + QStringLiteral("  วันที่เข้า ") +
                 GeneralDateText(q.value(3)) + QStringLiteral("  วันที่ออก  ") +
                 GeneralDateText(q.value(4)));
        log.line();
    }
    return found;
}

bool listVisits(TransferLog& log, int month) {
    // This query lists every record of a repeated hospital, card and moment, not only those in the
    // repeated status group.
    QSqlQuery q = ExecuteSql(DataConnection(), kDuplicateVisits, {month});
    bool found = false;
    while (q.next()) {
        // Same single-heading rule as for stays, with its own heading.
        if (!found) log.line(QStringLiteral("ตรวจสอบวันที่รักษาข้อมุลผู้ป่วยนอกรายบุคคลซ้ำ"));
        found = true;
        log.line(QStringLiteral("     -ข้อมูล ลำดับที่ ") + text(q, 0) +
                 QStringLiteral(" เลขบัตรประชาชน   ") + text(q, 1));
        log.line(QStringLiteral("       รหัส ร.พ. ") + text(q, 2) + QStringLiteral(" วันที่เข้า ") +
                 GeneralDateText(q.value(3)) + QStringLiteral("  HN ") + text(q, 4));
        log.line();
    }
    return found;
}

}  // namespace

bool CheckDuplicatesBeforeExport(const QDate& month) {
    TransferLog log;
    // Both checks run before any decision, so the log lists duplicates of both kinds. Only the
    // month number of the date is used.
    const bool stays = listStays(log, month.month());
    const bool visits = listVisits(log, month.month());
    if (!stays && !visits) {
        // With nothing found, the log is completed rather than closed and no question is asked.
        log.complete();
        return true;
    }
    // The log is closed before the question so the user can open it while deciding.
    log.close();
    const QString answer = PlatformMessageBox(QStringLiteral("พบข้อมูลซ้ำ กรุณาตรวจสอบที่ ") +
                                                  TransferLog::namedInMessage() +
                                                  QStringLiteral("\nต้องการนำส่งข้อมูลทั้งหมด "),
                                              QStringLiteral("Export"), QStringLiteral("question"),
                                              {QStringLiteral("Ok"), QStringLiteral("Cancel")});
    // Only an exact "Ok" answer allows the export; Cancel or any other answer stops it.
    return answer == QLatin1String("Ok");
}

}  // namespace vx
