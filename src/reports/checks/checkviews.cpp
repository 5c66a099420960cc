/*
 * Defines the twelve incomplete-data check views and the checks that print them. Each view has one
 * of two SELECT shapes: orphans lists detail rows whose header is missing, and bare lists live
 * headers that have no detail row. IncompleteChecks pairs each view with an option number, a Thai
 * caption, a visibility flag and a template name derived from the view name.
 * CreateMissingCheckViews walks that list and creates any view the connection lacks, using the SQL
 * from definitions().
 */
#include "reports/checks/checkviews.h"

#include "core/data/dataaccess.h"

namespace vx {

namespace {

// The four columns that identify one visit. They lead the column list of every visit view.
const QString kVisitKey =
    QStringLiteral("TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber");

// The columns a header and its detail rows match on.
QString matchOn(const QString& header, const QString& detail, bool withNumber = true) {
    // Example: matchOn("H", "D") gives "H.TransactionNumber = D.TransactionNumber AND
    // H.MainHospitalCode = D.MainHospitalCode AND H.SubHospitalCode = D.SubHospitalCode AND
    // H.IDCardNumber = D.IDCardNumber". Passing withNumber false drops the first term, as the
    // chronic tables use.
    QStringList terms;
    QStringList columns{QStringLiteral("MainHospitalCode"), QStringLiteral("SubHospitalCode"),
                        QStringLiteral("IDCardNumber")};
    if (withNumber) columns.prepend(QStringLiteral("TransactionNumber"));
    for (const QString& c : columns)
        terms << header + QLatin1Char('.') + c + QStringLiteral(" = ") + detail + QLatin1Char('.') +
                     c;
    return terms.join(QStringLiteral(" AND "));
}

QString qualified(const QString& table, const QString& columns) {
    QStringList out;
    // The list is split on ", " exactly. Example: "A, B" with table T gives "T.A, T.B". A list
    // written with a bare comma would stay one name.
    for (const QString& c : columns.split(QStringLiteral(", ")))
        out << table + QLatin1Char('.') + c;
    return out.join(QStringLiteral(", "));
}

// Detail rows with no header at all; a deleted header still counts as one.
QString orphans(const QString& detail, const QString& header, const QString& columns,
                bool withNumber = true) {
    // The inner query has no Deleted test, which is why a deleted header still counts as a match.
    return QStringLiteral("SELECT ") + qualified(detail, columns) + QStringLiteral(" FROM ") +
           detail + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + header +
           QStringLiteral(" WHERE ") + matchOn(header, detail, withNumber) + QLatin1Char(')');
}

// Live headers with no detail row.
QString bare(const QString& header, const QString& detail, const QString& columns,
             bool withNumber = true) {
    // Only headers with Deleted = 0 are listed. The inner query looks for any matching detail row.
    return QStringLiteral("SELECT ") + qualified(header, columns) + QStringLiteral(" FROM ") +
           header + QStringLiteral(" WHERE ") + header +
           QStringLiteral(".Deleted = 0 AND NOT EXISTS (SELECT 1 FROM ") + detail +
           QStringLiteral(" WHERE ") + matchOn(header, detail, withNumber) + QLatin1Char(')');
}

const QString kStayColumns =
    kVisitKey +
    QStringLiteral(
        ", AN, HN, HospitalType, Name, BirthDate, AdmitDate, OutDate, NumberOfDays, WardCode, "
        "DoctorPatientCode, DistributionStatusCode, DistributionTypeCode, TotalSocialPaid, "
        "TotalPatientPaid, TotalInsurancePaid, TotalOthersPaid, GrandTotal, Deleted");
const QString kVisitColumns =
    kVisitKey +
    QStringLiteral(
        ", HN, HospitalType, Name, BirthDate, AdmitDate, TotalSocialPaid, TotalPatientPaid, "
        "TotalOthersPaid, GrandTotal, Deleted");
const QString kSurgeryColumns =
    kVisitKey + QStringLiteral(", SurgeryNumber, ICD9Code, OperatingDate, OperatingDoctorCode");

// A view name paired with its SELECT. IncompleteViewSql looks the SQL up by this name.
struct Definition {
    const char* view;
    QString sql;
};

const QList<Definition>& definitions() {
    // Built once, on the first call, and shared by every later call.
    static const QList<Definition> all{
        {"v_IncompleteChronicDiagnosis",
         orphans(QStringLiteral("ChronicDiagnosis"), QStringLiteral("ChronicPatient"),
                 QStringLiteral("MainHospitalCode, SubHospitalCode, IDCardNumber, "
                                "ChronicDiseaseCode, DoctorCode, DiagnosisDate"),
                 false)},
        {"v_IncompleteChronicPatient",
         bare(QStringLiteral("ChronicPatient"), QStringLiteral("ChronicDiagnosis"),
              QStringLiteral("MainHospitalCode, SubHospitalCode, IDCardNumber, Name, HN"), false)},
        {"v_IncompleteInpatientDiagnosisDtl",
         orphans(
             QStringLiteral("InpatientDiagnosisDtl"), QStringLiteral("InpatientHdr"),
             kVisitKey +
                 QStringLiteral(", DiagnosisNumber, DiagnosisCode, CauseCode, DiagnosisTypeCode"))},
        {"v_IncompleteInpatientChargesDtl",
         orphans(QStringLiteral("InpatientChargesDtl"), QStringLiteral("InpatientHdr"),
                 kVisitKey + QStringLiteral(
                                 ", MedicalServiceFeeCode, NumberOfDays, BahtPerDay, SocialPaid, "
                                 "PatientPaid, InsurancePaid, OthersPaid"))},
        {"v_IncompleteInpatientSurgeryDtl",
         orphans(QStringLiteral("InpatientSurgeryDtl"), QStringLiteral("InpatientHdr"),
                 kSurgeryColumns)},
        {"v_IncompleteInpatientHdrDiagnosis",
         bare(QStringLiteral("InpatientHdr"), QStringLiteral("InpatientDiagnosisDtl"),
              kStayColumns)},
        {"v_IncompleteInpatientHdrCharges",
         bare(QStringLiteral("InpatientHdr"), QStringLiteral("InpatientChargesDtl"), kStayColumns)},
        {"v_IncompleteOutpatientDiagnosisDtl2",
         orphans(QStringLiteral("OutpatientDiagnosisDtl2"), QStringLiteral("OutpatientHdr2"),
                 kVisitKey +
                     QStringLiteral(", DiagnosisNumber, DiagnosisCode, CauseCode, DoctorCode"))},
        {"v_IncompleteOutpatientSurgeryDtl2",
         orphans(QStringLiteral("OutpatientSurgeryDtl2"), QStringLiteral("OutpatientHdr2"),
                 kSurgeryColumns)},
        {"v_IncompleteOutpatientHdr2",
         bare(QStringLiteral("OutpatientHdr2"), QStringLiteral("OutpatientDiagnosisDtl2"),
              kVisitColumns)},
        {"v_IncompleteOutpatientHdrCharges2",
         bare(QStringLiteral("OutpatientHdr2"), QStringLiteral("OutpatientChargesDtl2"),
              kVisitColumns)},
        {"v_IncompleteOutpatientChargesDtl2",
         orphans(QStringLiteral("OutpatientChargesDtl2"), QStringLiteral("OutpatientHdr2"),
                 kVisitKey + QStringLiteral(
                                 ", MedicalServiceFeeCode, SocialPaid, PatientPaid, OthersPaid"))},
    };
    return all;
}

IncompleteCheck check(int option, const char* name, const char* caption, bool visible = true) {
    const QString view = QString::fromLatin1(name);
    // The template name is the view name minus its first two characters. Example:
    // "v_IncompleteChronicDiagnosis" gives "IncompleteChronicDiagnosis".
    return {option, view, view.mid(2), QString::fromUtf8(caption), visible};
}

}  // namespace

const QList<IncompleteCheck>& IncompleteChecks() {
    // Option numbers 0 to 11 each appear once, in a different order from the list. The five
    // inpatient checks (options 0 to 4) are created with visible false.
    static const QList<IncompleteCheck> all{
        check(9, "v_IncompleteChronicDiagnosis",
              "ข้อมูลทะเบียนผู้ป่วยโรคเรื้อรัง * (มีโรคแต่ไม่พบข้อมูลในทะเบียนประวัติ)"),
        check(8, "v_IncompleteChronicPatient", "ข้อมูลทะเบียนผู้ป่วยโรคเรื้อรัง   (มีประวัติแต่ไม่พบข้อมูลโรค)"),
        check(2, "v_IncompleteInpatientDiagnosisDtl",
              "ข้อมูลผู้ป่วยใน *                        (มีโรคแต่ไม่พบข้อมูลในประวัติการรักษา)", false),
        check(3, "v_IncompleteInpatientChargesDtl",
              "ข้อมูลผู้ป่วยใน *                        (มีค่าใช้จ่ายแต่ไม่พบข้อมูลในประวัติการรักษา)", false),
        check(4, "v_IncompleteInpatientSurgeryDtl",
              "ข้อมูลผู้ป่วยใน *                        (มีการผ่าตัดแต่ไม่พบข้อมูลในประวัติการรักษา)", false),
        check(0, "v_IncompleteInpatientHdrDiagnosis",
              "ข้อมูลผู้ป่วยใน                          (มีประวัติการรักษาแต่ไม่พบข้อมูลโรค)", false),
        check(1, "v_IncompleteInpatientHdrCharges",
              "ข้อมูลผู้ป่วยใน                          (มีประวัติการรักษาแต่ไม่พบข้อมูลในส่วนค่าใช้จ่าย)", false),
        check(6, "v_IncompleteOutpatientDiagnosisDtl2",
              "ข้อมูลผู้ป่วยนอกรายบุคคล *       (มีโรคแต่ไม่พบข้อมูลในประวัติการรักษา)"),
        check(7, "v_IncompleteOutpatientSurgeryDtl2",
              "ข้อมูลผู้ป่วยนอกรายบุคคล *       (มีการผ่าตัดแต่ไม่พบข้อมูลในประวัติการรักษา)"),
        check(5, "v_IncompleteOutpatientHdr2",
              "ข้อมูลผู้ป่วยนอกรายบุคคล         (มีประวัติการรักษาแต่ไม่พบข้อมูลโรค)"),
        check(10, "v_IncompleteOutpatientHdrCharges2",
              "ข้อมูลผู้ป่วยนอกรายบุคคล         (มีประวัติการรักษาแต่ไม่พบข้อมูลในส่วนค่าใช้จ่าย)"),
        check(11, "v_IncompleteOutpatientChargesDtl2",
              "ข้อมูลผู้ป่วยนอกรายบุคคล *       (มีค่าใช้จ่ายแต่ไม่พบข้อมูลในประวัติการรักษา)"),
    };
    return all;
}

// Linear search by option. The pointer returned points into the static list and stays valid for
// the program's life.
const IncompleteCheck* IncompleteCheckOfOption(int option) {
    for (const IncompleteCheck& c : IncompleteChecks())
        if (c.option == option) return &c;
    return nullptr;
}

QString IncompleteViewSql(const QString& view) {
    // Names are matched exactly and case-sensitively. A name with no definition gives an empty
    // QString.
    for (const Definition& d : definitions())
        if (view == QLatin1String(d.view)) return d.sql;
    return QString();
}

QStringList CreateMissingCheckViews(const QSqlDatabase& connection) {
    QStringList created;
    for (const IncompleteCheck& c : IncompleteChecks()) {
        // A view that already exists is not rebuilt. A view whose creation fails is left out of
        // the result, and the loop goes on with the next check.
        if (ViewExists(connection, c.view)) continue;
        if (CreateView(connection, c.view, IncompleteViewSql(c.view))) created << c.view;
    }
    return created;
}

}  // namespace vx
