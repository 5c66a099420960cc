// Inpatient stays from other hospital software: the checks and their log, the
// replacement of recorded stays and the rows written in one transaction.

#include "exchange/checks/transferlog.h"
#include "imports/otherplatform/inpatientcheck.h"
#include "imports/otherplatformfiles.h"
#include "imports/otherworkstation.h"

using namespace exchangetest;
using namespace otherplatformtest;
using namespace vx;

namespace {

// Window key that every test here opens.
const QString kKey = "FormImportInpatient";

}  // namespace

// A network-edition site at N1 is rebuilt in init for each test. Recorded stays are seeded under
// main hospital M1, and each test checks the year file after driving the import window.
class TestOtherPlatformInpatient : public QObject {
    Q_OBJECT

    std::unique_ptr<Site> site;

    // Adds sub hospital N2 and two patients with prefix นาง, and the codes the good stays use. It
    // sets the (N1, N1) Inpatient counter to 41, so new stays are expected from 42.
    void seedYear() {
        site->addHospital("N2", "SUB", "รพ.N2");
        for (const char* card : {"1111111111111", "2222222222222"})
            exec(site->db(),
                 "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex) VALUES "
                 "(?, 'นาง', 'สมศรี', 'ใจดี', '2')",
                 {QString(card)});
        exec(site->db(), "INSERT INTO ICD10 (ICD10Code, IsLocked) VALUES ('J00', 0), ('S061', 0)");
        exec(site->db(), "INSERT INTO ICD9CM (ICD9Code, IsLocked) VALUES ('8901', 0)");
        exec(site->db(), "INSERT OR IGNORE INTO Ward (WardCode) VALUES ('W1')");
        exec(site->db(),
             "INSERT OR IGNORE INTO DistributionStatus (DistributionStatusCode) VALUES ('1')");
        exec(site->db(),
             "INSERT OR IGNORE INTO DistributionType (DistributionTypeCode) VALUES ('1'), ('4')");
        site->doctor("D1", "หมอหนึ่ง");
        exec(site->db(),
             "INSERT INTO GenerateTransaction (TableName, MainHospitalCode, SubHospitalCode, "
             "TransactionNumber) VALUES ('Inpatient', 'N1', 'N1', 41)");
    }

    // Seeds one InpatientHdr row under main hospital M1 with the given number, sub hospital and
    // Deleted flag, plus diagnosis J00 at number 0. A test can then see whether a superseded stay
    // keeps its detail rows.
    void recordedStay(int number, const QString& hospital, const QString& card, const QString& hn,
                      const QString& an, const QString& admit, const QString& out, int deleted) {
        exec(site->db(),
             "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "IDCardNumber, HN, AN, AdmitDate, OutDate, Deleted) VALUES (?, 'M1', ?, ?, ?, ?, ?, "
             "?, ?)",
             {number, hospital, card, hn, an, admit, out, deleted});
        exec(site->db(),
             "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, "
             "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?, 'M1', ?, "
             "?, 0, 'J00')",
             {number, hospital, card});
    }

    // Returns the texts recorded after the first, then the OK button state. A missing window gives
    // "<no window>" and an unfinished script only warns.
    QStringList run(const QString& zip, const QStringList& answers) {
        FrmImportExport* w = openMode(kKey);
        if (!w) return {"<no window>"};
        vxtest::PromptScript script;
        chooseFile(script, w, zip);
        for (const QString& answer : answers) script.box(answer);
        w->findChild<QPushButton*>("btnOk")->click();
        if (!script.finished()) qWarning() << script.report();
        QStringList shown = script.texts().mid(1);
        shown << (okEnabled(w) ? "OK enabled" : "OK disabled");
        closeWindow(w);
        return shown;
    }

private slots:
    void initTestCase() { registerWindows(); }
    void init() {
        site = std::make_unique<Site>(kEditionNetwork, "N1", "SUB");
        seedYear();
    }
    // Dropping the site after each test keeps seeded stays from leaking into the next one.
    void cleanup() { site.reset(); }

