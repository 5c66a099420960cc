/*
 * Tests the monthly export, which packs a month of the year database into a zip, delivers it to a
 * chosen folder and keeps a copy in SentData. Each test builds a Site (network edition "N1" or
 * main edition "M1") with the fill helpers, scripts the message boxes it expects with
 * PromptScript, runs RunMonthlyExport and then opens the delivered zip with ExtractTransferFile to
 * count its rows. Refusal tests damage the year with raw SQL first and snapshot it. They then
 * check that nothing was zipped, delivered or marked, and that the clerk's message lists each
 * offending row. Every test that extracts a file removes it again with RemoveTransferFiles so the
 * work folder ends empty.
 */
#include "chronic/services/servicerecord.h"
#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "exchange/checks/exportcheck.h"
#include "exchange/checks/transferlog.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/transfer/transferfile.h"
#include "exchangesites.h"
#include "support/promptscript.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using namespace exchangetest;

namespace {

// The first day of the month every request asks for; the expected zip names and
// TransferDescription.Month all derive from it.
const QDate kMarch(2024, 3, 1);

// Raw bytes, so the log comparisons below also check the encoding and the CRLF line ends.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Every entry of a folder, hidden ones included, recursively, relative to it.
QStringList listing(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    // Sorted so that comparing against a literal list does not depend on the order in which the
    // iterator walks the tree.
    out.sort();
    return out;
}

// The code is left empty for the Network, All and Supra scopes; only the One scope is given a
// hospital code here.
ExportRequest request(TransferScope scope, const QString& folder, const QString& code = {}) {
    ExportRequest r;
    r.scope = scope;
    r.month = kMarch;
    r.outputFolder = folder;
    r.hospitalCode = code;
    return r;
}

// The network hospital's month: live and deleted rows of March, rows of
// other months that must stay home.
void fillNetworkMonth(Site& n) {
    n.doctor("D1", "หมอหนึ่ง");
    n.doctor("D2", "หมอสอง");
    n.visit(1, "N1", "1111111111111", "2024-03-05 10:00:00");
    // The trailing 1 makes this March visit a deleted one: it still travels, as the file's
    // "Deleted = 1" count of 1 shows, so the main hospital learns of the deletion.
    n.visit(2, "N1", "2222222222222", "2024-03-06 09:00:00", "0", 1);
    // An April visit, so the March file carries 2 visits, not 3.
    n.visit(3, "N1", "3333333333333", "2024-04-01 08:00:00");
    // A deleted March stay; stay 2 runs into April and is not carried, leaving InpatientHdr at 1
    // row in the file.
    n.stay(1, "N1", "1111111111111", "2024-03-01", "2024-03-10", 1);
    n.stay(2, "N1", "2222222222222", "2024-03-30", "2024-04-02");
    n.chronicService(1, "N1", "1111111111111", "2024-03-07");
    // February's service stays home, leaving 1 ChronicPayment row in the March file.
    n.chronicService(2, "N1", "1111111111111", "2024-02-28");
    // Gives the file its single GenerateTransaction row.
    n.numbering("Outpatient", "N1", 4);
}

void fillMainMonth(Site& m) {
    // Three sub hospitals: N1 and N2 of type SUB, T1 of type SUPRA, so the All, Supra and One
    // scopes each pick a different subset.
    m.addHospital("N1", "SUB", "รพ.ลูกข่ายหนึ่ง");
    m.addHospital("N2", "SUB", "รพ.ลูกข่ายสอง");
    m.addHospital("T1", "SUPRA", "รพ.ระดับสูง");
    // The 7-digit code of M1 starts every central zip name, for example
    // "1234567(M1)_03_2567_All.zip".
    exec(m.db(),
         "INSERT INTO HospitalCodeTrans (HospitalCode9Digit, HospitalCode7Digit) VALUES "
         "('M1', '1234567')");
    m.doctor("D1", "หมอหนึ่ง");
    // The main hospital's own March visit, counted under SubHospitalCode M1 in the All scope.
    m.visit(1, "M1", "1111111111111", "2024-03-05 10:00:00", "0", 0, 100, "MAIN");
    m.visit(1, "N1", "2222222222222", "2024-03-05 11:00:00");
    m.visit(1, "T1", "3333333333333", "2024-03-05 12:00:00", "0", 0, 100, "SUPRA");
    // The last argument leaves this N1 visit already marked exported. That is why the year always
    // has one marked row more than the rows in scope whenever N1 is out of scope.
    m.visit(2, "N1", "4444444444444", "2024-03-09 12:00:00", "0", 1, 100, "SUB", 1);
    // N2's only visit is in April, so N2 contributes a SubHospital row but no visit to the March
    // file.
    m.visit(1, "N2", "5555555555555", "2024-04-05 12:00:00");
    m.stay(1, "T1", "3333333333333", "2024-03-01", "2024-03-03", 0, 500, "SUPRA");
    // The chronic service later tests damage; it belongs to N2, so only All-scope exports carry
    // it.
    m.chronicService(1, "N2", "5555555555555", "2024-03-07");
    // Deleted, and so out of every clerk's reach: its date of no month holds
    // no month back.
    m.stay(2, "N1", "6666666666666", "2024-03-01", "today", 1);
    // Numbering rows for the per-hospital transaction counters, for N1 and T1.
    m.numbering("Outpatient", "N1", 3);
    m.numbering("Outpatient", "T1", 2);
}

// The completion of a central month holding fillMainMonth's deleted stay of
// no month: the month is sent, and the clerk told the deletion stays home.
const QString kSentWithDeletedStay =
    "การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว\n"
    "รายการที่ลบแล้วต่อไปนี้ไม่อยู่ในเดือนใดของปีการให้บริการ จึงไม่ได้ส่งไป "
    "และส่วนกลางจะไม่ทราบว่ารายการถูกลบ:\n"
    "- ตาราง InpatientHdr รายการ TransactionNumber 2, MainHospitalCode M1, SubHospitalCode N1, "
    "IDCardNumber 6666666666666 คอลัมน์ OutDate มีค่า 'today' ซึ่งไม่ใช่วันที่";

}  // namespace

