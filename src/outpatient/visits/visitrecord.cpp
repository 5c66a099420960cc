/*
 * Saves, loads, deletes and lists stored visits. Each visit is one OutpatientHdr2 header plus
 * diagnosis, procedure and charge detail rows, all keyed by transaction number, main hospital,
 * network hospital and card. SaveVisit hands writeHeader and writeDetails to the shared
 * transaction save. LoadVisit reads the rows back in the same order: list positions were written
 * as DiagnosisNumber and SurgeryNumber, and fee rows as numbered codes, so each item returns to
 * its place. The visit's mode lives in the header's Status column, and every read filters on it
 * through ModeCondition.
 */
#include "outpatient/visits/visitrecord.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/forms/recordsave.h"
#include "core/records/columnvalues.h"
#include "core/records/numberedsave.h"
#include "core/records/transactionrows.h"
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"
#include "core/values/datereading.h"

#include <QSqlQuery>

namespace vx::visits {

namespace {

// Every column is set on each save, so a field cleared on screen is also cleared in the row. The
// exceptions are Sex, written only when one is chosen, and NewDate, set only when the row is new.
void writeHeader(Recordset& header, const VisitRecord& r, bool isNew) {
    SetFieldValue(header, QStringLiteral("TransactionNumber"), r.key.number);
    SetFieldValue(header, QStringLiteral("MainHospitalCode"), r.key.mainHospitalCode);
    SetFieldValue(header, QStringLiteral("SubHospitalCode"), r.key.subHospitalCode);
    SetFieldValue(header, QStringLiteral("IDCardNumber"), r.key.idCardNumber);
    SetFieldValue(header, QStringLiteral("NumOfService"), r.numOfService);
    SetFieldValue(header, QStringLiteral("HN"), r.hn);
    SetFieldValue(header, QStringLiteral("HospitalType"), r.hospitalType);
    if (!r.sex.isEmpty()) SetFieldValue(header, QStringLiteral("Sex"), r.sex);
    SetFieldValue(header, QStringLiteral("Status"), StatusOf(r.mode));
    SetFieldValue(header, QStringLiteral("Name"), r.name);
    SetFieldValue(header, QStringLiteral("BirthDate"), DateOrNull(r.birthDate));
    SetFieldValue(header, QStringLiteral("AdmitDate"),
                  r.admitDate.isValid() ? QVariant(r.admitDate) : QVariant());
    SetFieldValue(header, QStringLiteral("TotalSocialPaid"), AmountValue(r.totalSocial));
    SetFieldValue(header, QStringLiteral("TotalPatientPaid"), AmountValue(r.totalPatient));
    SetFieldValue(header, QStringLiteral("TotalOthersPaid"), AmountValue(r.totalOthers));
    SetFieldValue(header, QStringLiteral("GrandTotal"), AmountValue(r.grandTotal));
    // Saving always resets the deleted and exported flags to 0.
    SetFieldValue(header, QStringLiteral("Deleted"), 0);
    SetFieldValue(header, QStringLiteral("Exported"), 0);
    // The transfer flag follows the transfer number: an empty number gives 0 and any text gives 1.
    SetFieldValue(header, QStringLiteral("ISTRANSF"), r.transferTo.isEmpty() ? 0 : 1);
    SetFieldValue(header, QStringLiteral("TRANSF_NO"), r.transferTo);
    SetFieldValue(header, QStringLiteral("UserRecord"), state().CurrentUser);
    // UserRecord and TimeRecord mark the latest save, while NewDate keeps the first.
    SetFieldValue(header, QStringLiteral("TimeRecord"), ReferenceToday());
    if (isNew) SetFieldValue(header, QStringLiteral("NewDate"), ReferenceToday());
}

// Every detail row of the visit is replaced; rows are numbered by their places.
void writeDetails(const VisitRecord& r) {
    const QSqlDatabase db = DataConnection();
    // The four key values, in the same order as the key columns listed in each INSERT below.
    const QVariantList key = TransactionKeyValues(r.key);
    // Old rows are removed first, so rows deleted on screen disappear from the database and the
    // number of rows can shrink.
    DeleteTransactionDetails(
        {QStringLiteral("OutpatientDiagnosisDtl2"), QStringLiteral("OutpatientSurgeryDtl2"),
         QStringLiteral("OutpatientChargesDtl2")},
        r.key);

    PreparedStatement insert;
    const QString diagnosisSql = QStringLiteral(
        "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode, CauseCode, DoctorCode) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // The row's place in the list, not a running count, becomes DiagnosisNumber. Codes "A", "",
    // "B" store numbers 0 and 2, and LoadVisit's ORDER BY brings them back in that order.
    for (int i = 0; i < r.diagnoses.size(); ++i) {
        const VisitDiagnosis& d = r.diagnoses.at(i);
        if (d.code.isEmpty()) continue;
        insert.run(
            db, diagnosisSql,
            key + QVariantList{i, d.code, TextOrNull(d.causeCode), TextOrNull(d.doctorCode)});
    }
    const QString surgerySql = QStringLiteral(
        "INSERT INTO OutpatientSurgeryDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, SurgeryNumber, ICD9Code, OperatingDate, "
        "OperatingDoctorCode) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < r.procedures.size(); ++i) {
        const VisitProcedure& p = r.procedures.at(i);
        if (p.code.isEmpty()) continue;
        // Every procedure of a visit is dated on the visit's day.
        insert.run(db, surgerySql,
                   key + QVariantList{i, p.code, DateOrNull(r.admitDate.date()),
                                      TextOrNull(p.physicianCode)});
    }
    const QString chargeSql = QStringLiteral(
        "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, "
        "OthersPaid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Only the first kFeeRows charges are written, and a row whose amounts are all zero is left
    // out.
    for (int i = 0; i < r.charges.size() && i < kFeeRows; ++i) {
        const VisitCharge& c = r.charges.at(i);
        if (c.isZero()) continue;
        // The fee code is the row's 1-based place as text, so the first row is stored as "1".
        // LoadVisit maps it back through FeeRowOfCode.
        insert.run(db, chargeSql,
                   key + QVariantList{QString::number(i + 1), AmountValue(c.social),
                                      AmountValue(c.patient), AmountValue(c.others)});
    }
}

}  // namespace

QString StatusOf(VisitMode mode) {
    return mode == VisitMode::Sterilize ? kSterilizeStatus : kVisitStatus;
}

// Bare conditions with no leading AND, because each caller appends them after its own AND.
QString ModeCondition(VisitMode mode) {
    return mode == VisitMode::Sterilize ? QStringLiteral("Hdr.Status = '2'")
                                        : QStringLiteral("Hdr.Status <> '2'");
}

SaveOutcome SaveVisit(VisitRecord& record) {
    // The header table, the numbering table and both writers go to the shared save, which tells
    // writeHeader whether the row is new.
    return SaveTransaction<VisitRecord>(
        record, {QStringLiteral("OutpatientHdr2"), kNumberingTable, writeHeader, writeDetails});
}

bool LoadVisit(const VisitKey& key, VisitMode mode, VisitRecord& r) {
    const QSqlDatabase db = DataConnection();
    const QVariantList values = TransactionKeyValues(key);
    // The key and mode are set before the read, so the caller gets them back even when no header
    // matches.
    r.key = key;
    r.mode = mode;
    QSqlQuery header = ExecuteSql(
        db,
        QStringLiteral(
            "SELECT Hdr.TransactionNumber, Hdr.MainHospitalCode, Mh.FullName, Hdr.SubHospitalCode, "
            "Sh.FullName, Hdr.NumOfService, Hdr.HospitalType, Hdr.IDCardNumber, Hdr.HN, Hdr.Name, "
            "Hdr.Sex, Hdr.BirthDate, Hdr.AdmitDate, Hdr.TotalSocialPaid, Hdr.TotalPatientPaid, "
            "Hdr.TotalOthersPaid, Hdr.GrandTotal, Hdr.TRANSF_NO, Hdr.Status, Hdr.Deleted "
            "FROM OutpatientHdr2 Hdr "
            "LEFT JOIN MainHospital Mh ON Hdr.MainHospitalCode = Mh.MainHospitalCode "
            "LEFT JOIN SubHospital Sh ON Hdr.SubHospitalCode = Sh.SubHospitalCode "
            "WHERE Hdr.TransactionNumber = ? AND Hdr.MainHospitalCode = ? "
            "AND Hdr.SubHospitalCode = ? AND Hdr.IDCardNumber = ? AND ") +
            ModeCondition(mode),
        values);
    // When no header is found, r's other header fields keep what they held, but the detail rows
    // below are still read by the key.
    const bool found = header.next();
    if (found) {
        r.key.number = header.value(0).toInt();
        r.key.mainHospitalCode = header.value(1).toString();
        // The LEFT JOINs keep the header when a hospital is missing from its table, and that
        // hospital's name then reads as empty.
        r.mainHospitalName = header.value(2).toString();
        r.key.subHospitalCode = header.value(3).toString();
        r.subHospitalName = header.value(4).toString();
        r.numOfService = header.value(5).toInt();
        r.hospitalType = header.value(6).toString();
        r.key.idCardNumber = header.value(7).toString();
        r.hn = header.value(8).toString();
        r.name = header.value(9).toString();
        r.sex = header.value(10).toString().trimmed();
        r.birthDate = DateOrNone(header.value(11));
        // A NULL admit date, or a value ReadDate cannot read, becomes an invalid QDateTime.
        const auto admit = header.value(12).isNull() ? std::nullopt : ReadDate(header.value(12));
        r.admitDate = admit ? *admit : QDateTime();
        r.totalSocial = SatangOrZero(header.value(13));
        r.totalPatient = SatangOrZero(header.value(14));
        r.totalOthers = SatangOrZero(header.value(15));
        r.grandTotal = SatangOrZero(header.value(16));
        r.transferTo = header.value(17).toString();
        r.status = header.value(18).toString();
        r.deleted = header.value(19).toInt() != 0;
    }

    // Each list is cleared first, since r may still hold an earlier visit's rows.
    r.diagnoses.clear();
    QSqlQuery diagnoses = ExecuteSql(
        db,
        QStringLiteral("SELECT Dtl.DiagnosisCode, Icd.Description, Dtl.CauseCode, Dtl.DoctorCode, "
                       "Doc.DoctorName FROM OutpatientDiagnosisDtl2 Dtl "
                       "LEFT JOIN ICD10 Icd ON Dtl.DiagnosisCode = Icd.ICD10Code "
                       "LEFT JOIN Doctor Doc ON Dtl.DoctorCode = Doc.DoctorCode "
                       "WHERE Dtl.TransactionNumber = ? AND Dtl.MainHospitalCode = ? "
                       "AND Dtl.SubHospitalCode = ? AND Dtl.IDCardNumber = ? "
                       "ORDER BY Dtl.DiagnosisNumber"),
        values);
    while (diagnoses.next())
        r.diagnoses.append({diagnoses.value(0).toString(), diagnoses.value(1).toString(),
                            diagnoses.value(2).toString(), diagnoses.value(3).toString(),
                            diagnoses.value(4).toString()});

    r.procedures.clear();
    QSqlQuery procedures = ExecuteSql(
        db,
        QStringLiteral("SELECT Dtl.ICD9Code, Icd.Description, Dtl.OperatingDoctorCode, "
                       "Doc.DoctorName, Dtl.OperatingDate FROM OutpatientSurgeryDtl2 Dtl "
                       "LEFT JOIN ICD9CM Icd ON Dtl.ICD9Code = Icd.ICD9Code "
                       "LEFT JOIN Doctor Doc ON Dtl.OperatingDoctorCode = Doc.DoctorCode "
                       "WHERE Dtl.TransactionNumber = ? AND Dtl.MainHospitalCode = ? "
                       "AND Dtl.SubHospitalCode = ? AND Dtl.IDCardNumber = ? "
                       "ORDER BY Dtl.SurgeryNumber"),
        values);
    while (procedures.next())
        r.procedures.append({procedures.value(0).toString(), procedures.value(1).toString(),
                             procedures.value(2).toString(), procedures.value(3).toString(),
                             DateOrNone(procedures.value(4))});

    // The list always has kFeeRows default rows, so every fee row has a slot even when nothing was
    // stored for it.
    r.charges = QList<VisitCharge>(kFeeRows);
    QSqlQuery charges = ExecuteSql(
        db,
        QStringLiteral("SELECT MedicalServiceFeeCode, SocialPaid, PatientPaid, OthersPaid "
                       "FROM OutpatientChargesDtl2") +
            kTransactionKeyCondition,
        values);
    while (charges.next()) {
        // The stored code picks the row; if two rows share a code, the one read later wins.
        const int row = FeeRowOfCode(charges.value(0), kFeeRows);
        // A code without a fee row has nowhere to be shown.
        if (row < 0) continue;
        r.charges[row] = {SatangOrZero(charges.value(1)), SatangOrZero(charges.value(2)),
                          SatangOrZero(charges.value(3))};
    }
    // This is true only when the header was read; the detail lists may have been filled either
    // way.
    return found;
}

bool DeleteVisit(const VisitKey& key, const QString& privilegeKey) {
    return MarkTransactionDeleted(QStringLiteral("OutpatientHdr2"), key, privilegeKey, true);
}

// Lists the mode's undeleted visits, grouped by network hospital and, within each hospital,
// highest transaction number first.
QString VisitListSql(VisitMode mode) {
    // The key is unique and the hospital joined by its key, so no row repeats.
    return QStringLiteral(
               "SELECT Hdr.TransactionNumber, Hdr.SubHospitalCode, Sh.FullName AS SubHospitalName, "
               "Hdr.IDCardNumber, Hdr.Name, Hdr.HN, Hdr.AdmitDate, Hdr.MainHospitalCode "
               "FROM OutpatientHdr2 Hdr LEFT JOIN SubHospital Sh "
               "ON Hdr.SubHospitalCode = Sh.SubHospitalCode WHERE Hdr.Deleted = 0 AND ") +
           ModeCondition(mode) +
           QStringLiteral(" ORDER BY Hdr.SubHospitalCode ASC, Hdr.TransactionNumber DESC");
}

}  // namespace vx::visits
