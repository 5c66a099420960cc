// The agency's check reports printed from a service year's schema on the
// server, located by the bare year name.

#include "checkfixture.h"
#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "reportfixture.h"
#include "reports/agency/agencyprints.h"
#include "reports/agency/monthview.h"
#include "reports/checks/checkviews.h"
#include "reports/checks/frmquerycheckdata.h"
#include "reports/query/reportprints.h"
#include "servicefixture.h"
#include "support/pgyear.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QRadioButton>

using namespace vx;

namespace {

// The two service years this test creates at start and drops at the end, each as its own schema on
// the server.
const QString kYear = "2533";  // years of this test's own
const QString kOtherYear = "2527";

// Returns the schema name once for each view in that schema whose lower-cased name is
// mainmonthyear, so a present view gives {schema} and a missing one gives an empty list.
QStringList monthViewsIn(const QString& schema) {
    QSqlQuery q(DataConnection());
    q.prepare(
        "SELECT table_schema FROM information_schema.views WHERE table_schema = ? AND "
        "lower(table_name) = 'mainmonthyear'");
    q.addBindValue(schema);
    QStringList found;
    // A failed query comes back as a single "<error> …" entry, so the caller's QCOMPARE fails and
    // prints the server's message.
    if (!q.exec()) return {"<error> " + q.lastError().text()};
    while (q.next()) found << q.value(0).toString();
    return found;
}

// Renders one agency form for month "05/2557" with the given on-time flag and region code to the
// PDF path, and returns the text read back from it.
QString render(const QString& key, bool onTime, const QString& region, const QString& pdf) {
    AgencyReportValues v;
    v.formKey = key;
    v.month = "05/2557";
    v.onTime = onTime;
    v.regionCode = region;
    return reporttest::renderText(AgencyPrintRequest(v), pdf);
}

}  // namespace

class AgencyReportPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void checksPrintFromTheYearSchema();
    void monthViewBelongsToTheOpenYear();
    void serviceReportsReadTheOnTimeMarks();

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

// The folder is set to the server year before anything else, and both schemas are created fresh so
// no rows from an earlier run remain; the data connection is opened on kYear last.
void AgencyReportPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    folder_ = reporttest::useServerYear(kYear);
    const vxtest::PgServer server = vxtest::pgServer();
    state().BuddhistEra = true;
    for (const QString& year : {kOtherYear, kYear}) {
        QString error;
        QVERIFY2(vxtest::createFreshPgYear(year, &error), qPrintable(error));
    }
    // Only kYear is opened here; kOtherYear is reached through a separate connection in
    // monthViewBelongsToTheOpenYear.
    OpenPgConnection(kDataConnection, PgTargetFromState(server.database, kYear));
}

void AgencyReportPgTest::cleanupTestCase() {
    // If initTestCase stopped before opening the connection, there is nothing to drop or close.
    if (!QSqlDatabase::contains(kDataConnection)) return;
    // Both schemas are dropped through the still-open data connection, so the connection is closed
    // only afterwards.
    for (const QString& year : {kOtherYear, kYear}) vxtest::dropPgYear(DataConnection(), year);
    CloseConnection(kDataConnection);
    state().BuddhistEra = false;
}

void AgencyReportPgTest::checksPrintFromTheYearSchema() {
    QSqlDatabase db = DataConnection();
    // Row 1 has a NULL HN and a name whose apostrophe is doubled for SQL; row 2 has an empty HN
    // and sits under sub-hospital N02.
    QVERIFY(checktest::run(
        db,
        "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, HN, AN, Name, AdmitDate, OutDate, NumberOfDays, Deleted) VALUES "
        "(1, 'M01', 'N01', 'NOHN', NULL, 'A1', 'ไม่มี HN O''Hara', '2014-05-01', "
        "'2014-05-04', 3, 0), "
        "(2, 'M01', 'N02', 'OTHER', '', 'A2', 'โรงพยาบาลอื่น', '2014-05-01', '2014-05-04', 3, 0)"));
    QTemporaryDir out;
    AgencyReportValues v;
    v.formKey = "FormCheckInpatientHNAN";
    v.hospitalCode = "N01";
    ReportRequest r = AgencyPrintRequest(v);
    // The report is located by the bare year name, the same text as the schema name.
    QCOMPARE(r.locations.first(), kYear);
    QString text = reporttest::renderText(r, out.filePath("hnan.pdf"));
    // The N01 filter keeps only row 1, and its name must print with a single apostrophe.
    QVERIFY2(text.contains("ไม่มี HN O'Hara") && !text.contains("OTHER"), qPrintable(text));

    // The month of the stay checks read on the server's dates.
    v.formKey = "FormCheckInpatientAdmit";
    v.month = "05/2557";
    // Without a hospital code, both rows are expected in the admit check.
    v.hospitalCode.clear();
    r = AgencyPrintRequest(v);
    // This form reads three sources from the year schema and a fourth from the system data
    // location.
    QCOMPARE(r.locations, QStringList({kYear, kYear, kYear, SystemDataLocation()}));
    text = reporttest::renderText(r, out.filePath("admit.pdf"));
    QVERIFY2(text.contains("NOHN") && text.contains("OTHER"), qPrintable(text));

    // The incomplete-data window prints from the same schema, by the year's name.
    CreateMissingCheckViews(db);
    FrmQueryCheckData window;
    // Selects the option whose "index" property is 0, the one compared with
    // IncompleteCheckOfOption(0) below.
    for (QRadioButton* option : window.findChildren<QRadioButton*>())
        if (option->property("index").toInt() == 0) option->setChecked(true);
    const ReportRequest check = window.printRequest();
    QCOMPARE(check.templateName, IncompleteCheckOfOption(0)->templateName);
    QCOMPARE(check.locations.first(), kYear);
    text = reporttest::renderText(check, out.filePath("check.pdf"));
    QVERIFY2(text.contains("NOHN") && text.contains("OTHER"), qPrintable(text));
}

