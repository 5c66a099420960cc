/*
 * Tests two carry-over jobs opened by key. FormImportChronicLastYear brings last year's chronic
 * register and diagnoses into the open year, and FormImportOtherLastYear copies reference rows
 * from a chosen data file. Each test builds an ImportYear, seeds insured persons and a source file
 * through SourceYear, queues the expected prompts and their answers in a PromptScript before
 * opening the job, and then checks the prompts shown and the year's rows. The failure cases check
 * that the year's tables are unchanged, that no write transaction is left open on the data
 * connection, and which message the user got.
 */
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "imports/carryoversource.h"
#include "imports/importyear.h"
#include "support/promptscript.h"

#include <QApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <utility>

using namespace vx;
using importtest::ImportYear;
using importtest::kOwnCode;
using importtest::kOwnCode7;

namespace {

// The message every failed chronic carry-over is expected to show, with an empty caption and icon,
// unlike the success box captioned ZRN.
const QString kFailure = QStringLiteral("ไม่สามารถนำเข้าข้อมูลได้");
// The nine-digit form of kOtherCode7, which ImportYear puts in HospitalCodeTrans as the other
// hospital; card 5, registered under it, is expected not to be carried.
const QString kOtherCode = QStringLiteral("220000002");

// A source year with the chronic register rows the tests need.
class SourceYear : public carryovertest::SourceYear {
public:
    using carryovertest::SourceYear::SourceYear;
    // Only the main code, card, name, Deleted and EditDate vary; the sub hospital is always
    // 110000009 with HospitalType SUB and edited by OLD. The carried rows show 110000001 and MAIN
    // in those places instead.
    void registration(const QString& code, const QString& card, const QString& name,
                      int deleted = 0, const QString& editDate = "2023-05-01") const {
        // Deleted and editDate let a test give one card two rows, as card 6 has, to see which row
        // the job keeps.
        exec(
            "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, Name, "
            "HN, Sex, CardStartDate, CardExpiryDate, BirthDate, Status, Available, Orders, Minis, "
            "Region, HospitalType, NewDate, EditDate, EditBy, Deleted) VALUES (?, '110000009', "
            "?, ?, 'HN1', 'F', '2023-01-01', '2023-12-31', '1970-02-03', '1', 'Y', '01', '2', "
            "'3', 'SUB', '2023-01-05', ?, 'OLD', ?)",
            {code, card, name, editDate, deleted});
    }
    // Every diagnosis gets doctor D1 and date 2023-03-04, so the expected rows differ only in main
    // code, card and disease.
    void diagnosis(const QString& code, const QString& card, const QString& disease) const {
        exec(
            "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
            "ChronicDiseaseCode, DoctorCode, DiagnosisDate) VALUES (?, '110000009', ?, ?, 'D1', "
            "'2023-03-04')",
            {code, card, disease});
    }
};

using carryovertest::insured;

// A GroupList row in the system file naming a year folder, which the chronic job searches for last
// year. With no such row, it asks the user for a file instead.
void registerPreviousYear(const QString& dbName, int id) {
    hospitaltest::exec(SystemConnection(),
                       "INSERT INTO GroupList (ID, GroupName, DBName) VALUES (?, '2023-01-01', ?)",
                       {id, dbName});
}

// A year file's whole register as text rows, for comparing.
QStringList registerRows(const ImportYear& year) {
    // Reads through the year's check connection, ordered by card and then main code, so the
    // comparison does not depend on the order the job inserts. A Null column becomes empty text,
    // as the kept rows' empty EditDate, EditBy and Status show.
    QStringList rows;
    QSqlQuery q(year.check());
    q.exec(
        "SELECT MainHospitalCode, SubHospitalCode, IDCardNumber, Name, HospitalType, Deleted, "
        "EditDate, EditBy, Status FROM ChronicPatient ORDER BY IDCardNumber, MainHospitalCode");
    while (q.next()) {
        QStringList row;
        // Nine is the count of columns in the SELECT above; the row is joined with '|' to match
        // the expected strings.
        for (int i = 0; i < 9; ++i) row.append(q.value(i).toString());
        rows.append(row.join('|'));
    }
    return rows;
}

// Same as registerRows for the diagnosis table: six columns, ordered by card and disease code.
QStringList diagnosisRows(const ImportYear& year) {
    QStringList rows;
    QSqlQuery q(year.check());
    q.exec(
        "SELECT MainHospitalCode, SubHospitalCode, IDCardNumber, ChronicDiseaseCode, "
        "DoctorCode, DiagnosisDate FROM ChronicDiagnosis ORDER BY IDCardNumber, "
        "ChronicDiseaseCode");
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 6; ++i) row.append(q.value(i).toString());
        rows.append(row.join('|'));
    }
    return rows;
}

