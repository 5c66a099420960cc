/*
 * Runs the same save, load, duplicate check, list, resave and delete against a PostgreSQL agency
 * year, and is skipped when no server is set up. initTestCase opens a year of the test's own in a
 * temporary program folder and adds a clerk. It also seeds the sub-hospital and the two ICD10
 * codes that the load looks up. One test then walks the whole path on a single record.
 */
#include "core/data/connections.h"
#include "core/state/sharedstate.h"
#include "inpatient/admissions/admissionrecord.h"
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
using namespace vx::admissions;

namespace {

// A year of this test's own, so that the other server tests never meet it.
const QString kYear = "2541";
const QString kMain = "110000001";
const QString kSub = "110000002S";
const QString kCard = "1234567890123";

const auto value = &vxtest::pgValue;

}  // namespace

// The agency corrects admissions on its server: the save, load, duplicate-stay
// check, list and delete speak its dialect too.
class AdmissionRecordPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void admissionRoadOnTheServer();

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void AdmissionRecordPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionAgency);
    InitMessages();
    QString error;
    QVERIFY2(vxtest::openPgAgencyYear(kYear, folder_.get(), &error), qPrintable(error));
    QVERIFY(vxtest::addPgClerk("Form16"));
    QVERIFY(runSql(DataConnection(),
                   "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
                   "FullName) VALUES (?, ?, 'SUB', 'รพ.ลูกข่าย')",
                   {kSub, kMain}));
    QVERIFY(
        runSql(DataConnection(),
               "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES ('T14', 'Injury', 0), "
               "('W01', 'Fall', 0)"));
    // Makes the main hospital this program's own sub-hospital code.
    state().ThisSubHospitalCode = kMain;
}

void AdmissionRecordPgTest::cleanupTestCase() {
    vxtest::closePgAgencyYear(kYear);
}

void AdmissionRecordPgTest::admissionRoadOnTheServer() {
    AdmissionRecord r;
    r.key = {0, kMain, kSub, kCard};
    r.hn = "HN'1";
    r.an = "AN'1";
    r.sex = "2";
    r.birthDate = QDate(1990, 1, 2);
    r.admitDate = QDate(2024, 3, 10);
    r.outDate = QDate(2024, 3, 14);
    r.numberOfDays = 5;
    r.typeCode = "4";
    r.transferTo = "110000003T";
    r.mainDiagnosis = "T14";
    r.causeCode = "W01";
    r.diagnoses = {{}, {"T14", "", "2", ""}};
    r.surgeries = {{"99.99", "", QDate(2024, 3, 11), "D1", ""}};
    // Room fee row: 123456 social plus 1 other, so grandTotal is 123457.
    r.charges[kRoomRow] = {123456, 0, 0, 1};
    r.roomDays = 3;
    r.roomRate = 41152;
    r.totalSocial = 123456;
    r.grandTotal = 123457;
    QCOMPARE(SaveAdmission(r), SaveOutcome::Saved);
    QCOMPARE(r.key.number, 1);
    QCOMPARE(value("SELECT OutDate FROM InpatientHdr"), QString("2024-03-14"));
    // 123456 hundredths is stored as 1234.56.
    QCOMPARE(value("SELECT TotalSocialPaid FROM InpatientHdr").toDouble(), 1234.56);
    // The main diagnosis is 0, and the T14 in grid row 2 keeps number 2 with row 1 blank.
    QCOMPARE(value("SELECT string_agg(DiagnosisNumber::text, ',' ORDER BY DiagnosisNumber) FROM "
                   "InpatientDiagnosisDtl"),
             QString("0,2"));
    QCOMPARE(value("SELECT COUNT(*) FROM InpatientChargesDtl"), QString("17"));
    // roomRate 41152 hundredths is stored under fee 15 as 411.52, which this server prints with
    // four decimals.
    QCOMPARE(value("SELECT NumberOfDays || '/' || BahtPerDay FROM InpatientChargesDtl WHERE "
                   "MedicalServiceFeeCode = '15'"),
             QString("3/411.5200"));

    AdmissionRecord loaded;
    QVERIFY(LoadAdmission(r.key, loaded));
    QCOMPARE(loaded.outDate, QDate(2024, 3, 14));
    QCOMPARE(loaded.causeDescription, QString("Fall"));
    // The loaded grid lists only the one stored diagnosis, without the blank row.
    QCOMPARE(loaded.diagnoses.size(), 1);
    QCOMPARE(loaded.surgeries.at(0).date, QDate(2024, 3, 11));
    QCOMPARE(loaded.charges.at(kRoomRow).social, 123456);
    QCOMPARE(loaded.roomRate, 41152);
    QCOMPARE(loaded.subHospitalName, QString("รพ.ลูกข่าย"));

    DuplicateProbe probe{kCard, r.admitDate, r.outDate, kSub, "", "", {}};
    QVERIFY(FindDuplicateAdmission(probe));
    probe.editing = r.key;
    QVERIFY(!FindDuplicateAdmission(probe));
    probe = {kCard, r.admitDate, {}, kSub, "HN'1", "AN'1", {}};
    QVERIFY(FindDuplicateAdmission(probe));

    QSqlQuery list(DataConnection());
    QVERIFY(list.exec(AdmissionListSql()));
    QVERIFY(list.next());
    QCOMPARE(list.value(2).toString(), QString("รพ.ลูกข่าย"));

    r.hn = "HN2";
    QCOMPARE(SaveAdmission(r), SaveOutcome::Saved);
    // The resave with a new HN updates the single header row rather than adding one.
    QCOMPARE(value("SELECT COUNT(*) || HN FROM InpatientHdr GROUP BY HN"), QString("1HN2"));
    QVERIFY(DeleteAdmission(r.key, "FormInpatient"));
    QCOMPARE(value("SELECT Deleted FROM InpatientHdr"), QString("1"));
    // Once the record is deleted, the same card and dates no longer count as a duplicate.
    QVERIFY(!FindDuplicateAdmission({kCard, r.admitDate, r.outDate, kSub, "", "", {}}));
}

QTEST_MAIN(AdmissionRecordPgTest)
#include "tst_admissionrecord_pg.moc"
