// The service summaries of the agency edition, printed from a service year's
// schema on the server.

#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "reportfixture.h"
#include "reports/summary/sumreportprints.h"
#include "support/pgyear.h"
#include "support/testenv.h"

using namespace vx;

namespace {

// Used twice: as the schema that createFreshPgYear makes at the start and dropPgYear removes at
// the end, and as the first location every summary request must carry.
const QString kYear = "2517";  // a year of this test's own

}  // namespace

class SumReportPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void summariesPrintFromTheYearSchema_data();
    void summariesPrintFromTheYearSchema();

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void SumReportPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    folder_ = reporttest::useServerYear(kYear);
    const vxtest::PgServer server = vxtest::pgServer();
    QString error;
    QVERIFY2(vxtest::createFreshPgYear(kYear, &error), qPrintable(error));
    // The data connection targets kYear on the server database, so every insert below lands in the
    // fresh year's schema.
    OpenPgConnection(kDataConnection, PgTargetFromState(server.database, kYear));
    const QSqlDatabase db = DataConnection();
    // Two hospitals' rows of one sub hospital code: names must not double the counts.
    QVERIFY(vxtest::runSql(
        db,
        "INSERT INTO SubHospital (MainHospitalCode, SubHospitalCode, HospitalType, FullName) "
        "VALUES ('M01', 'N01', 'SUB', 'ลูกข่าย O''Hara'), ('M02', 'N01', 'SUB', 'ลูกข่าย O''Hara')"));
    // Of these four visits, only 1 and 2 are counted. Visit 3 carries Status '2' and visit 4 is
    // deleted. The January line is therefore 2 persons, 2 visits, 100+200 = 300.00 social, 50.00
    // patient and 100+250 = 350.00 total, with no 900 or 700 in it. Visit 2, at 23:30 on the 31st,
    // still falls in January.
    QVERIFY(vxtest::runSql(
        db,
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, Name, Status, AdmitDate, TotalSocialPaid, TotalPatientPaid, "
        "TotalOthersPaid, GrandTotal, Deleted) VALUES "
        "(1, 'M01', 'N01', 'C1', 'หนึ่ง', NULL, '2014-01-05 10:00:00', 100, 0, 0, 100, 0), "
        "(2, 'M01', 'N01', 'C2', 'สอง', '0', '2014-01-31 23:30:00', 200, 50, 0, 250, 0), "
        "(3, 'M01', 'N01', 'C1', 'ทำหมัน', '2', '2014-01-06 10:00:00', 900, 0, 0, 900, 0), "
        "(4, 'M01', 'N01', 'C2', 'ลบแล้ว', NULL, '2014-02-06 10:00:00', 700, 0, 0, 700, 1)"));
    // I10 is diagnosis number 0 on visits 1 and 2. The top principal row counts these as 2
    // persons, 2 visits, 300.00 and 350.00. Visit 2 also carries E11 as diagnosis number 1.
    QVERIFY(
        vxtest::runSql(db,
                       "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
                       "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES "
                       "(1, 'M01', 'N01', 'C1', 0, 'I10'), (2, 'M01', 'N01', 'C2', 0, 'I10'), "
                       "(2, 'M01', 'N01', 'C2', 1, 'E11'), (3, 'M01', 'N01', 'C1', 0, 'E11'), "
                       "(4, 'M01', 'N01', 'C2', 0, 'E11')"));
    // I10 maps to chronic code '2' and E11 to '1'. The row for '1' expects 1 person, 1 visit,
    // 200.00 and 250.00. That is visit 2 alone, reached through its second diagnosis, because
    // visits 3 and 4 are left out.
    QVERIFY(vxtest::runSql(
        db,
        "INSERT INTO ICD10 (ICD10Code, Description, IsChronicDisease, ChronicDiseaseCode, "
        "IsLocked) VALUES ('I10', 'Essential hypertension', 1, '2', 0), "
        "('E11', 'Diabetes', 1, '1', 0)"));
    QVERIFY(vxtest::runSql(db,
                           "INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) VALUES "
                           "('1', 'เบาหวาน'), ('2', 'ความดันโลหิตสูง')"));
}

void SumReportPgTest::cleanupTestCase() {
    // The named connection exists only once setup reached OpenPgConnection. If setup stopped
    // earlier, there is nothing to drop the schema through.
    if (!QSqlDatabase::contains(kDataConnection)) return;
    vxtest::dropPgYear(DataConnection(), kYear);
    CloseConnection(kDataConnection);
}

void SumReportPgTest::summariesPrintFromTheYearSchema_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("present");
    QTest::newRow("per-person outpatients")
        << 2
        << QStringList{"N01 ลูกข่าย O'Hara", "01/2014 2 2 300.00 50.00 0.00 350.00",
                       "ผู้ป่วยนอกทั้งปี 2 คน 2 ครั้ง"};
    QTest::newRow("top principal diagnoses")
        << 6 << QStringList{"1 I10 Essential hypertension 2 2 300.00 350.00"};
    QTest::newRow("chronic diseases")
        << 7 << QStringList{"1 2 ความดันโลหิตสูง 2 2 300.00 350.00", "2 1 เบาหวาน 1 1 200.00 250.00"};
}

void SumReportPgTest::summariesPrintFromTheYearSchema() {
    QFETCH(int, option);
    QFETCH(QStringList, present);
    const ReportRequest request = ServiceSummaryRequest(option);
    // The summary must read the schema the rows were written into, not some other location.
    QCOMPARE(request.locations.first(), kYear);
    QTemporaryDir out;
    const QString text = reporttest::renderText(request, out.filePath("summary.pdf"));
    for (const QString& line : present)
        QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
    // This holds for every option: no text may show the Status '2' visit's 900 or the deleted
    // visit's 700.
    QVERIFY2(!text.contains("900.00") && !text.contains("700.00"), qPrintable(text));
}

QTEST_MAIN(SumReportPgTest)
#include "tst_sumreport_pg.moc"
