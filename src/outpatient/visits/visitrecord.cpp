#include "outpatient/visits/visitrecord.h"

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

namespace vx::visits {

namespace {

const QString kKeyCondition = QStringLiteral(
    " WHERE TransactionNumber = ? AND MainHospitalCode = ? AND SubHospitalCode = ? "
    "AND IDCardNumber = ?");

QVariantList keyValues(const VisitKey& key) {
    return {key.number, key.mainHospitalCode, key.subHospitalCode, key.idCardNumber};
}

QVariant dateValue(const QDate& date) {
    return date.isValid() ? QVariant(date) : QVariant();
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
    SetFieldValue(header, QStringLiteral("BirthDate"), dateValue(r.birthDate));
    SetFieldValue(header, QStringLiteral("AdmitDate"),
                  r.admitDate.isValid() ? QVariant(r.admitDate) : QVariant());
    SetFieldValue(header, QStringLiteral("TotalSocialPaid"), amountValue(r.totalSocial));
    SetFieldValue(header, QStringLiteral("TotalPatientPaid"), amountValue(r.totalPatient));
    SetFieldValue(header, QStringLiteral("TotalOthersPaid"), amountValue(r.totalOthers));
    SetFieldValue(header, QStringLiteral("GrandTotal"), amountValue(r.grandTotal));
    SetFieldValue(header, QStringLiteral("Deleted"), 0);
    SetFieldValue(header, QStringLiteral("Exported"), 0);
    SetFieldValue(header, QStringLiteral("ISTRANSF"), r.transferTo.isEmpty() ? 0 : 1);
    SetFieldValue(header, QStringLiteral("TRANSF_NO"), r.transferTo);
    SetFieldValue(header, QStringLiteral("UserRecord"), state().CurrentUser);
    SetFieldValue(header, QStringLiteral("TimeRecord"), ReferenceToday());
    if (isNew) SetFieldValue(header, QStringLiteral("NewDate"), ReferenceToday());
}

// Every detail row of the visit is replaced; rows are numbered by their places.
void writeDetails(const VisitRecord& r) {
    const QSqlDatabase db = DataConnection();
    const QVariantList key = keyValues(r.key);
    for (const char* table :
         {"OutpatientDiagnosisDtl2", "OutpatientSurgeryDtl2", "OutpatientChargesDtl2"})
        ExecuteSql(db, QStringLiteral("DELETE FROM ") + QLatin1String(table) + kKeyCondition, key);

    PreparedStatement insert;
    const QString diagnosisSql = QStringLiteral(
        "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode, CauseCode, DoctorCode) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < r.diagnoses.size(); ++i) {
        const VisitDiagnosis& d = r.diagnoses.at(i);
        if (d.code.isEmpty()) continue;
        insert.run(db, diagnosisSql,
                   key + QVariantList{i, d.code, d.causeCode.isEmpty() ? QVariant() : d.causeCode,
                                      d.doctorCode.isEmpty() ? QVariant() : d.doctorCode});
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
                   key + QVariantList{i, p.code, dateValue(r.admitDate.date()),
                                      p.physicianCode.isEmpty() ? QVariant() : p.physicianCode});
    }
    const QString chargeSql = QStringLiteral(
        "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, "
        "OthersPaid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < r.charges.size() && i < kFeeRows; ++i) {
        const VisitCharge& c = r.charges.at(i);
        if (c.isZero()) continue;
        insert.run(db, chargeSql,
                   key + QVariantList{QString::number(i + 1), amountValue(c.social),
                                      amountValue(c.patient), amountValue(c.others)});
    }
}

}  // namespace

QString StatusOf(VisitMode mode) {
    return mode == VisitMode::Sterilize ? kSterilizeStatus : kVisitStatus;
}

QString ModeCondition(VisitMode mode) {
    return mode == VisitMode::Sterilize ? QStringLiteral("Hdr.Status = '2'")
                                        : QStringLiteral("Hdr.Status <> '2'");
}

SaveOutcome SaveVisit(VisitRecord& record) {
    VisitRecord written = record;
    NumberedSave save;
    save.headerTable = QStringLiteral("OutpatientHdr2");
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

bool LoadVisit(const VisitKey& key, VisitMode mode, VisitRecord& r) {
    const QSqlDatabase db = DataConnection();
    const QVariantList values = keyValues(key);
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
    const bool found = header.next();
    if (found) {
        r.key.number = header.value(0).toInt();
        r.key.mainHospitalCode = header.value(1).toString();
        r.mainHospitalName = header.value(2).toString();
        r.key.subHospitalCode = header.value(3).toString();
        r.subHospitalName = header.value(4).toString();
        r.numOfService = header.value(5).toInt();
        r.hospitalType = header.value(6).toString();
        r.key.idCardNumber = header.value(7).toString();
        r.hn = header.value(8).toString();
        r.name = header.value(9).toString();
        r.sex = header.value(10).toString().trimmed();
        r.birthDate = dateOf(header.value(11));
        const auto admit = header.value(12).isNull() ? std::nullopt : ReadDate(header.value(12));
        r.admitDate = admit ? *admit : QDateTime();
        r.totalSocial = satangOf(header.value(13));
        r.totalPatient = satangOf(header.value(14));
        r.totalOthers = satangOf(header.value(15));
        r.grandTotal = satangOf(header.value(16));
        r.transferTo = header.value(17).toString();
        r.status = header.value(18).toString();
        r.deleted = header.value(19).toInt() != 0;
    }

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
                             dateOf(procedures.value(4))});

    r.charges = QList<VisitCharge>(kFeeRows);
    QSqlQuery charges = ExecuteSql(
        db,
        QStringLiteral("SELECT MedicalServiceFeeCode, SocialPaid, PatientPaid, OthersPaid "
                       "FROM OutpatientChargesDtl2") +
            kKeyCondition,
        values);
    while (charges.next()) {
        bool ok = false;
        const int code = charges.value(0).toString().trimmed().toInt(&ok);
        // A code without a fee row has nowhere to be shown.
        if (!ok || code < 1 || code > kFeeRows) continue;
        r.charges[code - 1] = {satangOf(charges.value(1)), satangOf(charges.value(2)),
                               satangOf(charges.value(3))};
    }
    return found;
}

bool DeleteVisit(const VisitKey& key, const QString& privilegeKey) {
    bool allowed = false;
    if (!RunWriteStep([&] { allowed = CheckPrivilege(privilegeKey, LevelAddDelete); }))
        return false;
    if (!allowed) return false;
    if (key.number == 0) return true;
    const QSqlDatabase db = DataConnection();
    if (!RunWriteStep([&] { BeginWriteTransaction(db); })) return false;
    if (!RunWriteStep([&] {
            ExecuteSql(db, QStringLiteral("UPDATE OutpatientHdr2 SET Deleted = 1") + kKeyCondition,
                       keyValues(key));
        }))
        return false;
    return RunWriteStep([&] { CommitWriteTransaction(db); });
}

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
