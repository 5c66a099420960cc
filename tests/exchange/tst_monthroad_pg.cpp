// A month's road end to end, on the program's own writers only: three program
// folders (a network hospital, its main hospital and the agency on the
// PostgreSQL test server) in service year 2548. The main hospital records its
// hospitals and builds the network hospital's start package; the network
// hospital takes it through its first run and saves visits; the main hospital
// merges the network month, saves its own records and sends the month in
// every scope; the agency receives each file and prints from what it took.
// After each hop the rows and amounts that hop carries are compared.

#include "app/windowregistration.h"
#include "chronic/register/registrationrecord.h"
#include "chronic/services/servicerecord.h"
#include "core/files/filewait.h"
#include "core/ui/msgbox.h"
#include "exchange/receipt/frmimporttokov.h"
#include "exchange/window/frmimportexport.h"
#include "imports/recordsetxml.h"
#include "inpatient/admissions/admissionrecord.h"
#include "outpatient/monthly/monthlyrecord.h"
#include "outpatient/visits/visitrecord.h"
#include "reports/frmreports.h"
#include "reports/layer/reportoutput.h"
#include "reports/reportfixture.h"
#include "roadinstallation.h"
#include "support/pgyear.h"
#include "support/waits.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>

using namespace vx;
using namespace roadtest;

namespace {

const QString kYear = QStringLiteral("2548");
const QString kMonth = QStringLiteral("03/2548");
const QString kAgencyDatabase = QStringLiteral("vexmir_monthroad");
const QString kMain = QStringLiteral("110000001");
const QString kNetwork = QStringLiteral("110000002S");
const QString kSupra = QStringLiteral("110000003T");

// Counts, amounts (in satang) and numbering of what a database holds for the
// tables a hop may carry, each as "table: rows[/satang]".
struct Measure {
    QString table;
    QString amount;  // an SQL sum of amount columns; empty: rows only
};
const QList<Measure> kMeasures = {
    {"SubHospital", {}},
    {"Doctor", {}},
    {"ChronicPatient", {}},
    {"ChronicDiagnosis", {}},
    {"ChronicPayment", "TotalFee"},
    {"ChronicDetail", {}},
    {"InpatientHdr", "GrandTotal"},
    {"InpatientDiagnosisDtl", {}},
    {"InpatientChargesDtl",
     "COALESCE(SocialPaid, 0) + COALESCE(PatientPaid, 0) + COALESCE(InsurancePaid, 0) + "
     "COALESCE(OthersPaid, 0)"},
    {"OutpatientHdr", "NetAmount"},
    {"OutpatientLabDtl", {}},
    {"OutpatientServicesDtl", {}},
    {"OutpatientHdr2", "GrandTotal"},
    {"OutpatientDiagnosisDtl2", {}},
    {"OutpatientChargesDtl2",
     "COALESCE(SocialPaid, 0) + COALESCE(PatientPaid, 0) + COALESCE(OthersPaid, 0)"},
    {"GenerateTransaction", "TransactionNumber * 100"},
};

// What db holds of each measured table, rows matching where (a condition on
// the hospital columns, "1=1" for all).
QMap<QString, QString> measure(const QSqlDatabase& db, const QString& where = "1=1",
                               const QStringList& tables = {}) {
    QMap<QString, QString> out;
    for (const Measure& m : kMeasures) {
        if (!tables.isEmpty() && !tables.contains(m.table)) continue;
        QString sql = "SELECT COUNT(*)";
        if (!m.amount.isEmpty())
            sql += ", CAST(ROUND(COALESCE(SUM(" + m.amount + "), 0) * 100) AS BIGINT)";
        const QString condition = m.table == "Doctor" ? QString("1=1") : where;
        out.insert(m.table, rowsOf(db, sql + " FROM " + m.table + " WHERE " + condition).value(0));
    }
    return out;
}

// The measures of the listed tables only, the others left out.
QMap<QString, QString> only(const QMap<QString, QString>& all, const QStringList& tables) {
    QMap<QString, QString> out;
    for (const QString& t : tables) out.insert(t, all.value(t));
    return out;
}

QString describe(const QMap<QString, QString>& m) {
    QStringList parts;
    for (auto it = m.begin(); it != m.end(); ++it) parts << it.key() + "=" + it.value();
    return parts.join(", ");
}

#define COMPARE_MEASURES(actual, expected) \
    QVERIFY2((actual) == (expected),       \
             qPrintable("\n got      " + describe(actual) + "\n expected " + describe(expected)))

// A database file read on a connection of its own while it is in scope.
class FileReader {
public:
    explicit FileReader(const QString& path) : name_("road" + QString::number(++serial_)) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        db.open();
    }
    ~FileReader() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    static inline int serial_ = 0;
    QString name_;
};

