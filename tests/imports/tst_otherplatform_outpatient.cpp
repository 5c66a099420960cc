// Outpatient visits from other hospital software: the frame, the checks and
// their log, the replacement question and the rows written to the year.

#include "exchange/checks/transferlog.h"
#include "imports/otherplatform/outpatientcheck.h"
#include "imports/otherplatformfiles.h"
#include "imports/otherworkstation.h"

#include "core/data/connections.h"
#include "core/data/sqlexec.h"
#include "core/files/thaitext.h"

#include <QProgressBar>
#include <QRegularExpression>

using namespace exchangetest;
using namespace otherplatformtest;
using namespace vx;

namespace {

// Mode key that openMode uses to open the outpatient import window; every test opens the window
// through it.
const QString kKey = "FormImportOutpatient2";
// Expected text of the first box after the file is chosen. runImport's callers compare shown.at(0)
// to it. The missing-file and other-inner-name rows in unusableFiles list a different first box
// instead.
const QString kNotice = "คลิ๊ก 'OK' เพื่อยืนยันการนำเข้าไฟล์";

// Builds one visit row whose totals agree: SocialPaid1 100 plus zero patient and other payments
// gives GrandTotal 100. It uses diagnosis J00 and doctor D1, which seedYear adds unlocked. HN
// comes from the transaction, so "T1" becomes "HN-T1" and each imported row can be found again in
// the year.
Row goodVisit(const QString& transaction, const QString& card, const QString& admit) {
    return {{"TransactionNumber", transaction},
            {"MainHospitalCode", "M1"},
            {"ServiceHospitalCode", "N1"},
            {"IDCardNumber", card},
            {"HN", "HN-" + transaction},
            {"BirthDate", "1980-05-01"},
            {"AdmitDate", admit},
            {"DiagnosisCode1", "J00"},
            {"DoctorCode1", "D1"},
            {"SocialPaid1", 100},
            {"TotalSocialPaid", 100},
            {"TotalPatientPaid", 0},
            {"TotalOthersPaid", 0},
            {"GrandTotal", 100}};
}

}  // namespace

// Drives the import window through scripted message boxes, then reads the year file back. init
// gives every slot a fresh Site seeded by seedYear, and cleanup discards it, so no test sees
// another's rows.
class TestOtherPlatformOutpatient : public QObject {
    Q_OBJECT

    std::unique_ptr<Site> site;
    // Box text expected when the checks fail. It names TransferLog::defaultPath in native
    // separators, so the expected string matches on any platform.
    QString errorBox() const {
        return "ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" + QDir::toNativeSeparators(TransferLog::defaultPath()) +
               "'";
    }

    // Seeds the reference data the checks look up: three patients, ICD10 and ICD9 codes, doctor
    // D1, hospital N2, and the Outpatient counter. New visits are numbered after the counter, so
    // the first imported visit becomes 42.
    void seedYear() {
        // N2 is the only extra hospital seeded. duplicateFile uses it as a transfer target, while
        // faultsAreLogged uses the unseeded X2.
        site->addHospital("N2", "SUB", "รพ.N2");
        for (const char* card : {"1111111111111", "2222222222222", "3333333333333"})
            exec(site->db(),
                 "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex) VALUES "
                 "(?, 'นาย', 'สมชาย', 'ใจดี', '1')",
                 {QString(card)});
        // Z99 is seeded locked (IsLocked 1) and the rest open. faultsAreLogged refers to these
        // codes in lower case and mixed forms.
        for (const auto& [code, locked] :
             QList<std::pair<QString, int>>{{"J00", 0}, {"S061", 0}, {"Z99", 1}, {"W10", 0}})
            exec(site->db(), "INSERT INTO ICD10 (ICD10Code, IsLocked) VALUES (?, ?)",
                 {code, locked});
        // 9999 is seeded locked and 8901 open. Both codes are used in the operation columns of the
        // fault rows.
        exec(site->db(), "INSERT INTO ICD9CM (ICD9Code, IsLocked) VALUES ('8901', 0), ('9999', 1)");
        site->doctor("D1", "หมอหนึ่ง");
        // The series of this installation stands at 41.
        exec(site->db(),
             "INSERT INTO GenerateTransaction (TableName, MainHospitalCode, SubHospitalCode, "
             "TransactionNumber) VALUES ('Outpatient', 'N1', 'N1', 41)");
    }

