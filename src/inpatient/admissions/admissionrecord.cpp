/*
 * Moves an inpatient admission between the AdmissionRecord and the InpatientHdr table with its
 * three detail tables, and looks up admissions for the list and the duplicate check. SaveAdmission
 * hands writeHeader and writeDetails to the shared SaveTransaction, which is expected to give the
 * key before details are written; writeDetails deletes and rewrites every detail row.
 * LoadAdmission reads the header and then the diagnosis, surgery and charge rows back into the
 * same fields, so the numbering used on save (main diagnosis 0, others by position, surgeries from
 * 0, one charge row per fee row) is what the load expects. Deleting only marks the header, and the
 * list and the duplicate check skip marked rows.
 */
#include "inpatient/admissions/admissionrecord.h"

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

namespace vx::admissions {

namespace {

// Fills the header recordset from the record; Status and Deleted are reset on every save, so
// saving a record marked deleted makes it live again.
void writeHeader(Recordset& header, const AdmissionRecord& r, bool isNew) {
    const auto set = [&header](const char* column, const QVariant& value) {
        SetFieldValue(header, QString::fromLatin1(column), value);
    };
    set("TransactionNumber", r.key.number);
    set("MainHospitalCode", r.key.mainHospitalCode);
    set("SubHospitalCode", r.key.subHospitalCode);
    set("HospitalType", r.hospitalType);
    set("IDCardNumber", r.key.idCardNumber);
    set("HN", r.hn);
    // An empty sex leaves the Sex column as the recordset already holds it.
    if (!r.sex.isEmpty()) set("Sex", r.sex);
    set("Status", QStringLiteral("0"));
    set("Name", r.name);
    set("CardStartDate", DateOrNull(r.cardStartDate));
    set("CardExpiryDate", DateOrNull(r.cardExpiryDate));
    set("BirthDate", DateOrNull(r.birthDate));
    set("AN", r.an);
    set("AdmitDate", DateOrNull(r.admitDate));
    set("OutDate", DateOrNull(r.outDate));
    set("NumberOfDays", r.numberOfDays);
    set("DoctorPatientCode", r.doctorCode);
    set("WardCode", r.wardCode);
    set("DistributionStatusCode", r.statusCode);
    set("DistributionTypeCode", r.typeCode);
    set("TotalSocialPaid", AmountValue(r.totalSocial));
    set("TotalPatientPaid", AmountValue(r.totalPatient));
    set("TotalInsurancePaid", AmountValue(r.totalInsurance));
    set("TotalOthersPaid", AmountValue(r.totalOthers));
    set("GrandTotal", AmountValue(r.grandTotal));
    set("Deleted", 0);
    set("TRANSF_NO", r.transferTo);
    set("UserRecord", state().CurrentUser);
    set("TimeRecord", ReferenceToday());
    // NewDate is stamped only on the first save, while TimeRecord is stamped on every save.
    if (isNew) set("NewDate", ReferenceToday());
}

// A blank fee code falls back to the 1-based row number: row 0 gives "1".
QString feeCode(const AdmissionRecord& r, int row) {
    const QString code = r.feeCodes.value(row).trimmed();
    return code.isEmpty() ? QString::number(row + 1) : code;
}

// Every detail row of the admission is replaced.
void writeDetails(const AdmissionRecord& r) {
    // Old details of all three tables go first, so a diagnosis, surgery or charge removed on
    // screen does not survive the save.
    const QSqlDatabase db = DataConnection();
    const QVariantList key = TransactionKeyValues(r.key);
    DeleteTransactionDetails(
        {QStringLiteral("InpatientDiagnosisDtl"), QStringLiteral("InpatientSurgeryDtl"),
         QStringLiteral("InpatientChargesDtl")},
        r.key);

    PreparedStatement insert;
    // Without a main diagnosis no diagnosis rows are written at all, the secondary ones included.
    if (!r.mainDiagnosis.isEmpty()) {
        insert.run(db,
                   QStringLiteral("INSERT INTO InpatientDiagnosisDtl (TransactionNumber, "
                                  "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                                  "DiagnosisNumber, DiagnosisCode, CauseCode) "
                                  "VALUES (?, ?, ?, ?, 0, ?, ?)"),
                   key + QVariantList{r.mainDiagnosis, TextOrNull(r.causeCode)});
        const QString otherSql = QStringLiteral(
            "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
            "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode, DiagnosisTypeCode) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        // Secondary diagnoses take number i + 1 from their list position, so a skipped blank entry
        // leaves a gap in the numbers; LoadAdmission closes such gaps by reading in order.
        for (int i = 0; i < r.diagnoses.size(); ++i) {
            const AdmissionDiagnosis& d = r.diagnoses.at(i);
            if (d.code.isEmpty()) continue;
            insert.run(db, otherSql, key + QVariantList{i + 1, d.code, TextOrNull(d.typeCode)});
        }
    }
    const QString surgerySql = QStringLiteral(
        "INSERT INTO InpatientSurgeryDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, SurgeryNumber, ICD9Code, OperatingDate, OperatingDoctorCode) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Surgeries are numbered from 0 by list position, blank codes skipped.
    for (int i = 0; i < r.surgeries.size(); ++i) {
        const AdmissionSurgery& s = r.surgeries.at(i);
        if (s.code.isEmpty()) continue;
        insert.run(db, surgerySql,
                   key + QVariantList{i, s.code, DateOrNull(s.date), TextOrNull(s.physicianCode)});
    }
    const QString chargeSql = QStringLiteral(
        "INSERT INTO InpatientChargesDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, InsurancePaid, OthersPaid) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString dayChargeSql = QStringLiteral(
        "INSERT INTO InpatientChargesDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, InsurancePaid, OthersPaid, "
        "NumberOfDays, BahtPerDay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString patientOnlySql = QStringLiteral(
        "INSERT INTO InpatientChargesDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, MedicalServiceFeeCode, PatientPaid) VALUES (?, ?, ?, ?, ?, ?)");
    // A charge row is written for every fee row, zero amounts included, and r.charges.value(i)
    // gives an empty charge for rows the list lacks.
    for (int i = 0; i < kFeeRows; ++i) {
        const AdmissionCharge c = r.charges.value(i);
        const QVariantList amounts{feeCode(r, i), AmountValue(c.social), AmountValue(c.patient),
                                   AmountValue(c.insurance), AmountValue(c.others)};
        // The patient-only row stores just the patient amount; the ICU and room rows add the day
        // count and the daily rate to the four payers.
        if (i == kPatientOnlyRow)
            insert.run(db, patientOnlySql,
                       key + QVariantList{feeCode(r, i), AmountValue(c.patient)});
        else if (i == kIcuRow)
            insert.run(db, dayChargeSql,
                       key + amounts + QVariantList{r.icuDays, AmountValue(r.icuRate)});
        else if (i == kRoomRow)
            insert.run(db, dayChargeSql,
                       key + amounts + QVariantList{r.roomDays, AmountValue(r.roomRate)});
        else
            insert.run(db, chargeSql, key + amounts);
    }
}

// The admission being edited, excluded by its whole key.
QString notEditing(const AdmissionKey& editing, QVariantList& values) {
    // A number of 0 means the record has no key yet, so nothing is excluded and no values are
    // added.
    if (editing.number == 0) return {};
    // These three values match the three placeholders of the clause returned below, in the same
    // order.
    values << editing.number << editing.mainHospitalCode << editing.subHospitalCode;
    return QStringLiteral(
        " AND NOT (Hdr.TransactionNumber = ? AND Hdr.MainHospitalCode = ? "
        "AND Hdr.SubHospitalCode = ?)");
}

}  // namespace

// The header table, the numbering table and the two writers are all the shared save needs for this
// transaction type.
SaveOutcome SaveAdmission(AdmissionRecord& record) {
    return SaveTransaction<AdmissionRecord>(
        record, {QStringLiteral("InpatientHdr"), kNumberingTable, writeHeader, writeDetails});
}

bool LoadAdmission(const AdmissionKey& key, AdmissionRecord& r) {
    const QSqlDatabase db = DataConnection();
    const QVariantList values = TransactionKeyValues(key);
    // The key is kept even when no header row is found, and the detail queries still run for it.
    r.key = key;
    QSqlQuery header = ExecuteSql(
        db,
        QStringLiteral(
            "SELECT Hdr.TransactionNumber, Hdr.MainHospitalCode, Mh.FullName, Hdr.SubHospitalCode, "
            "Sh.FullName, Hdr.HospitalType, Hdr.IDCardNumber, Hdr.HN, Hdr.Name, Hdr.Sex, "
            "Hdr.CardStartDate, Hdr.CardExpiryDate, Hdr.BirthDate, Hdr.AN, Hdr.AdmitDate, "
            "Hdr.OutDate, Hdr.NumberOfDays, Hdr.DoctorPatientCode, Doc.DoctorName, Hdr.WardCode, "
            "Wd.Description, Hdr.DistributionStatusCode, Ds.Description, "
            "Hdr.DistributionTypeCode, Dt.Description, Hdr.TotalSocialPaid, "
            "Hdr.TotalPatientPaid, Hdr.TotalInsurancePaid, Hdr.TotalOthersPaid, Hdr.GrandTotal, "
            "Hdr.TRANSF_NO, Hdr.Deleted FROM InpatientHdr Hdr "
            "LEFT JOIN MainHospital Mh ON Hdr.MainHospitalCode = Mh.MainHospitalCode "
            "LEFT JOIN SubHospital Sh ON Hdr.SubHospitalCode = Sh.SubHospitalCode "
            "LEFT JOIN Ward Wd ON Hdr.WardCode = Wd.WardCode "
            "LEFT JOIN Doctor Doc ON Hdr.DoctorPatientCode = Doc.DoctorCode "
            "LEFT JOIN DistributionStatus Ds "
            "ON Hdr.DistributionStatusCode = Ds.DistributionStatusCode "
            "LEFT JOIN DistributionType Dt ON Hdr.DistributionTypeCode = Dt.DistributionTypeCode "
            "WHERE Hdr.TransactionNumber = ? AND Hdr.MainHospitalCode = ? "
            "AND Hdr.SubHospitalCode = ? AND Hdr.IDCardNumber = ?"),
        values);
    const bool found = header.next();
    // Each index below is the column's position in the SELECT list above; a change there must
    // shift these reads.
    if (found) {
        const auto text = [&header](int i) { return header.value(i).toString(); };
        // The key is rebuilt from the row, taking the stored spelling of each part.
        r.key = {header.value(0).toInt(), text(1), text(3), text(6)};
        r.mainHospitalName = text(2);
        r.subHospitalName = text(4);
        r.hospitalType = text(5);
        r.hn = text(7);
        r.name = text(8);
        r.sex = text(9).trimmed();
        r.cardStartDate = DateOrNone(header.value(10));
        r.cardExpiryDate = DateOrNone(header.value(11));
        r.birthDate = DateOrNone(header.value(12));
        r.an = text(13);
        r.admitDate = DateOrNone(header.value(14));
        r.outDate = DateOrNone(header.value(15));
        r.numberOfDays = header.value(16).toInt();
        r.doctorCode = text(17);
        r.doctorName = text(18);
        r.wardCode = text(19);
        r.wardName = text(20);
        r.statusCode = text(21);
        r.statusName = text(22);
        r.typeCode = text(23);
        r.typeName = text(24);
        r.totalSocial = SatangOrZero(header.value(25));
        r.totalPatient = SatangOrZero(header.value(26));
        r.totalInsurance = SatangOrZero(header.value(27));
        r.totalOthers = SatangOrZero(header.value(28));
        r.grandTotal = SatangOrZero(header.value(29));
        r.transferTo = text(30);
        r.deleted = header.value(31).toInt() != 0;
    }

    // The lists are cleared first, so a record reused for another admission keeps no rows of the
    // previous one.
    r.diagnoses.clear();
    QSqlQuery diagnoses = ExecuteSql(
        db,
        QStringLiteral("SELECT Dtl.DiagnosisNumber, Dtl.DiagnosisCode, Icd.Description, "
                       "Dtl.CauseCode, Cause.Description, Dtl.DiagnosisTypeCode, Dty.Description "
                       "FROM InpatientDiagnosisDtl Dtl "
                       "LEFT JOIN ICD10 Icd ON Dtl.DiagnosisCode = Icd.ICD10Code "
                       "LEFT JOIN ICD10 Cause ON Dtl.CauseCode = Cause.ICD10Code "
                       "LEFT JOIN DiagnosisType Dty ON Dtl.DiagnosisTypeCode = "
                       "Dty.DiagnosisTypeCode "
                       "WHERE Dtl.TransactionNumber = ? AND Dtl.MainHospitalCode = ? "
                       "AND Dtl.SubHospitalCode = ? AND Dtl.IDCardNumber = ? "
                       "ORDER BY Dtl.DiagnosisNumber"),
        values);
    r.hasDiagnosisRows = false;
    // The first row is the main diagnosis; the others follow in order, their
    // gaps closed as the list shows them.
    while (diagnoses.next()) {
        // Ordered by DiagnosisNumber, the first row read becomes the main diagnosis and only it
        // supplies the cause code; every later row becomes a secondary diagnosis with its type.
        if (!r.hasDiagnosisRows) {
            r.hasDiagnosisRows = true;
            r.mainDiagnosis = diagnoses.value(1).toString();
            r.mainDescription = diagnoses.value(2).toString();
            r.causeCode = diagnoses.value(3).toString();
            r.causeDescription = diagnoses.value(4).toString();
            continue;
        }
        r.diagnoses.append({diagnoses.value(1).toString(), diagnoses.value(2).toString(),
                            diagnoses.value(5).toString(), diagnoses.value(6).toString()});
    }

    r.surgeries.clear();
    QSqlQuery surgeries = ExecuteSql(
        db,
        QStringLiteral("SELECT Dtl.ICD9Code, Icd.Description, Dtl.OperatingDate, "
                       "Dtl.OperatingDoctorCode, Doc.DoctorName FROM InpatientSurgeryDtl Dtl "
                       "LEFT JOIN ICD9CM Icd ON Dtl.ICD9Code = Icd.ICD9Code "
                       "LEFT JOIN Doctor Doc ON Dtl.OperatingDoctorCode = Doc.DoctorCode "
                       "WHERE Dtl.TransactionNumber = ? AND Dtl.MainHospitalCode = ? "
                       "AND Dtl.SubHospitalCode = ? AND Dtl.IDCardNumber = ? "
                       "ORDER BY Dtl.SurgeryNumber"),
        values);
    // Surgeries come back in SurgeryNumber order.
    while (surgeries.next())
        r.surgeries.append({surgeries.value(0).toString(), surgeries.value(1).toString(),
                            DateOrNone(surgeries.value(2)), surgeries.value(3).toString(),
                            surgeries.value(4).toString()});
    r.hasSurgeryRows = !r.surgeries.isEmpty();

    // Every fee row starts empty, so a fee row with no stored charge shows zero.
    r.charges = QList<AdmissionCharge>(kFeeRows);
    r.hasChargeRows = false;
    QSqlQuery charges = ExecuteSql(
        db,
        QStringLiteral("SELECT MedicalServiceFeeCode, SocialPaid, PatientPaid, InsurancePaid, "
                       "OthersPaid, NumberOfDays, BahtPerDay FROM InpatientChargesDtl") +
            kTransactionKeyCondition,
        values);
    // hasChargeRows becomes true for any stored charge, even one whose code maps to no fee row.
    while (charges.next()) {
        r.hasChargeRows = true;
        const int row = FeeRowOfCode(charges.value(0), kFeeRows);
        // A code without a fee row has nowhere to be shown.
        if (row < 0) continue;
        // The patient-only row reads only the patient amount, matching what writeDetails stores
        // for it.
        if (row == kPatientOnlyRow) {
            r.charges[row].patient = SatangOrZero(charges.value(2));
            continue;
        }
        r.charges[row] = {SatangOrZero(charges.value(1)), SatangOrZero(charges.value(2)),
                          SatangOrZero(charges.value(3)), SatangOrZero(charges.value(4))};
        if (row == kIcuRow) {
            r.icuDays = charges.value(5).toInt();
            r.icuRate = SatangOrZero(charges.value(6));
        } else if (row == kRoomRow) {
            r.roomDays = charges.value(5).toInt();
            r.roomRate = SatangOrZero(charges.value(6));
        }
    }
    // True only when the header row exists; detail rows alone do not count.
    return found;
}

// The header is only marked deleted, subject to the privilege key, and rows stay in the tables.
bool DeleteAdmission(const AdmissionKey& key, const QString& privilegeKey) {
    return MarkTransactionDeleted(QStringLiteral("InpatientHdr"), key, privilegeKey);
}

// Lists live admissions grouped by network hospital, the newest transaction number first within
// each.
QString AdmissionListSql() {
    // The key is unique and the hospital joined by its key, so no row repeats.
    return QStringLiteral(
        "SELECT Hdr.TransactionNumber, Hdr.SubHospitalCode, Sh.FullName AS SubHospitalName, "
        "Hdr.IDCardNumber, Hdr.Name, Hdr.HN, Hdr.AN, Hdr.AdmitDate, Hdr.OutDate, "
        "Hdr.MainHospitalCode FROM InpatientHdr Hdr LEFT JOIN SubHospital Sh "
        "ON Hdr.SubHospitalCode = Sh.SubHospitalCode WHERE Hdr.Deleted = 0 "
        "ORDER BY Hdr.SubHospitalCode ASC, Hdr.TransactionNumber DESC");
}

std::optional<AdmissionKey> FindDuplicateAdmission(const DuplicateProbe& p) {
    QVariantList values;
    QString sql = QStringLiteral(
        "SELECT Hdr.TransactionNumber, Hdr.MainHospitalCode, Hdr.SubHospitalCode, "
        "Hdr.IDCardNumber FROM InpatientHdr Hdr WHERE Hdr.Deleted = 0 AND Hdr.IDCardNumber = ?");
    values << p.idCardNumber;
    // With no card number there is nothing to match, whatever else the probe holds.
    if (p.idCardNumber.isEmpty()) return std::nullopt;
    // Both dates valid take precedence; only otherwise are the network hospital, HN and AN
    // matched, and all three must be present.
    if (p.admitDate.isValid() && p.outDate.isValid()) {
        sql += QStringLiteral(" AND Hdr.AdmitDate = ? AND Hdr.OutDate = ?");
        values << p.admitDate << p.outDate;
    } else if (!p.an.isEmpty() && !p.hn.isEmpty() && !p.subHospitalCode.isEmpty()) {
        sql += QStringLiteral(" AND Hdr.SubHospitalCode = ? AND Hdr.HN = ? AND Hdr.AN = ?");
        values << p.subHospitalCode << p.hn << p.an;
    } else {
        return std::nullopt;
    }
    // The admission being edited is left out, so it is not reported as its own duplicate.
    sql += notEditing(p.editing, values);
    // Of several, the first saved is offered.
    sql += QStringLiteral(" ORDER BY Hdr.TransactionNumber");
    QSqlQuery query = ExecuteSql(DataConnection(), sql, values);
    // No match gives nothing; otherwise the key of the lowest transaction number is returned.
    if (!query.next()) return std::nullopt;
    return AdmissionKey{query.value(0).toInt(), query.value(1).toString(),
                        query.value(2).toString(), query.value(3).toString()};
}

}  // namespace vx::admissions