// The year database a zip carries, extracted with unzip into folder.
QString unzipped(const QString& zip, const QString& folder) {
    QDir().mkpath(folder);
    QProcess unzip;
    unzip.start("unzip", {"-o", "-q", zip, "-d", folder});
    unzip.waitForFinished(vxtest::kHangMs);
    return folder + "/" + QFileInfo(zip).completeBaseName() + ".mdb";
}

template <typename T>
T* child(QWidget* w, const QString& name) {
    return w->findChild<T*>(name);
}

// Types into a box and leaves it, as a clerk does with Tab.
void typeInto(RecordWindow* w, const QString& name, const QString& text) {
    QLineEdit* edit = child<QLineEdit>(w, name);
    QVERIFY2(edit, qPrintable(name));
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    w->newButton()->setFocus();
}

void press(RecordWindow* w, int button) {
    ToolbarButton(w->toolbarMenu(), button)->trigger();
}

// Closes a window of the main window's area as the clerk does, by its frame.
void closeWindow(QWidget* w) {
    QPointer<QWidget> window(w);
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    if (frame)
        frame->close();
    else
        w->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}

// The folder dialog of an exchange window answered with folder.
void chooseFolder(vxtest::PromptScript& script, QWidget* w, const QString& folder) {
    script.dialog([folder](QDialog* d) {
        d->findChild<QLineEdit*>("editPath")->setText(folder);
        d->findChild<QPushButton*>("btnOK")->click();
    });
    child<QPushButton>(w, "btnFileList")->click();
}

qint64 baht(double amount) {
    return qRound64(amount * 100);
}

}  // namespace

class MonthRoadPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void monthTravelsOnTheProgramsOwnData();

private:
    void mainHospitalSetsUpItsYear();
    void mainHospitalBuildsTheStartPackage();
    void networkTakesThePackageAndSavesItsMonth();
    void networkSendsItsMonth();
    void mainHospitalMergesTheNetworkMonth();
    void mainHospitalSavesItsOwnMonth();
    void mainHospitalSendsEveryScope();
    void agencyReceivesEveryFile();
    void agencyPrintsWhatItReceived();

    void startMain(vxtest::PromptScript& script);
    void saveMonthlyTotals(const QString& hospital, const QString& type, int visitors,
                           qint64 netSatang);
    void serverStatement(const QString& sql, const QString& database);

    std::unique_ptr<Installation> main_;
    std::unique_ptr<Installation> network_;
    std::unique_ptr<Installation> agency_;
    QTemporaryDir disk_;  // the removable disk the files travel on
    QString networkZip_;
    QMap<QString, QString> centralZips_;  // scope option -> zip
    QMap<QString, QString> mainMonth_;    // the main hospital's year after its saves
    QMap<QString, QString> sentAll_;      // the "All" file's measures
};

void MonthRoadPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    // A Thai clerk's workstation: dates in the Buddhist era.
    qputenv("LC_TIME", "th_TH.UTF-8");
    RegisterSystemWindows();
    // The files that travelled (packages, month files) kept for a look by hand.
    if (qEnvironmentVariableIsSet("VX_KEEP_ROAD")) {
        disk_.setAutoRemove(false);
        qInfo("the disk is %s", qPrintable(disk_.path()));
    }
    SetFileWaitPauses(std::chrono::milliseconds(1));
    const QString server = vxtest::pgServer().database;
    serverStatement("DROP DATABASE IF EXISTS " + kAgencyDatabase, server);
    serverStatement("CREATE DATABASE " + kAgencyDatabase, server);
}

void MonthRoadPgTest::cleanupTestCase() {
    if (agency_) agency_->stop();
    if (main_) main_->stop();
    if (network_) network_->stop();
    if (vxtest::pgAvailable())
        serverStatement("DROP DATABASE IF EXISTS " + kAgencyDatabase, vxtest::pgServer().database);
}

void MonthRoadPgTest::serverStatement(const QString& sql, const QString& database) {
    {
        const vxtest::PgServer pg = vxtest::pgServer();
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "roadServer");
        db.setHostName(pg.host);
        db.setPort(pg.port);
        db.setUserName(pg.user);
        db.setPassword(pg.password);
        db.setDatabaseName(database);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
    }
    QSqlDatabase::removeDatabase("roadServer");
}

#define STEP(call)                              \
    do {                                        \
        call;                                   \
        if (QTest::currentTestFailed()) return; \
    } while (false)