    // A recorded visit with its service number.
    void recorded(int number, const QString& card, const QString& moment, const QString& status,
                  int numOfService) {
        // Inserts an already recorded live visit (Deleted 0) under M1/N1. An imported row with the
        // same card and AdmitDate is a duplicate of it.
        exec(site->db(),
             "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "IDCardNumber, NumOfService, Status, AdmitDate, Deleted) VALUES (?, 'M1', 'N1', ?, "
             "?, ?, ?, 0)",
             {number, card, numOfService, status, moment});
    }

    // Runs OK on the zip; answers are the boxes after the notice.
    void runImport(const QString& zip, bool tickRepeatLog, const QStringList& answers,
                   QStringList* shown = nullptr, bool* okAfter = nullptr) {
        // Order matters: open the window, let the script choose the zip, set the tick, queue the
        // answers, then click OK. script.finished then proves every queued box was shown.
        FrmImportExport* w = openMode(kKey);
        // QVERIFY returns from this helper only, but the failure still fails the calling test.
        QVERIFY(w);
        vxtest::PromptScript script;
        chooseFile(script, w, zip);
        // Whether this box is ticked decides if duplicates raise a question. cancelOrUntickedBox
        // passes false and answers one box fewer.
        w->findChild<QCheckBox*>("ChkShowRepeatLog")->setChecked(tickRepeatLog);
        // Answers are consumed in the order the boxes appear. Queuing more or fewer than are shown
        // makes script.finished fail.
        for (const QString& answer : answers) script.box(answer);
        w->findChild<QPushButton*>("btnOk")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        // mid(1) drops the first text the script recorded, which belongs to the file choice. That
        // leaves shown.at(0) as the notice.
        if (shown) *shown = script.texts().mid(1);
        if (okAfter) *okAfter = okEnabled(w);
        closeWindow(w);
    }

    // T1 leaves diagnosis 1 empty and gives diagnosis 2 in lower case with an empty cause. It also
    // adds an operation, a money string "100.0000", others paid on fee 3 and a transfer to N2. T2
    // writes its total with a thousands separator, "1,500.00". T3 carries the card and moment of
    // the visits that the tests record beforehand.
    QList<Row> duplicateFile() {
        return {
            with(goodVisit("T1", "1111111111111", "2024-03-05 10:00:00"),
                 {{"DiagnosisCode1", QVariant()},
                  {"DoctorCode1", QVariant()},
                  {"DiagnosisCode2", "j00"},
                  {"CauseCode2", ""},
                  {"DoctorCode2", "D1"},
                  {"ICD9Code1", "8901"},
                  {"OperatingDate1", "2024-03-05 08:00:00"},
                  {"OperatingDoctorCode1", "D1"},
                  {"SocialPaid1", "100.0000"},
                  {"OthersPaid3", 50.5},
                  {"TotalOthersPaid", 50.5},
                  {"GrandTotal", 150.5},
                  {"TransferToHospitalCode", "N2"}}),
            with(goodVisit("T2", "1111111111111", "2024-03-05 12:00:00"),
                 {{"SocialPaid1", 1500}, {"TotalSocialPaid", "1,500.00"}, {"GrandTotal", 1500}}),
            goodVisit("T3", "2222222222222", "2024-03-06 09:00:00"),
        };
    }

private slots:
    void initTestCase() { registerWindows(); }
    // SUB, given here as the site's hospital type, reappears as HospitalType in the imported
    // header row.
    void init() {
        site = std::make_unique<Site>(kEditionNetwork, "N1", "SUB");
        seedYear();
    }
    void cleanup() { site.reset(); }