// Runs action once, when the job's window first shows: the privilege check
// that opened it is over, and the job is about to look for last year.
class OnJobWindowShown : public QObject {
public:
    // Filters every object's events application-wide, so the window is caught however the job
    // creates it.
    explicit OnJobWindowShown(std::function<void()> action) : action_(std::move(action)) {
        qApp->installEventFilter(this);
    }
    ~OnJobWindowShown() override { qApp->removeEventFilter(this); }

protected:
    // std::exchange empties action_ before the call. A later Show, or one raised while the action
    // runs, therefore finds it empty and does nothing. Returning false lets every event go on to
    // its target.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (action_ && event->type() == QEvent::Show &&
            watched->objectName() == QLatin1String("frmImportPatient"))
            std::exchange(action_, {})();
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

// Each test builds its own ImportYear, so a year's rows and state settings do not carry from one
// test to the next.
class CarryOverTest : public QObject {
    Q_OBJECT
private slots:
    // Registers the system windows once, so OpenFormByKey can find both job keys in every test.
    void initTestCase() { RegisterSystemWindows(); }

    void chronicRegisterIsCarriedOnce();
    void chronicCarryOverAsksForAFileWithoutLastYear();
    void chronicCarryOverNeedsInsuredPersons();
    void failedChronicCarryOverLeavesTheYear_data();
    void failedChronicCarryOverLeavesTheYear();
    void chronicCarryOverUnderAnotherWorkstationsWriteAsks_data();
    void chronicCarryOverUnderAnotherWorkstationsWriteAsks();

    void referenceRowsAreCopied_data();
    void referenceRowsAreCopied();
    void referenceCopyFromTheOwnFileAddsNothing();
    void failedReferenceCopyLeavesTheYear_data();
    void failedReferenceCopyLeavesTheYear();
};