void MonthRoadPgTest::monthTravelsOnTheProgramsOwnData() {
    STEP(mainHospitalSetsUpItsYear());
    STEP(mainHospitalBuildsTheStartPackage());
    STEP(networkTakesThePackageAndSavesItsMonth());
    STEP(networkSendsItsMonth());
    STEP(mainHospitalMergesTheNetworkMonth());
    STEP(mainHospitalSavesItsOwnMonth());
    STEP(mainHospitalSendsEveryScope());
    STEP(agencyReceivesEveryFile());
    STEP(agencyPrintsWhatItReceived());
}

void MonthRoadPgTest::startMain(vxtest::PromptScript& script) {
    main_->start();
    main_->openYear(script, kYear);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().ThisSubHospitalCode, kMain);
}

// The main hospital creates its year, brings in the national hospital list,
// chooses itself at the first opening and records its network and supra
// hospitals in the hospital windows.
void MonthRoadPgTest::mainHospitalSetsUpItsYear() {
    main_ = std::make_unique<Installation>(kEditionMain);
    main_->start();
    vxtest::PromptScript script;
    main_->createYear(script, kYear);
    QVERIFY2(script.finished(), qPrintable(script.report()));

    // The national list arrives as a file, taken with the Import of the
    // first-time choice, which then finds the hospital's code in it.
    const QString list = disk_.filePath("hospitals.csv");
    {
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "code,name,province\n110000001,รพ.แม่ข่าย,10 กรุงเทพมหานคร\n"
            "110000002,รพ.เครือข่าย,11 สมุทรปราการ\n110000003,รพ.ระดับสูง,12 นนทบุรี\n");
    }
    main_->openYear(
        script, kYear,
        [&](QDialog* d) {
            QApplication::setActiveWindow(d);
            QVERIFY(QTest::qWaitForWindowActive(d));
            auto* form = d->findChild<RecordWindow*>();
            script.openFile(list).box("Ok");
            press(form, 8);
            typeInto(form, "editThisHospitalCode", kMain);
            script.box("Ok");
            press(form, 2);
        },
        false);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.texts().contains("นำข้อมูลเข้าเรียบร้อยแล้ว"));
    QVERIFY(state().HospitalIsSet);
    QCOMPARE(state().ThisMainHospitalCode, kMain);

    // The reference updates the main hospital receives with the program.
    const QList<std::tuple<int, QString, QByteArray>> updates = {
        {1, "ChronicDisease.xml",
         importtest::recordsetXml({{"ChronicDiseaseCode"}, {"Point", "r4"}, {"Description"}},
                                  {{"1", "2", "เบาหวาน"}, {"2", "1", "ความดันโลหิตสูง"}})},
        {4, "HospitalCodeTrans.xml",
         importtest::recordsetXml(importtest::names({"HospitalCode9Digit", "HospitalCode7Digit",
                                                     "HospitalName", "Remark"}),
                                  {{kMain, "1100001", "รพ.แม่ข่าย", "<null>"}})},
    };
    for (const auto& [item, name, xml] : updates) {
        QFile f(disk_.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
        f.close();
        script.openFile(f.fileName()).box();
        main_->window().menuClicked("mnuImportUpdateItem", item);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY2(script.last().text.startsWith("นำข้อมูลเข้า"), qPrintable(script.last().text));
    }

    for (const auto& [key, code] :
         {std::pair{QString("FormNetworkHospital"), QString("110000002")},
          std::pair{QString("FormSupraHospital"), QString("110000003")}}) {
        OpenFormByKey(key);
        auto* w = main_->opened<RecordWindow>(key);
        QVERIFY2(w, qPrintable(key));
        typeInto(w, "editHospitalCode", code);
        press(w, 2);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!w->isDirty());
        closeWindow(w);
    }
    // The physician who registers the chronic patient.
    main_->window().menuClicked("mnuMaintainItem", 5);
    auto* physician = main_->opened<RecordWindow>("FormPhysician");
    QVERIFY(physician);
    typeInto(physician, "editCode", "ว12345");
    typeInto(physician, "editName", "นพ.ทดสอบ ระบบ");
    press(physician, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    closeWindow(physician);
    QCOMPARE(rowsOf(DataConnection(), "SELECT DoctorCode, DoctorName FROM Doctor"),
             QStringList{"ว12345|นพ.ทดสอบ ระบบ"});
    QCOMPARE(rowsOf(DataConnection(),
                    "SELECT SubHospitalCode, MainHospitalCode, HospitalType, ThisHospital FROM "
                    "SubHospital ORDER BY SubHospitalCode"),
             QStringList({kMain + "|" + kMain + "|MAIN|1", kNetwork + "|" + kMain + "|SUB|0",
                          kSupra + "|" + kMain + "|SUPRA|0"}));
}