    // Opens the window and checks its title and that the repeat-log box is visible.
    void menuAndWindow() {
        FrmImportExport* w = openMode(kKey);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("รับข้อมูลการรักษาผู้ป่วยนอกรายบุคคลจากฐานข้อมูลอื่น"));
        QVERIFY(!w->findChild<QCheckBox*>("ChkShowRepeatLog")->isHidden());
        closeWindow(w);
    }

    // The recorded visit of the same moment is replaced once the user agrees;
    // the sterilization of that moment is kept and counted.
    void duplicatesReplacedOnOk() {
        // Visits 7 and 8 both match T3's card and moment, but differ in status and service number.
        recorded(7, "2222222222222", "2024-03-06 09:00:00", "0", 1);
        recorded(8, "2222222222222", "2024-03-06 09:00:00", "2", 2);
        // Writes the rows into an Outpatient table with the other platform's columns and returns
        // the zip path.
        const QString zip = zipFile(site->path(), "Outpatient", otherplatform::OutpatientColumns(),
                                    duplicateFile());
        QStringList shown;
        bool ok = true;
        // The three answers cover the notice, the duplicate question and the final count box.
        runImport(zip, true, {"Ok", "Ok", "Ok"}, &shown, &ok);
        // The log must equal the stored reference log outpatient_duplicate.log.
        QVERIFY(logMatches(site->file("TransferLog.txt"), "outpatient_duplicate.log"));
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0), kNotice);
        QVERIFY(shown.at(1).startsWith("ข้อมูลซ้ำกรุณาตรวจสอบที่  '"));
        QCOMPARE(shown.at(2), QString("รับข้อมูลการรักษาผู้ป่วยนอกเข้า 3 รายการ"));
        // A completed import leaves OK disabled, unlike the failure cases.
        QVERIFY(!ok);
        // The year, read from its file.
        FileDb year(site->yearFile());
        // The inner ORDER BY fixes the order, so "1,0" means visit 7 was deleted and visit 8 kept
        // live.
        QCOMPARE(year.value("SELECT group_concat(Deleted) FROM (SELECT Deleted FROM OutpatientHdr2 "
                            "WHERE TransactionNumber IN (7, 8) ORDER BY TransactionNumber)"),
                 QString("1,0"));
        // Numbers follow the counter 41 in file order. T1 and T2 share a card, so they get
        // services 1 and 2. T3's card already has visits with services 1 and 2, so T3 gets 3.
        QCOMPARE(year.value("SELECT group_concat(TransactionNumber || ':' || HN || ':' || "
                            "NumOfService, ' ') FROM (SELECT * FROM OutpatientHdr2 WHERE "
                            "TransactionNumber >= 42 ORDER BY TransactionNumber)"),
                 QString("42:HN-T1:1 43:HN-T2:2 44:HN-T3:3"));
        // The counter ends at the last number used, 44, not at 41 plus the rows read.
        QCOMPARE(year.value("SELECT TransactionNumber FROM GenerateTransaction WHERE "
                            "TableName = 'Outpatient' AND SubHospitalCode = 'N1'"),
                 QString("44"));
        // Name joins the seeded prefix, name and last name with spaces. Setting
        // TransferToHospitalCode gives ISTRANSF 1 and TRANSF_NO N2. The money strings end up as
        // reals, so "100.0000" becomes 100.0, and CardStartDate stays null.
        QCOMPARE(year.value("SELECT MainHospitalCode || '|' || SubHospitalCode || '|' || "
                            "IDCardNumber || '|' || HospitalType || '|' || Name || '|' || Sex || "
                            "'|' || Status || '|' || BirthDate || '|' || AdmitDate || '|' || "
                            "ISTRANSF || '|' || TRANSF_NO || '|' || TotalSocialPaid || '|' || "
                            "TotalPatientPaid || '|' || TotalOthersPaid || '|' || GrandTotal || "
                            "'|' || UserRecord || '|' || Deleted || '|' || Exported || '|' || "
                            "IFNULL(CardStartDate, '-') FROM OutpatientHdr2 WHERE "
                            "TransactionNumber = 42"),
                 QString("M1|N1|1111111111111|SUB|นาย สมชาย ใจดี|1|0|1980-05-01|2024-03-05 "
                         "10:00:00|1|N2|100.0|0.0|50.5|150.5|SUPERVISOR|0|0|-"));
        // TimeRecord and NewDate receive the same non-null value.
        QCOMPARE(year.value("SELECT TimeRecord = NewDate AND NewDate IS NOT NULL FROM "
                            "OutpatientHdr2 WHERE TransactionNumber = 42"),
                 QString("1"));
        // Without a transfer hospital ISTRANSF is 0 and TRANSF_NO null. "1,500.00" is read as
        // 1500.0.
        QCOMPARE(year.value("SELECT ISTRANSF || '|' || IFNULL(TRANSF_NO, '-') || '|' || "
                            "TotalSocialPaid FROM OutpatientHdr2 WHERE TransactionNumber = 43"),
                 QString("0|-|1500.0"));
        // Only DiagnosisCode2 was filled, yet it is stored as number 0, so numbering counts the
        // filled codes rather than the column index. The lower case "j00" is kept, and the empty
        // cause becomes null.
        QCOMPARE(year.value("SELECT group_concat(DiagnosisNumber || ':' || DiagnosisCode || ':' || "
                            "IFNULL(CauseCode, '-') || ':' || DoctorCode) FROM "
                            "OutpatientDiagnosisDtl2 WHERE TransactionNumber = 42"),
                 QString("0:j00:-:D1"));
        // The operating time 08:00:00 is cut off and only the date is stored.
        QCOMPARE(year.value("SELECT SurgeryNumber || ':' || ICD9Code || ':' || OperatingDate || "
                            "':' || OperatingDoctorCode FROM OutpatientSurgeryDtl2 WHERE "
                            "TransactionNumber = 42"),
                 QString("0:8901:2024-03-05:D1"));
        // Only fees with an amount get a row: fee 1 from SocialPaid1 and fee 3 from OthersPaid3.
        // The CAST sorts the codes as numbers, not text.
        QCOMPARE(year.value("SELECT group_concat(MedicalServiceFeeCode || ':' || SocialPaid || "
                            "':' || PatientPaid || ':' || OthersPaid, ' ') FROM (SELECT * FROM "
                            "OutpatientChargesDtl2 WHERE TransactionNumber = 42 ORDER BY "
                            "CAST(MedicalServiceFeeCode AS INTEGER))"),
                 QString("1:100.0:0.0:0.0 3:0.0:0.0:50.5"));
    }

    // Cancel on the question writes nothing and leaves OK for another try; with
    // the box unticked the duplicates pass without a question.
    void cancelOrUntickedBox() {
        // A single recorded visit that T3 duplicates.
        recorded(7, "2222222222222", "2024-03-06 09:00:00", "0", 1);
        const QString zip = zipFile(site->path(), "Outpatient", otherplatform::OutpatientColumns(),
                                    duplicateFile());
        QStringList shown;
        bool ok = false;
        // Cancel on the duplicate question is followed by the error box. The third answer closes
        // that box.
        runImport(zip, true, {"Ok", "Cancel", "Ok"}, &shown, &ok);
        QCOMPARE(shown.last(), errorBox());
        QVERIFY(ok);
        // Only the recorded visit remains, and it was not marked deleted.
        QCOMPARE(FileDb(site->yearFile()).count("OutpatientHdr2"), 1);
        QCOMPARE(FileDb(site->yearFile()).count("OutpatientHdr2", "Deleted = 1"), 0);

        // Second run with the box unticked: only the notice and the count box appear.
        runImport(zip, false, {"Ok", "Ok"}, &shown, &ok);
        QCOMPARE(shown.last(), QString("รับข้อมูลการรักษาผู้ป่วยนอกเข้า 3 รายการ"));
        // The log holds just its heading and the completion line, with CRLF endings, in
        // Windows-874.
        QCOMPARE(
            readBytes(site->file("TransferLog.txt")),
            EncodeWindows874("การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล\r\n" + kLogComplete + "\r\n"));
        // Visit 7 plus three imported visits make four rows, of which three are live. So visit 7
        // is still replaced, only without asking.
        QCOMPARE(FileDb(site->yearFile()).count("OutpatientHdr2", "Deleted = 0"), 3);
    }

    // A visit that cannot be written rolls back the whole import: the replaced
    // visits stay live and no number is used.
    void failureLeavesTheYear() {
        recorded(7, "2222222222222", "2024-03-06 09:00:00", "0", 1);
        const QString zip = zipFile(site->path(), "Outpatient", otherplatform::OutpatientColumns(),
                                    duplicateFile());
        FrmImportExport* w = openMode(kKey);
        QVERIFY(w);
        vxtest::PromptScript script;
        chooseFile(script, w, zip);
        // Answers the notice; the next box is the duplicate question.
        script.box("Ok");
        // The last visit's patient goes while the question waits; the check
        // holds no transaction and no lock on the year while it asks: another
        // workstation saves at once.
        bool heldWhileAsking = true;
        QString savedElsewhere = "<not tried>";
        // Runs while the question is open. It records whether the data connection is in a write
        // transaction and saves doctor D9 from another workstation. It also removes T3's patient,
        // so writing T3 later fails.
        script.box("Ok").whenShown([this, &heldWhileAsking, &savedElsewhere] {
            heldWhileAsking = InWriteTransaction(DataConnection());
            savedElsewhere = saveElsewhere(site->yearFile(), "D9");
            exec(site->db(), "DELETE FROM Patient WHERE IDCardNumber = '2222222222222'");
        });
        // One more message is expected after the failed write.
        script.message("1");
        w->findChild<QPushButton*>("btnOk")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!heldWhileAsking);
        // An empty result means the other workstation's save was not blocked.
        QCOMPARE(savedElsewhere, QString());
        QVERIFY(okEnabled(w));
        closeWindow(w);
        FileDb year(site->yearFile());
        // Only visit 7 is left and it is still live. The counter is back at 41, yet D9 stays, so
        // the rollback covers the import alone.
        QCOMPARE(year.count("OutpatientHdr2"), 1);
        QCOMPARE(year.count("OutpatientHdr2", "Deleted = 0"), 1);
        QCOMPARE(year.value("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                            "'Outpatient' AND SubHospitalCode = 'N1'"),
                 QString("41"));
        QCOMPARE(year.count("Doctor", "DoctorCode = 'D9'"), 1);
    }

    // Every kind of fault of a visit, its diagnoses and operations, and a
    // duplicate beside a fault: the log lists them, nothing is written.
    void faultsAreLogged() {
        // Recorded visit 7 sits 20 minutes before F2 on the same card, across midnight. Recorded
        // visit 8 has the same card and moment as F5.
        recorded(7, "1111111111111", "2024-03-04 23:50:00", "0", 1);
        recorded(8, "3333333333333", "2024-03-07 09:00:00", "0", 1);
        // F1 changes hospitals, card and totals and adds PatientPaid18. F3 moves the date back
        // into 2023 with a GrandTotal of 99.99. F4 varies diagnosis and operation codes, causes,
        // doctors and dates. F5 is a duplicate with other faults, and F6 is unchanged.
        const QList<Row> rows = {
            with(goodVisit("F1", "9999999999999", "2024-03-05 10:00:00"),
                 {{"MainHospitalCode", "M9"},
                  {"ServiceHospitalCode", "X1"},
                  {"TransferToHospitalCode", "X2"},
                  {"TotalSocialPaid", 100.01},
                  {"GrandTotal", 100.01},
                  {"PatientPaid18", 5}}),
            with(goodVisit("F2", "1111111111111", "2024-03-05 00:10:00"), {}),
            with(goodVisit("F3", "2222222222222", "2023-12-30 00:00:00"), {{"GrandTotal", 99.99}}),
            with(goodVisit("F4", "2222222222222", "2024-03-08 10:00:00"),
                 {{"DiagnosisCode1", "q99"},
                  {"DoctorCode1", "DX"},
                  {"DiagnosisCode2", "j00"},
                  {"DoctorCode2", "DX"},
                  {"DiagnosisCode3", "z99"},
                  {"DoctorCode3", ""},
                  {"DiagnosisCode4", "w10"},
                  {"DoctorCode4", "D1"},
                  {"DiagnosisCode5", "s061"},
                  {"DoctorCode5", "D1"},
                  {"DiagnosisCode6", "S061"},
                  {"CauseCode6", "x59"},
                  {"DoctorCode6", "D1"},
                  {"DiagnosisCode7", "J00"},
                  {"CauseCode7", "a01"},
                  {"DoctorCode7", "D1"},
                  {"DiagnosisCode8", ""},
                  {"DoctorCode8", "D1"},
                  {"ICD9Code1", "1234"},
                  {"OperatingDate1", "2024-03-08"},
                  {"OperatingDoctorCode1", "D1"},
                  {"ICD9Code2", "9999"},
                  {"OperatingDoctorCode2", "DX"},
                  {"ICD9Code3", "8901"},
                  {"OperatingDate3", "2024-03-09 10:00:00"},
                  {"ICD9Code4", "8901"},
                  {"OperatingDate4", "not a date"},
                  {"OperatingDoctorCode4", "D1"},
                  {"ICD9Code5", ""},
                  {"OperatingDate5", "2024-03-08"}}),
            with(goodVisit("F5", "3333333333333", "2024-03-07 09:00:00"),
                 {{"HN", "x"}, {"GrandTotal", 1}}),
            goodVisit("F6", "3333333333333", "2024-03-09 09:00:00"),
        };
        const QString zip =
            zipFile(site->path(), "Outpatient", otherplatform::OutpatientColumns(), rows);
        QStringList shown;
        bool ok = false;
        // Two answers suffice: no duplicate question is asked even though F5 duplicates visit 8.
        runImport(zip, true, {"Ok", "Ok"}, &shown, &ok);
        QVERIFY(logMatches(site->file("TransferLog.txt"), "outpatient_faults.log"));
        QCOMPARE(shown.last(), errorBox());
        QVERIFY(ok);
        // Only the two recorded visits exist, none deleted, so the fault-free F6 is not written
        // either.
        QCOMPARE(FileDb(site->yearFile()).count("OutpatientHdr2"), 2);
        QCOMPARE(FileDb(site->yearFile()).count("OutpatientHdr2", "Deleted = 1"), 0);
    }

    // Ages at their bounds and visits of one person within 30 minutes in the
    // file: the per-visit checks do not run.
    void wholeFileChecks() {
        // A1 and A2, and A3 and A4, pair birth dates a day apart around the age bounds. A5 has no
        // birth date and an unseeded card. P1/P2 are 30 minutes apart and P3/P4 31 minutes. P5/P6
        // share a moment but differ in service hospital. P7/P8 cross midnight, and the two P9 rows
        // repeat a transaction.
        const QList<Row> rows = {
            with(goodVisit("A1", "1111111111111", "2024-01-01 09:00:00"),
                 {{"BirthDate", "2009-12-31"}}),
            with(goodVisit("A2", "2222222222222", "2024-12-31 09:00:00"),
                 {{"BirthDate", "2010-12-31"}}),
            with(goodVisit("A3", "3333333333333", "2024-02-01 09:00:00"),
                 {{"BirthDate", "1874-01-01"}}),
            with(goodVisit("A4", "3333333333333", "2024-02-02 09:00:00"),
                 {{"BirthDate", "1873-12-31"}}),
            with(goodVisit("A5", "9999999999999", "2024-02-03 09:00:00"),
                 {{"BirthDate", QVariant()}}),
            goodVisit("P1", "4444444444444", "2024-03-05 10:00:00"),
            goodVisit("P2", "4444444444444", "2024-03-05 10:30:00"),
            goodVisit("P3", "5555555555555", "2024-03-05 10:00:00"),
            goodVisit("P4", "5555555555555", "2024-03-05 10:31:00"),
            goodVisit("P5", "6666666666666", "2024-03-05 11:00:00"),
            with(goodVisit("P6", "6666666666666", "2024-03-05 11:00:00"),
                 {{"ServiceHospitalCode", "N2"}}),
            goodVisit("P7", "7777777777777", "2024-03-04 23:50:00"),
            goodVisit("P8", "7777777777777", "2024-03-05 00:10:00"),
            goodVisit("P9", "8888888888888", "2024-03-05 10:00:00"),
            goodVisit("P9", "8888888888888", "2024-03-05 10:05:00"),
        };
        const QString zip =
            zipFile(site->path(), "Outpatient", otherplatform::OutpatientColumns(), rows);
        QStringList shown;
        runImport(zip, true, {"Ok", "Ok"}, &shown);
        QVERIFY(logMatches(site->file("TransferLog.txt"), "outpatient_wholefile.log"));
        QCOMPARE(shown.last(), errorBox());
        // Nothing is written when the whole-file checks fail.
        QCOMPARE(FileDb(site->yearFile()).count("OutpatientHdr2"), 0);
    }

    // Files that cannot be imported: the message, the year unchanged, OK kept.
    void unusableFiles_data() {
        // Each row gives the expected boxes in order and whether OK is enabled afterwards.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("okAfter");
        // Without a file no notice comes first; the single box is the error.
        QTest::newRow("no file") << "missing" << QStringList{"ไม่สามารถนำเข้าข้อมูลได้\nเนื่องจากไฟล์ข้อมูล"}
                                 << true;
        QTest::newRow("other inner name") << "inner" << QStringList{"ไม่สามารถนำเข้า ข้อมูลได้"} << true;
        // What is wrong with the file comes first in the clerk's words, naming the
        // zip the clerk chose ({zip}), never its copy in Temp; '*' stands for the
        // engine's own detail.
        const QString chooseAgain = " กรุณาตรวจสอบว่าเลือกไฟล์ถูกต้อง หรือขอไฟล์ใหม่จากผู้ส่ง";
        QTest::newRow("no table") << "table"
                                  << QStringList{kNotice,
                                                 "ไม่สามารถนำเข้าข้อมูลได้\nไฟล์ '{zip}' ไม่มีตาราง "
                                                 "'Outpatient'" +
                                                     chooseAgain}
                                  << true;
        QTest::newRow("no column")
            << "column"
            << QStringList{kNotice,
                           "ไม่สามารถนำเข้าข้อมูลได้\nตาราง 'Outpatient' ในไฟล์ '{zip}' "
                           "ไม่มีคอลัมน์ 'GrandTotal'" +
                               chooseAgain}
            << true;
        QTest::newRow("not a database")
            << "garbage"
            << QStringList{kNotice,
                           "ไม่สามารถนำเข้าข้อมูลได้\nไฟล์ '{zip}' "
                           "ไม่ใช่ฐานข้อมูล Access หรือ SQLite หรือไฟล์เสียหาย" +
                               chooseAgain}
            << true;
        QTest::newRow("torn database") << "torn"
                                       << QStringList{kNotice,
                                                      "ไม่สามารถนำเข้าข้อมูลได้\nไฟล์ '{zip}' "
                                                      "เสียหายหรือไม่ใช่ฐานข้อมูลที่อ่านได้" +
                                                          chooseAgain + " (*)"}
                                       << true;
        QTest::newRow("no visit date")
            << "nodate"
            << QStringList{kNotice,
                           "ไม่สามารถนำเข้าข้อมูลได้\nไม่มีวันที่เข้ารับการรักษา (AdmitDate) ของ "
                           "Transaction เลขที่ N1"}
            << true;
        QTest::newRow("empty table")
            << "empty" << QStringList{kNotice, "รับข้อมูลการรักษาผู้ป่วยนอกเข้า 0 รายการ"} << false;
        QTest::newRow("other zip name")
            << "renamed" << QStringList{kNotice, "รับข้อมูลการรักษาผู้ป่วยนอกเข้า 1 รายการ"} << false;
    }
    // Builds the kind of broken or unusual zip named by the data row, imports it, and compares the
    // boxes. It then checks the year, the log, the transaction state and the chosen file.
    void unusableFiles() {
        QFETCH(QString, kind);
        QFETCH(QStringList, messages);
        QFETCH(bool, okAfter);
        QStringList columns = otherplatform::OutpatientColumns();
        QList<Row> rows;
        QString table = "Outpatient";
        QString zipName = "ZRN_ImportFromOther.zip";
        if (kind == "table") table = "Inpatient";
        // For "inner" the zip is built under Other.zip and later copied to the usual name.
        if (kind == "inner") zipName = "Other.zip";
        if (kind == "column") columns.removeAll("GrandTotal");
        // The row has a null AdmitDate, and its transaction N1 is what the message names.
        if (kind == "nodate")
            rows << with(goodVisit("N1", "1111111111111", ""), {{"AdmitDate", QVariant()}});
        if (kind == "renamed") {
            zipName = "OtherName.zip";
            // Shows that a zip under another outer name still imports its one visit.
            rows << goodVisit("R1", "1111111111111", "2024-03-05 10:00:00");
        }
        QString zip = zipFile(site->path(), table, columns, rows, zipName);
        // Replaces the zip with one holding filler bytes. For "torn" the filler starts with the
        // 16-byte SQLite header, so it looks like SQLite but cannot be read.
        if (kind == "garbage" || kind == "torn") {
            // A file no program of ours writes: damaged on its way.
            const QString inner = site->file("ZRN_ImportFromOther.mdb");
            QFile file(inner);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == "torn") file.write(QByteArray("SQLite format 3\0", 16));
            file.write(QByteArray(5000, '\x5a'));
            file.close();
            QVERIFY(QFile::remove(zip));
            QVERIFY(ZipTransferDatabase(inner, zip));
        } else if (kind == "missing") {
            // Points at a directory that was never created.
            zip = site->file("gone/ZRN_ImportFromOther.zip");
        } else if (kind == "inner") {
            QDir(site->path()).mkpath("x");
            QFile::copy(zip, site->file("x/ZRN_ImportFromOther.zip"));
            zip = site->file("x/ZRN_ImportFromOther.zip");
        }
        FrmImportExport* w = openMode(kKey);
        QVERIFY(w);
        vxtest::PromptScript script;
        // The dialog takes a typed name too, so a missing file can reach OK.
        chooseFile(script, w, zip);
        // One box is answered for each expected message.
        for (int i = 0; i < messages.size(); ++i) script.box();
        w->findChild<QPushButton*>("btnOk")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        const QStringList shown = script.texts().mid(1);
        QCOMPARE(shown.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            // {zip} becomes the path that was chosen, not a temporary copy.
            const QString expected = QString(messages.at(i)).replace("{zip}", zip);
            // Each '*' becomes ".*" between escaped literal parts, anchored at both ends.
            // DotMatchesEverything lets the engine's detail span lines. "X (*)" matches "X (any
            // detail)".
            if (expected.contains('*')) {
                QStringList parts = expected.split('*');
                for (QString& part : parts) part = QRegularExpression::escape(part);
                const QRegularExpression pattern(
                    QRegularExpression::anchoredPattern(parts.join(".*")),
                    QRegularExpression::DotMatchesEverythingOption);
                QVERIFY2(pattern.match(shown.at(i)).hasMatch(), qPrintable(shown.at(i)));
            } else
                QCOMPARE(shown.at(i), expected);
        }
        // True where the import stopped, false for the empty and renamed runs that complete.
        QCOMPARE(okEnabled(w), okAfter);
        if (kind == "empty")
            QCOMPARE(
                readBytes(site->file("TransferLog.txt")),
                EncodeWindows874("การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล\r\n" + kLogComplete + "\r\n"));
        // The renamed run writes its one visit, so it is excluded here.
        if (kind != "renamed") QCOMPARE(FileDb(site->yearFile()).count("OutpatientHdr2"), 0);
        // The check's reading of the year ends with it, passed or failed.
        QVERIFY(!InWriteTransaction(DataConnection()));
        // The chosen zip stays where the user keeps it.
        if (kind != "missing") QVERIFY(QFile::exists(zip));
        closeWindow(w);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output included next is needed for
// its slots to run.
QTEST_MAIN(TestOtherPlatformOutpatient)
#include "tst_otherplatform_outpatient.moc"
