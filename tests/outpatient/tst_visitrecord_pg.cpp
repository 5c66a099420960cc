/*
 * Runs a visit through save, load, the checks, the list, a resave and delete against a PostgreSQL
 * agency year. initTestCase opens the year kYear in a test program folder, then adds a clerk, the
 * network hospital and J00; cleanupTestCase closes that year. The single test also checks that
 * values come back in the server's own forms, such as ISO timestamps and real numbers.
 */
#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "outpatient/visits/visitchecks.h"
#include "outpatient/visits/visitrecord.h"
#include "support/pgyear.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace vx;
using vxtest::runSql;
using namespace vx::visits;

namespace {

// A year of this test's own, so that the other server tests never meet it.
const QString kYear = "2542";
const QString kMain = "110000001";
const QString kSub = "110000002S";
const QString kCard = "1234567890123";

// Short name for vxtest::pgValue, used for the single-value queries below.
const auto value = &vxtest::pgValue;

}  // namespace

// The agency keeps its years on the server: the visit's save, load, checks,
// list and delete speak its dialect too.
class VisitRecordPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void visitRoadOnTheServer();

private:
    // Made in initTestCase and passed to openPgAgencyYear; it lives for the whole run.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void VisitRecordPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionAgency);
    InitMessages();
    QString error;
    QVERIFY2(vxtest::openPgAgencyYear(kYear, folder_.get(), &error), qPrintable(error));
    QVERIFY(vxtest::addPgClerk("Form12"));
    // This row gives LoadVisit and the visit list a network hospital name to show.
    QVERIFY(runSql(DataConnection(),
                   "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
                   "FullName) VALUES (?, ?, 'SUB', 'รพ.ลูกข่าย')",
                   {kSub, kMain}));
    QVERIFY(
        runSql(DataConnection(),
               "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES ('J00', 'หวัด', 0)"));
    // The installation is set to the main hospital kMain.
    state().ThisSubHospitalCode = kMain;
}

void VisitRecordPgTest::cleanupTestCase() {
    vxtest::closePgAgencyYear(kYear);
}

void VisitRecordPgTest::visitRoadOnTheServer() {
    const QDateTime at(QDate(2024, 3, 14), QTime(10, 0));
    VisitRecord r;
    r.key = {0, kMain, kSub, kCard};
    r.hn = "HN'1";
    r.sex = "2";
    r.birthDate = QDate(1990, 1, 2);
    r.admitDate = at;
    // The empty middle row again leaves diagnosis numbers 0 and 2.
    r.diagnoses = {{"J00", "", "", "D1", ""}, {}, {"J00", "", "", "D1", ""}};
    r.charges = QList<VisitCharge>(kFeeRows);
    // Row 9 holds 123456 social and 1 other, so the totals are 123456 and 123457 hundredths. The
    // server returns the social total as 1234.56.
    r.charges[9] = {123456, 0, 1};
    r.totalSocial = 123456;
    r.grandTotal = 123457;
    QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    QCOMPARE(r.key.number, 1);
    // The server returns its timestamp in ISO form with milliseconds.
    QCOMPARE(value("SELECT AdmitDate FROM OutpatientHdr2"), QString("2024-03-14T10:00:00.000"));
    QCOMPARE(value("SELECT TotalSocialPaid FROM OutpatientHdr2").toDouble(), 1234.56);
    QCOMPARE(value("SELECT string_agg(DiagnosisNumber::text, ',' ORDER BY DiagnosisNumber) FROM "
                   "OutpatientDiagnosisDtl2"),
             QString("0,2"));

    VisitRecord loaded;
    QVERIFY(LoadVisit(r.key, VisitMode::Visit, loaded));
    QCOMPARE(loaded.admitDate, at);
    QCOMPARE(loaded.diagnoses.size(), 2);
    QCOMPARE(loaded.diagnoses.at(0).description, QString("หวัด"));
    QCOMPARE(loaded.charges.at(9).social, 123456);
    QCOMPARE(loaded.subHospitalName, QString("รพ.ลูกข่าย"));

    // The 30-minute bound is inclusive on the server too.
    QVERIFY(HasVisitWithin30Minutes(kCard, at.addSecs(30 * 60), {}));
    QVERIFY(!HasVisitWithin30Minutes(kCard, at.addSecs(31 * 60), {}));
    QVERIFY(!HasVisitWithin30Minutes(kCard, at, r.key));
    // One stored visit on the day plus one gives 2.
    QCOMPARE(ComputeNumOfService(VisitMode::Visit, kCard, kSub, at.date(), {}), 2);
    QVERIFY(FindDuplicate(VisitMode::Visit, kCard, kSub, at, {}));
    QVERIFY(!FindDuplicate(VisitMode::Sterilize, kCard, kSub, at, {}));

    QSqlQuery list(DataConnection());
    // Column 2 of the visit list is the network hospital's name.
    QVERIFY(list.exec(VisitListSql(VisitMode::Visit)));
    QVERIFY(list.next());
    QCOMPARE(list.value(2).toString(), QString("รพ.ลูกข่าย"));

    r.hn = "HN2";
    // Resaving with a new HN updates the one header rather than adding another.
    QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    QCOMPARE(value("SELECT COUNT(*) || HN FROM OutpatientHdr2 GROUP BY HN"), QString("1HN2"));
    QVERIFY(DeleteVisit(r.key, "FormOutpatient2"));
    QCOMPARE(value("SELECT Deleted FROM OutpatientHdr2"), QString("1"));
}

QTEST_MAIN(VisitRecordPgTest)
#include "tst_visitrecord_pg.moc"