// Cards 1 to 8 each stand for one case. Card 1 has a quoted name. Card 2 is under the seven-digit
// code and is expected under 110000001. Card 3 is not insured and is dropped. Card 4 keeps this
// year's row. Card 5 is under the other hospital and is dropped. Card 6 has a live row, which wins
// over a deleted row edited later. Card 7 is carried with Deleted 1. Card 8 exists only this year.
void CarryOverTest::chronicRegisterIsCarriedOnce() {
    ImportYear year;
    insured({"1000000000001", "1000000000002", "1000000000004", "1000000000005", "1000000000006",
             "1000000000007", "1000000000008"});
    // Already registered this year: one under a sub hospital (deleted), one under the main.
    hospitaltest::exec(DataConnection(),
                       "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, "
                       "IDCardNumber, Name, HospitalType, Deleted) VALUES (?, '110000009', "
                       "'1000000000004', 'kept', 'SUB', 1), (?, ?, '1000000000008', 'kept8', "
                       "'MAIN', 0)",
                       {kOwnCode, kOwnCode, kOwnCode});
    registerPreviousYear("2566old", 90);
    registerPreviousYear("2566", 91);
    SourceYear source(year, "2566");
    source.registration(kOwnCode, "1000000000001", "นาง 'ก'");
    source.registration(kOwnCode7, "1000000000002", "seven");
    source.registration(kOwnCode, "1000000000003", "not insured");
    source.registration(kOwnCode, "1000000000004", "registered");
    source.registration(kOtherCode, "1000000000005", "other main");
    source.registration(kOwnCode, "1000000000006", "twice, deleted", 1, "2023-09-01");
    source.registration(kOwnCode7, "1000000000006", "twice, live", 0, "2023-02-01");
    source.registration(kOwnCode, "1000000000007", "deleted", 1);
    for (const char* card : {"1000000000001", "1000000000002", "1000000000003", "1000000000004",
                             "1000000000005", "1000000000008"})
        source.diagnosis(card == QString("1000000000002") ? kOwnCode7 : kOwnCode, card, "E11");
    source.diagnosis(kOwnCode, "1000000000001", "I10");
    // Taken before the job runs; the final check that it holds two rows confirms the starting
    // point the expected list builds on.
    const QStringList before = registerRows(year);

    const QStringList carried{
        "110000001|110000001|1000000000001|นาง 'ก'|MAIN|0|2023-05-01|OLD|1",
        "110000001|110000001|1000000000002|seven|MAIN|0|2023-05-01|OLD|1",
        "110000001|110000009|1000000000004|kept|SUB|1|||",
        "110000001|110000001|1000000000006|twice, live|MAIN|0|2023-02-01|OLD|1",
        "110000001|110000001|1000000000007|deleted|MAIN|1|2023-05-01|OLD|1",
        "110000001|110000001|1000000000008|kept8|MAIN|0|||"};
    // Card 4's diagnosis has no registration of its key to stand under (its
    // registration this year is a network hospital's): it is not carried.
    const QStringList diagnoses{"110000001|110000001|1000000000001|E11|D1|2023-03-04",
                                "110000001|110000001|1000000000001|I10|D1|2023-03-04",
                                "110000001|110000001|1000000000002|E11|D1|2023-03-04",
                                "110000001|110000001|1000000000008|E11|D1|2023-03-04"};
    // The second run must leave exactly the same rows, showing that the job adds nothing already
    // carried.
    for (int run = 1; run <= 2; ++run) {
        vxtest::PromptScript script;
        script.box("Ok");
        OpenFormByKey("FormImportChronicLastYear");
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text, QString("นำเข้าทะเบียนผู้ป่วยเรื้อรังจากปีก่อนเสร็จเรียบร้อยแล้ว"));
        QCOMPARE(script.last().caption, QString("ZRN"));
        QCOMPARE(script.last().icon, QString("information"));
        // A write transaction left open after the success box would hold the year file locked for
        // other workstations.
        QVERIFY(!InWriteTransaction(DataConnection()));
        QCOMPARE(registerRows(year), carried);
        QCOMPARE(diagnosisRows(year), diagnoses);
    }
    QCOMPARE(before.size(), 2);
}

// No GroupList row exists, so the job shows a notice and then the file dialog. An empty path
// stands for Cancel and must carry nothing; picking the source file carries its one row.
void CarryOverTest::chronicCarryOverAsksForAFileWithoutLastYear() {
    ImportYear year;
    insured({"1000000000001"});
    SourceYear source(year, "elsewhere");
    source.registration(kOwnCode, "1000000000001", "picked");
    for (const bool cancel : {true, false}) {
        vxtest::PromptScript script;
        script.box("Ok").openFile(cancel ? QString() : source.path());
        // Only the run that picks a file reaches the success box, so only it queues a second Ok.
        if (!cancel) script.box("Ok");
        OpenFormByKey("FormImportChronicLastYear");
        QVERIFY2(script.finished(), qPrintable(script.report()));
        // shown() keeps every prompt in order: the notice first, then the file dialog at index 1.
        const PromptRequest& notice = script.shown().first();
        QCOMPARE(notice.text, QString("ไม่มีข้อมูลของปีที่แล้ว กรุณาเลือกไฟล์ฐานข้อมูลที่ต้องการนำเข้า"));
        QCOMPARE(notice.caption, QString("นำเข้าทะเบียนผู้ป่วยเรื้อรัง"));
        QCOMPARE(notice.icon, QString("information"));
        QCOMPARE(script.shown().at(1).caption, QString("Select Source File"));
        QCOMPARE(script.shown().at(1).details.value("filter").toString(),
                 QString("ZRN_Data.mdb (ZRN_Data*.mdb);;*.mdb (*.mdb)"));
        QCOMPARE(year.count("ChronicPatient"), cancel ? 0 : 1);
    }
}

