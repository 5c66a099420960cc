// Every template of the report index is in the program folder's Report folder
// and prints, through the request its producer hands over, from a year whose
// records the program's own saves wrote. VX_KEEP_PDF keeps the pages.

#include "admin/testyear.h"
#include "core/data/sqlexec.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/summary/exchangesummary.h"
#include "oldprogramfile.h"
#include "reports/agency/agencyprints.h"
#include "reports/agency/monthview.h"
#include "reports/checks/checkviews.h"
#include "reports/layer/reporttemplate.h"
#include "reports/oldregister/frmreportoldchronicregistor.h"
#include "reports/query/reportprints.h"
#include "reports/summary/sumreportprints.h"
#include "savedyear.h"
#include "support/promptscript.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace vx;

namespace {

using Producer = std::function<ReportRequest()>;

// Every query-form producer calls this. The two amounts are passed as text, and the form key alone
// decides the request's template name.
ReportRequest query(const QString& key) {
    QueryReportValues v;
    v.socialPaid = QStringLiteral("0.00");
    v.totalPaid = QStringLiteral("0.00");
    return QueryReportRequest(key, v);
}

// The month is written in the Buddhist era that initTestCase switches on: 01/2567 is January 2024,
// the month of the saved records. chronicPayment and chronicServiceDate are always opposite, so
// serviceDate picks one of the two chronic checks.
ReportRequest agency(const QString& key, bool serviceDate = false) {
    AgencyReportValues v;
    v.formKey = key;
    v.month = QStringLiteral("01/2567");
    v.onTime = false;
    v.chronicPayment = !serviceDate;
    v.chronicServiceDate = serviceDate;
    return AgencyPrintRequest(v);
}

ReportRequest incomplete(int option) {
    ReportRequest r;
    r.title = QStringLiteral("รายงานสรุปข้อมูลที่ไม่สมบูรณ์");
    r.templateName = IncompleteCheckOfOption(option)->templateName;
    // Six locations: the year's data location five times, then the system data location last.
    r.locations = QStringList(5, YearDataLocation()) << SystemDataLocation();
    return r;
}

}  // namespace

class TemplateIndexTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTemplatePrints_data();
    void everyTemplatePrints();
    void registeredPatientsLineOnlyWhenCounted();

private:
    void addExchangeSummary();
    void dischargeStayingPatient();
    static void addRecordsTheChecksFind();
    std::unique_ptr<admintest::TestYear> year_;
    std::unique_ptr<reporttest::OldProgramFile> old_;
    // Created under the system temp folder. Every rendered PDF goes here and is removed with it,
    // unless VX_KEEP_PDF is set.
    QTemporaryDir out_{QDir::tempPath() + QStringLiteral("/vxindex-XXXXXX")};
    QString exchangeData_;
    QString transferFile_;
    // Maps a template name to a function that builds a fresh request. everyTemplatePrints looks
    // each index row up here.
    QMap<QString, Producer> producers_;
};