    // Agreed duplicates are superseded (by calendar dates under any hospital, or
    // by hospital, card, HN and AN), and the file's stays are written whole.
    void duplicatesReplacedOnOk() {
        // Stay 7 repeats S1's dates under another hospital. Stay 8 shares S2's hospital, card,
        // HN-S2 and AN-S2. Stay 9 is the same key but already withdrawn.
        recordedStay(7, "N2", "1111111111111", "X", "Y", "2024-03-01", "2024-03-03", 0);
        recordedStay(8, "N1", "2222222222222", "HN-S2", "AN-S2", "2024-02-01", "2024-02-02", 0);
        recordedStay(9, "N1", "2222222222222", "HN-S2", "AN-S2", "2024-01-01", "2024-01-02", 1);
        // S1 fills diagnosis slots 1, 2 and 4, surgery slot 2 and charges 2 and 15. S2 is a
        // same-day stay. S3 has no first diagnosis and is sent to N2 with distribution type 4.
        const QList<Row> rows = {
            with(goodStay("S1", "1111111111111", "2024-03-01", "2024-03-03"),
                 {{"DiagnosisCode1", "s061"},
                  {"CauseCode1", "X59"},
                  {"DiagnosisCode2", "J00"},
                  {"DiagnosisTypeCode2", "2"},
                  {"DiagnosisCode4", "j00"},
                  {"DiagnosisTypeCode4", "3"},
                  {"ICD9Code2", "8901"},
                  {"OperatingDate2", "2024-03-03"},
                  {"OperatingDoctorCode2", "D1"},
                  {"NumberOfDays15", 0},
                  {"BahtPerDay15", 0},
                  {"SocialPaid15", 1500},
                  {"OthersPaid2", 10.25},
                  {"TotalOthersPaid", 10.25},
                  {"GrandTotal", 1510.25}}),
            goodStay("S2", "2222222222222", "2024-03-05", "2024-03-05"),
            with(goodStay("S3", "2222222222222", "2024-04-01", "2024-04-03"),
                 {{"DiagnosisCode1", QVariant()},
                  {"NumberOfDays14", 2},
                  {"NumberOfDays15", 0},
                  {"BahtPerDay14", 750},
                  {"SocialPaid14", 1500},
                  {"SocialPaid15", 0},
                  {"DistributionTypeCode", "4"},
                  {"TransferToHospitalCode", "N2"}}),
        };
        const QString zip =
            zipFile(site->path(), "Inpatient", otherplatform::InpatientColumns(), rows);
        // Ok to the duplicate question, then Ok to the count message.
        const QStringList shown = run(zip, {"Ok", "Ok"});
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.at(0).startsWith("ข้อมูลซ้ำกรุณาตรวจสอบที่  '"));
        QCOMPARE(shown.at(1), QString("รับข้อมูลการรักษาผู้ป่วยในเข้า 3 รายการ"));
        QCOMPARE(shown.at(2), QString("OK disabled"));
        QVERIFY(logMatches(site->file("TransferLog.txt"), "inpatient_duplicate.log"));

