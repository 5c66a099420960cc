/*
 * Builds the request that the agency report window's Print sends for the current mode, from a
 * fixed table of report modes keyed by form key. AgencyPrintRequest finds the mode's entry and
 * reads the month box. It resolves each Location to a path or name through shared state, sets
 * ForYear, fills the mode's formulas and adds an equality filter on the hospital or region code,
 * plus a few per-mode extras. The chronic check is not in the table and builds its request in
 * chronicCheck, because its template depends on which option is chosen. A request with an empty
 * template name means nothing is printed.
 */
#include "reports/agency/agencyprints.h"

#include "core/state/sharedstate.h"
#include "core/values/datereading.h"
#include "reports/query/reportprints.h"
#include "reports/query/setfilter.h"

namespace vx {

namespace {

// Where a report's data comes from; locationText turns each value into a location or database
// name, from the location functions or from shared state.
enum class Location { EditionYear, SystemFile, YearName, SystemName };

// One row of the report table: key is matched against the window's form key, and locations are
// resolved in their listed order. needsMonth makes the month box required even for a mode with no
// formulas.
struct AgencyReport {
    const char* key;
    const char* templateName;
    const char* title;
    QStringList formulas;  // after ForYear
    QString filterField;   // the code box the selection reads, by field
    QList<Location> locations;
    bool needsMonth;
};

QString locationText(Location l) {
    switch (l) {
        case Location::EditionYear:
            return EditionYearLocation();
        case Location::SystemFile:
            return SystemDataLocation();
        case Location::YearName:
            return state().YearDbName;
        case Location::SystemName:
            return state().SystemDbFileName;
    }
    // Reached only for a value outside the four cases, which gives an empty location.
    return QString();
}

// Repeats l count times and appends last; times(EditionYear, 3, SystemFile) gives EditionYear,
// EditionYear, EditionYear, SystemFile.
QList<Location> times(Location l, int count, Location last) {
    QList<Location> list(count, l);
    list << last;
    return list;
}

// The table is a function-local static, so it is built on the first call only; stay, visit and
// month are read only while it is built.
const QList<AgencyReport>& reports() {
    using L = Location;
    const QString stay = QStringLiteral("InpatientHdr.SubHospitalCode");
    const QString visit = QStringLiteral("OutpatientHdr.SubHospitalCode");
    const QStringList month{QStringLiteral("GetMonth")};
    static const QList<AgencyReport> all{
        {"FormCheckInpatient180Day", "CheckInpatient180Day", "รายงานตรวจสอบข้อมูลผู้ป่วยใน", month, stay,
         times(L::EditionYear, 3, L::SystemFile), true},
        {"FormCheckInpatientRoomDay", "CheckInpatientRoomDay", "รายงานตรวจสอบข้อมูลจำนวนวันนอนผู้ป่วยใน",
         month, stay, times(L::EditionYear, 3, L::SystemFile), true},
        {"FormCheckInpatientSocialPaid", "CheckInpatientSocialPaid",
         "รายงานตรวจสอบข้อมูลค่าใช้จ่ายประกันสังคมผู้ป่วยใน", month, stay,
         times(L::EditionYear, 2, L::SystemFile), true},
        {"FormCheckInpatientAdmit", "CheckInpatientAdmit",
         "รายงานตรวจสอบข้อมูลผู้ป่วยใน Admit - Discharge", month, stay,
         times(L::EditionYear, 3, L::SystemFile), true},
        {"FormCheckInpatientHNAN",
         "CheckInpatientHNAN",
         "รายงานตรวจสอบข้อมูลผู้ป่วยใน",
         {},
         stay,
         times(L::YearName, 3, L::SystemName),
         false},
        {"FormCheckOutpatient",
         "CheckOutpatient",
         "รายงานตรวจสอบข้อมูลผู้ป่วยนอก",
         {},
         visit,
         times(L::YearName, 2, L::SystemName),
         false},
        {"FormRptPatientServicePerMonth",
         "ServiceMonth",
         "รายงานข้อมูลรายเดือน",
         {QStringLiteral("GetMonth"), QStringLiteral("GetYear")},
         QString(),
         times(L::YearName, 2, L::SystemName),
         true},
        {"FormRptPaymentServiceMonth",
         "ServiceMainMonth",
         "รายงานอัตราการใช้บริการประจำเดือน",
         {QStringLiteral("GetMonth"), QStringLiteral("GetYear"), QStringLiteral("OnTime")},
         QString(),
         times(L::YearName, 3, L::SystemName),
         true},
        {"FormRptPaymentServiceYear",
         "ServicePatientYear",
         "รายงานอัตราการใช้บริการประจำปี",
         {},
         QString(),
         times(L::YearName, 2, L::SystemName),
         true},
        {"FormRptServiceHospitalRegion",
         "ServiceHospitalRegion",
         "รายงานสรุปแยกตามสถานพยาบาลและภูมิภาค",
         {QStringLiteral("ForMonth"), QStringLiteral("GetOnTime")},
         QStringLiteral("Region.RegionCode"),
         times(L::YearName, 6, L::SystemName),
         false},
    };
    return all;
}

// ForYear goes to the template as an integer when the service year text parses as one, and
// otherwise as the text unchanged.
QVariant serviceYear() {
    bool numeric = false;
    const int year = state().CurrentServiceYear.toInt(&numeric);
    return numeric ? QVariant(year) : QVariant(state().CurrentServiceYear);
}

// The payment option wins when both are set; with neither, the empty request makes Print do
// nothing. No month is read, only ForYear.
ReportRequest chronicCheck(const AgencyReportValues& v) {
    ReportRequest r;
    if (!v.chronicPayment && !v.chronicServiceDate) return r;
    r.title = QStringLiteral("รายงานตรวจสอบข้อมูลการให้บริการผุ้ป่วยเรื้อรัง");
    r.templateName = v.chronicPayment ? QStringLiteral("CheckChronicPayment")
                                      : QStringLiteral("CheckChronicServiceDate");
    for (Location l : times(Location::YearName, 2, Location::SystemName))
        r.locations << locationText(l);
    r.parameters.insert(QStringLiteral("ForYear"), serviceYear());
    return r;
}

}  // namespace

ReportRequest AgencyPrintRequest(const AgencyReportValues& v) {
    // The chronic key is absent from the table, so it must be handled before the search.
    if (v.formKey == QLatin1String("FormCheckChronicpayment")) return chronicCheck(v);
    const AgencyReport* found = nullptr;
    // The loop does not stop at a match; with distinct keys, found is the single matching row.
    for (const AgencyReport& report : reports())
        if (v.formKey == QLatin1String(report.key)) found = &report;
    if (!found) return {};
    // The month box holds "mm/yyyy", read as the first day of that month.
    const std::optional<QDateTime> month = v.month.isEmpty() ? std::nullopt : ReadDate(v.month);
    // A month is needed when the mode says so or when it has formulas, so the month dereferences
    // below run only once a month has been read. An empty or unreadable box then yields an empty
    // request.
    const bool readsMonth = found->needsMonth || !found->formulas.isEmpty();
    if (readsMonth && !month) return {};

    ReportRequest r;
    r.title = QString::fromUtf8(found->title);
    r.templateName = QString::fromLatin1(found->templateName);
    for (Location l : found->locations) r.locations << locationText(l);
    r.parameters.insert(QStringLiteral("ForYear"), serviceYear());
    // GetMonth and ForMonth take the month number and GetYear the year, so "03/2024" gives 3 and
    // 2024. Any other name (OnTime, GetOnTime) gets 1 when the on-time box is checked and 0
    // otherwise.
    for (const QString& name : found->formulas) {
        QVariant value;
        if (name == QLatin1String("GetMonth") || name == QLatin1String("ForMonth"))
            value = month->date().month();
        else if (name == QLatin1String("GetYear"))
            value = month->date().year();
        else
            value = v.onTime ? 1 : 0;
        r.parameters.insert(name, value);
    }
    // A Region field reads the region box and any other reads the hospital box; an empty code adds
    // no term, so the report covers every code.
    if (!found->filterField.isEmpty()) {
        const QString code =
            found->filterField.startsWith(QLatin1String("Region")) ? v.regionCode : v.hospitalCode;
        if (!code.isEmpty()) r.filter << MakeTerm(found->filterField, FilterTerm::Op::Equal, code);
    }
    // The monthly service report also restricts the month view to the chosen month's number.
    if (v.formKey == QLatin1String("FormRptPatientServicePerMonth"))
        r.filter << MakeTerm(QStringLiteral("MainMonthYear.nMonth"), FilterTerm::Op::Equal,
                             month->date().month());
    if (v.formKey == QLatin1String("FormCheckInpatient180Day"))
        r.subreports = {{QStringLiteral("Diagnosis"), 3}};
    return r;
}

// Decided by the "FormRpt" prefix alone, which the three service modes in the table share.
bool AgencyReportReadsMonthView(const QString& formKey) {
    return formKey.startsWith(QLatin1String("FormRpt"));
}

}  // namespace vx
