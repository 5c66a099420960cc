/*
 * Turns a form key and the window's parameter texts into a ReportRequest: a title, a template
 * name, a list of data-file locations, a filter, sort fields, subreports and parameters. Most
 * report helpers start their filter with a Deleted = 0 term on their header table; the chronic
 * register and disease reports start from an empty filter. The helpers then append terms in a
 * fixed order through SetFilter's text-box reading and MakeTerm, so an empty parameter box usually
 * adds nothing. QueryReportRequest is the entry point and dispatches by exact key. The location
 * functions read the shared state each time they are called.
 */
#include "reports/query/reportprints.h"

#include "core/state/sharedstate.h"
#include "core/values/amounts.h"
#include "core/values/datereading.h"
#include "reports/query/setfilter.h"

namespace vx {

namespace {

using Op = FilterTerm::Op;

const QString kOutpatientData = QStringLiteral("ข้อมูลผู้ป่วยนอก");
const QString kOutpatientPerson = QStringLiteral("ข้อมูลผู้ป่วยนอก รายบุคคล");
const QString kInpatientData = QStringLiteral("ข้อมูลผู้ป่วยใน");
const QString kChronicData = QStringLiteral("ข้อมูลผู้ป่วยเรื้อรัง");
const QString kChronicDisease = QStringLiteral("ข้อมูลโรคเรื้อรัง");

// Returns times copies of location, then the system database location when systemLast is set;
// repeated(Y, 5, true) gives five Y entries followed by one system entry.
QStringList repeated(const QString& location, int times, bool systemLast = false) {
    QStringList list;
    for (int i = 0; i < times; ++i) list << location;
    if (systemLast) list << SystemDataLocation();
    return list;
}

// Returns f with the text-box term that SetFilter gives for value and code appended; the unchecked
// flag and the default value play no part for text boxes.
Filter text(const QString& value, const QString& field, const QString& code, const Filter& f) {
    return SetFilter(FilterControl::TextBox, value, false, field, code, f);
}

// The date, hospital, transaction-number and card terms of the record reports.
Filter recordTerms(Filter f, const QueryReportValues& v, const QString& table,
                   const QString& dateColumn) {
    // The date bounds are added only for a non-empty box, because SetFilter turns an empty
    // DATEFROM or DATETO box into ReferenceToday's date and would narrow the report to one day;
    // the hospital and card terms need no guard, since TRIM gives no term for empty text.
    const QString date = table + QLatin1Char('.') + dateColumn;
    if (!v.fromDate.isEmpty()) f = text(v.fromDate, date, QStringLiteral("DATEFROM"), f);
    if (!v.toDate.isEmpty()) f = text(v.toDate, date, QStringLiteral("DATETO"), f);
    f = text(v.hospitalCode, table + QStringLiteral(".SubHospitalCode"), QStringLiteral("TRIM"), f);
    const QString number = table + QStringLiteral(".TransactionNumber");
    if (!v.fromTrNo.isEmpty()) f = text(v.fromTrNo, number, QStringLiteral("TRFROM"), f);
    if (!v.toTrNo.isEmpty()) f = text(v.toTrNo, number, QStringLiteral("TRTO"), f);
    return text(v.cardNo, table + QStringLiteral(".IDCardNumber"), QStringLiteral("TRIM"), f);
}

// Starts a fresh filter holding only the Deleted = 0 term, so every caller's other terms come
// after it.
Filter deletedZero(const QString& table) {
    return {MakeTerm(table + QStringLiteral(".Deleted"), Op::Equal, 0)};
}

// Kind "0" outpatient visits (status empty or not '2'), any other kind sterilizations.
Filter visitKind(Filter f, const QString& kind) {
    // The kind is read with toInt, so any text that is not a number counts as 0 and selects
    // outpatient visits.
    const QString status = QStringLiteral("OutpatientHdr2.Status");
    if (kind.toInt() == 0)
        f << MakeTerm(status, Op::NullOrNotEqual, QStringLiteral("2"));
    else
        f << MakeTerm(status, Op::Equal, QStringLiteral("2"));
    return f;
}

// Passes ForYear as an integer when the current service year text reads as one, and otherwise as
// the unchanged text, so a report always gets the parameter.
QVariantMap forYear() {
    bool numeric = false;
    const int year = state().CurrentServiceYear.toInt(&numeric);
    return {{QStringLiteral("ForYear"),
             numeric ? QVariant(year) : QVariant(state().CurrentServiceYear)}};
}

// The term is added only when the amount does not read as zero satang; the field must then be at
// least the rounded amount.
Filter threshold(Filter f, const QString& amount, const QString& field) {
    if (AmountSatang(amount) != 0) f << MakeTerm(field, Op::GreaterOrEqual, RoundAmount(amount));
    return f;
}

// Sets only the title, template name and locations; the filter, sorts, subreports and parameters
// stay at their defaults until the caller sets them.
ReportRequest request(const QString& title, const QString& name, const QStringList& locations) {
    ReportRequest r;
    r.title = title;
    r.templateName = name;
    r.locations = locations;
    return r;
}

ReportRequest outpatientPerMonth(const QueryReportValues& v) {
    ReportRequest r = request(kOutpatientData, QStringLiteral("OutpatientPerMonth"),
                              repeated(YearDataLocation(), 7, true));
    // This report reads no date-range, transaction or card box: only the deleted flag, the month
    // and the hospital code limit it.
    r.filter = deletedZero(QStringLiteral("OutpatientHdr"));
    if (!v.month.isEmpty()) {
        // The month's text read as a date: the first day of that month.
        const std::optional<QDateTime> first = ReadDate(v.month);
        const QDate date = first ? first->date() : QDate();
        // Both terms test the same Months column, one on its month part and one on its year part,
        // so together they match one calendar month.
        r.filter << MakeTerm(QStringLiteral("OutpatientHdr.Months"), Op::MonthIs, date.month())
                 << MakeTerm(QStringLiteral("OutpatientHdr.Months"), Op::YearIs, date.year());
    }
    r.filter = text(v.hospitalCode, QStringLiteral("OutpatientHdr.SubHospitalCode"),
                    QStringLiteral("TRIM"), r.filter);
    // Always sorted by hospital code; the window's date or patient order choice is not read here.
    r.sortFields = {QStringLiteral("OutpatientHdr.SubHospitalCode")};
    r.subreports = {{QStringLiteral("Laboratory"), 2}, {QStringLiteral("Service"), 3}};
    return r;
}

// byDate picks the admission date column, otherwise the patient name.
QStringList visitSort(const QueryReportValues& v) {
    return {v.byDate ? QStringLiteral("OutpatientHdr2.AdmitDate")
                     : QStringLiteral("OutpatientHdr2.Name")};
}
QStringList staySort(const QueryReportValues& v) {
    return {v.byDate ? QStringLiteral("InpatientHdr.OutDate")
                     : QStringLiteral("InpatientHdr.Name")};
}

// The summary and per-transaction variants share one filter and sort; they differ in template, in
// the number of year locations (5 against 17) and in whether ForYear or the three subreports are
// attached.
ReportRequest visits(const QueryReportValues& v, const QString& kind, bool summary) {
    ReportRequest r = summary ? request(kOutpatientPerson, QStringLiteral("SummarizeOutpatient2"),
                                        repeated(YearDataLocation(), 5))
                              : request(kOutpatientData, QStringLiteral("OutpatientPerTransaction"),
                                        repeated(YearDataLocation(), 17));
    // The terms go in the order Deleted = 0, visit status, then the record terms dated by
    // AdmitDate.
    r.filter = recordTerms(visitKind(deletedZero(QStringLiteral("OutpatientHdr2")), kind), v,
                           QStringLiteral("OutpatientHdr2"), QStringLiteral("AdmitDate"));
    r.sortFields = visitSort(v);
    if (summary)
        r.parameters = forYear();
    else
        r.subreports = {{QStringLiteral("Diagnosis"), 3},
                        {QStringLiteral("Payment"), 1},
                        {QStringLiteral("Surgery"), 3}};
    return r;
}

// Stays are dated and sorted by OutDate; the summary gets ForYear and one Diagnosis subreport, and
// the per-transaction report gets three subreports.
ReportRequest stays(const QueryReportValues& v, bool summary) {
    ReportRequest r = summary ? request(kInpatientData, QStringLiteral("SummarizeInPatient"),
                                        repeated(YearDataLocation(), 2))
                              : request(kInpatientData, QStringLiteral("InpatientPerTransaction"),
                                        repeated(YearDataLocation(), 17));
    r.filter = recordTerms(deletedZero(QStringLiteral("InpatientHdr")), v,
                           QStringLiteral("InpatientHdr"), QStringLiteral("OutDate"));
    r.sortFields = staySort(v);
    if (summary) {
        r.parameters = forYear();
        r.subreports = {{QStringLiteral("Diagnosis"), 1}};
    } else {
        r.subreports = {{QStringLiteral("Diagnosis"), 4},
                        {QStringLiteral("Payment"), 3},
                        {QStringLiteral("Surgery"), 3}};
    }
    return r;
}

ReportRequest chronicService(const QueryReportValues& v) {
    ReportRequest r = request(kChronicData, QStringLiteral("ChronicService"),
                              repeated(YearDataLocation(), 5, true));
    // Payments are dated by ServiceDate and take the full set of record terms; the location list
    // ends with the system database.
    r.filter = recordTerms(deletedZero(QStringLiteral("ChronicPayment")), v,
                           QStringLiteral("ChronicPayment"), QStringLiteral("ServiceDate"));
    r.parameters = forYear();
    r.subreports = {{QStringLiteral("Diagnosis"), 2}};
    return r;
}

ReportRequest chronicRegister(const QueryReportValues& v) {
    ReportRequest r = request(kChronicData, QStringLiteral("ChronicPatientRegister"),
                              repeated(YearDataLocation(), 5, true));
    // No Deleted term here: the filter starts empty and holds at most the hospital and card
    // pattern terms.
    r.filter = text(v.hospitalCode, QStringLiteral("ChronicPatient.SubHospitalCode"),
                    QStringLiteral("TRIM"), {});
    r.filter = text(v.cardNo, QStringLiteral("ChronicPatient.IDCardNumber"), QStringLiteral("TRIM"),
                    r.filter);
    return r;
}

ReportRequest chronicDisease(const QueryReportValues& v) {
    ReportRequest r = request(kChronicDisease, QStringLiteral("ChronicDisease"),
                              repeated(YearDataLocation(), 5, true));
    // Unlike the other reports, the hospital code is matched with Equal rather than as a pattern,
    // and no other box is read.
    if (!v.hospitalCode.isEmpty())
        r.filter << MakeTerm(QStringLiteral("v_ChronicDisease.SubHospitalCode"), Op::Equal,
                             v.hospitalCode);
    return r;
}

ReportRequest inpatientFee(const QueryReportValues& v) {
    ReportRequest r =
        request(kInpatientData, QStringLiteral("InpatientFee"), repeated(YearDataLocation(), 5));
    r.filter = recordTerms(deletedZero(QStringLiteral("InpatientHdr")), v,
                           QStringLiteral("InpatientHdr"), QStringLiteral("OutDate"));
    // Both thresholds come after the record terms; when neither amount gives a term, the fee
    // report uses the same filter as the stay reports.
    r.filter = threshold(r.filter, v.socialPaid, QStringLiteral("InpatientHdr.TotalSocialPaid"));
    // The total box is shown and filled in this mode too, so it limits the list.
    r.filter = threshold(r.filter, v.totalPaid, QStringLiteral("InpatientHdr.GrandTotal"));
    r.sortFields = staySort(v);
    return r;
}

ReportRequest outpatientFee(const QueryReportValues& v, const QString& kind) {
    ReportRequest r = request(kOutpatientPerson, QStringLiteral("OutpatientFee"),
                              repeated(YearDataLocation(), 5));
    r.filter = recordTerms(visitKind(deletedZero(QStringLiteral("OutpatientHdr2")), kind), v,
                           QStringLiteral("OutpatientHdr2"), QStringLiteral("AdmitDate"));
    // The visit filter of the outpatient reports, plus the two amount thresholds on the visit
    // header's totals.
    r.filter = threshold(r.filter, v.socialPaid, QStringLiteral("OutpatientHdr2.TotalSocialPaid"));
    r.filter = threshold(r.filter, v.totalPaid, QStringLiteral("OutpatientHdr2.GrandTotal"));
    r.parameters = forYear();
    r.sortFields = visitSort(v);
    return r;
}

}  // namespace

// Built from the shared state at each call; with AppFolder "C:/app" and YearDbName "Y1" it gives
// "C:/app/Y1/ZRN_Data.MDB".
QString YearDataLocation() {
    const SharedState& s = state();
    return s.AppFolder + QLatin1Char('/') + s.YearDbName + QStringLiteral("/ZRN_Data.MDB");
}

QString EditionYearLocation() {
    return state().isAgency() ? state().YearDbName : YearDataLocation();
}

// The file name is appended directly to AppFolder; unlike YearDataLocation, no separator is
// inserted here.
QString SystemDataLocation() {
    return state().AppFolder + state().SystemDbFileName;
}

ReportRequest QueryReportRequest(const QString& key, const QueryReportValues& v) {
    // The visit kinds passed on: "0" for outpatient visits and "2" for sterilizations, as
    // visitKind reads them.
    const QString outpatient = QStringLiteral("0");
    const QString sterilize = QStringLiteral("2");
    if (key == QLatin1String("FormOutpatientPerMonth")) return outpatientPerMonth(v);
    if (key == QLatin1String("FormOutpatient2PerTransaction")) return visits(v, outpatient, false);
    if (key == QLatin1String("FormSterilizePerTransaction")) return visits(v, sterilize, false);
    if (key == QLatin1String("FormSummarizeOutpatient2")) return visits(v, outpatient, true);
    if (key == QLatin1String("FormSummarizeSterilize")) return visits(v, sterilize, true);
    if (key == QLatin1String("FormInpatientPerTransaction")) return stays(v, false);
    if (key == QLatin1String("FormSummarizeInpatient")) return stays(v, true);
    if (key == QLatin1String("FormChronicService")) return chronicService(v);
    if (key == QLatin1String("FormChronicPatientRegister")) return chronicRegister(v);
    if (key == QLatin1String("FormSummarizeChronicDisease")) return chronicDisease(v);
    if (key == QLatin1String("FormRptInpatientFee")) return inpatientFee(v);
    if (key == QLatin1String("FormRptOutpatientFee")) return outpatientFee(v, outpatient);
    if (key == QLatin1String("FormRptSterilizeFee")) return outpatientFee(v, sterilize);
    // Any other key gets a default request, whose empty template name tells the caller there is
    // nothing to print.
    return ReportRequest();
}

}  // namespace vx