        FileDb year(site->yearFile());
        // Stays 7 and 8 are now marked deleted, and 9 stays deleted.
        QCOMPARE(year.value("SELECT group_concat(TransactionNumber || ':' || Deleted, ' ') FROM "
                            "(SELECT * FROM InpatientHdr WHERE TransactionNumber < 40 ORDER BY "
                            "TransactionNumber)"),
                 QString("7:1 8:1 9:1"));
        // The superseded stay keeps its diagnosis row; only its header is marked.
        QCOMPARE(year.count("InpatientDiagnosisDtl", "TransactionNumber = 7"), 1);
        // New stays take 42 to 44 after the counter's 41. NumberOfDays counts both end dates:
        // 2024-03-01 to 2024-03-03 gives 3, and a same-day stay gives 1.
        QCOMPARE(year.value("SELECT group_concat(TransactionNumber || ':' || HN || ':' || "
                            "NumberOfDays || ':' || Deleted, ' ') FROM (SELECT * FROM InpatientHdr "
                            "WHERE TransactionNumber > 40 ORDER BY TransactionNumber)"),
                 QString("42:HN-S1:3:0 43:HN-S2:1:0 44:HN-S3:3:0"));
        // The counter now holds the last number used.
        QCOMPARE(year.value("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                            "'Inpatient' AND SubHospitalCode = 'N1'"),
                 QString("44"));
        // Name joins prefix, first name and last name. TRANSF_NO is NULL, shown as '-', and the
        // totals are as given in the file.
        QCOMPARE(year.value("SELECT MainHospitalCode || '|' || SubHospitalCode || '|' || "
                            "IDCardNumber || '|' || AN || '|' || HospitalType || '|' || Name || "
                            "'|' || Sex || '|' || BirthDate || '|' || AdmitDate || '|' || OutDate "
                            "|| '|' || WardCode || '|' || DoctorPatientCode || '|' || "
                            "DistributionStatusCode || '|' || DistributionTypeCode || '|' || "
                            "IFNULL(TRANSF_NO, '-') || '|' || TotalSocialPaid || '|' || "
                            "TotalOthersPaid || '|' || GrandTotal || '|' || UserRecord FROM "
                            "InpatientHdr WHERE TransactionNumber = 42"),
                 QString("M1|N1|1111111111111|AN-S1|SUB|นาง สมศรี ใจดี|2|1980-05-01|2024-03-01|"
                         "2024-03-03|W1|D1|1|1|-|1500.0|10.25|1510.25|SUPERVISOR"));
        // Stay 42's slots 1, 2 and 4 become numbers 0 to 2. The cause is kept only on the first,
        // and the codes keep the file's case. Stay 44 with no first diagnosis still gets one empty
        // row at 0.
        QCOMPARE(year.value("SELECT group_concat(DiagnosisNumber || ':' || IFNULL(DiagnosisCode, "
                            "'-') || ':' || IFNULL(CauseCode, '-') || ':' || "
                            "IFNULL(DiagnosisTypeCode, '-'), ' ') FROM (SELECT * FROM "
                            "InpatientDiagnosisDtl WHERE TransactionNumber IN (42, 44) ORDER BY "
                            "TransactionNumber, DiagnosisNumber)"),
                 QString("0:s061:X59:- 1:J00:-:2 2:j00:-:3 0:-:-:-"));
        // Surgery slot 2 is stored as SurgeryNumber 0.
        QCOMPARE(year.value("SELECT group_concat(SurgeryNumber || ':' || ICD9Code || ':' || "
                            "OperatingDate) FROM InpatientSurgeryDtl WHERE TransactionNumber = 42"),
                 QString("0:8901:2024-03-03"));
        // Even a stay with no charges in the file gets 17 charge rows.
        QCOMPARE(year.count("InpatientChargesDtl", "TransactionNumber = 43"), 17);
        // Charges 2, 14 and 15 of stays 42 and 44, ordered numerically by code. Code 2 has NULL
        // days and rate, shown as '-'.
        QCOMPARE(year.value("SELECT group_concat(MedicalServiceFeeCode || ':' || "
                            "IFNULL(NumberOfDays, '-') || ':' || IFNULL(BahtPerDay, '-') || ':' || "
                            "SocialPaid || ':' || OthersPaid, ' ') FROM (SELECT * FROM "
                            "InpatientChargesDtl WHERE TransactionNumber IN (42, 44) AND "
                            "MedicalServiceFeeCode IN ('2', '14', '15') ORDER BY "
                            "TransactionNumber, CAST(MedicalServiceFeeCode AS INTEGER))"),
                 QString("2:-:-:0.0:10.25 14:0:0.0:0.0:0.0 15:3:0.0:1500.0:0.0 "
                         "2:-:-:0.0:0.0 14:2:750.0:1500.0:0.0 15:0:500.0:0.0:0.0"));
        // The transfer hospital from the file lands in TRANSF_NO.
        QCOMPARE(year.value("SELECT TRANSF_NO FROM InpatientHdr WHERE TransactionNumber = 44"),
                 QString("N2"));
    }

