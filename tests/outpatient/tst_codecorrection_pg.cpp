/*
 * Tests the code-correction window against a PostgreSQL year. Each test builds a fresh year in a
 * randomly named schema with PgCorrectionYear, which seeds the kit's visits and writes the
 * reference file. It then opens FrmEditErrorCode under a window key and drives it through toolbar
 * presses and named buttons. A PromptScript queues the expected message boxes and their answers in
 * order, and FINISHED fails with the script's report unless every queued prompt was met. Results
 * are read back through committed, which peeks one value on the data connection, and listed, which
 * flattens the window's error rows into pipe-joined strings.
 */
#include "admin/testyear.h"
#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/datatestkit.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"
#include "core/values/dateconversions.h"
#include "outpatient/codecorrection/frmediterrorcode.h"
#include "support/pgyear.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "tst_codecorrection_kit.h"
#include "yeardata/schema/schema.h"

#include <QFileInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace vx;
using namespace codecorrection;
using namespace codecorrectiontest;

namespace {

// The agency's 2567 year in a schema of this test's own on the server, the
// system file and the reference code file in the program folder.
class PgCorrectionYear {
public:
    PgCorrectionYear() {
        folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionAgency);
        // The schema name is "c" plus seven random digits, for example c4821937, so each fixture
        // gets a schema of its own that the destructor drops.
        target_ = vxtest::pgYearTarget(
            QString("c%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999)));
        target_.lockWaitMs = 300;
        QString error;
        // A failing QVERIFY2 returns from the constructor at once, so the connections and seed
        // rows below are then never made.
        QVERIFY2(vxtest::createFreshPgYear(target_.schema, &error), qPrintable(error));
        OpenSqliteConnection(kSystemConnection, folder_->file("ZRN_System.MDB"));
        OpenPgConnection(kDataConnection, target_);
        // The year 2567 names the reference file TempHospital2567.mdb through referencePath; 2024
        // is the same year in the Gregorian count (2567 - 543).
        state().CurrentServiceYear = "2567";
        state().ServiceYearNumber = 2024;
        state().LanguageFlag = 1;
        state().CurrentUser = "CLERK";
        const QSqlDatabase db = DataConnection();
        QVERIFY(run(db, "INSERT INTO Users (UserName, Password) VALUES ('CLERK', 'x')"));
        QVERIFY(
            run(db, "INSERT INTO UserPrivilege (UserName, Form14, Form64) VALUES ('CLERK', 3, 3)"));
        // Only 110000002S and 110000004S get SubHospital rows; 110000009S has none, so visit 3 is
        // listed with an empty short name.
        QVERIFY(
            run(db,
                "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
                "FullName, ShortName, ThisHospital) VALUES (?, ?, 'SUB', 'รพ.ลูกข่าย', 'ลูกข่าย', 0), "
                "(?, ?, 'SUB', 'รพ.สอง', 'สอง', 0)",
                {kSub, kMain, kGoneSub, kMain}));
        // The server's own ICD10 holds only J00 and K35, so Q99 and A00 lack a server row, which
        // the relation test relies on.
        QVERIFY(run(db,
                    "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES "
                    "('J00', 'หวัด', 0), ('K35', 'Appendicitis', 1)"));
        seedVisits();
        writeReferenceFile();
    }
    ~PgCorrectionYear() {
        // Windows are deleted and their deferred deletes flushed before the schema is dropped and
        // the connection closed.
        for (QWidget* w : WindowHost::loadedWindows()) delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The data connection exists only if the constructor got past createFreshPgYear; otherwise
        // there is no schema to drop.
        if (QSqlDatabase::contains(kDataConnection)) {
            vxtest::dropPgYear(DataConnection(), target_.schema);
            CloseConnection(kDataConnection);
        }
        CloseConnection(kSystemConnection);
    }

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    PgTarget target_;
};

QString committed(const QString& sql) {
    const QVariant value = datatest::peekOne(DataConnection(), sql);
    return value.toString();
}

// Each row becomes "transaction|diagnosis row|code|short name|admit date", which lets whole lists
// be compared at once.
QStringList listed(const FrmEditErrorCode* w) {
    QStringList out;
    for (const ErrorRow& r : w->errorRows())
        out << QStringList{r.transactionNumber, r.dxNumber, r.dxCode, r.shortName, r.admitDate}
                   .join('|');
    return out;
}

#define FINISHED(script) QVERIFY2((script).finished(), qPrintable((script).report()))

}  // namespace

// The agency compares its server's records with the reference file's codes,
// copied into its session.
class CodeCorrectionPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsCorrectsAndRemovesOnTheServer();
    void relationIsTheServersForeignKey();
    void damagedReferenceFileLeavesNoCopy();
};