void TemplateIndexTest::initTestCase() {
    if (qEnvironmentVariableIsSet("VX_KEEP_PDF")) {
        out_.setAutoRemove(false);
        qInfo("pages kept in %s", qPrintable(out_.path()));
    }
    year_ = std::make_unique<admintest::TestYear>(kEditionMain);
    SharedState& s = state();
    s.YearDbName = QStringLiteral("2567");
    s.BuddhistEra = true;
    savedyear::openSavedYear();
    // The records are saved before the check views and the month view are made over the data
    // connection, and before addExchangeSummary exports January.
    addRecordsTheChecksFind();
    CreateMissingCheckViews(DataConnection());
    QVERIFY(EnsureMonthView(DataConnection()));
    // The old program file lies in the year's folder. The OldChronicRegistor producer below
    // captures its path.
    old_ = std::make_unique<reporttest::OldProgramFile>(year_->file(QStringLiteral("old/ZRN.mdb")));
    old_->fill();
    // Must run before the producers are built. The ImportExportInformation producer copies
    // exchangeData_ when it is registered, so calling this later would leave that producer with an
    // empty path.
    addExchangeSummary();

    // query is called once here to read the template name, and again each time the producer runs,
    // so every run builds a new request.
    for (const char* key :
         {"FormOutpatientPerMonth", "FormOutpatient2PerTransaction", "FormSummarizeOutpatient2",
          "FormInpatientPerTransaction", "FormSummarizeInpatient", "FormChronicPatientRegister",
          "FormChronicService", "FormSummarizeChronicDisease", "FormRptInpatientFee",
          "FormRptOutpatientFee"}) {
        const QString k = QString::fromLatin1(key);
        producers_.insert(query(k).templateName, [k] { return query(k); });
    }
    for (const char* key :
         {"FormCheckInpatient180Day", "FormCheckInpatientRoomDay", "FormCheckInpatientSocialPaid",
          "FormCheckInpatientAdmit", "FormCheckInpatientHNAN", "FormCheckOutpatient",
          "FormRptPatientServicePerMonth", "FormRptPaymentServiceMonth",
          "FormRptPaymentServiceYear", "FormRptServiceHospitalRegion"}) {
        const QString k = QString::fromLatin1(key);
        producers_.insert(agency(k).templateName, [k] { return agency(k); });
    }
    // One producer for each value of serviceDate, each filed under the template name its own
    // request carries.
    for (bool serviceDate : {false, true})
        producers_.insert(
            agency(QStringLiteral("FormCheckChronicpayment"), serviceDate).templateName,
            [serviceDate] {
                return agency(QStringLiteral("FormCheckChronicpayment"), serviceDate);
            });
    // Options 0 to 11 match the twelve Incomplete names in the index, and 0 to 7 match the eight
    // summary names. QMap::insert replaces an entry with the same key, so two options sharing a
    // template name would leave only one producer. The count 10 + 10 + 2 + 12 + 8 + 3 gives the
    // index's 45.
    for (int option = 0; option < 12; ++option)
        producers_.insert(incomplete(option).templateName, [option] { return incomplete(option); });
    for (int option = 0; option < 8; ++option)
        producers_.insert(ServiceSummaryRequest(option).templateName,
                          [option] { return ServiceSummaryRequest(option); });
    // From here on the keys are literals, so only the comparison in everyTemplatePrints ties each
    // key to its request's template name.
    producers_.insert(QStringLiteral("ChronicPatientRegister2"),
                      [] { return ChronicRegisterRequest({}, ChronicDiagnosisViewColumns()); });
    const QString oldFile = old_->path();
    producers_.insert(QStringLiteral("OldChronicRegistor"),
                      [oldFile] { return OldChronicRegistorRequest(oldFile); });
    const QString exchangeData = exchangeData_;
    // No title is set, so everyTemplatePrints expects the template file's own title.
    producers_.insert(QStringLiteral("ImportExportInformation"), [exchangeData] {
        ReportRequest r;
        r.templateName = QStringLiteral("ImportExportInformation");
        r.locations = {exchangeData};
        return r;
    });
}

// A stay of more than 180 days, an admission number used twice, a stay without
// diagnosis, a visit without diagnosis and one without charges, two chronic
// services of one day.
void TemplateIndexTest::addRecordsTheChecksFind() {
    using namespace savedyear;
    vx::admissions::AdmissionRecord longStay =
        stay(kMain, kCard2, "นาง สมหญิง รักไทย", kLongAn, QDate(2024, 1, 10), 194, "A09");
    longStay.hn = QStringLiteral("HN-0001");
    longStay.key.idCardNumber = kCard1;
    longStay.charges[0].social = 4000000;
    saveStay(longStay);
    vx::admissions::AdmissionRecord undiagnosed =
        stay(kSub, kCard2, "นาง สมหญิง รักไทย", "AN67-009", QDate(2024, 1, 12), 1, QString());
    undiagnosed.charges[0].social = 50000;
    saveStay(undiagnosed);
    saveVisit(kMain, kCard2, "นาง สมหญิง รักไทย", QDateTime(QDate(2024, 1, 18), QTime(11, 0)),
              vx::visits::VisitMode::Visit, {{20000, 0, 0}}, {});
    saveVisit(kSub, kCard1, "นาย สมชาย ใจดี", QDateTime(QDate(2024, 1, 19), QTime(11, 0)),
              vx::visits::VisitMode::Visit, {}, {"J00"});
    vx::ChronicService again = service(kMain, kCard1, QDate(2024, 2, 10), 10000, 0, {"E11"});
    // QVERIFY returns only from this helper. A failed save is recorded, but the setup steps after
    // it in initTestCase still run.
    QVERIFY(vx::SaveChronicService(again));
}