void MonthRoadPgTest::mainHospitalBuildsTheStartPackage() {
    vxtest::PromptScript script;
    main_->window().menuClicked("mnuImportExportItem", 11);
    QWidget* w = main_->opened<QWidget>("FormCreateNetworkSoftware");
    QVERIFY(w);
    chooseFolder(script, w, disk_.path());
    auto* code = child<QLineEdit>(w, "editNetworkHospitalCode");
    code->setFocus();
    code->insert(kNetwork);
    child<QPushButton>(w, "btnFileList")->setFocus();
    QCOMPARE(child<QLabel>(w, "editHospitalType")->text(), QString("SUB"));
    script.box().box();  // the notice, the completion
    child<QPushButton>(w, "btnOk")->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("การจัดเตรียมข้อมูลสำหรับโรงพยาบาลเครือข่ายเรียบร้อยแล้ว"));
    QVERIFY(QFile::exists(disk_.filePath("ZRN_Data.zip")));
    main_->stop();
}

// The network installation has no year template: its first File > New
// Database takes the package from the disk, and the year it makes knows its
// own hospital. Its visits are saved by the per-visit save, numbered as every
// save numbers; one is deleted, one falls in the next month, and a stay is
// saved that its main hospital does not take.
void MonthRoadPgTest::networkTakesThePackageAndSavesItsMonth() {
    network_ = std::make_unique<Installation>(kEditionNetwork);
    QVERIFY(QDir(network_->path()).entryList({"ZRN_Data.*"}, QDir::Files).isEmpty());
    network_->start();
    vxtest::PromptScript script;
    script.box("Ok").openFile(disk_.filePath("ZRN_Data.zip")).box("Ok");
    network_->createYear(script, kYear);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(2).text, QString("จัดเตรียมข้อมูลสำหรับโรงพยาบาลเรียบร้อยแล้ว"));
    network_->openYear(script, kYear);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(state().HospitalIsSet);
    QCOMPARE(state().ThisMainHospitalCode, kMain);
    QCOMPARE(state().ThisSubHospitalCode, kNetwork);

    struct Visit {
        QString card;
        QDateTime at;
        double social;
        double patient;
    };
    const QList<Visit> visits = {
        {"3100000000011", QDateTime(QDate(2005, 3, 5), QTime(9, 30)), 250, 50},
        {"3100000000012", QDateTime(QDate(2005, 3, 6), QTime(10, 15)), 120, 0},
        {"3100000000013", QDateTime(QDate(2005, 3, 7), QTime(8, 0)), 80, 0},
        {"3100000000011", QDateTime(QDate(2005, 4, 2), QTime(11, 0)), 90, 0},
    };
    QList<visits::VisitKey> keys;
    for (const Visit& v : visits) {
        visits::VisitRecord r;
        r.key = {0, kMain, kNetwork, v.card};
        r.numOfService = 1;
        r.hn = "HN" + v.card.right(2);
        r.hospitalType = "SUB";
        r.sex = "1";
        r.name = "ผู้ป่วย " + v.card.right(2);
        r.birthDate = QDate(1970, 1, 1);
        r.admitDate = v.at;
        r.diagnoses = {{"J00", {}, {}, {}, {}}};
        r.charges = {{baht(v.social), 0, 0}, {0, baht(v.patient), 0}};
        r.totalSocial = baht(v.social);
        r.totalPatient = baht(v.patient);
        r.grandTotal = baht(v.social + v.patient);
        QCOMPARE(visits::SaveVisit(r), NumberedSaveOutcome::Saved);
        keys << r.key;
    }
    QCOMPARE(keys.last().number, 4);
    QVERIFY(visits::DeleteVisit(keys.at(2), "FormOutpatient2"));

    admissions::AdmissionRecord stay;
    stay.key = {0, kMain, kNetwork, "3100000000014"};
    stay.hospitalType = "SUB";
    stay.hn = "HN14";
    stay.an = "AN14";
    stay.sex = "2";
    stay.name = "ผู้ป่วยใน 14";
    stay.admitDate = QDate(2005, 3, 1);
    stay.outDate = QDate(2005, 3, 3);
    stay.numberOfDays = 2;
    stay.mainDiagnosis = "A09";
    stay.charges[0].social = baht(900);
    stay.totalSocial = baht(900);
    stay.grandTotal = baht(900);
    QCOMPARE(admissions::SaveAdmission(stay), NumberedSaveOutcome::Saved);
    saveMonthlyTotals(kNetwork, "SUB", 7, baht(560));

    QCOMPARE(rowsOf(DataConnection(),
                    "SELECT TableName, MainHospitalCode, SubHospitalCode, TransactionNumber FROM "
                    "GenerateTransaction ORDER BY TableName"),
             QStringList({"Inpatient|" + kNetwork + "|" + kNetwork + "|1",
                          "Outpatient|" + kNetwork + "|" + kNetwork + "|4"}));
}