void AgencyReportPgTest::monthViewBelongsToTheOpenYear() {
    // The script is checked at the end with silent.finished(), and its report is the failure
    // message.
    vxtest::PromptScript silent;
    const vxtest::PgServer server = vxtest::pgServer();
    // The view is first built in kOtherYear through a temporary connection, which is closed before
    // the checks.
    OpenPgConnection("other", PgTargetFromState(server.database, kOtherYear));
    QVERIFY(EnsureMonthView(QSqlDatabase::database("other")));
    CloseConnection("other");
    QCOMPARE(monthViewsIn(kOtherYear), QStringList{kOtherYear});
    // Creating the view in the other schema must leave kYear without one.
    QCOMPARE(monthViewsIn(kYear), QStringList());

    // The other year's view does not count: the open year gets its own, once.
    for (int run = 0; run < 2; ++run) {
        QVERIFY(EnsureMonthView(DataConnection()));
        QCOMPARE(monthViewsIn(kYear), QStringList{kYear});
    }
    QVERIFY2(silent.finished(), qPrintable(silent.report()));
}

void AgencyReportPgTest::serviceReportsReadTheOnTimeMarks() {
    QSqlDatabase db = DataConnection();
    servicetest::fillBase(db);
    servicetest::fillMonths(db, true);
    QVERIFY(EnsureMonthView(db));
    QSqlQuery marks(db);
    QVERIFY(
        marks.exec("SELECT SubHospitalCode, OnTime FROM MainMonthYear WHERE nMonth = 5 "
                   "ORDER BY SubHospitalCode"));
    QStringList got;
    while (marks.next()) got << marks.value(0).toString() + marks.value(1).toString();
    // Each entry is SubHospitalCode followed by OnTime; for example, "N020" is N02 with OnTime 0.
    QCOMPARE(got, (QStringList{"M011", "N011", "N020"}));

    // One form render: every string in present must appear in the text, and none in absent may
    // appear.
    struct Case {
        QString key;
        bool onTime;
        QString region;
        QStringList present;
        QStringList absent;
    };
    const QList<Case> cases{
        {"FormRptPatientServicePerMonth",
         true,
         "",
         {"ประจำเดือนพฤษภาคม", "รพ. O'Hara", "ล่าช้า", "4,800.00", "รวมทั้งสิ้น 3 รายการ"},
         {"5,000.00", "99,900.00"}},
        {"FormRptPaymentServiceMonth", false, "", {"11.50", "4,800.00", "7.67 ครั้ง"}, {"10.00"}},
        {"FormRptPaymentServiceMonth",
         true,
         "",
         {"เฉพาะข้อมูลที่ส่งตามกำหนด", "10.00", "1,050.00", "4,200.00"},
         {"11.50", "4,800.00"}},
        {"FormRptPaymentServiceYear",
         true,
         "",
         {"24.00", "2,450.00", "1,633.33 บาท"},
         {"99,900.00"}},
        {"FormRptServiceHospitalRegion",
         true,
         "",
         {"ภาคเหนือ", "4,200.00", "รวมทั้งสิ้น 2 รายการ"},
         {"คลินิกใต้", "ภาคใต้"}},
        {"FormRptServiceHospitalRegion", false, "R2", {"ภาคใต้", "คลินิกใต้", "600.00"}, {"ภาคเหนือ"}},
        {"FormRptServiceHospitalRegion", false, "R'2", {"ไม่มีข้อมูลของเดือนนี้"}, {"คลินิกใต้"}},
    };
    QTemporaryDir out;
    // n gives each case its own file, service0.pdf, service1.pdf and so on, so no render
    // overwrites another.
    int n = 0;
    for (const Case& c : cases) {
        const QString text =
            render(c.key, c.onTime, c.region, out.filePath(QString("service%1.pdf").arg(n++)));
        for (const QString& shown : c.present)
            QVERIFY2(text.contains(shown),
                     qPrintable(c.key + ": " + shown + " missing in " + text));
        for (const QString& hidden : c.absent)
            QVERIFY2(!text.contains(hidden), qPrintable(c.key + ": " + hidden + " in " + text));
    }
}

// Expands to the main() that runs the slots above in declaration order, after initTestCase and
// before cleanupTestCase.
QTEST_MAIN(AgencyReportPgTest)
#include "tst_agencyreport_pg.moc"
