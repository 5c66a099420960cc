// The agency's check reports printed from a service year's schema on the
// server, located by the bare year name.

#include "checkfixture.h"
#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "reportfixture.h"
#include "reports/agency/agencyprints.h"
#include "reports/checks/checkviews.h"
#include "reports/checks/frmquerycheckdata.h"
#include "shell/schema/schema.h"
#include "support/testenv.h"

using namespace vx;

namespace {

const QString kYear = "2533";  // a year of this test's own

}  // namespace

class AgencyReportPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void checksPrintFromTheYearSchema();

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void AgencyReportPgTest::initTestCase() {
    if (!vxtest::pgAvailable()) {
        if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
        QSKIP("no PostgreSQL test server");
    }
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionAgency);
    const vxtest::PgServer server = vxtest::pgServer();
    SharedState& s = state();
    s.SqlServerName = server.host;
    s.SqlServerPort = server.port;
    s.DbUser = server.user;
    s.DbPassword = server.password;
    s.SqlDatabaseName = server.database;
    s.YearDbName = kYear;
    s.CurrentServiceYear = "2557";
    s.ServiceYearNumber = 2014;
    s.BuddhistEra = true;
    {
        QSqlDatabase setup =
            OpenPgConnection("setup", PgTargetFromState(server.database, QString()));
        QSqlQuery(setup).exec("SET client_min_messages TO WARNING");
        QVERIFY(QSqlQuery(setup).exec(QString("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(kYear)));
        QString error;
        QVERIFY2(schema::createYearSchemaPg(setup, kYear, &error), qPrintable(error));
    }
    CloseConnection("setup");
    OpenPgConnection(kDataConnection, PgTargetFromState(server.database, kYear));
}

void AgencyReportPgTest::cleanupTestCase() {
    if (!QSqlDatabase::contains(kDataConnection)) return;
    QSqlQuery(DataConnection()).exec("SET client_min_messages TO WARNING");
    QSqlQuery(DataConnection()).exec(QString("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(kYear));
    CloseConnection(kDataConnection);
    state().BuddhistEra = false;
}

void AgencyReportPgTest::checksPrintFromTheYearSchema() {
    QSqlDatabase db = DataConnection();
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
    QCOMPARE(r.locations.first(), kYear);
    QString text = reporttest::renderText(r, out.filePath("hnan.pdf"));
    QVERIFY2(text.contains("ไม่มี HN O'Hara") && !text.contains("OTHER"), qPrintable(text));

    // The month of the stay checks read on the server's dates.
    v.formKey = "FormCheckInpatientAdmit";
    v.month = "05/2557";
    v.hospitalCode.clear();
    r = AgencyPrintRequest(v);
    r.locations = {kYear};
    text = reporttest::renderText(r, out.filePath("admit.pdf"));
    QVERIFY2(text.contains("NOHN") && text.contains("OTHER"), qPrintable(text));

    // The incomplete-data checks print from the same schema.
    CreateMissingCheckViews(db);
    ReportRequest check;
    check.templateName = IncompleteCheckOfOption(0)->templateName;
    check.locations = {kYear};
    text = reporttest::renderText(check, out.filePath("check.pdf"));
    QVERIFY2(text.contains("NOHN") && text.contains("OTHER"), qPrintable(text));
}

QTEST_MAIN(AgencyReportPgTest)
#include "tst_agencyreport_pg.moc"