void MonthRoadPgTest::networkSendsItsMonth() {
    vxtest::PromptScript script;
    network_->window().menuClicked("mnuImportExportItem", 7);
    auto* w = network_->opened<FrmImportExport>("FormNetworkExport");
    QVERIFY(w);
    typeInto(w, "editMonth", kMonth);
    chooseFolder(script, w, disk_.path());
    script.box();
    child<QPushButton>(w, "btnOk")->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("การส่งข้อมูลไปยังโรงพยาบาลหลักเรียบร้อยแล้ว"));
    closeWindow(w);
    QVERIFY(QFile::exists(network_->file("TransferLog.txt")));  // the check before the export
    networkZip_ = disk_.filePath(kNetwork + "_03_2548.zip");
    QVERIFY(QFile::exists(networkZip_));

    // The file carries March: three visits (one deleted) with their details,
    // the stay, every numbering row; no hospital, register or April visit.
    const QMap<QString, QString> expected =
        measure(DataConnection(), "1=1",
                {"Doctor", "InpatientHdr", "InpatientDiagnosisDtl", "InpatientChargesDtl",
                 "GenerateTransaction"});
    const FileReader file(unzipped(networkZip_, disk_.filePath("network-file")));
    QMap<QString, QString> carried = measure(file.db());
    QCOMPARE(carried.value("OutpatientHdr2"), QString("3|50000"));
    QCOMPARE(carried.value("OutpatientChargesDtl2"), QString("4|50000"));
    QCOMPARE(carried.value("OutpatientDiagnosisDtl2"), QString("3"));
    for (const QString& table : expected.keys())
        QVERIFY2(carried.value(table) == expected.value(table),
                 qPrintable(table + ": " + carried.value(table) + " != " + expected.value(table)));
    for (const QString& table :
         QStringList{"SubHospital", "ChronicPatient", "ChronicDiagnosis", "ChronicPayment"})
        QVERIFY2(carried.value(table).startsWith("0"), qPrintable(table));
    QCOMPARE(rowsOf(file.db(), "SELECT Deleted FROM OutpatientHdr2 ORDER BY TransactionNumber"),
             QStringList({"0", "0", "1"}));
    network_->stop();
}

// The main hospital opens, checks and merges the network file: the visits,
// their details and the numbering rows come in; the stay does not.
void MonthRoadPgTest::mainHospitalMergesTheNetworkMonth() {
    vxtest::PromptScript script;
    STEP(startMain(script));
    const QMap<QString, QString> before = measure(DataConnection());
    main_->window().menuClicked("mnuImportExportItem", 6);
    auto* w = main_->opened<FrmImportExport>("FormMainImport");
    QVERIFY(w);
    script.openFile(networkZip_).box();
    child<QPushButton>(w, "btnFileList")->click();
    QCOMPARE(child<QLineEdit>(w, "editMonth")->text(), kMonth);
    QCOMPARE(child<QLineEdit>(w, "editHospitalCode")->text(), kNetwork);
    script.box();
    child<QPushButton>(w, "btnOk")->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("การรับข้อมูลจากโรงพยาบาลเครือข่ายเรียบร้อยแล้ว"));
    closeWindow(w);
    QVERIFY(QFile::exists(main_->file("TransferLog.txt")));  // the check before the merge

    const QString network = "SubHospitalCode = '" + kNetwork + "'";
    const QStringList merged = {"OutpatientHdr2", "OutpatientDiagnosisDtl2",
                                "OutpatientChargesDtl2"};
    {
        const FileReader file(unzipped(networkZip_, disk_.filePath("network-file")));
        COMPARE_MEASURES(measure(DataConnection(), network, merged),
                         measure(file.db(), "1=1", merged));
        QCOMPARE(rowsOf(DataConnection(),
                        "SELECT TableName, TransactionNumber FROM GenerateTransaction WHERE " +
                            network + " ORDER BY TableName"),
                 rowsOf(file.db(),
                        "SELECT TableName, TransactionNumber FROM GenerateTransaction ORDER BY "
                        "TableName"));
        // The physicians are the file's, which are the main hospital's own.
        QCOMPARE(rowsOf(DataConnection(), "SELECT DoctorCode, DoctorName FROM Doctor"),
                 rowsOf(file.db(), "SELECT DoctorCode, DoctorName FROM Doctor"));
        // The file's stay and monthly totals stay out.
        QCOMPARE(measure(file.db(), "1=1", {"InpatientHdr"}).value("InpatientHdr"),
                 QString("1|90000"));
        QCOMPARE(measure(file.db(), "1=1", {"OutpatientHdr"}).value("OutpatientHdr"),
                 QString("1|56000"));
    }
    const QStringList untouched = {
        "InpatientHdr",   "InpatientDiagnosisDtl", "InpatientChargesDtl",
        "OutpatientHdr",  "OutpatientLabDtl",      "OutpatientServicesDtl",
        "ChronicPayment", "ChronicPatient",        "Doctor",
        "SubHospital"};
    COMPARE_MEASURES(measure(DataConnection(), "1=1", untouched), only(before, untouched));
}

