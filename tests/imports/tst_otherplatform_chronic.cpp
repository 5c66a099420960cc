// Chronic registrations and chronic services from other hospital software:
// their checks, logs and the rows written.

#include "imports/otherplatform/chronicimports.h"
#include "imports/otherplatformfiles.h"
#include "imports/otherworkstation.h"

using namespace exchangetest;
using namespace otherplatformtest;
using namespace vx;

// Each test builds a fresh Site in init and drops it in cleanup, so rows seeded by one test never
// reach the next. Each test drives an import window with scripted answers and then reads the year
// file back.
class TestOtherPlatformChronic : public QObject {
    Q_OBJECT

    std::unique_ptr<Site> site;

    // Opens the window for key, scripts the file choice and then one answer per message box in
    // order, and presses OK. It returns every recorded text after the first, followed by whether
    // OK is still enabled. A missing window gives the single entry "<no window>", so the caller's
    // checks fail on that text. An unfinished script only warns, so the caller's comparisons
    // decide the outcome.
    QStringList run(const QString& key, const QString& zip, const QStringList& answers) {
        FrmImportExport* w = openMode(key);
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

    // Seeds one ChronicPatient row for the card under the given main and sub hospital codes with
    // its Deleted flag, plus a ChronicDiagnosis row with code 9 under the same key. A test can
    // then see whether an import kept or removed a registration and its diagnoses.
    void registration(const QString& main, const QString& sub, const QString& card, int deleted) {
        exec(site->db(),
             "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, "
             "Deleted) VALUES (?, ?, ?, ?)",
             {main, sub, card, deleted});
        exec(site->db(),
             "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
             "ChronicDiseaseCode) VALUES (?, ?, ?, '9')",
             {main, sub, card});
    }

private slots:
    // Runs once before any test, ahead of the first init.
    void initTestCase() { registerWindows(); }
    void init() {
        // Main edition at M1, with one sub hospital N1 of type SUB.
        site = std::make_unique<Site>(kEditionMain, "M1", "MAIN");
        site->addHospital("N1", "SUB", "รพ.N1");
        // Both patients have an empty PrefixName and a Name ending in a blank;
        // registrationsReplaced checks the full name built from these fields.
        for (const char* card : {"1111111111111", "2222222222222"})
            exec(site->db(),
                 "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex) VALUES "
                 "(?, '', 'สมศรี ', 'ใจดี', '2')",
                 {QString(card)});
        // OR IGNORE leaves any ICD10 rows the site already holds. I10 is locked and E11 is open;
        // the service rows name them in lower case as e11 and i10.
        exec(site->db(),
             "INSERT OR IGNORE INTO ICD10 (ICD10Code, IsLocked) VALUES ('E11', 0), ('I10', 1)");
        site->doctor("D1", "หมอหนึ่ง");
        // The last ChronicPayment number for (M1, M1) is 5. The written services are therefore
        // expected at 6 and 7, or at 7 when the year already holds 6.
        exec(site->db(),
             "INSERT INTO GenerateTransaction (TableName, MainHospitalCode, SubHospitalCode, "
             "TransactionNumber) VALUES ('ChronicPayment', 'M1', 'M1', 5)");
    }
    void cleanup() { site.reset(); }

    // The first row names hospital M9 and a card with no patient. The second names doctor DX on
    // disease 1 with no date, disease 2 with a date but no doctor, and disease 3 fully filled. The
    // second shown text must start with the fault message.
    void registrationsLogged() {
        registration("M1", "M1", "1111111111111", 0);
        const QList<Row> rows = {
            {{"MainHospitalCode", "M9"}, {"IDCardNumber", "9999999999999"}},
            {{"MainHospitalCode", "M1"},
             {"IDCardNumber", "1111111111111"},
             {"Disease1", 1},
             {"DoctorCode1", "DX"},
             {"Disease2", 1},
             {"DiagnosisDate2", "2000-12-31"},
             {"Disease3", 1},
             {"DoctorCode3", "D1"},
             {"DiagnosisDate3", "2001-01-01"}},
        };
        const QString zip =
            zipFile(site->path(), "ChronicPatient", otherplatform::ChronicPatientColumns(), rows);
        const QStringList shown = run("FormImportChronicPatient", zip, {"Ok", "Ok"});
        QVERIFY(shown.at(1).startsWith("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '"));
        QVERIFY(logMatches(site->file("TransferLog.txt"), "chronicpatient_faults.log"));
        // The seeded diagnosis is still the only one, so the faulty file neither wrote nor removed
        // anything.
        QCOMPARE(FileDb(site->yearFile()).count("ChronicDiagnosis"), 1);
    }

    // After OK on the question each card holds exactly the file's registration;
    // rows of other hospitals and withdrawn ones go too.
    void registrationsReplaced() {
        // Card 1 has an active (M1, M1) registration and a withdrawn (M1, N1) one; card 2 is
        // registered under another main hospital, M2.
        registration("M1", "M1", "1111111111111", 0);
        registration("M1", "N1", "1111111111111", 1);
        registration("M2", "M2", "2222222222222", 0);
        // Disease2 comes as the string "true" and Disease26 as -1, and both are written, while
        // Disease3 at 0 is not. The second row has no HN, Sex or BirthDate, which the query below
        // shows as '-'.
        const QList<Row> rows = {
            {{"MainHospitalCode", "M1"},
             {"IDCardNumber", "1111111111111"},
             {"HN", "H1"},
             {"Sex", "2"},
             {"BirthDate", "1970-01-02"},
             {"Disease2", "true"},
             {"DoctorCode2", "D1"},
             {"DiagnosisDate2", "2020-05-06"},
             {"Disease26", -1},
             {"DoctorCode26", "D1"},
             {"DiagnosisDate26", "2021-01-01"},
             {"Disease3", 0}},
            {{"MainHospitalCode", "M1"},
             {"IDCardNumber", "2222222222222"},
             {"Disease1", 1},
             {"DoctorCode1", "D1"},
             {"DiagnosisDate1", "2022-02-02"}},
        };
        const QString zip =
            zipFile(site->path(), "ChronicPatient", otherplatform::ChronicPatientColumns(), rows);
        // The question is answered first; the third shown text is the count of registrations taken
        // in.
        const QStringList shown = run("FormImportChronicPatient", zip, {"Ok", "Ok", "Ok"});
        QCOMPARE(shown.at(2), QString("รับทะเบียนผู้ป่วยโรคเรื้อรังเข้า 2 รายการ"));
        // After a successful import, OK is left disabled.
        QCOMPARE(shown.last(), QString("OK disabled"));
        QVERIFY(logMatches(site->file("TransferLog.txt"), "chronicpatient_duplicate.log"));
        FileDb year(site->yearFile());
        // Each card ends with a single (M1, M1) row: the withdrawn N1 row and the M2 row are gone.
        // Rows are written with HospitalType MAIN, EditBy SUPERVISOR and Deleted 0.
        QCOMPARE(year.value("SELECT group_concat(MainHospitalCode || '|' || SubHospitalCode || '|' "
                            "|| IDCardNumber || '|' || IFNULL(HN, '-') || '|' || IFNULL(Sex, '-') "
                            "|| '|' || Name || '|' || HospitalType || '|' || IFNULL(BirthDate, "
                            "'-') || '|' || EditBy || '|' || Deleted, ' / ') FROM (SELECT * FROM "
                            "ChronicPatient ORDER BY IDCardNumber)"),
                 // No outer trim: a missing title leaves a leading blank.
                 QString("M1|M1|1111111111111|H1|2| สมศรี ใจดี|MAIN|1970-01-02|SUPERVISOR|0 / "
                         "M1|M1|2222222222222|-|-| สมศรี ใจดี|MAIN|-|SUPERVISOR|0"));
        // Ordered by the numeric value of the code, card 1 holds diseases 2 and 26 and card 2
        // holds disease 1; every seeded code 9 row is gone.
        QCOMPARE(year.value("SELECT group_concat(IDCardNumber || ':' || ChronicDiseaseCode || ':' "
                            "|| DoctorCode || ':' || DiagnosisDate, ' ') FROM (SELECT * FROM "
                            "ChronicDiagnosis ORDER BY IDCardNumber, CAST(ChronicDiseaseCode AS "
                            "INTEGER))"),
                 QString("1111111111111:2:D1:2020-05-06 1111111111111:26:D1:2021-01-01 "
                         "2222222222222:1:D1:2022-02-02"));
    }

    // The last registration is in the year already: while the question waits
    // another workstation saves at once, and Cancel keeps both the year and
    // that save.
    void yearFreeWhileAskingOnRegistrations() {
        registration("M1", "M1", "2222222222222", 0);
        const Row fresh = {{"MainHospitalCode", "M1"},
                           {"IDCardNumber", "1111111111111"},
                           {"Disease1", 1},
                           {"DoctorCode1", "D1"},
                           {"DiagnosisDate1", "2022-02-02"}};
        // The same registration for card 2222222222222, which is already registered; it comes last
        // in the file.
        const Row registered = with(fresh, {{"IDCardNumber", "2222222222222"}});
        const QString zip = zipFile(site->path(), "ChronicPatient",
                                    otherplatform::ChronicPatientColumns(), {fresh, registered});
        FrmImportExport* w = openMode("FormImportChronicPatient");
        QVERIFY(w);
        vxtest::PromptScript script;
        chooseFile(script, w, zip);
        // The first box gets Ok. The duplicate question that follows gets Cancel, and while it is
        // shown, saveElsewhere writes doctor D9 into the year file.
        script.box("Ok");
        // Starts non-empty, so a hook that never ran fails the comparison with an empty string.
        QString savedElsewhere = "<not tried>";
        script.box("Cancel").whenShown(
            [this, &savedElsewhere] { savedElsewhere = saveElsewhere(site->yearFile(), "D9"); });
        script.box("Ok");
        w->findChild<QPushButton*>("btnOk")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        // The third recorded text must be the duplicate question.
        QVERIFY(script.texts().at(2).startsWith("ข้อมูลซ้ำกรุณาตรวจสอบที่"));
        closeWindow(w);
        QCOMPARE(savedElsewhere, QString());
        FileDb year(site->yearFile());
        // D9 is present, and only the card 2 registration exists, so the import wrote nothing
        // after Cancel.
        QCOMPARE(year.count("Doctor", "DoctorCode = 'D9'"), 1);
        QCOMPARE(year.value("SELECT group_concat(IDCardNumber) FROM ChronicPatient"),
                 QString("2222222222222"));
    }

    // Services ask nothing before they are written: the year is free for
    // another workstation whenever the check ends a read of it, between rows
    // and at its end, even when the last row's lookups found what they sought.
    void yearFreeWhileCheckingServices() {
        // Card 1 is registered, and one active service for it under (M1, N1) is already recorded
        // on 2024-03-05.
        registration("M1", "M1", "1111111111111", 0);
        exec(site->db(),
             "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "IDCardNumber, ServiceDate, Deleted) VALUES (1, 'M1', 'N1', '1111111111111', "
             "'2024-03-05', 0)");
        const Row good = {{"MainHospitalCode", "M1"},
                          {"ServiceHospitalCode", "N1"},
                          {"IDCardNumber", "1111111111111"},
                          {"ServiceDate", "2024-03-06"},
                          {"MedicalFee", 100},
                          {"OthersFee", 0},
                          {"TotalFee", 100},
                          {"DiagnosisCode1", "e11"}};
        // Registered and served that day already: both lookups find a row.
        const Row repeated = with(good, {{"ServiceDate", "2024-03-05"}});
        // refused gathers every non-empty saveElsewhere result; saves counts attempts across both
        // passes and names the doctors DX1, DX2 and so on.
        QStringList refused;
        int saves = 0;
        // Written the first time; the second time the first row is recorded too.
        const struct {
            Row last;
            QString shown;
        } cases[] = {{good, "รับข้อมูลการรักษาผู้ป่วยเรื้อรังเข้า 2 รายการ"},
                     {repeated, "ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '"}};
        // Each pass imports good followed by the case's last row, so the second pass sees good's
        // date already recorded by the first.
        for (const auto& c : cases) {
            const QString zip = zipFile(site->path(), "ChronicPayment",
                                        otherplatform::ChronicPaymentColumns(), {good, c.last});
            // For the lifetime of hook, its callback tries another outside save into the year
            // file. hook.seen() must be above zero in each pass.
            const AtEachCommit hook(DataConnection(), [&] {
                const QString failure =
                    saveElsewhere(site->yearFile(), "DX" + QString::number(++saves));
                if (!failure.isEmpty()) refused << failure;
            });
            // A single Ok answers the only message.
            const QStringList shown = run("FormImportChronicPayment", zip, {"Ok"});
            QVERIFY2(shown.at(0).startsWith(c.shown), qPrintable(shown.at(0)));
            QVERIFY(hook.seen() > 0);
        }
        // No outside save was refused, and the count of DX doctors equals saves, so every attempt
        // landed in the year file.
        QCOMPARE(refused, QStringList());
        QCOMPARE(FileDb(site->yearFile()).count("Doctor", "DoctorCode LIKE 'DX%'"), saves);
    }

    void servicesLoggedOrWritten() {
        // Card 1 has only a withdrawn registration under M2. The year holds an active service on
        // 2024-03-05 and a deleted one on 2024-03-06, both under (M1, N1).
        registration("M2", "M2", "1111111111111", 1);
        exec(site->db(),
             "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "IDCardNumber, ServiceDate, Deleted) VALUES (1, 'M1', 'N1', '1111111111111', "
             "'2024-03-05', 0), (2, 'M1', 'N1', '1111111111111', '2024-03-06', 1)");
        // The fees add up: 100.25 + 0.75 = 101. The only diagnosis is in slot 2, as lower-case
        // e11.
        const Row good = {{"MainHospitalCode", "M1"},
                          {"ServiceHospitalCode", "N1"},
                          {"IDCardNumber", "1111111111111"},
                          {"ServiceDate", "2024-03-06"},
                          {"MedicalFee", 100.25},
                          {"OthersFee", 0.75},
                          {"TotalFee", 101},
                          {"DiagnosisCode2", "e11"}};
        // faulty changes every checked field: hospitals M9 and X1, a card with no registration, a
        // date in 2023, a total of 101.01 that no longer matches the fees, and diagnoses v99 and
        // i10.
        Row faulty = good;
        faulty["MainHospitalCode"] = "M9";
        faulty["ServiceHospitalCode"] = "X1";
        faulty["IDCardNumber"] = "2222222222222";
        faulty["ServiceDate"] = "2023-03-05";
        faulty["TotalFee"] = 101.01;
        faulty["DiagnosisCode1"] = "v99";
        faulty["DiagnosisCode3"] = "i10";
        // duplicate falls on the date of the active recorded service; good falls on the date of
        // the deleted one.
        Row duplicate = good;
        duplicate["ServiceDate"] = "2024-03-05";
        QString zip = zipFile(site->path(), "ChronicPayment",
                              otherplatform::ChronicPaymentColumns(), {faulty, duplicate, good});
        QStringList shown = run("FormImportChronicPayment", zip, {"Ok"});
        QVERIFY(shown.at(0).startsWith("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '"));
        QVERIFY(logMatches(site->file("TransferLog.txt"), "chronicpayment_faults.log"));
        // Only the two seeded services remain, so the file with faults wrote none of its rows,
        // including good.
        QCOMPARE(FileDb(site->yearFile()).count("ChronicPayment"), 2);

        // Two identical rows in one file are both accepted.
        zip = zipFile(site->path(), "ChronicPayment", otherplatform::ChronicPaymentColumns(),
                      {good, good});
        shown = run("FormImportChronicPayment", zip, {"Ok"});
        QCOMPARE(shown.at(0), QString("รับข้อมูลการรักษาผู้ป่วยเรื้อรังเข้า 2 รายการ"));
        FileDb year(site->yearFile());
        // Numbers continue from 5 to 6 and 7. SubHospitalCode comes from ServiceHospitalCode,
        // HospitalType is N1's type SUB, and TotalFee 101 reads back as 101.0.
        QCOMPARE(
            year.value("SELECT group_concat(TransactionNumber || '|' || SubHospitalCode || "
                       "'|' || HospitalType || '|' || ServiceDate || '|' || MedicalFee || '|' "
                       "|| OthersFee || '|' || TotalFee, ' ') FROM (SELECT * FROM "
                       "ChronicPayment WHERE TransactionNumber > 5 ORDER BY TransactionNumber)"),
            QString("6|N1|SUB|2024-03-06|100.25|0.75|101.0 7|N1|SUB|2024-03-06|100.25|0.75|101.0"));
        // The diagnosis from slot 2 is stored as DiagnosisNumber 0, so numbering follows the
        // filled slots rather than the column index.
        QCOMPARE(
            year.value("SELECT group_concat(TransactionNumber || ':' || DiagnosisNumber || ':' "
                       "|| DiagnosisCode, ' ') FROM ChronicDetail"),
            QString("6:0:e11 7:0:e11"));
    }

    // The main series' next number already held under (M1, N1) by a service
    // a merge brought: the import passes over it and leaves it as it was.
    void servicesPassOverNumbersTheYearHolds() {
        // Card 1 is registered under (M1, N1), and service 6 for card 2 already sits under (M1,
        // N1) while the (M1, M1) counter is still at 5.
        registration("M1", "N1", "1111111111111", 0);
        exec(site->db(),
             "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
             "IDCardNumber, ServiceDate, TotalFee, Deleted) VALUES (6, 'M1', 'N1', "
             "'2222222222222', '2024-01-10', 50, 0)");
        const Row service = {{"MainHospitalCode", "M1"},
                             {"ServiceHospitalCode", "N1"},
                             {"IDCardNumber", "1111111111111"},
                             {"ServiceDate", "2024-03-06"},
                             {"MedicalFee", 100},
                             {"OthersFee", 0},
                             {"TotalFee", 100},
                             {"DiagnosisCode1", "e11"}};
        const QString zip = zipFile(site->path(), "ChronicPayment",
                                    otherplatform::ChronicPaymentColumns(), {service});
        QCOMPARE(run("FormImportChronicPayment", zip, {"Ok"}).at(0),
                 QString("รับข้อมูลการรักษาผู้ป่วยเรื้อรังเข้า 1 รายการ"));
        // Service 6 is unchanged and the import took number 7.
        QCOMPARE(FileDb(site->yearFile())
                     .value("SELECT group_concat(TransactionNumber || '|' || IDCardNumber || '|' "
                            "|| ServiceDate || '|' || TotalFee, ' ') FROM (SELECT * FROM "
                            "ChronicPayment ORDER BY TransactionNumber)"),
                 QString("6|2222222222222|2024-01-10|50.0 7|1111111111111|2024-03-06|100.0"));
    }

    void missingTableShowsNoDescriptionForServices() {
        // The archive holds only a table named Other with column A and no rows.
        const QString zip = zipFile(site->path(), "Other", {"A"}, {});
        // The single message carries no description, and OK stays enabled for another try.
        QCOMPARE(run("FormImportChronicPayment", zip, {"Ok"}),
                 (QStringList{"ไม่สามารถนำเข้าข้อมูลได้", "OK enabled"}));
    }
};

QTEST_MAIN(TestOtherPlatformChronic)
#include "tst_otherplatform_chronic.moc"