// A last year is registered but no insured persons are, so the test expects a single critical box
// and no file dialog or success box after it.
void CarryOverTest::chronicCarryOverNeedsInsuredPersons() {
    ImportYear year;
    registerPreviousYear("2566", 91);
    vxtest::PromptScript script;
    script.box("Ok");
    OpenFormByKey("FormImportChronicLastYear");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.last().text, QString("ต้องนำเข้าข้อมูลผู้ประกันตนก่อนที่จะนำเข้าข้อมูลผู้ป่วยเรื้อรัง"));
    QCOMPARE(script.last().icon, QString("critical"));
}

// Each row names one way the source can be bad; "duplicate" is expected to succeed rather than
// fail.
void CarryOverTest::failedChronicCarryOverLeavesTheYear_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("file missing") << "missing";
    QTest::newRow("not a data file") << "text";
    QTest::newRow("table without a column") << "column";
    QTest::newRow("diagnosis twice under its key") << "duplicate";
}

// The inner block closes the source connection, through SourceYear's destructor, before the file
// is removed or overwritten.
void CarryOverTest::failedChronicCarryOverLeavesTheYear() {
    QFETCH(QString, fault);
    ImportYear year;
    insured({"1000000000001"});
    registerPreviousYear("2566", 91);
    {
        SourceYear source(year, "2566");
        source.registration(kOwnCode, "1000000000001", "x");
        source.diagnosis(kOwnCode, "1000000000001", "E11");
        if (fault == "column") source.exec("ALTER TABLE ChronicDiagnosis DROP COLUMN DoctorCode");
        if (fault == "duplicate") {
            // The table is recreated with no constraints, so two identical E11 rows for card 1 can
            // exist in the source.
            source.exec("DROP TABLE ChronicDiagnosis");
            source.exec(
                "CREATE TABLE ChronicDiagnosis (MainHospitalCode TEXT, SubHospitalCode "
                "TEXT, IDCardNumber TEXT, ChronicDiseaseCode TEXT, DoctorCode TEXT, "
                "DiagnosisDate TEXT)");
            source.diagnosis(kOwnCode, "1000000000001", "E11");
            source.diagnosis(kOwnCode, "1000000000001", "E11");
        }
    }
    const QString path = year.file("2566/ZRN_Data.mdb");
    // Missing and text faults act on the file after it is closed, leaving a registered year whose
    // folder holds no data file or a non-database file.
    if (fault == "missing") QFile::remove(path);
    if (fault == "text") year.write(path, "just some text, no data file");
    vxtest::PromptScript script;
    script.box("Ok");
    OpenFormByKey("FormImportChronicLastYear");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (fault == "duplicate") {
        // A diagnosis already carried under its key is not carried again.
        QCOMPARE(script.last().caption, QString("ZRN"));
        // The two source rows share one key, and only one is expected in the year.
        QCOMPARE(year.count("ChronicDiagnosis"), 1);
        return;
    }
    QCOMPARE(script.last().text, kFailure);
    QCOMPARE(script.last().caption, QString());
    QCOMPARE(script.last().icon, QString());
    // Nothing is kept even though the registration itself was valid, so the register and diagnoses
    // count as one step.
    QCOMPARE(year.count("ChronicPatient"), 0);
    // A failure must not delete the source file; only the missing case has none to find.
    QCOMPARE(QFile::exists(path), fault != "missing");
    QVERIFY(!InWriteTransaction(DataConnection()));
}

// No answers No to the lock prompt; Yes retries after the whenShown action has rolled the lock
// back.
void CarryOverTest::chronicCarryOverUnderAnotherWorkstationsWriteAsks_data() {
    QTest::addColumn<bool>("retry");
    QTest::newRow("No") << false;
    QTest::newRow("Yes once the write ended") << true;
}