// The main hospital's own month: a chronic registration, a stay, the month's
// totals and a chronic service, each through its save.
void MonthRoadPgTest::mainHospitalSavesItsOwnMonth() {
    const QString card = "3100000000021";
    ChronicRegistration reg;
    reg.mainHospitalCode = kMain;
    reg.subHospitalCode = kMain;
    reg.hospitalType = "MAIN";
    reg.idCardNumber = card;
    reg.hn = "HN21";
    reg.name = "ผู้ป่วยเรื้อรัง 21";
    reg.birthDate = QDate(1960, 6, 1);
    reg.sex = "1";
    reg.diseases = LoadDiseaseList();
    QCOMPARE(reg.diseases.size(), 2);
    reg.diseases[0].ticked = true;
    reg.diseases[0].doctorCode = "ว12345";
    reg.diseases[0].diagnosisDate = QDate(2004, 1, 10);
    QCOMPARE(CheckRegistration(reg).gap, RegistrationGap::None);
    QVERIFY(SaveChronicRegistration(reg));

    admissions::AdmissionRecord stay;
    stay.key = {0, kMain, kMain, card};
    stay.hospitalType = "MAIN";
    stay.hn = "HN21";
    stay.an = "AN21";
    stay.sex = "1";
    stay.name = reg.name;
    stay.admitDate = QDate(2005, 3, 10);
    stay.outDate = QDate(2005, 3, 12);
    stay.numberOfDays = 2;
    stay.mainDiagnosis = "K35";
    stay.charges[0].social = baht(1500);
    stay.charges[0].patient = baht(200);
    stay.charges[2].social = baht(734.5);
    stay.totalSocial = baht(2234.5);
    stay.totalPatient = baht(200);
    stay.grandTotal = baht(2434.5);
    QCOMPARE(admissions::SaveAdmission(stay), NumberedSaveOutcome::Saved);

    saveMonthlyTotals(kMain, "MAIN", 40, baht(3210.75));

    ChronicService service;
    service.mainHospitalCode = kMain;
    service.subHospitalCode = kMain;
    service.hospitalType = "MAIN";
    service.idCardNumber = card;
    service.hn = "HN21";
    service.serviceDate = QDate(2005, 3, 15);
    service.medicalFeeSatang = baht(450);
    service.othersFeeSatang = baht(50);
    service.diagnosisCodes = {"E11"};
    QCOMPARE(CheckChronicService(service, false), ServiceGap::None);
    QVERIFY(SaveChronicService(service));
    mainMonth_ = measure(DataConnection());
}

// The month's totals of a hospital for March through the monthly save: the
// visitors on the first service row, paid net.
void MonthRoadPgTest::saveMonthlyTotals(const QString& hospital, const QString& type, int visitors,
                                        qint64 netSatang) {
    monthly::MonthlyRecord month;
    month.key = {QDate(2005, 3, 1), kMain, hospital};
    month.hospitalType = type;
    month.illness = visitors;
    month.allVisitors = visitors;
    month.personsServed = visitors;
    const QList<monthly::CodeRow> labs = monthly::ReadLaboratories();
    const QList<monthly::CodeRow> services = monthly::ReadServices();
    QCOMPARE(labs.size(), monthly::kLabRows);
    QCOMPARE(services.size(), monthly::kServiceRows);
    for (int i = 0; i < monthly::kLabRows; ++i) month.labs[i] = {labs[i].code, i == 0 ? 5 : 0};
    for (int i = 0; i < monthly::kServiceRows; ++i)
        month.services[i] = {services[i].code, i == 0 ? visitors : 0, i == 0 ? netSatang + 1000 : 0,
                             i == 0 ? netSatang : 0};
    month.totalFeeSatang = netSatang + 1000;
    month.totalPaidSatang = netSatang;
    month.netSatang = netSatang;
    QVERIFY(monthly::SaveMonth(month, state().CurrentUser, QDate(2005, 4, 1)));
}