// Each open, undeleted stay gets a discharge two days after admission and a count of 3 days. For
// example, admitted 12 January, out 14 January, counting both ends.
void TemplateIndexTest::dischargeStayingPatient() {
    QSqlQuery staying = ExecuteSql(
        DataConnection(),
        QStringLiteral("SELECT TransactionNumber, MainHospitalCode, SubHospitalCode, IDCardNumber "
                       "FROM InpatientHdr WHERE OutDate IS NULL AND Deleted = 0"));
    while (staying.next()) {
        vx::admissions::AdmissionRecord stay;
        // The key is filled in the SELECT's column order: transaction number, main hospital code,
        // sub hospital code, then card number.
        stay.key = {staying.value(0).toInt(), staying.value(1).toString(),
                    staying.value(2).toString(), staying.value(3).toString()};
        QVERIFY(vx::admissions::LoadAdmission(stay.key, stay));
        stay.outDate = stay.admitDate.addDays(2);
        stay.numberOfDays = 3;
        // A save with any outcome other than Saved returns from this helper and leaves the
        // remaining stays open.
        QCOMPARE(vx::admissions::SaveAdmission(stay), vx::admissions::SaveOutcome::Saved);
    }
}

// The main hospital's January sent to the agency, and the summary of the file.
// A stay saved without its discharge date belongs to no month and holds every
// month back, so the clerk enters the date first, as the stay's window does.
void TemplateIndexTest::addExchangeSummary() {
    dischargeStayingPatient();
    QVERIFY(QDir().mkpath(year_->file(QStringLiteral("Out"))));
    vxtest::PromptScript script;
    // Two boxes are scripted before the export runs. If the export fails, the script's report and
    // the texts it saw are printed.
    script.box().box();
    ExportRequest r;
    r.scope = TransferScope::All;
    r.month = QDate(2024, 1, 1);
    r.outputFolder = year_->file(QStringLiteral("Out"));
    const ExportOutcome sent = RunMonthlyExport(r);
    QVERIFY2(sent.sent, qPrintable(script.report() + script.texts().join(" | ")));
    // The summary is built from the database file the export wrote, for January and under the main
    // hospital's names.
    const ReportData summary =
        BuildExchangeReport(sent.databasePath, r.month, SummaryNames::MainHospital, true);
    QVERIFY(summary.built);
    exchangeData_ = summary.path;
    // Kept for registeredPatientsLineOnlyWhenCounted, which summarises the same sent file as the
    // receiving side would.
    transferFile_ = sent.databasePath;
}

void TemplateIndexTest::cleanupTestCase() {
    // The old program file lies in the year's folder and is released before the year.
    old_.reset();
    year_.reset();
}