// Another workstation in the middle of a write to the year list, which nobody
// reads meanwhile: the lookup of last year asks, as a save does. No carries
// nothing and asks for no file; Yes carries last year's register once the
// write is over. The wait's word leaves the status bar with the answer.
void CarryOverTest::chronicCarryOverUnderAnotherWorkstationsWriteAsks() {
    // A 20 ms lock wait makes the job give up on the locked system file quickly and reach the
    // Yes/No prompt.
    QFETCH(bool, retry);
    SetLockWaitMs(20);
    ImportYear year;
    insured({"1000000000001"});
    registerPreviousYear("2566", 91);
    // The temporary SourceYear closes its connection at the end of this statement, so the year
    // file is free before the job opens it.
    SourceYear(year, "2566").registration(kOwnCode, "1000000000001", "carried");
    // A second connection to the system file stands for the other workstation. Its exclusive
    // transaction begins only when the job window shows, after the privilege check has read what
    // it needs.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "OtherWorkstation");
    other.setDatabaseName(year.file("ZRN_System.MDB"));
    QVERIFY(other.open());
    QSqlQuery write(other);
    OnJobWindowShown writeBegins([&] { QVERIFY(write.exec("BEGIN EXCLUSIVE")); });

    vxtest::PromptScript script;
    QString statusWhileAsked;
    // The status text is read inside the prompt, while the job still waits. In the Yes case the
    // write ends there, so the retry finds the file free.
    script.message(retry ? kResultYes : kResultNo).whenShown([&] {
        statusWhileAsked = StatusPanels::text(2);
        if (retry) write.exec("ROLLBACK");
    });
    if (retry) script.box("Ok");
    OpenFormByKey("FormImportChronicLastYear");
    // Cleanup runs before any check, so a failed check cannot leave the exclusive lock or the
    // extra connection behind. The handle is reset before removeDatabase so no copy of the
    // connection is still in use, and the global lock wait is restored for later tests.
    write.exec("ROLLBACK");
    write.finish();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("OtherWorkstation");
    SetLockWaitMs(kLockWaitMs);

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().boxKind, int(BoxYesNo));
    // The locking word must show while asking and be gone afterwards, whichever answer was given.
    QCOMPARE(statusWhileAsked, state().MsgLocking.thai);
    QCOMPARE(StatusPanels::text(2), QString());
    QCOMPARE(year.count("ChronicPatient"), retry ? 1 : 0);
    if (retry) QCOMPARE(script.last().text, QString("นำเข้าทะเบียนผู้ป่วยเรื้อรังจากปีก่อนเสร็จเรียบร้อยแล้ว"));
}

// Only service year 2557 is expected to copy insured persons. The other row expects the one
// Patient row from insured() and nothing from the source.
void CarryOverTest::referenceRowsAreCopied_data() {
    QTest::addColumn<QString>("serviceYear");
    QTest::addColumn<int>("patients");
    QTest::newRow("2557 copies insured persons") << "2557" << 2;
    QTest::newRow("other years do not") << "2567" << 1;
}

// Doctor D1 exists in both files and keeps the open year's name; D2 is new. Its name is written
// with a doubled quote in the SQL literal, so it arrives with one apostrophe. Only sub hospital
// 330000003 is expected to be added: 110000009 stays under the own main code, and 440000004,
// marked as ThisHospital, is not copied.
void CarryOverTest::referenceRowsAreCopied() {
    QFETCH(QString, serviceYear);
    QFETCH(int, patients);
    ImportYear year;
    // Set after ImportYear, whose constructor sets the service year to 2567.
    state().CurrentServiceYear = serviceYear;
    insured({"1000000000001"});
    hospitaltest::exec(DataConnection(),
                       "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'open year')");
    const int ownHospitals = year.count("SubHospital");
    SourceYear source(year, "other");
    source.exec(
        "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'source'), "
        "('D2', 'หมอ O''Neil')");
    source.exec(
        "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
        "ThisHospital) VALUES ('330000003', '330000003', 'SUB', 0), ('110000009', "
        "'999', 'SUB', 0), ('440000004', '440000004', 'MAIN', 1)");
    source.exec(
        "INSERT INTO Patient (IDCardNumber, Name) VALUES ('1000000000001', 'src'), "
        "('1000000000002', 'new')");
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey("FormImportOtherLastYear");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().caption, QString("Select Source File"));
    QCOMPARE(script.shown().first().details.value("filter").toString(), QString("*.mdb (*.mdb)"));
    QCOMPARE(script.last().text, QString("นำเข้าข้อมูลอื่นๆ เสร็จเรียบร้อยแล้ว"));
    QCOMPARE(script.last().caption, QString("ZRN"));
    QVERIFY(!InWriteTransaction(DataConnection()));
    QCOMPARE(year.value("SELECT DoctorName FROM Doctor WHERE DoctorCode = 'D1'"),
             QString("open year"));
    QCOMPARE(year.value("SELECT DoctorName FROM Doctor WHERE DoctorCode = 'D2'"),
             QString("หมอ O'Neil"));
    QCOMPARE(year.count("SubHospital"), ownHospitals + 1);
    QCOMPARE(year.value("SELECT MainHospitalCode FROM SubHospital WHERE SubHospitalCode = "
                        "'110000009'"),
             kOwnCode);
    QCOMPARE(year.count("SubHospital", "SubHospitalCode = '440000004'"), 0);
    QCOMPARE(year.count("Patient"), patients);
    // Card 1 exists in both files, and the year's row keeps the name x from insured() rather than
    // the source's name.
    QCOMPARE(year.value("SELECT Name FROM Patient WHERE IDCardNumber = '1000000000001'"),
             QString("x"));
}