// The main hospital sends the month to the agency for all hospitals, for its
// supra hospitals and for the network hospital; each file carries its scope.
void MonthRoadPgTest::mainHospitalSendsEveryScope() {
    struct Scope {
        QString option;
        QString code;
        QString where;  // the scope's rows in the year
    };
    const QList<Scope> scopes = {
        {"optAll", {}, "1=1"},
        {"optSupra", {}, "SubHospitalCode = '" + kSupra + "'"},
        {"optSelect", kNetwork, "SubHospitalCode = '" + kNetwork + "'"},
    };
    for (const Scope& scope : scopes) {
        // What the year holds of the scope before the export marks it sent.
        const QMap<QString, QString> year = measure(DataConnection(), scope.where);
        vxtest::PromptScript script;
        main_->window().menuClicked("mnuImportExportItem", 7);
        auto* w = main_->opened<FrmImportExport>("FormMainExport");
        QVERIFY(w);
        typeInto(w, "editMonth", kMonth);
        chooseFolder(script, w, disk_.path());
        child<QRadioButton>(w, scope.option)->click();
        if (!scope.code.isEmpty()) typeInto(w, "editHospitalCode", scope.code);
        script.box().box();
        child<QPushButton>(w, "btnOk")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text, QString("การส่งข้อมูลไปยังส่วนกลางเรียบร้อยแล้ว"));
        closeWindow(w);
        const QString suffix = scope.option == "optAll"     ? QString("All")
                               : scope.option == "optSupra" ? QString("Supra")
                                                            : scope.code;
        const QString zip = disk_.filePath("1100001(" + kMain + ")_03_2548_" + suffix + ".zip");
        QVERIFY2(QFile::exists(zip), qPrintable(zip));
        centralZips_.insert(scope.option, zip);

        // Everything of the scope is in the month (the year holds nothing
        // else), so the file carries what the year holds of it; the April
        // visit of the network hospital stays behind.
        const FileReader file(unzipped(zip, disk_.filePath("central-" + suffix)));
        QMap<QString, QString> carried = measure(file.db());
        QMap<QString, QString> expected = year;
        if (scope.option != "optSupra") {
            expected["OutpatientHdr2"] = "3|50000";
            expected["OutpatientDiagnosisDtl2"] = "3";
            expected["OutpatientChargesDtl2"] = "4|50000";
        }
        COMPARE_MEASURES(carried, expected);
        if (scope.option == "optAll") sentAll_ = carried;
    }
    QCOMPARE(valueOf(DataConnection(),
                     "SELECT COUNT(*) FROM OutpatientHdr2 WHERE Exported = 1 AND AdmitDate < "
                     "'2005-04-01'"),
             QString("3"));
    main_->stop();
}

// The agency receives the three files, each in its own receive window; the
// per-visit tables are not received, and a row received twice is held once.
void MonthRoadPgTest::agencyReceivesEveryFile() {
    agency_ = std::make_unique<Installation>(kEditionAgency);
    agency_->pointAtServer(kAgencyDatabase);
    agency_->start();
    vxtest::PromptScript script;
    agency_->createYear(script, kYear);
    agency_->openYear(script, kYear);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(DataConnection().driverName(), QString("QPSQL"));

    const QStringList received = {
        "SubHospital",         "Doctor",        "ChronicPatient",   "ChronicDiagnosis",
        "ChronicPayment",      "ChronicDetail", "InpatientHdr",     "InpatientDiagnosisDtl",
        "InpatientChargesDtl", "OutpatientHdr", "OutpatientLabDtl", "OutpatientServicesDtl",
        "GenerateTransaction"};
    for (const QString& option : QStringList{"optAll", "optSupra", "optSelect"}) {
        agency_->window().menuClicked("mnuImportExportItem", 6);
        auto* w = agency_->opened<RecordWindow>("FormKOVImport");
        QVERIFY(w);
        script.openFile(centralZips_.value(option));
        child<QPushButton>(w, "btnFileList")->click();
        QVERIFY(child<QRadioButton>(w, option)->isChecked());
        QCOMPARE(child<QLineEdit>(w, "editMonth")->text(), kMonth);
        child<QLineEdit>(w, "editReceiveDate")->setText("10/04/2548");
        script.box();
        child<QPushButton>(w, "btnOk")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY2(script.last().text == QString("การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว"),
                 qPrintable(option + ": " + script.last().text));
        closeWindow(w);
        // After every file the agency holds what the "All" file carries: the
        // other two carry part of it again.
        COMPARE_MEASURES(measure(DataConnection(), "1=1", received), only(sentAll_, received));
        QCOMPARE(valueOf(DataConnection(), "SELECT COUNT(*) FROM OutpatientHdr2"), QString("0"));
    }
    QCOMPARE(rowsOf(DataConnection(),
                    "SELECT SubHospitalCode, CAST(ReceiveDate AS text), ReceivedOnce, OnTime FROM "
                    "InpatientHdr"),
             QStringList{kMain + "|2005-04-10|1|1"});
}