void CodeCorrectionPgTest::initTestCase() {
    if (!vxtest::pgAvailable()) {
        if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
        QSKIP("no PostgreSQL test server");
    }
    RegisterSystemWindows();
}

void CodeCorrectionPgTest::listsCorrectsAndRemovesOnTheServer() {
    PgCorrectionYear year;
    auto* w = admintest::openWindow<FrmEditErrorCode>("FormEditICD10");
    QVERIFY(w);
    const QString admit = ToShortDateText(QDate(2024, 3, 14)) + " 10:05:00";
    // Row 0 of visit 1 (J00) is absent because the reference file has J00; both Q99 rows are
    // listed, and row 2 is listed despite its valid cause W01. Visit 2's K35 is in the file, so it
    // is not listed either.
    QCOMPARE(listed(w),
             (QStringList{"1|1|Q99|ลูกข่าย|" + admit, "1|2|Q99|ลูกข่าย|" + admit,
                          "3|0|A00||" + ToShortDateText(QDate(2024, 3, 16)) + " 08:30:00"}));
    auto* cause = admintest::openWindow<FrmEditErrorCode>("FormEditCauseCode");
    QVERIFY(cause);
    // The cause window lists only visit 2's Z99, although that visit is deleted. Its admit time
    // was midnight, and it shows as the date alone.
    QCOMPARE(listed(cause), QStringList{"2|0|Z99|สอง|" + ToShortDateText(QDate(2024, 3, 15))});

    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    vxtest::PromptScript script;
    // editCode_2 is the third listed row, visit 3's A00.
    QLineEdit* code = w->findChild<QLineEdit*>("editCode_2");
    code->setFocus();
    code->selectAll();
    // A leading space and lower case are typed; leaving the box trims and upper-cases the text to
    // S52.5.
    QTest::keyClicks(code, " s52.5");
    w->newButton()->setFocus();
    QCOMPARE(code->text(), QString("S52.5"));
    // Button 2 saves; no prompt is queued, so the save must raise none.
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(
        committed("SELECT DiagnosisCode FROM OutpatientDiagnosisDtl2 WHERE TransactionNumber = 3"),
        QString("S52.5"));
    QCOMPARE(listed(w).size(), 2);

    // Visit 1's prefix 110000002 is in HealthOffice, while 110000004S and 110000009S are not, so
    // exactly those two visits are listed. Button 5, answered Yes, removes both visits and visit
    // 2's charge row.
    auto* network = admintest::openWindow<FrmEditErrorCode>("FormEditSubCodeInvalid");
    QVERIFY(network);
    QCOMPARE(network->errorRows().size(), 2);
    script.message(kResultYes);
    admintest::press(network, 5);
    FINISHED(script);
    QCOMPARE(committed("SELECT string_agg(TransactionNumber::text, ',' ORDER BY TransactionNumber) "
                       "FROM OutpatientHdr2"),
             QString("1"));
    QCOMPARE(committed("SELECT COUNT(*) FROM OutpatientChargesDtl2"), QString("0"));
    QVERIFY(network->errorRows().isEmpty());
}