// Picks the open year's own file in year 2557, where persons would otherwise be copied. The job is
// still expected to report success while adding no Doctor or Patient row.
void CarryOverTest::referenceCopyFromTheOwnFileAddsNothing() {
    ImportYear year;
    state().CurrentServiceYear = "2557";
    insured({"1000000000001"});
    hospitaltest::exec(DataConnection(),
                       "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'own')");
    vxtest::PromptScript script;
    script.openFile(year.yearFile()).box("Ok");
    OpenFormByKey("FormImportOtherLastYear");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("นำเข้าข้อมูลอื่นๆ เสร็จเรียบร้อยแล้ว"));
    QCOMPARE(year.count("Doctor"), 1);
    QCOMPARE(year.count("Patient"), 1);
}

// named is text the failure message must contain, for a table or column. It is empty for the text
// file, where only the message's start and length are checked.
void CarryOverTest::failedReferenceCopyLeavesTheYear_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named");
    QTest::newRow("columns in another order") << "order"
                                              << "SubHospital";
    QTest::newRow("a column missing") << "missing"
                                      << "HospitalType";
    QTest::newRow("not a data file") << "text"
                                     << "";
}

// Each fault rebuilds SubHospital in the source. The source also gains doctor D2, which must not
// arrive, showing that a failure in one table keeps back the rows of the others too.
void CarryOverTest::failedReferenceCopyLeavesTheYear() {
    QFETCH(QString, fault);
    QFETCH(QString, named);
    ImportYear year;
    const int hospitals = year.count("SubHospital");
    QString path;
    {
        SourceYear source(year, "other");
        path = source.path();
        source.exec("INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D2', 'new')");
        source.exec("DROP TABLE SubHospital");
        // CREATE TABLE AS SELECT takes its column order from the outer SELECT, so the table holds
        // the right columns with main and sub codes swapped in position.
        if (fault == "order")
            source.exec(
                "CREATE TABLE SubHospital AS SELECT MainHospitalCode, SubHospitalCode, "
                "HospitalType, ThisHospital FROM (SELECT '1' AS SubHospitalCode, '2' AS "
                "MainHospitalCode, 'SUB' AS HospitalType, 0 AS ThisHospital)");
        if (fault == "missing")
            source.exec("CREATE TABLE SubHospital (SubHospitalCode TEXT, MainHospitalCode TEXT)");
    }
    if (fault == "text") year.write(path, "no data file");
    vxtest::PromptScript script;
    script.openFile(path).box("Ok");
    OpenFormByKey("FormImportOtherLastYear");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString text = script.last().text;
    // The text must start with the failure message followed by a space and CRLF. More than 30
    // characters means some detail follows it.
    QVERIFY2(text.startsWith("ไม่สามารถนำเข้าข้อมูลได้ \r\n") && text.size() > 30, qPrintable(text));
    QVERIFY2(text.contains(named), qPrintable(text));
    QCOMPARE(script.last().caption, QString());
    QCOMPARE(script.last().icon, QString());
    QCOMPARE(year.count("Doctor"), 0);
    QCOMPARE(year.count("SubHospital"), hospitals);
    // The source file is still expected to exist after the failure, including the overwritten text
    // file.
    QVERIFY(QFile::exists(path));
}

QTEST_MAIN(CarryOverTest)
#include "tst_carryover.moc"