// The agency's reports and checks print from what it received: the stay's
// amounts and the month's totals, read back from the printed pages.
void MonthRoadPgTest::agencyPrintsWhatItReceived() {
    struct Print {
        QString menu;  // the menu array and item that open the window; empty: by key
        int item;
        QString key;
        std::function<void(RecordWindow*)> fill;
        QStringList shown;
    };
    const auto month = [](RecordWindow* w) { typeInto(w, "editMonth", kMonth); };
    const auto option = [](const QString& name) {
        return [name](RecordWindow* w) { child<QRadioButton>(w, name)->setChecked(true); };
    };
    const QList<Print> prints = {
        // The stay admitted and discharged in the month, with its amounts.
        {"mnuCheckInfo", 4, "FormCheckInpatientAdmit", month, {"AN21", "2,234.50", "2,434.50"}},
        // The summary of stays of the year.
        {"mnuReportItem", 6, "FormSummarizeService", option("OptService_0"), {"2,434.50"}},
        // The incomplete-data check of stays without charges: none.
        {"mnuCheckInfo", 11, "FormCheckOutpatient", option("OptCheckData_5"), {}},
    };
    // Every print is tried; what each lacks is told at the end.
    QTemporaryDir out;
    QStringList problems;
    for (const Print& p : prints) {
        vxtest::PromptScript script;
        if (p.menu.isEmpty())
            OpenFormByKey(p.key);
        else
            agency_->window().menuClicked(p.menu, p.item);
        auto* w = agency_->opened<RecordWindow>(p.key);
        if (!w || !script.finished()) {
            problems << p.key + ": the window did not open " + script.report();
            continue;
        }
        p.fill(w);
        // The request Print hands to the report runner, caught instead of shown.
        ReportRequest handed;
        SetReportRunner([&handed](const ReportRequest& r) { handed = r; });
        press(w, 6);
        closeWindow(w);
        if (!script.finished()) problems << p.key + ": " + script.report();
        if (handed.templateName.isEmpty()) {
            problems << p.key + ": nothing to print";
            continue;
        }
        QString text;
        try {
            text = reporttest::renderText(handed, out.filePath(p.key + ".pdf"));
        } catch (const std::exception& e) {
            problems << p.key + ": " + QString::fromUtf8(e.what());
            continue;
        }
        if (text.trimmed().isEmpty()) problems << p.key + ": printed nothing";
        for (const QString& shown : p.shown)
            if (!text.contains(shown)) problems << p.key + ": " + shown + " missing in\n" + text;
    }

    // The summary of the received "All" file, from the receive window's View
    // Report: the month's totals and the stay.
    {
        vxtest::PromptScript script;
        agency_->window().menuClicked("mnuImportExportItem", 6);
        auto* w = agency_->opened<FrmImportToKov>("FormKOVImport");
        QVERIFY(w);
        script.openFile(centralZips_.value("optAll"));
        child<QPushButton>(w, "btnFileList")->click();
        script.dialog([](QDialog* d) { d->reject(); });  // the preview, seen and closed
        child<QPushButton>(w, "btnReport")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        // The same summary printed to a file.
        ReportRequest handed;
        handed.templateName = "ImportExportInformation";
        handed.locations = {w->reportDataPath()};
        QString text;
        try {
            text = reporttest::renderText(handed, out.filePath("summary.pdf"));
        } catch (const std::exception& e) {
            problems << "summary: " + QString::fromUtf8(e.what());
        }
        closeWindow(w);
        for (const QString& shown : {QString("3,210.75"), QString("2,434.50"), QString("500.00")})
            if (!text.contains(shown)) problems << "summary: " + shown + " missing in\n" + text;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
}

QTEST_MAIN(MonthRoadPgTest)
#include "tst_monthroad_pg.moc"
