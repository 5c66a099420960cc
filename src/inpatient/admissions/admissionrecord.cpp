#include "inpatient/admissions/admissionrecord.h"

#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/data/recordlocks.h"
#include "core/data/recordset.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/privileges.h"
#include "core/forms/recordsave.h"
#include "core/records/numberedsave.h"
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"
#include "core/values/amounts.h"
#include "core/values/datereading.h"

#include <QSqlQuery>

namespace vx::admissions {

namespace {

const QString kKeyCondition = QStringLiteral(
    " WHERE TransactionNumber = ? AND MainHospitalCode = ? AND SubHospitalCode = ? "
    "AND IDCardNumber = ?");

QVariantList keyValues(const AdmissionKey& key) {
    return {key.number, key.mainHospitalCode, key.subHospitalCode, key.idCardNumber};
}

QVariant dateValue(const QDate& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant textValue(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant amountValue(qint64 satang) {
    return SatangToAmount(satang);
}

qint64 satangOf(const QVariant& value) {
    return value.isNull() ? 0 : AmountSatang(value);
}

QDate dateOf(const QVariant& value) {
    if (value.isNull()) return {};
    const auto read = ReadDate(value);
    return read ? read->date() : QDate();
}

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
    if (!r.sex.isEmpty()) set("Sex", r.sex);
    set("Status", QStringLiteral("0"));
    set("Name", r.name);
    set("CardStartDate", dateValue(r.cardStartDate));
    set("CardExpiryDate", dateValue(r.cardExpiryDate));
    set("BirthDate", dateValue(r.birthDate));
    set("AN", r.an);
    set("AdmitDate", dateValue(r.admitDate));
    set("OutDate", dateValue(r.outDate));
    set("NumberOfDays", r.numberOfDays);
    set("DoctorPatientCode", r.doctorCode);
    set("WardCode", r.wardCode);
    set("DistributionStatusCode", r.statusCode);
    set("DistributionTypeCode", r.typeCode);
    set("TotalSocialPaid", amountValue(r.totalSocial));
    set("TotalPatientPaid", amountValue(r.totalPatient));
    set("TotalInsurancePaid", amountValue(r.totalInsurance));
    set("TotalOthersPaid", amountValue(r.totalOthers));
    set("GrandTotal", amountValue(r.grandTotal));
    set("Deleted", 0);
    set("TRANSF_NO", r.transferTo);
    set("UserRecord", state().CurrentUser);
    set("TimeRecord", ReferenceToday());
    if (isNew) set("NewDate", ReferenceToday());
}

QString feeCode(const AdmissionRecord& r, int row) {
    const QString code = r.feeCodes.value(row).trimmed();
    return code.isEmpty() ? QString::number(row + 1) : code;
}

// Every detail row of the admission is replaced.
void writeDetails(const AdmissionRecord& r) {
    const QSqlDatabase db = DataConnection();
    const QVariantList key = keyValues(r.key);
    for (const char* table :
         {"InpatientDiagnosisDtl", "InpatientSurgeryDtl", "InpatientChargesDtl"})
        ExecuteSql(db, QStringLiteral("DELETE FROM ") + QLatin1String(table) + kKeyCondition, key);

    PreparedStatement insert;
    if (!r.mainDiagnosis.isEmpty()) {
        insert.run(db,
                   QStringLiteral("INSERT INTO InpatientDiagnosisDtl (TransactionNumber, "
                                  "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                                  "DiagnosisNumber, DiagnosisCode, CauseCode) "
                                  "VALUES (?, ?, ?, ?, 0, ?, ?)"),
                   key + QVariantList{r.mainDiagnosis, textValue(r.causeCode)});
        const QString otherSql = QStringLiteral(
            "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
            "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode, DiagnosisTypeCode) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < r.diagnoses.size(); ++i) {
            const AdmissionDiagnosis& d = r.diagnoses.at(i);
            if (d.code.isEmpty()) continue;
            insert.run(db, otherSql, key + QVariantList{i + 1, d.code, textValue(d.typeCode)});
        }
    }
    const QString surgerySql = QStringLiteral(
        "INSERT INTO InpatientSurgeryDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, SurgeryNumber, ICD9Code, OperatingDate, OperatingDoctorCode) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < r.surgeries.size(); ++i) {
        const AdmissionSurgery& s = r.surgeries.at(i);
        if (s.code.isEmpty()) continue;
        insert.run(db, surgerySql,
                   key + QVariantList{i, s.code, dateValue(s.date), textValue(s.physicianCode)});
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
    for (int i = 0; i < kFeeRows; ++i) {
        const AdmissionCharge c = r.charges.value(i);
        const QVariantList amounts{feeCode(r, i), amountValue(c.social), amountValue(c.patient),
                                   amountValue(c.insurance), amountValue(c.others)};
        if (i == kPatientOnlyRow)
            insert.run(db, patientOnlySql,
                       key + QVariantList{feeCode(r, i), amountValue(c.patient)});
        else if (i == kIcuRow)
            insert.run(db, dayChargeSql,
                       key + amounts + QVariantList{r.icuDays, amountValue(r.icuRate)});
        else if (i == kRoomRow)
            insert.run(db, dayChargeSql,
                       key + amounts + QVariantList{r.roomDays, amountValue(r.roomRate)});
        else
            insert.run(db, chargeSql, key + amounts);
    }
}

// The admission being edited, excluded by its whole key.
QString notEditing(const AdmissionKey& editing, QVariantList& values) {
    if (editing.number == 0) return {};
    values << editing.number << editing.mainHospitalCode << editing.subHospitalCode;
    return QStringLiteral(
        " AND NOT (Hdr.TransactionNumber = ? AND Hdr.MainHospitalCode = ? "
        "AND Hdr.SubHospitalCode = ?)");
}

}  // namespace

SaveOutcome SaveAdmission(AdmissionRecord& record) {
    AdmissionRecord written = record;
    NumberedSave save;
    save.headerTable = QStringLiteral("InpatientHdr");
    save.keyCondition = kKeyCondition;
    save.keyValues = keyValues(record.key);
    save.numberingTable = kNumberingTable;
    save.writeHeader = [&](Recordset& header, bool isNew, qint32 number) {
        written.key.number = number;
        writeHeader(header, written, isNew);
    };
    save.writeDetails = [&] { writeDetails(written); };
    return RunNumberedSave(save, record.key.number);
}

bool LoadAdmission(const AdmissionKey& key, AdmissionRecord& r) {
    const QSqlDatabase db = DataConnection();
    const QVariantList values = keyValues(key);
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
    if (found) {
        const auto text = [&header](int i) { return header.value(i).toString(); };
        r.key = {header.value(0).toInt(), text(1), text(3), text(6)};
        r.mainHospitalName = text(2);
        r.subHospitalName = text(4);
        r.hospitalType = text(5);
        r.hn = text(7);
        r.name = text(8);
        r.sex = text(9).trimmed();
        r.cardStartDate = dateOf(header.value(10));
        r.cardExpiryDate = dateOf(header.value(11));
        r.birthDate = dateOf(header.value(12));
        r.an = text(13);
        r.admitDate = dateOf(header.value(14));
        r.outDate = dateOf(header.value(15));
        r.numberOfDays = header.value(16).toInt();
        r.doctorCode = text(17);
        r.doctorName = text(18);
        r.wardCode = text(19);
        r.wardName = text(20);
        r.statusCode = text(21);
        r.statusName = text(22);
        r.typeCode = text(23);
        r.typeName = text(24);
        r.totalSocial = satangOf(header.value(25));
        r.totalPatient = satangOf(header.value(26));
        r.totalInsurance = satangOf(header.value(27));
        r.totalOthers = satangOf(header.value(28));
        r.grandTotal = satangOf(header.value(29));
        r.transferTo = text(30);
        r.deleted = header.value(31).toInt() != 0;
    }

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
    while (surgeries.next())
        r.surgeries.append({surgeries.value(0).toString(), surgeries.value(1).toString(),
                            dateOf(surgeries.value(2)), surgeries.value(3).toString(),
                            surgeries.value(4).toString()});
    r.hasSurgeryRows = !r.surgeries.isEmpty();

    r.charges = QList<AdmissionCharge>(kFeeRows);
    r.hasChargeRows = false;
    QSqlQuery charges = ExecuteSql(
        db,
        QStringLiteral("SELECT MedicalServiceFeeCode, SocialPaid, PatientPaid, InsurancePaid, "
                       "OthersPaid, NumberOfDays, BahtPerDay FROM InpatientChargesDtl") +
            kKeyCondition,
        values);
    while (charges.next()) {
        r.hasChargeRows = true;
        bool ok = false;
        const int code = charges.value(0).toString().trimmed().toInt(&ok);
        // A code without a fee row has nowhere to be shown.
        if (!ok || code < 1 || code > kFeeRows) continue;
        const int row = code - 1;
        if (row == kPatientOnlyRow) {
            r.charges[row].patient = satangOf(charges.value(2));
            continue;
        }
        r.charges[row] = {satangOf(charges.value(1)), satangOf(charges.value(2)),
                          satangOf(charges.value(3)), satangOf(charges.value(4))};
        if (row == kIcuRow) {
            r.icuDays = charges.value(5).toInt();
            r.icuRate = satangOf(charges.value(6));
        } else if (row == kRoomRow) {
            r.roomDays = charges.value(5).toInt();
            r.roomRate = satangOf(charges.value(6));
        }
    }
    return found;
}

bool DeleteAdmission(const AdmissionKey& key, const QString& privilegeKey) {
    bool allowed = false;
    if (!RunWriteStep([&] { allowed = CheckPrivilege(privilegeKey, LevelAddDelete); }))
        return false;
    if (!allowed) return false;
    if (key.number == 0) return true;
    const QSqlDatabase db = DataConnection();
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return false;
    if (!RunWriteStep([&] {
            ExecuteSql(db, QStringLiteral("UPDATE InpatientHdr SET Deleted = 1") + kKeyCondition,
                       keyValues(key));
        }))
        return false;
    return RunWriteStep([&] { CommitWriteTransaction(db); });
}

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
    if (p.idCardNumber.isEmpty()) return std::nullopt;
    if (p.admitDate.isValid() && p.outDate.isValid()) {
        sql += QStringLiteral(" AND Hdr.AdmitDate = ? AND Hdr.OutDate = ?");
        values << p.admitDate << p.outDate;
    } else if (!p.an.isEmpty() && !p.hn.isEmpty() && !p.subHospitalCode.isEmpty()) {
        sql += QStringLiteral(" AND Hdr.SubHospitalCode = ? AND Hdr.HN = ? AND Hdr.AN = ?");
        values << p.subHospitalCode << p.hn << p.an;
    } else {
        return std::nullopt;
    }
    sql += notEditing(p.editing, values);
    // Of several, the first saved is offered.
    sql += QStringLiteral(" ORDER BY Hdr.TransactionNumber");
    QSqlQuery query = ExecuteSql(DataConnection(), sql, values);
    if (!query.next()) return std::nullopt;
    return AdmissionKey{query.value(0).toInt(), query.value(1).toString(),
                        query.value(2).toString(), query.value(3).toString()};
}

}  // namespace vx::admissions