    // Cancel writes nothing; a stay whose write fails rolls back the whole
    // import, marks and numbering included.
    void cancelOrFailureLeavesTheYear() {
        // Stay 7 under N2 shares S1's dates, so the import asks the duplicate question first.
        recordedStay(7, "N2", "1111111111111", "X", "Y", "2024-03-01", "2024-03-03", 0);
        const QList<Row> rows = {goodStay("S1", "1111111111111", "2024-03-01", "2024-03-03"),
                                 goodStay("S2", "2222222222222", "2024-03-05", "2024-03-06")};
        const QString zip =
            zipFile(site->path(), "Inpatient", otherplatform::InpatientColumns(), rows);
        // After Cancel, the second text must start with the fault message, and OK stays enabled.
        QStringList shown = run(zip, {"Cancel", "Ok"});
        QVERIFY(shown.at(1).startsWith("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '"));
        QCOMPARE(shown.last(), QString("OK enabled"));

        // The second stay's patient goes while the question waits.
        FrmImportExport* w = openMode(kKey);
        QVERIFY(w);
        vxtest::PromptScript script;
        chooseFile(script, w, zip);
        // The patient of S2 is deleted while the question is shown, so S2's write fails after Ok.
        script.box("Ok").whenShown([this] {
            exec(site->db(), "DELETE FROM Patient WHERE IDCardNumber = '2222222222222'");
        });
        script.message("1");
        w->findChild<QPushButton*>("btnOk")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(okEnabled(w));
        closeWindow(w);
        FileDb year(site->yearFile());
        // Stay 7 is still the only stay and is not marked, and the counter is back at 41, so the
        // mark and the numbering were rolled back with the failed write.
        QCOMPARE(year.count("InpatientHdr"), 1);
        QCOMPARE(year.count("InpatientHdr", "Deleted = 0"), 1);
        QCOMPARE(year.value("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                            "'Inpatient' AND SubHospitalCode = 'N1'"),
                 QString("41"));
    }

    // The last stay repeats a recorded one by its numbers and by its dates: while
    // the question waits another workstation saves at once, and Cancel keeps
    // both the year and that save.
    void yearFreeWhileAsking() {
        // Stay 7 matches S2's hospital, card, HN, AN and dates.
        recordedStay(7, "N1", "1111111111111", "HN-S2", "AN-S2", "2024-03-01", "2024-03-03", 0);
        const QList<Row> rows = {goodStay("S1", "2222222222222", "2024-03-05", "2024-03-06"),
                                 goodStay("S2", "1111111111111", "2024-03-01", "2024-03-03")};
        const QString zip =
            zipFile(site->path(), "Inpatient", otherplatform::InpatientColumns(), rows);
        FrmImportExport* w = openMode(kKey);
        QVERIFY(w);
        vxtest::PromptScript script;
        chooseFile(script, w, zip);
        QString savedElsewhere = "<not tried>";
        // Cancel answers the duplicate question, and while it is shown, doctor D9 is saved into
        // the year file from outside the import.
        script.box("Cancel").whenShown(
            [this, &savedElsewhere] { savedElsewhere = saveElsewhere(site->yearFile(), "D9"); });
        script.box("Ok");
        w->findChild<QPushButton*>("btnOk")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(script.texts().at(1).startsWith("ข้อมูลซ้ำกรุณาตรวจสอบที่"));
        closeWindow(w);
        // The outside save returned an empty result and D9 is present; stay 7 is neither replaced
        // nor marked.
        QCOMPARE(savedElsewhere, QString());
        FileDb year(site->yearFile());
        QCOMPARE(year.count("Doctor", "DoctorCode = 'D9'"), 1);
        QCOMPARE(year.count("InpatientHdr"), 1);
        QCOMPARE(year.count("InpatientHdr", "Deleted = 0"), 1);
    }

    // Every kind of fault and the daily rate at its bound; repeats in the file
    // and ages stop before the stays are checked one by one.
    void faultsAreLogged_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QList<Row>>("rows");
        QTest::newRow("stays")
            << "inpatient_faults.log"
            << QList<Row>{
                   with(goodStay("F1", "9999999999999", "2023-03-05", "2023-03-04"),
                        {{"MainHospitalCode", "M9"},
                         {"ServiceHospitalCode", "X1"},
                         {"DoctorPatientCode", "DX"},
                         {"WardCode", "WX"},
                         {"DistributionStatusCode", ""},
                         {"DistributionTypeCode", "4"}}),
                   with(goodStay("F2", "1111111111111", "2024-03-01", "2024-03-05"),
                        {{"DiagnosisCode1", "t12"},
                         {"DiagnosisCode2", "q99"},
                         {"DiagnosisCode3", "w10"},
                         {"DiagnosisTypeCode3", "1"},
                         {"ICD9Code1", "8901"},
                         {"OperatingDate1", "2024-02-29"},
                         {"ICD9Code4", "1234"},
                         {"OperatingDate4", "2024-03-05"},
                         {"OperatingDoctorCode4", "D1"},
                         {"TransferToHospitalCode", "X2"},
                         {"SocialPaid15", 1499.99},
                         {"NumberOfDays14", 1},
                         {"BahtPerDay14", 1},
                         {"TotalSocialPaid", 1500},
                         {"PatientPaid17", 0.01},
                         {"GrandTotal", 1500}}),
                   with(goodStay("F3", "2222222222222", "2024-03-01", "2024-03-03"),
                        {{"CauseCode1", "a01"},
                         {"SocialPaid15", 1600},
                         {"TotalSocialPaid", 1600},
                         {"GrandTotal", 1600}}),
               };
        QTest::newRow("whole file")
            << "inpatient_wholefile.log"
            << QList<Row>{goodStay("R1", "1111111111111", "2024-03-01", "2024-03-03"),
                          goodStay("R2", "1111111111111", "2024-03-01", "2024-03-03"),
                          with(goodStay("A1", "2222222222222", "2024-03-01", "2024-03-03"),
                               {{"BirthDate", "2009-01-01"}}),
                          with(goodStay("A2", "2222222222222", "2024-04-01", "2024-04-03"),
                               {{"BirthDate", "2010-12-31"}}),
                          with(goodStay("A3", "2222222222222", "2024-05-01", "2024-05-03"),
                               {{"BirthDate", "1874-12-31"}}),
                          with(goodStay("A4", "2222222222222", "2024-06-01", "2024-06-03"),
                               {{"BirthDate", "1873-01-01"}})};
    }
    void faultsAreLogged() {
        QFETCH(QString, fixture);
        QFETCH(QList<Row>, rows);
        // Recorded stay 7 for card 2 has the dates 2024-03-01 to 2024-03-03 that F3, A1 and the R
        // rows also use.
        recordedStay(7, "N1", "2222222222222", "x", "y", "2024-03-01", "2024-03-03", 0);
        const QString zip =
            zipFile(site->path(), "Inpatient", otherplatform::InpatientColumns(), rows);
        const QStringList shown = run(zip, {"Ok"});
        QVERIFY(shown.at(0).startsWith("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '"));
        QVERIFY(logMatches(site->file("TransferLog.txt"), fixture));
        // Only the seeded stay remains, so a file with faults writes nothing.
        QCOMPARE(FileDb(site->yearFile()).count("InpatientHdr"), 1);
    }
};

QTEST_MAIN(TestOtherPlatformInpatient)
#include "tst_otherplatform_inpatient.moc"