void TemplateIndexTest::everyTemplatePrints_data() {
    QTest::addColumn<QString>("name");
    const QStringList index{"OutpatientPerMonth",
                            "OutpatientPerTransaction",
                            "SummarizeOutpatient2",
                            "InpatientPerTransaction",
                            "SummarizeInPatient",
                            "ChronicPatientRegister",
                            "ChronicService",
                            "ChronicDisease",
                            "InpatientFee",
                            "OutpatientFee",
                            "CheckInpatient180Day",
                            "CheckInpatientRoomDay",
                            "CheckInpatientSocialPaid",
                            "CheckInpatientAdmit",
                            "CheckInpatientHNAN",
                            "CheckOutpatient",
                            "CheckChronicPayment",
                            "CheckChronicServiceDate",
                            "ServiceMonth",
                            "ServiceMainMonth",
                            "ServicePatientYear",
                            "ServiceHospitalRegion",
                            "IncompleteInpatientHdrDiagnosis",
                            "IncompleteInpatientHdrCharges",
                            "IncompleteInpatientDiagnosisDtl",
                            "IncompleteInpatientChargesDtl",
                            "IncompleteInpatientSurgeryDtl",
                            "IncompleteOutpatientHdr2",
                            "IncompleteOutpatientDiagnosisDtl2",
                            "IncompleteOutpatientSurgeryDtl2",
                            "IncompleteOutpatientHdrCharges2",
                            "IncompleteOutpatientChargesDtl2",
                            "IncompleteChronicPatient",
                            "IncompleteChronicDiagnosis",
                            "OldChronicRegistor",
                            "ChronicPatientRegister2",
                            "SumInPatient",
                            "SumOutpatient",
                            "SumOutpatient2",
                            "SumChronicPayment",
                            "Top10Inpatient",
                            "Top10Outpatient",
                            "Top10Surgery",
                            "Top10Chronic",
                            "ImportExportInformation"};
    // Guards the list against a name lost or added by mistake. The producers registered in
    // initTestCase also come to 45.
    QCOMPARE(index.size(), 45);
    for (const QString& name : index) QTest::newRow(qPrintable(name)) << name;
}

void TemplateIndexTest::everyTemplatePrints() {
    QFETCH(QString, name);
    // The template file must exist in the program folder's report folder before the producer is
    // asked for a request.
    const QString path = ReportTemplatePath(state().ReportFolder, name);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    QVERIFY2(producers_.contains(name), qPrintable(name + " has no producer"));
    const ReportRequest request = producers_.value(name)();
    // Catches a producer filed under a literal name whose request names a different template.
    QCOMPARE(request.templateName, name);
    int pages = 0;
    QString text;
    // A template error fails only this row and reports its message. Other exceptions are not
    // caught here.
    try {
        text =
            reporttest::renderText(request, out_.filePath(name + QStringLiteral(".pdf")), &pages);
    } catch (const ReportTemplateError& e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(pages >= 1);
    // A request without a title falls back to the title stored in the template file.
    const QString title = request.title.isEmpty() ? LoadReportTemplate(path).title : request.title;
    QVERIFY2(text.contains(title), qPrintable(title + "\n---\n" + text));
    // The footer must show page 1 of the total.
    QVERIFY2(text.contains(QStringLiteral("หน้า 1 / ")), qPrintable(text));
    // Codes, numbers and captions are printed whole, never cut short.
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
}

// The agency's summary of a received file does not count the register: the
// line of registered patients is left out rather than printed without a number.
void TemplateIndexTest::registeredPatientsLineOnlyWhenCounted() {
    // The summary built at export time counts one registered chronic patient.
    const QString counted = reporttest::renderText(producers_.value("ImportExportInformation")(),
                                                   out_.filePath(QStringLiteral("counted.pdf")));
    QVERIFY2(counted.contains(QStringLiteral("จำนวนผู้ป่วยเรื้อรังที่ลงทะเบียน 1 ราย")),
             qPrintable(counted));
    // The same January file, summarised here as the agency receives it.
    const ReportData received = BuildImportSummary(transferFile_, QDate(2024, 1, 1));
    ReportRequest request;
    request.templateName = QStringLiteral("ImportExportInformation");
    request.locations = {received.path};
    const QString text =
        reporttest::renderText(request, out_.filePath(QStringLiteral("received.pdf")));
    // Amounts still print on the received summary; only the register line is dropped.
    QVERIFY2(text.contains(QStringLiteral("46,185.00")), qPrintable(text));
    // Neither the register caption nor a line ending in the count unit may appear.
    QVERIFY2(!text.contains(QStringLiteral("ลงทะเบียน")) && !text.contains(QStringLiteral(" ราย\n")),
             qPrintable(text));
}

QTEST_MAIN(TemplateIndexTest)
#include "tst_templateindex.moc"