void CodeCorrectionPgTest::relationIsTheServersForeignKey() {
    PgCorrectionYear year;
    auto* w = admintest::openWindow<FrmEditErrorCode>("FormEditICD10");
    QVERIFY(w);
    vxtest::PromptScript script;
    const auto click = [w](const char* name) { w->findChild<QPushButton*>(name)->click(); };

    script.box("Ok");
    // The first attempt fails because Q99 and A00 have no server ICD10 row; the box carries the
    // server's foreign key error.
    click("btnCreateRelation");
    FINISHED(script);
    QVERIFY2(script.last().text.startsWith("ไม่สามารถสร้าง Relation นี้ได้เนื่องจาก \r\n"),
             qPrintable(script.last().text));
    QVERIFY2(script.last().text.contains("foreign key"), qPrintable(script.last().text));

    QVERIFY(run(DataConnection(),
                "UPDATE OutpatientDiagnosisDtl2 SET DiagnosisCode = 'J00' "
                "WHERE DiagnosisCode IN ('Q99', 'A00')"));
    // Once no code is left without a server row, the first create succeeds with an Ok message. The
    // second reports that the relation already exists, and the constraint then refuses ZZZ.
    script.message(kResultOk).box("Ok");
    click("btnCreateRelation");
    click("btnCreateRelation");
    FINISHED(script);
    QVERIFY(script.last().text.contains("already exists"));
    QVERIFY(!run(DataConnection(), "UPDATE OutpatientDiagnosisDtl2 SET DiagnosisCode = 'ZZZ'"));

    // The first delete succeeds and the second fails with its box; without the constraint, ZZZ is
    // accepted.
    script.message(kResultOk).box("Ok");
    click("btnDeleteRelation");
    click("btnDeleteRelation");
    FINISHED(script);
    QVERIFY(script.last().text.startsWith("ไม่สามารถลบ Relation นี้ได้เนื่องจาก \r\n"));
    QVERIFY(run(DataConnection(), "UPDATE OutpatientDiagnosisDtl2 SET DiagnosisCode = 'ZZZ'"));
}

// The agency copies the file's codes into its session: a file damaged past its
// first pages stops the copy half-way, which is dropped; the clerk is told in
// Thai and nothing can be saved until a sound file is loaded.
void CodeCorrectionPgTest::damagedReferenceFileLeavesNoCopy() {
    PgCorrectionYear year;
    // The 3000 extra codes make the file span many pages, so the damage below lies past the first
    // pages.
    addReferenceCodes(3000);
    const qint64 size = QFileInfo(referencePath()).size();
    // The last three 4096-byte pages, the SQLite default page size, are overwritten.
    damageReferenceFile(size - 3 * 4096, 3 * 4096);
    // The copy lives in the window's own session.
    const auto copy = [] {
        QSqlQuery q(DataConnection());
        // to_regclass returns NULL instead of raising an error when the temporary table is absent,
        // so "none" means no copy exists.
        if (!q.exec("SELECT to_regclass('pg_temp.ref_formediticd10') IS NOT NULL") || !q.next())
            return QString("<error>");
        return q.value(0).toBool() ? QString("copied") : QString("none");
    };
    const QString details = "SELECT COUNT(*) FROM OutpatientDiagnosisDtl2";
    const QString before = committed(details);

    vxtest::PromptScript script;
    script.box("Ok");
    // Opening shows a single Ok box naming the file. The list stays empty, save stays disabled and
    // no temporary copy is left.
    auto* w = admintest::openWindow<FrmEditErrorCode>("FormEditICD10");
    QVERIFY(w);
    FINISHED(script);
    QVERIFY2(script.last().text.startsWith("แฟ้มรหัสอ้างอิง TempHospital2567.mdb ในโฟลเดอร์โปรแกรม ("),
             qPrintable(script.last().text));
    QVERIFY2(script.last().text.contains("เสียหายหรือไม่ใช่แฟ้มฐานข้อมูล"),
             qPrintable(script.last().text));
    QVERIFY(w->errorRows().isEmpty());
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 2)->isEnabled());
    QCOMPARE(copy(), QString("none"));
    // Pressing the disabled save raises no prompt and changes no detail rows.
    admintest::press(w, 2);
    FINISHED(script);
    QCOMPARE(committed(details), before);

    writeReferenceFile();
    // After a sound file is written, btnOk loads it again: the three rows are listed and the
    // temporary copy exists.
    w->findChild<QPushButton*>("btnOk")->click();
    FINISHED(script);
    QCOMPARE(listed(w).size(), 3);
    QCOMPARE(copy(), QString("copied"));
}

QTEST_MAIN(CodeCorrectionPgTest)
#include "tst_codecorrection_pg.moc"
