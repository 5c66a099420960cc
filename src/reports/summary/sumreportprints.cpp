/*
 * Builds the report requests of the service summaries and the chronic register. Each request gets
 * a title, a template, the six data locations and a ForYear parameter, and an empty template name
 * marks a request that cannot run. For the register, the caller reads the view's column names
 * first and passes them in. Each ticked code is then resolved to one of those columns, and one
 * filter term is added per disease.
 */
#include "reports/summary/sumreportprints.h"

#include "core/data/dataaccess.h"
#include "core/state/sharedstate.h"
#include "reports/query/reportprints.h"
#include "reports/query/setfilter.h"

namespace vx {

namespace {

using Years = ServiceSummaryOption::Years;

const QString kServiceTitle = QStringLiteral("รายงานสรุปข้อมูลการใช้บริการ");
const QString kRegisterTitle = QStringLiteral("การลงทะเบียนผู้ป่วยโรคเรื้อรัง");
const QString kRegisterTemplate = QStringLiteral("ChronicPatientRegister2");
const QString kDiagnosisView = QStringLiteral("v_ChronicPatientDiagnosis");

// ForYear goes in as a number when the current service year converts to an int ("2548" gives
// 2548), otherwise as the value unchanged.
QVariantMap forYear() {
    bool numeric = false;
    const int year = state().CurrentServiceYear.toInt(&numeric);
    return {{QStringLiteral("ForYear"),
             numeric ? QVariant(year) : QVariant(state().CurrentServiceYear)}};
}

// The line under the register's title that says which diseases it is limited to.
QString diseasesLine(const QList<TickedDisease>& ticked) {
    // With nothing ticked a fixed line is used. Otherwise each disease reads "code. description",
    // and the diseases are joined by commas after a fixed lead.
    if (ticked.isEmpty()) return QStringLiteral("ทุกโรค");
    QStringList names;
    for (const TickedDisease& d : ticked) names << d.code + QStringLiteral(". ") + d.description;
    return QStringLiteral("ผู้ป่วยที่เป็นทุกโรคต่อไปนี้: ") + names.join(QStringLiteral(", "));
}

}  // namespace

const QList<ServiceSummaryOption>& ServiceSummaryOptions() {
    // Built once, on first call. The list index is the option number, so reordering the rows
    // changes which template each option number prints.
    static const QList<ServiceSummaryOption> options = {
        {QStringLiteral("ข้อมูลผู้ป่วยใน"), QStringLiteral("SumInPatient"), false, Years::Always},
        {QStringLiteral("ข้อมูลผู้ป่วยนอกรายเดือน"), QStringLiteral("SumOutpatient"), false,
         Years::UpTo2004},
        {QStringLiteral("ข้อมูลผู้ป่วยนอกรายบุคคล"), QStringLiteral("SumOutpatient2"), true,
         Years::From2005},
        {QStringLiteral("ข้อมูลผู้ป่วยโรคเรื้อรัง"), QStringLiteral("SumChronicPayment"), false,
         Years::UpTo2004},
        {QStringLiteral("10 ลำดับโรคหลักสูงสุด ข้อมูลผู้ป่วยใน "), QStringLiteral("Top10Inpatient"), false,
         Years::Always},
        {QStringLiteral("10 ลำดับการผ่าตัด ข้อมูลผู้ป่วยใน"), QStringLiteral("Top10Surgery"), false,
         Years::Always},
        {QStringLiteral("10 ลำดับโรคหลักสูงสุด ข้อมูลผู้ป่วยนอกรายบุคคล"), QStringLiteral("Top10Outpatient"),
         true, Years::From2005},
        {QStringLiteral("ลำดับโรคเรื้อรัง ข้อมูลผู้ป่วยนอกรายบุคคล"), QStringLiteral("Top10Chronic"), true,
         Years::From2005},
    };
    return options;
}

bool ServiceSummaryOptionEnabled(int option, int serviceYearNumber) {
    // Anything out of range, including -1 for no choice, is never enabled. For example, option 1
    // (UpTo2004) is enabled for 2004 but not for 2005, option 2 (From2005) is the reverse, and
    // Always options pass any year.
    if (option < 0 || option >= ServiceSummaryOptions().size()) return false;
    switch (ServiceSummaryOptions().at(option).years) {
        case Years::Always:
            return true;
        case Years::UpTo2004:
            return serviceYearNumber <= 2004;
        case Years::From2005:
            return serviceYearNumber >= 2005;
    }
    return false;
}

QStringList SummaryDataLocations() {
    return QStringList(5, EditionYearLocation()) << SystemDataLocation();
}

ReportRequest ServiceSummaryRequest(int option) {
    ReportRequest r;
    // An out-of-range option returns an empty request. Whether the option is enabled for the year
    // is not checked here; that is ServiceSummaryOptionEnabled's test.
    if (option < 0 || option >= ServiceSummaryOptions().size()) return r;
    r.title = kServiceTitle;
    r.templateName = ServiceSummaryOptions().at(option).templateName;
    r.locations = SummaryDataLocations();
    r.parameters = forYear();
    return r;
}

QStringList ChronicDiagnosisViewColumns() {
    Recordset view;
    // WHERE 1 = 0 returns no rows, so only the column names are fetched.
    OpenRecordset(
        DataConnection(), view,
        QStringLiteral("SELECT * FROM ") + kDiagnosisView + QStringLiteral(" WHERE 1 = 0"));
    QStringList columns;
    for (int i = 0; i < view.fieldCount(); ++i) columns << view.fieldName(i);
    return columns;
}

QString ChronicDiagnosisColumn(const QString& code, const QStringList& viewColumns) {
    // The view counts each code in a column named after it; the code itself
    // names the column, whatever its place in the list.
    const QString wanted = QStringLiteral("Disease") + code;
    // The match ignores case and returns the view's own spelling, so "3" finds a column listed as
    // "DISEASE3" and the filter then names it as the view does.
    for (const QString& column : viewColumns)
        if (column.compare(wanted, Qt::CaseInsensitive) == 0) return column;
    return QString();
}

ReportRequest ChronicRegisterRequest(const QList<TickedDisease>& ticked,
                                     const QStringList& viewColumns, QString* missingCode) {
    ReportRequest r;
    // Deleted = 0 always heads the filter, even when no disease is ticked.
    Filter filter{MakeTerm(QStringLiteral("ChronicPatient.Deleted"), FilterTerm::Op::Equal, 0)};
    for (const TickedDisease& disease : ticked) {
        const QString column = ChronicDiagnosisColumn(disease.code, viewColumns);
        // The first disease without a column ends the build: the request stays empty and any terms
        // already made are dropped. missingCode may be null.
        if (column.isEmpty()) {
            if (missingCode) *missingCode = disease.code;
            return r;
        }
        // A count of at least one: the patient has the disease.
        filter << MakeTerm(kDiagnosisView + QLatin1Char('.') + column,
                           FilterTerm::Op::GreaterOrEqual, 1);
    }
    r.title = kRegisterTitle;
    r.templateName = kRegisterTemplate;
    r.locations = SummaryDataLocations();
    r.parameters = forYear();
    r.parameters.insert(QStringLiteral("Diseases"), diseasesLine(ticked));
    r.filter = filter;
    return r;
}

}  // namespace vx