// Each slot stands alone: it builds its own Site, scripts its own prompts and cleans the files it
// extracted.
class MonthlyExportTest : public QObject {
    Q_OBJECT
private slots:
    // Runs the network export under both settings of the system calendar flag; both rows expect
    // the same zip name and the same Month text.
    void networkFileCarriesTheMonth_data() {
        QTest::addColumn<bool>("buddhistEra");
        QTest::newRow("gregorian system calendar") << false;
        QTest::newRow("buddhist system calendar") << true;
    }
    // A network export delivered into the work folder itself must leave the zip both there and in
    // SentData, and carry exactly the March rows.
    void networkFileCarriesTheMonth() {
        QFETCH(bool, buddhistEra);
        Site n(kEditionNetwork, "N1", "SUB");
        // Set before the fill, so rows and export both see the same calendar setting.
        state().BuddhistEra = buddhistEra;
        fillNetworkMonth(n);
        vxtest::PromptScript script;
        // One box is expected: the completion message. script.finished fails if a scripted box was
        // not shown or an unscripted one was.
        script.box();
        // Delivered into the work folder itself: the clean-up must leave it there.
        const ExportOutcome outcome =
            RunMonthlyExport(request(TransferScope::Network, n.file("Temp")));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().icon, QString("information"));
        QCOMPARE(script.last().text, QString("การส่งข้อมูลไปยังโรงพยาบาลหลักเรียบร้อยแล้ว"));
        QVERIFY(outcome.sent);
        // Both the delivered zip and the SentData copy must exist and pass infoZipAccepts.
        for (const QString& zip :
             {n.file("Temp/N1_03_2567.zip"), n.file("SentData/N1_03_2567.zip")}) {
            QVERIFY2(QFile::exists(zip), qPrintable(zip));
            QVERIFY(infoZipAccepts(zip));
        }
        // The SentData copy is opened, showing the kept copy is a whole transfer file in its own
        // right.
        const auto opened = ExtractTransferFile(n.file("SentData/N1_03_2567.zip"), n.file("Temp"));
        QVERIFY(opened);
        FileDb file(opened->databasePath);
        // Per table row counts for the two March visits, the deleted stay and the March chronic
        // service. SubHospital and ChronicPatient travel as empty tables.
        const QList<std::pair<QString, int>> expected = {{"Doctor", 2},
                                                         {"OutpatientHdr2", 2},
                                                         {"OutpatientDiagnosisDtl2", 2},
                                                         {"OutpatientChargesDtl2", 4},
                                                         {"InpatientHdr", 1},
                                                         {"InpatientDiagnosisDtl", 1},
                                                         {"ChronicPayment", 1},
                                                         {"ChronicDetail", 1},
                                                         {"GenerateTransaction", 1},
                                                         {"SubHospital", 0},
                                                         {"ChronicPatient", 0},
                                                         {"TransferDescription", 1}};
        for (const auto& [table, rows] : expected)
            QVERIFY2(file.count(table) == rows, qPrintable(table));
        QCOMPARE(file.count("OutpatientHdr2", "Deleted = 1"), 1);
        QCOMPARE(file.count("InpatientHdr", "Deleted = 1 AND TransactionNumber = 1"), 1);
        // One TransferDescription row, fields joined with '|', with a null Description shown as
        // "<null>". The main hospital code M1 appears although the site itself is N1.
        QCOMPARE(
            file.value("SELECT Month || '|' || MainHospitalCode || '|' || MainHospitalName || '|' "
                       "|| SubHospitalCode || '|' || SubHospitalName || '|' || HospitalType || '|' "
                       "|| COALESCE(Description, '<null>') FROM TransferDescription"),
            QString("01/03/2567|M1|รพ.แม่ข่าย|N1|รพ.N1|SUB|<null>"));
        // Closed first so the extracted database is not held open while RemoveTransferFiles
        // deletes it.
        file.db().close();
        RemoveTransferFiles(opened->databasePath);
        // The export's own working database is removed too, so Temp holds only the delivered zip.
        RemoveTransferFiles(outcome.databasePath);
    }

    // June has no rows at all, yet the file still carries both doctors, the numbering row and its
    // description.
    void emptyMonthStillMakesAWholeFile() {
        Site n(kEditionNetwork, "N1", "SUB");
        fillNetworkMonth(n);
        vxtest::PromptScript script;
        script.box();
        // Delivered straight into SentData, where the extraction below reads it.
        ExportRequest r = request(TransferScope::Network, n.file("SentData"));
        r.month = QDate(2024, 6, 1);
        QVERIFY(RunMonthlyExport(r).sent);
        const auto opened = ExtractTransferFile(n.file("SentData/N1_06_2567.zip"), n.file("Temp"));
        QVERIFY(opened);
        FileDb file(opened->databasePath);
        QCOMPARE(file.count("Doctor"), 2);
        QCOMPARE(file.count("GenerateTransaction"), 1);
        QCOMPARE(file.count("TransferDescription"), 1);
        for (const QString table : {"OutpatientHdr2", "InpatientHdr", "ChronicPayment"})
            QCOMPARE(file.count(table), 0);
    }

    // For each central scope: the hospital code passed, the zip name and Description it yields,
    // the hospitals whose rows travel, and the completion text.
    void centralScopes_data() {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("hospitals");  // whose rows travel and are marked
        QTest::addColumn<QString>("sent");           // the completion message
        const QString sent = "การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว";
        QTest::newRow("all") << int(TransferScope::All) << ""
                             << "1234567(M1)_03_2567_All.zip"
                             << "ALL" << QStringList{"M1", "N1", "N2", "T1"}
                             << kSentWithDeletedStay;
        // Only the Supra row expects the plain completion: the deleted stay of no month belongs to
        // N1, which the Supra scope leaves out.
        QTest::newRow("supra") << int(TransferScope::Supra) << ""
                               << "1234567(M1)_03_2567_Supra.zip"
                               << "SUPRA" << QStringList{"T1"} << sent;
        QTest::newRow("one") << int(TransferScope::One) << "N1"
                             << "1234567(M1)_03_2567_N1.zip"
                             << "SELECT" << QStringList{"N1"} << kSentWithDeletedStay;
    }
    // A central export of each scope must carry only the in-scope rows of March and mark only
    // those in the year.
    void centralScopes() {
        QFETCH(int, scope);
        QFETCH(QString, code);
        QFETCH(QString, zip);
        QFETCH(QString, description);
        QFETCH(QStringList, hospitals);
        QFETCH(QString, sent);
        Site m(kEditionMain, "M1", "MAIN");
        fillMainMonth(m);
        vxtest::PromptScript script;
        // Two boxes: the first has the caption "Please Wait", and the last carries the completion
        // text.
        script.box().box();
        QStringList captions;
        ExportRequest r = request(TransferScope(scope), m.file("SentData"), code);
        // Every progress caption is kept, so the test can require that the
        // "EndGenerateTransaction" step was reported.
        r.progress = [&captions](const QString& c) { captions << c; };
        QVERIFY(RunMonthlyExport(r).sent);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.shown().at(0).caption, QString("Please Wait"));
        QCOMPARE(script.last().text, sent);
        QVERIFY(captions.contains("EndGenerateTransaction"));
        QVERIFY(infoZipAccepts(m.file("SentData/" + zip)));
        const auto opened = ExtractTransferFile(m.file("SentData/" + zip), m.file("Temp"));
        QVERIFY(opened);
        FileDb file(opened->databasePath);
        // For the "all" row this becomes "SubHospitalCode IN ('M1','N1','N2','T1')".
        const QString in = "SubHospitalCode IN ('" + hospitals.join("','") + "')";
        QCOMPARE(file.count("Doctor"), 1);
        // For "all" this is 4: M1's visit, N1's two and T1's; N2's April visit is excluded by the
        // date bound.
        QCOMPARE(file.count("OutpatientHdr2"),
                 m.count("OutpatientHdr2", in + " AND AdmitDate < '2024-04-01'"));
        QCOMPARE(file.count("OutpatientHdr2", "NOT " + in), 0);
        // One SubHospital row per hospital in scope, M1 included in "all".
        QCOMPARE(file.count("SubHospital"), hospitals.size());
        // Only T1's stay travels; N1's deleted stay with OutDate 'today' is in no month and stays
        // home.
        QCOMPARE(file.count("InpatientHdr"), hospitals.contains("T1") ? 1 : 0);
        // The file carries the marks as they stood; the year is marked in scope only.
        QCOMPARE(file.count("OutpatientHdr2", "Exported = 1"), hospitals.contains("N1") ? 1 : 0);
        // Worked for "supra": T1's one visit plus N1's pre-marked visit gives 2 marked rows. For
        // "one" (N1) it is N1's 2, with nothing added.
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1"),
                 m.count("OutpatientHdr2", in + " AND AdmitDate < '2024-04-01'") +
                     (hospitals.contains("N1") ? 0 : 1));
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1 AND AdmitDate >= '2024-04-01'"), 0);
        // Description comes from the scope, while HospitalType and SubHospitalCode are always the
        // main hospital's own "MAIN" and "M1".
        QCOMPARE(
            file.value(
                "SELECT Description || HospitalType || SubHospitalCode FROM TransferDescription"),
            description + "MAINM1");
    }

    // A central All export with the service year set to 2004 after the fill: no per-visit header
    // or diagnosis row travels, 8 charge rows do, and no mark is added to the year.
    void centralFileOfAMonthlyTotalsYear() {
        Site m(kEditionMain, "M1", "MAIN");
        fillMainMonth(m);
        state().ServiceYearNumber = 2004;
        vxtest::PromptScript script;
        script.box().box();
        QVERIFY(RunMonthlyExport(request(TransferScope::All, m.file("SentData"))).sent);
        const auto opened =
            ExtractTransferFile(m.file("SentData/1234567(M1)_03_2567_All.zip"), m.file("Temp"));
        QVERIFY(opened);
        FileDb file(opened->databasePath);
        QCOMPARE(file.count("OutpatientHdr2"), 0);
        QCOMPARE(file.count("OutpatientDiagnosisDtl2"), 0);
        QCOMPARE(file.count("OutpatientChargesDtl2"), 8);
        // Still only the visit marked by fillMainMonth, so this export marks nothing.
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1"), 1);
    }

    // The duplicate check before export passes silently with no pair, and stops on Cancel when two
    // live visits share patient and time.
    void checkBeforeExport() {
        Site n(kEditionNetwork, "N1", "SUB");
        state().BuddhistEra = true;
        n.stay(1, "N1", "1111111111111", "2024-03-01", "2024-03-03");
        // A live and a deleted stay with the same patient and dates are not counted as a pair.
        n.stay(2, "N1", "1111111111111", "2024-03-01", "2024-03-03", 1);  // one live stay: no pair
        vxtest::PromptScript script;
        // No box is scripted, so passing also proves nothing was asked.
        QVERIFY(CheckDuplicatesBeforeExport(kMarch));
        QVERIFY(script.finished());
        // With no duplicates the log holds just one line, encoded as Windows-874 and ended with
        // CRLF.
        QCOMPARE(readAll(n.file("TransferLog.txt")), EncodeWindows874("   - บันทึกสมบูรณ์") + "\r\n");
        n.visit(1, "N1", "1111111111111", "2024-03-05 10:00:00");
        // Visits 1 and 2 share patient and time in March, making the pair; visit 3 is in April.
        n.visit(2, "N1", "1111111111111", "2024-03-05 10:00:00");
        n.visit(3, "N1", "1111111111111", "2024-04-05 10:00:00");
        // The question is answered Cancel, which makes the check return false.
        script.box("Cancel");
        QVERIFY(!CheckDuplicatesBeforeExport(kMarch));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().caption, QString("Export"));
        QCOMPARE(script.last().text, "พบข้อมูลซ้ำ กรุณาตรวจสอบที่ " + TransferLog::defaultPath() +
                                         "' \nต้องการนำส่งข้อมูลทั้งหมด ");
        // The log's full content must match the fixture byte for byte.
        QCOMPARE(readAll(TransferLog::defaultPath()),
                 readAll(vxtest::fixturesFolder() + "/exchange/transferlog_export.txt"));
    }

    // A delivery into a folder that does not exist must fail with a message, leave SentData empty
    // and mark no row.
    void failedDeliverySendsAndMarksNothing() {
        Site m(kEditionMain, "M1", "MAIN");
        fillMainMonth(m);
        vxtest::PromptScript script;
        script.box().box();
        const ExportOutcome outcome =
            RunMonthlyExport(request(TransferScope::All, m.file("no such folder")));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!outcome.sent);
        QCOMPARE(script.last().icon, QString("critical"));
        // The folder that is not there is named, with what to do, in the clerk's words.
        QCOMPARE(script.last().text,
                 "การส่งข้อมูลไปยังส่วนกลางถูกยกเลิก\nไม่สามารถเขียนไฟล์ 1234567(M1)_03_2567_All.zip "
                 "ลงในโฟลเดอร์ " +
                     m.file("no such folder") +
                     " ได้ กรุณาตรวจสอบว่ามีโฟลเดอร์นี้ มีสิทธิ์เขียน และมีพื้นที่ว่างพอ แล้วลองอีกครั้ง");
        // No copy is kept in SentData when delivery fails.
        QVERIFY(QDir(m.file("SentData")).isEmpty());
        // Still only the row fillMainMonth marked.
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1"), 1);
    }

    // Values that no save writes but an import or an earlier merge may have
    // left in the year: the agency would refuse the whole month for one of
    // them, so the export lists them before it zips, delivers or marks.
    void centralExportRefusesValuesTheAgencyWouldRefuse_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text in a fee")
            << "UPDATE ChronicPayment SET TotalFee = 'abc'"
            << "- ตาราง ChronicPayment รายการ TransactionNumber 1, MainHospitalCode M1, "
               "SubHospitalCode N2 คอลัมน์ TotalFee มีค่า 'abc' ซึ่งไม่ใช่ตัวเลข";
        QTest::newRow("card expiry that is no date")
            << "UPDATE InpatientHdr SET CardExpiryDate = '2024-02-30' WHERE SubHospitalCode = "
               "'T1'"
            << "- ตาราง InpatientHdr รายการ TransactionNumber 1, MainHospitalCode M1, "
               "SubHospitalCode T1, IDCardNumber 3333333333333 คอลัมน์ CardExpiryDate มีค่า "
               "'2024-02-30' ซึ่งไม่ใช่วันที่";
        // 101 characters, one over the 100 that the expected message names.
        QTest::newRow("name longer than the agency's column")
            << "UPDATE InpatientHdr SET Name = '" + QString(101, QChar(0x0E01)) + "'"
            << "คอลัมน์ Name ยาวเกิน 100 ตัวอักษร";
        // char(0) puts a NUL inside the name; the message names the row by DoctorCode.
        QTest::newRow("NUL in a physician's name")
            << "UPDATE Doctor SET DoctorName = 'หมอ' || char(0) || 'x'"
            << "- ตาราง Doctor รายการ DoctorCode D1 คอลัมน์ DoctorName มีอักขระ NUL";
        // Dates that place a live record in no month of the year: no file
        // would ever carry it to the agency.
        const QString stay =
            "- ตาราง InpatientHdr รายการ TransactionNumber 1, MainHospitalCode M1, "
            "SubHospitalCode T1, IDCardNumber 3333333333333 คอลัมน์ OutDate ";
        const QString noMonth = " ซึ่งไม่อยู่ในเดือนใดของปีการให้บริการ";
        // A stored date is shown beside as the windows show it, in the
        // Buddhist era here; a text they would read otherwise is not.
        const QList<std::pair<const char*, QString>> forms = {
            {"today", "มีค่า 'today' ซึ่งไม่ใช่วันที่"},
            {"", "ไม่มีวันที่"},
            {" 2024-03-02", "มีค่า ' 2024-03-02'" + noMonth},
            {"12/03/2024", "มีค่า '12/03/2024' ซึ่งไม่ใช่วันที่"},
            {"45363.0", "มีค่า '45363.0' ซึ่งไม่ใช่วันที่"},
            {"2023-12-31", "มีค่า '2023-12-31' (31/12/2566)" + noMonth},
            {"2023-03-05 00:00:00", "มีค่า '2023-03-05 00:00:00' (05/03/2566)" + noMonth}};
        // One row per form, named by it; the form goes into the UPDATE as a quoted literal.
        for (const auto& [form, fault] : forms)
            QTest::addRow("stay out '%s'", form)
                << QString("UPDATE InpatientHdr SET OutDate = '%1'").arg(form) << stay + fault;
        // A month's monthly totals are those of its first day.
        QTest::newRow("monthly totals of the middle of a month")
            << "INSERT INTO OutpatientHdr (Months, MainHospitalCode, SubHospitalCode, "
               "HospitalType, NumberOfVisitor) VALUES ('2024-03-15', 'M1', 'N1', 'SUB', 3)"
            << "- ตาราง OutpatientHdr รายการ Months 2024-03-15, MainHospitalCode M1, "
               "SubHospitalCode N1 คอลัมน์ Months มีค่า '2024-03-15' (15/03/2567) "
               "ซึ่งไม่ใช่วันที่ 1 ของเดือนใดในปีการให้บริการ";
    }
    // Damage written straight into the year must make the central export refuse, with the row
    // listed, and leave marks, output, SentData and Temp untouched.
    void centralExportRefusesValuesTheAgencyWouldRefuse() {
        QFETCH(QString, damage);
        QFETCH(QString, shown);
        Site m(kEditionMain, "M1", "MAIN");
        // The expected bracketed dates are written in the Buddhist-era form.
        state().BuddhistEra = true;
        fillMainMonth(m);
        // A fingerprint of every visit's code, transaction number and mark, ordered so two runs
        // compare equal when nothing changed.
        const QString marks =
            "SELECT group_concat(SubHospitalCode || TransactionNumber || "
            "Exported) FROM (SELECT * FROM OutpatientHdr2 ORDER BY 1, 2, 3)";
        QString before;
        {
            FileDb year(m.yearFile());
            exec(year.db(), damage);
            before = year.value(marks);
        }
        QTemporaryDir output;
        vxtest::PromptScript script;
        // One box: the refusal.
        script.box();
        const ExportOutcome outcome = RunMonthlyExport(request(TransferScope::All, output.path()));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!outcome.sent);
        QCOMPARE(script.last().icon, QString("critical"));
        QCOMPARE(script.last().caption, QString("ZRN"));
        // Checked by prefix and by contained line, since the refusal may list other rows besides
        // the damaged one.
        QVERIFY2(script.last().text.startsWith(
                     "การส่งข้อมูลส่วนกลางไม่สมบูรณ์\nส่วนกลางจะไม่รับข้อมูลต่อไปนี้ของปีงบประมาณ") &&
                     script.last().text.contains(shown),
                 qPrintable(script.last().text));
        // The marks must be exactly as before the export.
        QCOMPARE(FileDb(m.yearFile()).value(marks), before);
        QCOMPARE(listing(output.path()), QStringList());
        QCOMPARE(listing(m.file("SentData")), QStringList());
        // Temp may hold the working database, but no zip.
        QVERIFY(!listing(m.file("Temp")).join(' ').contains(".zip"));
        RemoveTransferFiles(outcome.databasePath);
        // Once the working database is removed, Temp is empty.
        QCOMPARE(listing(m.file("Temp")), QStringList());
    }

    // No window of the main edition opens a chronic service of a year after
    // 2547: one of no month holds the month back no more. The month is sent
    // and marked, and the clerk told which service stayed home. Up to 2547 the
    // chronic service window corrects it, and the month waits for that.
    void centralChronicServiceOfNoMonth_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("fault");
        // Each date is an SQL literal inserted as is, which is why NULL has no quotes and the
        // others do.
        const QList<std::pair<const char*, QString>> dates = {
            {"NULL", "ไม่มีวันที่"},
            {"'today'", "มีค่า 'today' ซึ่งไม่ใช่วันที่"},
            {"'2023-12-31'", "มีค่า '2023-12-31' (31/12/2566) ซึ่งไม่อยู่ในเดือนใดของปีการให้บริการ"}};
        // Two years times three dates gives six rows.
        for (const int year : {2024, 2004})
            for (const auto& [date, fault] : dates)
                QTest::addRow("%d, dated %s", year, date) << year << QString(date) << fault;
    }
    // A chronic service of no month blocks the 2004 year's export but only gets a note in a later
    // year, where the month is sent without it.
    void centralChronicServiceOfNoMonth() {
        QFETCH(int, year);
        QFETCH(QString, date);
        QFETCH(QString, fault);
        Site m(kEditionMain, "M1", "MAIN");
        state().BuddhistEra = true;
        fillMainMonth(m);
        // The year is set after the fill, so the rows are the same in both cases.
        state().ServiceYearNumber = year;
        // Any year after 2004 takes the branch where the month is sent.
        const bool perVisitYear = year > 2004;
        const QStringList services = {"ChronicPayment", "ChronicDetail"};
        const QStringList tables = services + QStringList{"OutpatientHdr2"};
        QStringList before;
        QStringList servicesBefore;
        {
            FileDb held(m.yearFile());
            exec(held.db(), "UPDATE ChronicPayment SET ServiceDate = " + date);
            before = everyRow(held.db(), tables);
            servicesBefore = everyRow(held.db(), services);
        }
        QTemporaryDir output;
        vxtest::PromptScript script;
        script.box();
        // A sent month shows two boxes (progress and completion); a refused one shows only the
        // refusal.
        if (perVisitYear) script.box();
        const ExportOutcome outcome = RunMonthlyExport(request(TransferScope::All, output.path()));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        const QString service =
            "- ตาราง ChronicPayment รายการ TransactionNumber 1, MainHospitalCode M1, "
            "SubHospitalCode N2 คอลัมน์ ServiceDate " +
            fault;
        // Removed before the branches so both paths clean up the working database.
        RemoveTransferFiles(outcome.databasePath);
        // Refused: the message is exactly the refusal with the one service, and neither the year
        // nor any folder has changed.
        if (!perVisitYear) {
            QVERIFY(!outcome.sent);
            QCOMPARE(script.last().text,
                     "การส่งข้อมูลส่วนกลางไม่สมบูรณ์\nส่วนกลางจะไม่รับข้อมูลต่อไปนี้ของปีงบประมาณ "
                     "กรุณาแก้ไขรายการแล้วส่งข้อมูลเดือนนี้ใหม่:\n" +
                         service);
            QCOMPARE(everyRow(FileDb(m.yearFile()).db(), tables), before);
            QCOMPARE(listing(output.path()), QStringList());
            QCOMPARE(listing(m.file("SentData")), QStringList());
            return;
        }
        // Sent: the completion carries the deleted-stay note and then the services note.
        QVERIFY(outcome.sent);
        QCOMPARE(script.last().icon, QString("information"));
        QCOMPARE(script.last().text,
                 kSentWithDeletedStay +
                     "\nบริการผู้ป่วยเรื้อรังต่อไปนี้ไม่อยู่ในเดือนใดของปีการให้บริการ จึงไม่ได้ส่งไป "
                     "และไม่มีหน้าจอใดของโปรแกรมนี้แก้ไขบริการผู้ป่วยเรื้อรังของปีหลัง 2547 ได้:\n" +
                     service);
        const QString zip = "1234567(M1)_03_2567_All.zip";
        QCOMPARE(listing(output.path()), QStringList{zip});
        QCOMPARE(listing(m.file("SentData")), QStringList{zip});
        const auto opened = ExtractTransferFile(output.filePath(zip), m.file("Temp"));
        QVERIFY(opened);
        // The only chronic service stayed home, while all four March visits travelled.
        QCOMPARE(FileDb(opened->databasePath).count("ChronicPayment"), 0);
        QCOMPARE(FileDb(opened->databasePath).count("OutpatientHdr2"), 4);
        RemoveTransferFiles(opened->databasePath);
        // The service stays as it was; the month's visits are marked sent.
        FileDb held(m.yearFile());
        QCOMPARE(everyRow(held.db(), services), servicesBefore);
        // The service row is untouched, and all four March visits are now marked, the pre-marked
        // one included.
        QCOMPARE(held.count("OutpatientHdr2", "Exported = 1 AND AdmitDate < '2024-04-01'"), 4);
    }

    // The agency reads none of the per-visit tables: their odd values travel
    // as they are and do not hold the month back.
    void oddPerVisitValuesTravel() {
        // Odd values in per-visit columns neither block the export nor get altered in the file.
        Site m(kEditionMain, "M1", "MAIN");
        fillMainMonth(m);
        // Damages T1's visit only, with an impossible date and text in a count.
        exec(FileDb(m.yearFile()).db(),
             "UPDATE OutpatientHdr2 SET CardExpiryDate = '2024-02-30', NumOfService = 'abc' "
             "WHERE SubHospitalCode = 'T1'");
        vxtest::PromptScript script;
        script.box().box();
        QVERIFY(RunMonthlyExport(request(TransferScope::All, m.file("SentData"))).sent);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text, kSentWithDeletedStay);
        const auto opened =
            ExtractTransferFile(m.file("SentData/1234567(M1)_03_2567_All.zip"), m.file("Temp"));
        QVERIFY(opened);
        FileDb file(opened->databasePath);
        // The damaged values arrive exactly as stored.
        QCOMPARE(
            file.count("OutpatientHdr2", "CardExpiryDate = '2024-02-30' AND NumOfService = 'abc'"),
            1);
        // All four March visits marked, so the damage did not keep T1's visit unmarked.
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1 AND AdmitDate < '2024-04-01'"), 4);
    }

    // Values that no save writes, in a network year whose visits its own saves
    // made: the main hospital's merge would refuse the whole month for one of
    // them, and a visit whose date places it in no month would never be sent.
    // The export lists them before it zips or delivers anything; a bad value
    // of another month's visit stays with that month. Rows of no month that no
    // clerk here can correct hold no month back: the month is sent, and the
    // clerk told what stays home.
    void networkExportRefusesValuesTheMergeWouldRefuse_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("shown");       // none: the month is sent
        QTest::addColumn<QStringList>("leftBehind");  // told with the completion
        // The row prefixes of the first two saved visits, both of March.
        const QString first =
            "- ตาราง OutpatientHdr2 รายการ TransactionNumber 1, MainHospitalCode "
            "M1, SubHospitalCode N1, IDCardNumber 1111111111111 ";
        const QString second =
            "- ตาราง OutpatientHdr2 รายการ TransactionNumber 2, MainHospitalCode "
            "M1, SubHospitalCode N1, IDCardNumber 2222222222222 ";
        const QStringList none;
        // Undamaged baseline: sent, with no note.
        QTest::newRow("untouched") << "" << none << none;
        QTest::newRow("text in every visit's total")
            << "UPDATE OutpatientHdr2 SET GrandTotal = 'abc'"
            << QStringList{first + "คอลัมน์ GrandTotal มีค่า 'abc' ซึ่งไม่ใช่ตัวเลข",
                           second + "คอลัมน์ GrandTotal มีค่า 'abc' ซึ่งไม่ใช่ตัวเลข"}
            << none;
        QTest::newRow("Thai words in an amount")
            << "UPDATE OutpatientHdr2 SET TotalSocialPaid = 'สามสิบ' WHERE TransactionNumber = 2"
            << QStringList{second + "คอลัมน์ TotalSocialPaid มีค่า 'สามสิบ' ซึ่งไม่ใช่ตัวเลข"} << none;
        QTest::newRow("decimal comma in a charge")
            << "UPDATE OutpatientChargesDtl2 SET SocialPaid = '12,50' WHERE TransactionNumber = 1"
            << QStringList{
                   "- ตาราง OutpatientChargesDtl2 รายการ TransactionNumber 1, "
                   "MainHospitalCode M1, SubHospitalCode N1, IDCardNumber 1111111111111, "
                   "MedicalServiceFeeCode 1 คอลัมน์ SocialPaid มีค่า '12,50' ซึ่งไม่ใช่ตัวเลข"}
            << none;
        // The two invalid bytes appear in the message as replacement characters.
        QTest::newRow("bytes in a count")
            << "UPDATE OutpatientHdr2 SET NumOfService = x'FFFE' WHERE TransactionNumber = 1"
            << QStringList{first + "คอลัมน์ NumOfService มีค่า '\uFFFD\uFFFD' ซึ่งไม่ใช่ตัวเลข"} << none;
        QTest::newRow("impossible birth date")
            << "UPDATE OutpatientHdr2 SET BirthDate = '2024-03-32' WHERE TransactionNumber = 2"
            << QStringList{second + "คอลัมน์ BirthDate มีค่า '2024-03-32' ซึ่งไม่ใช่วันที่"} << none;
        QTest::newRow("impossible visit date")
            << "UPDATE OutpatientHdr2 SET AdmitDate = '2024-03-32' WHERE TransactionNumber = 1"
            << QStringList{first + "คอลัมน์ AdmitDate มีค่า '2024-03-32' ซึ่งไม่ใช่วันที่"} << none;
        QTest::newRow("visit dated today")
            << "UPDATE OutpatientHdr2 SET AdmitDate = 'today' WHERE TransactionNumber = 2"
            << QStringList{second + "คอลัมน์ AdmitDate มีค่า 'today' ซึ่งไม่ใช่วันที่"} << none;
        QTest::newRow("visit dated day first")
            << "UPDATE OutpatientHdr2 SET AdmitDate = '06/03/2024' WHERE TransactionNumber = 2"
            << QStringList{second + "คอลัมน์ AdmitDate มีค่า '06/03/2024' ซึ่งไม่ใช่วันที่"} << none;
        // Dates that place a live record in no month of the year: no file
        // would ever carry it.
        const QString noMonth = " ซึ่งไม่อยู่ในเดือนใดของปีการให้บริการ";
        QTest::newRow("visit of no date")
            << "UPDATE OutpatientHdr2 SET AdmitDate = '' WHERE TransactionNumber = 2"
            << QStringList{second + "คอลัมน์ AdmitDate ไม่มีวันที่"} << none;
        // The blank makes the stored text fall in no month, although it still reads as a date.
        QTest::newRow("visit date with a blank before it")
            << "UPDATE OutpatientHdr2 SET AdmitDate = ' ' || AdmitDate WHERE TransactionNumber = 2"
            << QStringList{second + "คอลัมน์ AdmitDate มีค่า ' 2024-03-06 10:00:00'" + noMonth} << none;
        QTest::newRow("visit of another year")
            << "UPDATE OutpatientHdr2 SET AdmitDate = '2023-03-06 10:00:00' WHERE "
               "TransactionNumber = 2"
            << QStringList{second + "คอลัมน์ AdmitDate มีค่า '2023-03-06 10:00:00' (06/03/2566)" +
                           noMonth}
            << none;
        // No window of the network edition reaches a chronic service of a year
        // after 2547: one of no month is left home, and the clerk told.
        const QString services =
            "บริการผู้ป่วยเรื้อรังต่อไปนี้ไม่อยู่ในเดือนใดของปีการให้บริการ จึงไม่ได้ส่งไป "
            "และไม่มีหน้าจอใดของโปรแกรมนี้แก้ไขบริการผู้ป่วยเรื้อรังของปีหลัง 2547 ได้:";
        const QString payment =
            "- ตาราง ChronicPayment รายการ TransactionNumber 1, MainHospitalCode M1, "
            "SubHospitalCode N1 คอลัมน์ ServiceDate ";
        const QList<std::pair<const char*, QString>> serviceDates = {
            {"NULL", "ไม่มีวันที่"},
            {"'today'", "มีค่า 'today' ซึ่งไม่ใช่วันที่"},
            {"' 2024-03-12'", "มีค่า ' 2024-03-12'" + noMonth},
            {"'2025-03-12'", "มีค่า '2025-03-12' (12/03/2568)" + noMonth},
            {"'12/03/2024'", "มีค่า '12/03/2024' ซึ่งไม่ใช่วันที่"},
            {"'45363.0'", "มีค่า '45363.0' ซึ่งไม่ใช่วันที่"}};
        // Each date gives a sent month with a two-line note: the services heading, then the row.
        for (const auto& [date, fault] : serviceDates)
            QTest::addRow("chronic service dated %s", date)
                << QString("UPDATE ChronicPayment SET ServiceDate = %1").arg(date) << none
                << QStringList{services, payment + fault};
        // No clerk can open a deleted record to correct it, and no month owes
        // it; its deletion never reaches the main hospital.
        QTest::newRow("deleted visit dated today")
            << "UPDATE OutpatientHdr2 SET AdmitDate = 'today', Deleted = 1 WHERE "
               "TransactionNumber = 2"
            << none
            << QStringList{
                   "รายการที่ลบแล้วต่อไปนี้ไม่อยู่ในเดือนใดของปีการให้บริการ จึงไม่ได้ส่งไป "
                   "และโรงพยาบาลหลักจะไม่ทราบว่ารายการถูกลบ:",
                   second + "คอลัมน์ AdmitDate มีค่า 'today' ซึ่งไม่ใช่วันที่"};
        // Transaction 3 is the third save, the February visit; its damage yields neither refusal
        // nor note.
        QTest::newRow("February's visit")
            << "UPDATE OutpatientHdr2 SET AdmitDate = '2024-02-30', GrandTotal = 'abc' WHERE "
               "TransactionNumber = 3"
            << none << none;
    }
    // A network year built by the edition's own saves, then damaged, must either be refused with
    // each bad row listed or be sent with a note of what stayed home.
    void networkExportRefusesValuesTheMergeWouldRefuse() {
        QFETCH(QString, damage);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, leftBehind);
        Site n(kEditionNetwork, "N1", "SUB");
        state().BuddhistEra = true;
        // Saved through the edition's own paths, in order, so these get transaction numbers 1, 2
        // and 3.
        n.saveVisit("1111111111111", QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        n.saveVisit("2222222222222", QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        n.saveVisit("3333333333333", QDateTime(QDate(2024, 2, 20), QTime(8, 0)));
        n.saveChronicService("7777777777777", QDate(2024, 3, 12));
        const QStringList tables = {"OutpatientHdr2", "OutpatientDiagnosisDtl2",
                                    "OutpatientChargesDtl2", "ChronicPayment", "ChronicDetail"};
        QStringList before;
        {
            FileDb year(n.yearFile());
            // The "untouched" row has no damage to run.
            if (!damage.isEmpty()) exec(year.db(), damage);
            before = everyRow(year.db(), tables);
        }
        QTemporaryDir output;
        vxtest::PromptScript script;
        script.box();
        const ExportOutcome outcome =
            RunMonthlyExport(request(TransferScope::Network, output.path()));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        // Whether sent or refused, the export leaves these tables of the year exactly as they
        // were.
        QCOMPARE(everyRow(FileDb(n.yearFile()).db(), tables), before);
        if (shown.isEmpty()) {
            QVERIFY(outcome.sent);
            // The completion text, followed by any note lines, joined with line breaks.
            QCOMPARE(script.last().text,
                     QStringList(QStringList{"การส่งข้อมูลไปยังโรงพยาบาลหลักเรียบร้อยแล้ว"} + leftBehind)
                         .join('\n'));
            QCOMPARE(listing(output.path()), QStringList{"N1_03_2567.zip"});
            const auto opened =
                ExtractTransferFile(output.filePath("N1_03_2567.zip"), n.file("Temp"));
            QVERIFY(opened);
            // A damaged chronic service is left out of the file; otherwise the one service
            // travels.
            QCOMPARE(FileDb(opened->databasePath).count("ChronicPayment"),
                     damage.startsWith("UPDATE ChronicPayment") ? 0 : 1);
            RemoveTransferFiles(opened->databasePath);
            RemoveTransferFiles(outcome.databasePath);
            return;
        }
        // Refused: the exact list is compared, and no zip may exist anywhere.
        QVERIFY(!outcome.sent);
        QCOMPARE(script.last().icon, QString("critical"));
        const QString expected =
            "การส่งข้อมูลไปยังโรงพยาบาลหลักไม่สมบูรณ์\nโรงพยาบาลหลักจะไม่รับข้อมูลต่อไปนี้ของปีงบประมาณ "
            "กรุณาแก้ไขรายการแล้วส่งข้อมูลเดือนนี้ใหม่:\n" +
            shown.join('\n');
        QVERIFY2(script.last().text == expected, qPrintable(script.last().text));
        QCOMPARE(listing(output.path()), QStringList());
        QCOMPARE(listing(n.file("SentData")), QStringList());
        QVERIFY(!listing(n.file("Temp")).join(' ').contains(".zip"));
        RemoveTransferFiles(outcome.databasePath);
        // After the working database is removed, Temp is empty.
        QCOMPARE(listing(n.file("Temp")), QStringList());
    }

    // In a year up to 2547 the network edition's chronic services window finds
    // and withdraws a service: the refusal names that step, and a withdrawn
    // service holds the month back no more.
    void networkChronicServiceOfNoMonthInAnOldYear() {
        // In the 2004 year a chronic service of no month blocks the network export, and the
        // message names the withdraw step; once withdrawn, the month is sent.
        Site n(kEditionNetwork, "N1", "SUB");
        n.saveChronicService("7777777777777", QDate(2024, 3, 12));
        // Moved to another year after the save, so the service belongs to no month of this year.
        exec(n.db(), "UPDATE ChronicPayment SET ServiceDate = '2023-03-05 00:00:00'");
        // Set after the damage, so the save above ran under the default year.
        state().ServiceYearNumber = 2004;
        vxtest::PromptScript script;
        script.box();
        QVERIFY(!RunMonthlyExport(request(TransferScope::Network, n.file("SentData"))).sent);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text,
                 QString("การส่งข้อมูลไปยังโรงพยาบาลหลักไม่สมบูรณ์\n"
                         "โรงพยาบาลหลักจะไม่รับข้อมูลต่อไปนี้ของปีงบประมาณ "
                         "กรุณาแก้ไขรายการแล้วส่งข้อมูลเดือนนี้ใหม่:\n"
                         "- ตาราง ChronicPayment รายการ TransactionNumber 1, MainHospitalCode M1, "
                         "SubHospitalCode N1 คอลัมน์ ServiceDate มีค่า '2023-03-05 00:00:00' "
                         "(05/03/2023) ซึ่งไม่อยู่ในเดือนใดของปีการให้บริการ\n"
                         "บริการผู้ป่วยเรื้อรังแก้ไขในโปรแกรมนี้ไม่ได้ กรุณายกเลิกรายการ "
                         "(งาน > การให้บริการผู้ป่วยเรื้อรัง, ค้นหา แล้ว ลบข้อมูล) "
                         "แล้วส่งข้อมูลเดือนนี้ใหม่"));
        QCOMPARE(listing(n.file("SentData")), QStringList());
        // Withdraws the service by its transaction number and the main and sub hospital codes.
        QVERIFY(WithdrawChronicService(1, "M1", "N1"));
        script.box();
        // The withdrawn service now only adds a deleted-records note to the completion.
        QVERIFY(RunMonthlyExport(request(TransferScope::Network, n.file("SentData"))).sent);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(script.last().text.startsWith(
            "การส่งข้อมูลไปยังโรงพยาบาลหลักเรียบร้อยแล้ว\nรายการที่ลบแล้วต่อไปนี้"));
    }

    void codeThatCannotBeAFileNamePartIsRefused_data() {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("damage");  // %1 stands for the code
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("reason");  // empty: the one of a code not digits and letters
        // Rewrites the site's own SubHospital row and never the main hospital's; %1 receives the
        // code.
        const QString ownCode =
            "UPDATE SubHospital SET SubHospitalCode = '%1' WHERE ThisHospital = 1 AND "
            "HospitalType <> 'MAIN'";
        // The column the message names for a sub hospital code.
        const QString network = "SubHospital.SubHospitalCode";
        // Six steps up from the work folder and from the chosen folder both
        // reach the root: the zip and its delivered copy would be one file.
        QTest::newRow("network code six steps up")
            << int(TransferScope::Network) << ownCode << "../../../../../../vexmir-escape"
            << network << QString();
        QTest::newRow("network code four steps up")
            << int(TransferScope::Network) << ownCode << "../../../../vexmir-escape" << network
            << QString();
        QTest::newRow("network code with a folder")
            << int(TransferScope::Network) << ownCode << "N1/x" << network << QString();
        QTest::newRow("network code with a line break")
            << int(TransferScope::Network) << ownCode << "N1\n"
            << network << QString();
        // The 7-digit code leads the central zip name, so it is checked as strictly as the network
        // code.
        QTest::newRow("7-digit code")
            << int(TransferScope::All) << "UPDATE HospitalCodeTrans SET HospitalCode7Digit = '%1'"
            << "../../1234567"
            << "HospitalCodeTrans.HospitalCode7Digit" << QString();
        // No damage: the bad code arrives as the requested hospital.
        QTest::newRow("chosen hospital") << int(TransferScope::One) << ""
                                         << "../N1" << network << QString();
        // An empty code gets its own reason instead of the one for illegal characters.
        QTest::newRow("empty network code")
            << int(TransferScope::Network) << ownCode << "" << network
            << "รหัสโรงพยาบาล (SubHospital.SubHospitalCode) ว่างอยู่ ซึ่งต้องใช้เป็นส่วนหนึ่งของชื่อไฟล์ "
               "กรุณากรอกรหัสแล้วส่งข้อมูลใหม่";
        QTest::newRow("empty chosen hospital")
            << int(TransferScope::One) << ""
            << "" << network
            << "รหัสโรงพยาบาล (SubHospital.SubHospitalCode) ว่างอยู่ ซึ่งต้องใช้เป็นส่วนหนึ่งของชื่อไฟล์ "
               "กรุณากรอกรหัสแล้วส่งข้อมูลใหม่";
        // The message shows the first 20 characters followed by "..." and gives the full length.
        QTest::newRow("network code of 300 digits")
            << int(TransferScope::Network) << ownCode << QString(300, '1') << network
            << "รหัสโรงพยาบาล '11111111111111111111...' (SubHospital.SubHospitalCode) ยาว 300 "
               "ตัวอักษร ชื่อไฟล์ที่ได้จะยาวเกินกว่าที่ชื่อไฟล์จะมีได้ กรุณาแก้ไขรหัสแล้วส่งข้อมูลใหม่";
    }

    // A code set in the year with another tool, that would lead the file out
    // of its folder: refused, naming it, before any file is made anywhere.
    void codeThatCannotBeAFileNamePartIsRefused() {
        QFETCH(int, scope);
        QFETCH(QString, damage);
        QFETCH(QString, code);
        QFETCH(QString, column);
        QFETCH(QString, reason);
        // Network scope uses a network site; every other scope uses a main site.
        const bool central = TransferScope(scope) != TransferScope::Network;
        Site site(central ? kEditionMain : kEditionNetwork, central ? "M1" : "N1",
                  central ? "MAIN" : "SUB");
        if (central)
            fillMainMonth(site);
        else
            fillNetworkMonth(site);
        // The code is put in place only after the fill, so the fill itself saw a valid code.
        if (!damage.isEmpty()) exec(site.db(), damage.arg(code));
        // A listing of the whole site, to prove the refusal made or removed nothing anywhere.
        const QStringList before = listing(site.path());
        QTemporaryDir output;
        vxtest::PromptScript script;
        script.box();
        const ExportOutcome outcome = RunMonthlyExport(
            request(TransferScope(scope), output.path(), central ? code : QString()));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!outcome.sent);
        // Refused before any working database was made, so there is nothing to remove.
        QVERIFY(outcome.databasePath.isEmpty());
        QCOMPARE(script.last().icon, QString("critical"));
        // Rows without their own reason get the message for a code that is not digits and letters.
        if (reason.isEmpty())
            reason = QString(
                         "รหัสโรงพยาบาล '%1' (%2) ใช้เป็นส่วนหนึ่งของชื่อไฟล์ไม่ได้ "
                         "รหัสโรงพยาบาลมีได้เฉพาะตัวเลขและตัวอักษรภาษาอังกฤษ "
                         "กรุณาแก้ไขรหัสแล้วส่งข้อมูลใหม่")
                         .arg(code, column);
        QCOMPARE(script.last().text,
                 (central ? "การส่งข้อมูลส่วนกลางไม่สมบูรณ์" : "การส่งข้อมูลไปยังโรงพยาบาลหลักไม่สมบูรณ์") +
                     QString("\n") + reason);
        QCOMPARE(listing(site.path()), before);
        QCOMPARE(listing(output.path()), QStringList());
        // cleanPath resolves the ".." steps, so this checks the place a zip named from the code
        // would actually have landed.
        for (const QString& folder : {site.file("Temp/export-x"), output.path()})
            QVERIFY(!QFileInfo::exists(QDir::cleanPath(folder + "/" + code + "_03_2567.zip")));
    }

    // Only the values the file would carry count: a hospital outside the
    // scope does not hold the month back, nor do its rows of no month.
    void unfitValueOutsideTheScopeStaysHome() {
        // A One export for N1 succeeds although N2 and T1 hold values that would refuse an All
        // export.
        Site m(kEditionMain, "M1", "MAIN");
        fillMainMonth(m);
        // N2's fee and date are made unfit; N2 is outside the N1 scope.
        exec(FileDb(m.yearFile()).db(),
             "UPDATE ChronicPayment SET TotalFee = 'abc', ServiceDate = 'today' WHERE "
             "SubHospitalCode = 'N2'");
        // T1's stay loses its date, placing it in no month.
        exec(FileDb(m.yearFile()).db(),
             "UPDATE InpatientHdr SET OutDate = '' WHERE SubHospitalCode = 'T1'");
        vxtest::PromptScript script;
        script.box().box();
        QVERIFY(RunMonthlyExport(request(TransferScope::One, m.file("SentData"), "N1")).sent);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        // N1's March visit is newly marked, alongside the one marked before, for 2.
        QCOMPARE(m.count("OutpatientHdr2", "Exported = 1 AND SubHospitalCode = 'N1'"), 2);
    }
};

// Creates the application and runs every slot of the class.
QTEST_MAIN(MonthlyExportTest)
#include "tst_monthlyexport.moc"
