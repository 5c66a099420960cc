// The saved queries of a year database. Every one reads only rows whose header has
// Deleted = 0; the summaries group by calendar month; the three top lists keep the
// 100 most frequent codes and every code that ties with the hundredth.

#include "yeardata/schema/schema.h"

#include <functional>

namespace vx::schema {

namespace {

using SqlMaker = std::function<QString(const SqlDialect&)>;

// Converts a literal as Latin-1. Every SQL text in this file is plain ASCII, so nothing is lost.
QString s(const char* text) {
    return QString::fromLatin1(text);
}

// The rows of a grouped count that reach the top 100, ties with the last included.
QString topHundred(const QString& groupedQuery, const QString& orderColumn) {
    // The OFFSET 99 subquery fetches the count in hundredth place, and every group with at least
    // that count is kept, so ties survive. For example, with 150 codes where the hundredth has N =
    // 7 and three more also have 7, 103 rows come back. With fewer than 100 groups the subquery
    // yields no row, COALESCE gives 0, and every group is kept. orderColumn orders rows that share
    // a count.
    return s("WITH Counted AS (") + groupedQuery +
           s(") SELECT * FROM Counted WHERE N >= COALESCE((SELECT N FROM Counted "
             "ORDER BY N DESC LIMIT 1 OFFSET 99), 0) ORDER BY N DESC, ") +
           orderColumn;
}

// Gives one row per hospital pair and card, with 35 columns named Disease1 to Disease35. Each
// column counts the diagnosis rows whose code is that number as text: a code '7' adds to Disease7.
// A code outside '1' to '35' adds to none.
QString chronicPatientDiagnosis(const SqlDialect&) {
    QString sql = s("SELECT MainHospitalCode, SubHospitalCode, IDCardNumber");
    for (int n = 1; n <= 35; ++n)
        sql += QStringLiteral(
                   ", SUM(CASE WHEN ChronicDiseaseCode = '%1' THEN 1 ELSE 0 END) AS Disease%1")
                   .arg(n);
    // The subquery matches on IDCardNumber alone. A diagnosis is counted if its card has a live
    // ChronicPatient row under any hospital.
    return sql + s(" FROM ChronicDiagnosis WHERE IDCardNumber IN "
                   "(SELECT IDCardNumber FROM ChronicPatient WHERE Deleted = 0)"
                   " GROUP BY MainHospitalCode, SubHospitalCode, IDCardNumber");
}

// Counts diagnoses per sub hospital and disease code. The filter on Dtl1.Deleted drops diagnoses
// with no matching patient row, because their Deleted is NULL. Results are ordered by the
// dialect's numeric form of the code, then by sub hospital.
QString chronicDisease(const SqlDialect& d) {
    return s("SELECT Hdr.SubHospitalCode, Hdr.ChronicDiseaseCode, Dtl.Description, "
             "COUNT(Hdr.IDCardNumber) AS NumberOfDisease"
             " FROM ChronicDiagnosis AS Hdr LEFT JOIN ChronicPatient AS Dtl1"
             " ON Hdr.IDCardNumber = Dtl1.IDCardNumber AND Hdr.SubHospitalCode = "
             "Dtl1.SubHospitalCode"
             " AND Hdr.MainHospitalCode = Dtl1.MainHospitalCode"
             " LEFT JOIN ChronicDisease AS Dtl ON Hdr.ChronicDiseaseCode = Dtl.ChronicDiseaseCode"
             " WHERE Dtl1.Deleted = 0"
             " GROUP BY Hdr.SubHospitalCode, Hdr.ChronicDiseaseCode, Dtl.Description"
             " ORDER BY ") +
           d.numericValue(s("Hdr.ChronicDiseaseCode")) + s(", Hdr.SubHospitalCode");
}

QString chronicPayment(const SqlDialect& d) {
    // The month expression is built once and written into both SELECT and GROUP BY. The grouping
    // repeats the expression rather than the alias, so both sides must be the same text.
    const QString month = d.monthOf(s("ServiceDate"));
    return s("SELECT ") + month +
           s(" AS ForMonth, COUNT(TransactionNumber) AS NumberOfTransaction, HospitalType, ") +
           d.sumAmount(s("MedicalFee")) + s(" AS TotalMedicalFee, ") + d.sumAmount(s("OthersFee")) +
           s(" AS TotalOthersFee, ") + d.sumAmount(s("TotalFee")) +
           s(" AS Total FROM ChronicPayment WHERE Deleted = 0 GROUP BY ") + month +
           s(", HospitalType");
}

// Groups by the month of OutDate, so a stay counts in the month it ended, not the month it began.
QString inpatient(const SqlDialect& d) {
    const QString month = d.monthOf(s("OutDate"));
    return s("SELECT ") + month +
           s(" AS ForMonth, COUNT(TransactionNumber) AS NumberOfTransaction, HospitalType, ") +
           d.sumAmount(s("TotalSocialPaid")) + s(" AS SocialPaid, ") +
           d.sumAmount(s("TotalPatientPaid")) + s(" AS PatientPaid, ") +
           d.sumAmount(s("TotalInsurancePaid")) + s(" AS InsurancePaid, ") +
           d.sumAmount(s("TotalOthersPaid")) + s(" AS OthersPaid, ") +
           d.sumAmount(s("GrandTotal")) +
           s(" AS Total FROM InpatientHdr WHERE Deleted = 0 GROUP BY ") + month +
           s(", HospitalType");
}

// Months already holds one date per monthly report. The month expression only puts the row under
// its calendar month, and the counters are summed from the monthly headers.
QString outpatient(const SqlDialect& d) {
    const QString month = d.monthOf(s("Months"));
    return s("SELECT ") + month +
           s(" AS ForMonth, HospitalType, SUM(NumberOfIllness) AS NumOfIllness, "
             "SUM(NumberOfAccident) AS NumOfAccident, SUM(NumberOfVisitor) AS NumOfVisitor, "
             "SUM(NumberOfOthersService) AS NumOfOtherService, ") +
           d.sumAmount(s("TotalFee")) + s(" AS Fee, ") + d.sumAmount(s("TotalAmount")) +
           s(" AS Amount, ") + d.sumAmount(s("NetAmount")) +
           s(" AS Total FROM OutpatientHdr WHERE Deleted = 0 GROUP BY ") + month +
           s(", HospitalType");
}

// The per-visit twin of v_Inpatient: live visits and their money per month and
// hospital type, read by the exchange summary.
QString outpatient2(const SqlDialect& d) {
    // The month comes from AdmitDate, a date-time in OutpatientHdr2. There is no InsurancePaid
    // sum, because that table has no TotalInsurancePaid column.
    const QString month = d.monthOf(s("AdmitDate"));
    return s("SELECT ") + month +
           s(" AS ForMonth, COUNT(TransactionNumber) AS NumberOfTransaction, HospitalType, ") +
           d.sumAmount(s("TotalSocialPaid")) + s(" AS SocialPaid, ") +
           d.sumAmount(s("TotalPatientPaid")) + s(" AS PatientPaid, ") +
           d.sumAmount(s("TotalOthersPaid")) + s(" AS OthersPaid, ") +
           d.sumAmount(s("GrandTotal")) +
           s(" AS Total FROM OutpatientHdr2 WHERE Deleted = 0 GROUP BY ") + month +
           s(", HospitalType");
}

// Counts ChronicDetail rows per diagnosis code, but only where a live payment header exists with
// the same transaction number and hospital pair. EXISTS counts each detail row at most once,
// however many headers match.
QString topChronic(const SqlDialect&) {
    return topHundred(
        s("SELECT Dtl.DiagnosisCode AS DiagnosisCode, COUNT(*) AS N FROM ChronicDetail AS Dtl"
          " WHERE EXISTS (SELECT * FROM ChronicPayment AS Hdr"
          " WHERE Hdr.TransactionNumber = Dtl.TransactionNumber"
          " AND Hdr.MainHospitalCode = Dtl.MainHospitalCode"
          " AND Hdr.SubHospitalCode = Dtl.SubHospitalCode AND Hdr.Deleted = 0)"
          " GROUP BY Dtl.DiagnosisCode"),
        s("DiagnosisCode"));
}

// %1 takes the detail table's name. The join uses all four key columns, so each detail row pairs
// only with its own stay.
const char* kInpatientJoin =
    " FROM InpatientHdr AS Hdr INNER JOIN %1 AS Dtl"
    " ON Hdr.TransactionNumber = Dtl.TransactionNumber"
    " AND Hdr.MainHospitalCode = Dtl.MainHospitalCode"
    " AND Hdr.SubHospitalCode = Dtl.SubHospitalCode AND Hdr.IDCardNumber = Dtl.IDCardNumber";

// Only diagnosis number 0 is read. The detail key includes DiagnosisNumber, so each stay joins at
// most one row, and its header money is summed once, under a single code.
QString topDiagnosisInpatient(const SqlDialect& d) {
    return topHundred(
        s("SELECT Dtl.DiagnosisCode AS DiagnosisCode, ") + d.sumAmount(s("Hdr.TotalSocialPaid")) +
            s(" AS SocialPaid, ") + d.sumAmount(s("Hdr.TotalPatientPaid")) +
            s(" AS PatientPaid, ") + d.sumAmount(s("Hdr.TotalInsurancePaid")) +
            s(" AS InsurancePaid, ") + d.sumAmount(s("Hdr.TotalOthersPaid")) +
            s(" AS OthersPaid, ") + d.sumAmount(s("Hdr.GrandTotal")) +
            s(" AS Total, COUNT(*) AS N") + s(kInpatientJoin).arg(s("InpatientDiagnosisDtl")) +
            s(" WHERE Hdr.Deleted = 0 AND Dtl.DiagnosisNumber = 0 GROUP BY Dtl.DiagnosisCode"),
        s("DiagnosisCode"));
}

// Every surgery row counts. A stay with surgeries numbered 1 and 2 under the same ICD9 code adds 2
// to that code's N.
QString topSurgeryInpatient(const SqlDialect&) {
    return topHundred(s("SELECT Dtl.ICD9Code AS ICD9Code, COUNT(*) AS N") +
                          s(kInpatientJoin).arg(s("InpatientSurgeryDtl")) +
                          s(" WHERE Hdr.Deleted = 0 GROUP BY Dtl.ICD9Code"),
                      s("ICD9Code"));
}

// Pairs a saved query's name with a function that writes its SQL for a given dialect.
struct View {
    const char* name;
    SqlMaker sql;
};

// Wraps SQL that needs no dialect. The captured pointer refers to a string literal, which lasts
// for the whole program.
SqlMaker fixed(const char* text) {
    return [text](const SqlDialect&) { return s(text); };
}

// Built once. The list's order is the order yearViewNames reports.
const std::vector<View>& views() {
    // Each Check query lists key combinations held by more than one live row. For example, two
    // undeleted ChronicPayment rows for the same sub hospital, card and ServiceDate give one row
    // with N = 2.
    static const std::vector<View> all = {
        {"CheckChronicPayment",
         fixed("SELECT SubHospitalCode, IDCardNumber, ServiceDate, COUNT(*) AS N"
               " FROM ChronicPayment WHERE Deleted = 0"
               " GROUP BY SubHospitalCode, IDCardNumber, ServiceDate HAVING COUNT(*) > 1")},
        {"CheckInpatientAdmitDate",
         fixed("SELECT IDCardNumber, AdmitDate, OutDate, COUNT(*) AS N"
               " FROM InpatientHdr WHERE Deleted = 0"
               " GROUP BY IDCardNumber, AdmitDate, OutDate HAVING COUNT(*) > 1")},
        {"CheckInpatientHNAN",
         fixed("SELECT SubHospitalCode, AN, HN, IDCardNumber, COUNT(*) AS N"
               " FROM InpatientHdr WHERE Deleted = 0"
               " GROUP BY SubHospitalCode, AN, HN, IDCardNumber HAVING COUNT(*) > 1")},
        {"CheckOutpatient", fixed("SELECT Months, SubHospitalCode, COUNT(*) AS N"
                                  " FROM OutpatientHdr WHERE Deleted = 0"
                                  " GROUP BY SubHospitalCode, Months HAVING COUNT(*) > 1")},
        {"v_ChronicDisease", chronicDisease},
        {"v_ChronicPatient",
         fixed("SELECT COUNT(IDCardNumber) AS NumberOfChronicPatient, HospitalType"
               " FROM ChronicPatient WHERE Deleted = 0 GROUP BY HospitalType")},
        {"v_ChronicPatientDiagnosis", chronicPatientDiagnosis},
        {"v_ChronicPayment", chronicPayment},
        {"v_Inpatient", inpatient},
        {"v_Outpatient", outpatient},
        {"v_Top10Chronic", topChronic},
        {"v_Top10DiagnosisInpatient", topDiagnosisInpatient},
        {"v_Top10SurgeryInpatient", topSurgeryInpatient},
        // The duplicate check before an export: a hospital, card and visit moment
        // shared by more than one live per-visit record (the twin of
        // CheckInpatientAdmitDate).
        {"CheckOutpatient2AdmitDate",
         fixed("SELECT SubHospitalCode, IDCardNumber, AdmitDate, COUNT(*) AS N"
               " FROM OutpatientHdr2 WHERE Deleted = 0"
               " GROUP BY SubHospitalCode, IDCardNumber, AdmitDate HAVING COUNT(*) > 1")},
        {"v_Outpatient2", outpatient2},
    };
    return all;
}

}  // namespace

// Returns the names in the list's order, converted from Latin-1.
QStringList yearViewNames() {
    QStringList names;
    for (const View& view : views()) names << QString::fromLatin1(view.name);
    return names;
}

// Matching ignores case and takes the first name that fits, so "V_INPATIENT" finds v_Inpatient. A
// fresh SqlDialect is built from the engine for each call. An unknown name returns a null QString.
QString yearViewSql(const QString& viewName, SqlEngine engine) {
    for (const View& view : views())
        if (viewName.compare(QLatin1String(view.name), Qt::CaseInsensitive) == 0)
            return view.sql(SqlDialect(engine));
    return QString();
}

}  // namespace vx::schema
