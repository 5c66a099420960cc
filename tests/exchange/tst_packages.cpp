// The packages a main hospital hands to its network hospitals: the start
// package a fresh network installation begins from, and the chronic register
// package that replaces a network hospital's register.

#include "app/mainwindow/frmmain.h"
#include "core/data/connections.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "exchange/exchangeregistration.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/packages/chronicregisterpackage.h"
#include "exchange/packages/networkstartpackage.h"
#include "exchangesites.h"
#include "support/promptscript.h"
#include "years/yearroad.h"

#include <QApplication>
#include <QDirIterator>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

#include <zip.h>

using namespace vx;
using namespace exchangetest;

namespace {

const QString kIncomplete = "incomplete";
// Prefix of the critical box that a refused start-package build ends with. startPackageRefusals
// expects a newline and some reason text after it.
const QString kBuildFailed = "การจัดเตรียมข้อมูลไม่สมบูรณ์";
// Opening text expected when a register package cannot be read at all: not a zip, cut short, an
// entry of the wrong name, or a missing column.
const QString kUpdateFailed = "ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์";
// Text of the last box after UpdateChronicRegisterFromPackage takes a package.
const QString kUpdated = "นำข้อมูลเข้าเรียบร้อยแล้ว";

// Lists entry names in archive order through libzip. An archive that will not open yields the
// single name "<unreadable>", so a comparison with the expected entry list fails with a visible
// value rather than an empty list.
QStringList zipEntries(const QString& path) {
    QStringList names;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {"<unreadable>"};
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    // zip_discard closes the archive without writing anything back, which fits a read-only open.
    zip_discard(archive);
    return names;
}

// Reads the whole file. The result of open is not checked, so a missing file reads as empty bytes.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Every row of a table as text, sorted; what "equal registers" compares.
QStringList rowsOf(const QSqlDatabase& db, const QString& table) {
    // Each row becomes its column values joined with '|', for example a Doctor row "D1|หมอหนึ่ง".
    // Sorting makes two tables compare equal whenever they hold the same rows, whatever order the
    // query returns them in.
    QStringList rows;
    QSqlQuery q(db);
    q.exec("SELECT * FROM " + table);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) values << q.value(i).toString();
        rows << values.join('|');
    }
    rows.sort();
    return rows;
}

// Paths of files and folders under folder, made relative by cutting the folder prefix, so each
// keeps a leading slash (e.g. "/ZRN_Data.zip"). The list is sorted, and an empty list means
// nothing is left there.
QStringList filesUnder(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) names << it.next().mid(folder.size());
    names.sort();
    return names;
}

// The database of a package, taken out of its zip into folder.
QString unpack(const QString& zip, const QString& folder) {
    // The database entry shares the zip's base name: ZRN_Data.zip holds ZRN_Data.mdb.
    // completeBaseName drops only the last suffix.
    const QString entry = QFileInfo(zip).completeBaseName() + ".mdb";
    // An empty path signals that extraction failed; registerPackageRefusals checks for it.
    if (!ExtractZipEntry(zip, entry, folder)) return QString();
    return folder + "/" + entry;
}

// The main hospital M1 with two network hospitals, a second 'MAIN' row, its
// physicians, a register of both network hospitals (one patient soft-deleted)
// and a visit that must not travel.
std::unique_ptr<Site> mainHospital() {
    // M1 is the installation's own hospital, of type MAIN.
    auto m = std::make_unique<Site>(kEditionMain, "M1", "MAIN");
    // M2 is a second MAIN row, which must be refused as a target. NA (SUB) and NB (SUPRA) are the
    // network hospitals.
    m->addHospital("M2", "MAIN", "รพ.แม่ข่ายสอง");
    m->addHospital("NA", "SUB", "รพ.เครือข่ายเอ");
    m->addHospital("NB", "SUPRA", "รพ.เครือข่ายบี");
    m->doctor("D2", "หมอสอง");
    m->doctor("D3", "หมอสาม");
    const QString patient =
        "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, Name, "
        "HospitalType, Deleted) VALUES ('M1', ?, ?, ?, ?, ?)";
    exec(m->db(), patient, {"NA", "1111111111111", "ผู้ป่วยหนึ่ง", "SUB", 0});
    // NB's patient is soft-deleted (Deleted = 1); both packages are checked to carry it still
    // flagged.
    exec(m->db(), patient, {"NB", "2222222222222", "ผู้ป่วยสอง", "SUPRA", 1});
    const QString diagnosis =
        "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
        "ChronicDiseaseCode, DoctorCode, DiagnosisDate) VALUES ('M1', ?, ?, ?, 'D2', "
        "'2024-01-05')";
    // Both diagnoses name D2, a code the network hospital also has under another name.
    exec(m->db(), diagnosis, {"NA", "1111111111111", "E11"});
    exec(m->db(), diagnosis, {"NB", "2222222222222", "I10"});
    // The start package is checked to hold no OutpatientHdr2 rows, so this visit must stay behind.
    m->visit(1, "NA", "1111111111111", "2024-03-05 10:00:00");
    return m;
}

// The network hospital NA of M1 with physicians D1 and D2 and an old register.
std::unique_ptr<Site> networkHospital() {
    auto n = std::make_unique<Site>(kEditionNetwork, "NA", "SUB");
    n->doctor("D1", "หมอหนึ่ง");
    // This D2 has a different name from the main hospital's D2, so the Doctor table after an
    // update shows whose row won.
    n->doctor("D2", "หมอสองเดิม");
    // An old register row for a patient the main hospital does not have; it must be gone once a
    // package is taken.
    exec(n->db(),
         "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, Name, "
         "HospitalType, Deleted) VALUES ('M1', 'NA', '9999999999999', 'เก่า', 'SUB', 0)");
    exec(n->db(),
         "INSERT INTO ChronicDiagnosis (MainHospitalCode, SubHospitalCode, IDCardNumber, "
         "ChronicDiseaseCode) VALUES ('M1', 'NA', '9999999999999', 'E11')");
    return n;
}

// Opens a registered form by key and waits for it to become active. It returns null if the form
// did not open or never became active, so callers QVERIFY the result.
QWidget* openWindow(const QString& key) {
    OpenFormByKey(key);
    const int index = FindOpenFormByKey(key);
    if (index < 0) return nullptr;
    QWidget* w = WindowHost::loadedForms().at(index);
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}

void chooseFolder(vxtest::PromptScript& script, QWidget* w, const QString& folder) {
    // The answer for the folder dialog is queued before the click, because the dialog is modal and
    // must find its script already armed.
    script.dialog([folder](QDialog* d) {
        d->findChild<QLineEdit*>("editPath")->setText(folder);
        d->findChild<QPushButton*>("btnOK")->click();
    });
    w->findChild<QPushButton*>("btnFileList")->click();
}

// Replaces the code as typing would, then moves focus away so the window's leave-the-box handling
// runs. That handling fills in name and type, or clears a code it refuses.
void typeCode(QWidget* w, const QString& code) {
    auto* box = w->findChild<QLineEdit*>("editNetworkHospitalCode");
    box->setFocus();
    box->selectAll();
    box->insert(code);
    w->findChild<QPushButton*>("btnFileList")->setFocus();
}

void pressOk(QWidget* w) {
    w->findChild<QPushButton*>("btnOk")->click();
}

// The main hospital's packages, built once into a folder of their own.
struct BuiltPackages {
    // Folder the packages are written to; it is removed along with the struct.
    QTemporaryDir outbox;
    QStringList registerRows;
    QStringList diagnosisRows;
    // The fixed file names that the two builders write into the chosen folder.
    QString start() const { return outbox.filePath("ZRN_Data.zip"); }
    QString chronic() const { return outbox.filePath("ZRN_ChronicPatient.zip"); }
};

}  // namespace

class PackagesTest : public QObject {
    Q_OBJECT
private slots:
    // Makes the exchange windows openable by key before any test opens one.
    void initTestCase() { RegisterExchangeWindows(); }

    void startPackageOfBAfterA();
    void startPackageRefusals_data();
    void startPackageRefusals();
    void windowAsksForWhatItsModeNeeds();
    void networkInstallationStartsFromPackage();
    void registerPackageReplacesRegister();
    void registerPackageRefusals_data();
    void registerPackageRefusals();
    void cancelledDialogChangesNothing();
};

// Built through the window for B after a build for A into the same folder.
void PackagesTest::startPackageOfBAfterA() {
    QTemporaryDir outbox;
    auto m = mainHospital();
    vxtest::PromptScript script;
    // Queued answers are consumed in order: first the notice, then the completion box.
    script.box().box();  // the notice, the completion
    QVERIFY(CreateNetworkStartPackage(outbox.path(), "NA"));
    QVERIFY2(script.finished(), qPrintable(script.report()));

    QWidget* w = openWindow("FormCreateNetworkSoftware");
    QVERIFY(w);
    // The hospital frame is visible in start-package mode, unlike the register mode checked in
    // windowAsksForWhatItsModeNeeds.
    QVERIFY(w->findChild<QFrame*>("FrameHospital")->isVisible());
    chooseFolder(script, w, outbox.path());
    typeCode(w, "NB");
    QCOMPARE(w->findChild<QLabel*>("editNetworkHospitalName")->text(), QString("รพ.เครือข่ายบี"));
    QCOMPARE(w->findChild<QLabel*>("editHospitalType")->text(), QString("SUPRA"));
    // NA's build already left ZRN_Data.zip in the folder, so the first box asks whether to replace
    // it and Ok consents.
    script.box("Ok").box().box();  // replace, notice, completion
    pressOk(w);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QList<PromptRequest>& shown = script.shown();
    // Counting from the end of the shown list: the replace question, the waiting notice, then the
    // completion.
    QCOMPARE(shown.at(shown.size() - 3).text, QString("คุณต้องการแทนที่ไฟล์เดิมหรือไม่"));
    QCOMPARE(shown.at(shown.size() - 3).caption, QString("ZRN"));
    QCOMPARE(shown.at(shown.size() - 2).text,
             QString("กรุณารอสักครู่\nกำลังอยู่ระหว่างจัดเตรียมข้อมูล ZRN_Data.zip"));
    QCOMPARE(script.last().text, QString("การจัดเตรียมข้อมูลสำหรับโรงพยาบาลเครือข่ายเรียบร้อยแล้ว"));
    QCOMPARE(script.last().icon, QString("information"));
    // After success both the folder and the code fields are emptied.
    QVERIFY(w->findChild<QLineEdit*>("editFile")->text().isEmpty());
    QVERIFY(w->findChild<QLineEdit*>("editNetworkHospitalCode")->text().isEmpty());

    const QString zip = outbox.filePath("ZRN_Data.zip");
    QVERIFY(infoZipAccepts(zip));
    QCOMPARE(zipEntries(zip), QStringList{"ZRN_Data.mdb"});
    // The build leaves nothing behind in the main hospital's Temp folder.
    QCOMPARE(filesUnder(m->file("Temp")), QStringList());
    QTemporaryDir unpacked;
    const QString db = unpack(zip, unpacked.path());
    QVERIFY(StartDatabaseProblem(db).isEmpty());
    FileDb package(db);
    // The target NB stays and NA is left out, so three SubHospital rows remain: M1, M2 and NB.
    QCOMPARE(rowsOf(package.db(), "SubHospital").size(), 3);
    QCOMPARE(package.count("SubHospital", "SubHospitalCode IN ('M1', 'M2', 'NB')"), 3);
    QCOMPARE(package.count("SubHospital", "ThisHospital = 1"), 3);
    // These must be the main hospital's M1, M2 and NB rows with a trailing 0 turned into 1. For
    // example, a source row ending "|0" appears ending "|1", which agrees with ThisHospital = 1 on
    // all three.
    QCOMPARE(rowsOf(package.db(), "SubHospital"),
             rowsOf(m->db(), "SubHospital")
                 .filter(QRegularExpression("^(M1|M2|NB)\\|"))
                 .replaceInStrings(QRegularExpression("\\|0$"), "|1"));
    // These tables are copied row for row, including the soft-deleted NB patient.
    for (const char* table : {"MainHospital", "Doctor", "ChronicPatient", "ChronicDiagnosis"})
        QCOMPARE(rowsOf(package.db(), table), rowsOf(m->db(), table));
    QCOMPARE(package.count("ChronicPatient", "Deleted = 1 AND SubHospitalCode = 'NB'"), 1);
    QCOMPARE(package.count("OutpatientHdr2"), 0);
    QCOMPARE(package.count("GenerateTransaction"), 0);
    // Users match the year template ZRN_Data.MDB, not the main hospital's data.
    FileDb yearTemplate(m->file("ZRN_Data.MDB"));
    QCOMPARE(rowsOf(package.db(), "Users"), rowsOf(yearTemplate.db(), "Users"));
    // Building does not touch the main hospital's year file.
    QVERIFY(QFileInfo(m->yearFile()).exists());
    QVERIFY(w->close());
}

void PackagesTest::startPackageRefusals_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("templateMissing");
    // Three refusals: a code with no SubHospital row, a MAIN row's code, and a valid code whose
    // year template has been deleted.
    QTest::newRow("code not in SubHospital") << "XX" << false;
    QTest::newRow("code of a MAIN row") << "M2" << false;
    QTest::newRow("template missing") << "NA" << true;
}

// A failed build says so and leaves the package already delivered as it was.
void PackagesTest::startPackageRefusals() {
    QFETCH(QString, code);
    QFETCH(bool, templateMissing);
    QTemporaryDir outbox;
    const QString zip = outbox.filePath("ZRN_Data.zip");
    {
        // Writes known bytes, so the test can see that the delivered package was neither
        // overwritten nor removed.
        QFile old(zip);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier package");
    }
    auto m = mainHospital();
    if (templateMissing) QVERIFY(QFile::remove(m->file("ZRN_Data.MDB")));
    vxtest::PromptScript script;
    // Even after the replace question is answered Ok, a failed build must keep the old file.
    script.box("Ok").box();  // replace, failure
    QVERIFY(!CreateNetworkStartPackage(outbox.path(), code));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().text.startsWith(kBuildFailed + "\n"));
    // Some reason must follow the newline.
    QVERIFY(script.last().text.size() > kBuildFailed.size() + 1);
    QCOMPARE(script.last().icon, QString("critical"));
    QCOMPARE(bytesOf(zip), QByteArray("the earlier package"));
    // No partial or temporary file is left beside the old package.
    QCOMPARE(filesUnder(outbox.path()), QStringList{"/ZRN_Data.zip"});
    QCOMPARE(filesUnder(m->file("Temp")), QStringList());
    // The override cursor is gone after a failure.
    QVERIFY(!QApplication::overrideCursor());

    // Answering Cancel to the replace question ends the build with false, and the old bytes are
    // kept.
    script.box("Cancel");
    QVERIFY(!CreateNetworkStartPackage(outbox.path(), "NA"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(bytesOf(zip), QByteArray("the earlier package"));
}

void PackagesTest::windowAsksForWhatItsModeNeeds() {
    QTemporaryDir outbox;
    auto m = mainHospital();
    vxtest::PromptScript script;
    QWidget* w = openWindow("FormCreateNetworkSoftware");
    QVERIFY(w);
    // A MAIN row's code, or a code of no row, is cleared when the box is left.
    for (const QString& code : {QString("M2"), QString("ZZ")}) {
        typeCode(w, code);
        QVERIFY(w->findChild<QLineEdit*>("editNetworkHospitalCode")->text().isEmpty());
    }
    // Ok with no folder shows a message, answered "1", and puts focus on the folder button.
    script.message("1");
    pressOk(w);
    QCOMPARE(QApplication::focusWidget(), w->findChild<QPushButton*>("btnFileList"));
    chooseFolder(script, w, outbox.path());
    // With a folder but no code, the same kind of message moves focus to the code box instead.
    script.message("1");
    pressOk(w);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("MESSAGE"));
    QCOMPARE(QApplication::focusWidget(), w->findChild<QLineEdit*>("editNetworkHospitalCode"));
    // Cancelling the folder picker empties the folder chosen.
    script.dialog([](QDialog* d) { d->findChild<QPushButton*>("btnCancel")->click(); });
    w->findChild<QPushButton*>("btnFileList")->click();
    QVERIFY(w->findChild<QLineEdit*>("editFile")->text().isEmpty());
    QVERIFY(w->close());
    // Runs pending deferred deletions before the next form opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The register mode asks for the folder alone.
    QWidget* c = openWindow("FormTransferChronicPatient");
    QVERIFY(c);
    // Register mode hides the hospital frame and needs only a folder.
    QVERIFY(c->findChild<QFrame*>("FrameHospital")->isHidden());
    chooseFolder(script, c, outbox.path());
    // Answers the notice and the completion box.
    script.box().box();
    pressOk(c);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text,
             QString("การจัดเตรียมทะเบียนโรคเรื้อรังสำหรับโรงพยาบาลเครือข่ายเรียบร้อยแล้ว"));
    QVERIFY(infoZipAccepts(outbox.filePath("ZRN_ChronicPatient.zip")));
    QCOMPARE(zipEntries(outbox.filePath("ZRN_ChronicPatient.zip")),
             QStringList{"ZRN_ChronicPatient.mdb"});
    QVERIFY(c->close());
}

// A fresh network installation in a second program folder takes B's package
// on its first run and opens its first year as B.
void PackagesTest::networkInstallationStartsFromPackage() {
    // The main hospital lives only inside this block. The rows expected on the network side are
    // copied out before it is destroyed.
    QTemporaryDir outbox;
    QStringList doctors;
    QStringList patients;
    {
        auto m = mainHospital();
        vxtest::PromptScript script;
        script.box().box();
        QVERIFY(CreateNetworkStartPackage(outbox.path(), "NB"));
        doctors = rowsOf(m->db(), "Doctor");
        patients = rowsOf(m->db(), "ChronicPatient");
    }
    vxtest::TestProgramFolder folder(kEditionNetwork);
    // With the year template removed, the fresh network installation is expected to prompt on
    // first run.
    QFile::remove(folder.file("ZRN_Data.MDB"));
    FrmMain w(kEditionNetwork, folder.path());
    w.Start();
    vxtest::PromptScript script;
    // A box, then the file dialog answered with NB's package, then another box.
    script.box("Ok").openFile(outbox.filePath("ZRN_Data.zip")).box("Ok");
    yearroad::createYear(script, w, kYear);
    yearroad::chooseYear(script, kYear);
    // The message is answered "1" with two field values before the menu action runs.
    script.message("1", {"supervisor", "SUPERVISOR"});
    w.menuClicked("mnuFileItem", 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The new installation opens the created year as NB under main hospital M1.
    QCOMPARE(state().CurrentServiceYear, kYear);
    QCOMPARE(state().ThisSubHospitalCode, QString("NB"));
    QCOMPARE(state().ThisMainHospitalCode, QString("M1"));
    QCOMPARE(rowsOf(DataConnection(), "Doctor"), doctors);
    QCOMPARE(rowsOf(DataConnection(), "ChronicPatient"), patients);
    // Taking the package does not remove it from the outbox.
    QVERIFY(QFile::exists(outbox.filePath("ZRN_Data.zip")));
    QVERIFY(w.close());
}

void PackagesTest::registerPackageReplacesRegister() {
    QTemporaryDir outbox;
    QStringList registerRows;
    QStringList diagnosisRows;
    QStringList mainDoctors;
    {
        auto m = mainHospital();
        vxtest::PromptScript script;
        script.box().box();
        QVERIFY(TransferChronicRegister(outbox.path()));
        registerRows = rowsOf(m->db(), "ChronicPatient");
        diagnosisRows = rowsOf(m->db(), "ChronicDiagnosis");
        mainDoctors = rowsOf(m->db(), "Doctor");
        // Building the register package leaves the main hospital's Temp folder empty.
        QCOMPARE(filesUnder(m->file("Temp")), QStringList());
    }
    QVERIFY(infoZipAccepts(outbox.filePath("ZRN_ChronicPatient.zip")));
    auto n = networkHospital();
    // The package is taken from the network hospital's own Temp folder, where
    // it must stay after the update.
    const QString zip = n->file("Temp/ZRN_ChronicPatient.zip");
    QVERIFY(QFile::copy(outbox.filePath("ZRN_ChronicPatient.zip"), zip));
    QList<int> progress;
    vxtest::PromptScript script;
    script.box();
    // The progress callback is expected to report exactly 0 and then 100.
    QVERIFY(UpdateChronicRegisterFromPackage(zip, [&](int p) { progress << p; }));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, kUpdated);
    QCOMPARE(script.last().caption, QString("ทะเบียนผู้ป่วยโรคเรื้อรัง"));
    QCOMPARE(progress, (QList<int>{0, 100}));
    QCOMPARE(rowsOf(n->db(), "ChronicPatient"), registerRows);
    QCOMPARE(rowsOf(n->db(), "ChronicDiagnosis"), diagnosisRows);
    // The network hospital keeps its own D1 and takes the main hospital's D2 and D3, so D2 gets
    // the main hospital's name. D1 sorts first, which is why the list is D1 followed by
    // mainDoctors.
    QCOMPARE(rowsOf(n->db(), "Doctor"), QStringList{"D1|หมอหนึ่ง"} + mainDoctors);
    QCOMPARE(n->count("ChronicPatient", "Deleted = 1 AND SubHospitalCode = 'NB'"), 1);
    // Only the package itself stays in Temp; whatever was unpacked is cleaned away.
    QCOMPARE(filesUnder(n->file("Temp")), QStringList{"/ZRN_ChronicPatient.zip"});
    QVERIFY(!QApplication::overrideCursor());
}

void PackagesTest::registerPackageRefusals_data() {
    QTest::addColumn<QString>("alteration");
    // answers are queued box replies; taken is the expected return value; firstText is a prefix of
    // the first box's text, and empty skips that check.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("firstText");
    QTest::newRow("not a zip") << "garbage" << QStringList{"Ok"} << false << kUpdateFailed;
    QTest::newRow("truncated") << "truncate" << QStringList{"Ok"} << false << kUpdateFailed;
    QTest::newRow("entry of another name")
        << "rename entry" << QStringList{"Ok"} << false << kUpdateFailed;
    QTest::newRow("monthly file") << "UPDATE TransferDescription SET Description = NULL"
                                  << QStringList{"Ok"} << false
                                  << "ไฟล์ที่เลือกไม่ใช่ทะเบียนผู้ป่วยโรคเรื้อรังจากโรงพยาบาลหลัก";
    QTest::newRow("another main hospital")
        << "UPDATE TransferDescription SET MainHospitalCode = 'M9'" << QStringList{"Ok"} << false
        << "ทะเบียนในไฟล์นี้ไม่ใช่ของโรงพยาบาลหลักของท่าน (M9)";
    // The Month value is rewritten so that the package's service year differs from the open year.
    // No declines; Yes is followed by Ok on the completion box.
    QTest::newRow("another year, No")
        << "UPDATE TransferDescription SET Month = '01/01/2566'" << QStringList{"No"} << false
        << "ทะเบียนในไฟล์นี้เป็นของปีการให้บริการ 2566 แต่ปีที่เปิดอยู่คือ 2567 คุณต้องการนำข้อมูลเข้าหรือไม่";
    QTest::newRow("another year, Yes")
        << "UPDATE TransferDescription SET Month = '01/01/2566'" << QStringList{"Yes", "Ok"} << true
        << "ทะเบียนในไฟล์นี้เป็นของปีการให้บริการ 2566 แต่ปีที่เปิดอยู่คือ 2567 คุณต้องการนำข้อมูลเข้าหรือไม่";
    // An empty register still asks first; only Yes takes it.
    const QString empty = "DELETE FROM ChronicPatient; DELETE FROM ChronicDiagnosis";
    QTest::newRow("empty register, No") << empty << QStringList{"No"} << false << "";
    QTest::newRow("empty register, Yes") << empty << QStringList{"Yes", "Ok"} << true << "";
    // Renaming a column the copy needs makes the import fail after the package has been read.
    QTest::newRow("a column missing")
        << "ALTER TABLE ChronicDiagnosis RENAME COLUMN DiagnosisDate TO OtherDate"
        << QStringList{"Ok"} << false << kUpdateFailed;
}

// Whatever is refused or declined leaves the register, its diseases and the
// physicians exactly as they were; an accepted package replaces them.
void PackagesTest::registerPackageRefusals() {
    QFETCH(QString, alteration);
    QFETCH(QStringList, answers);
    QFETCH(bool, taken);
    QFETCH(QString, firstText);
    QTemporaryDir outbox;
    {
        auto m = mainHospital();
        vxtest::PromptScript script;
        script.box().box();
        QVERIFY(TransferChronicRegister(outbox.path()));
    }
    const QString zip = outbox.filePath("ZRN_ChronicPatient.zip");
    if (alteration == "garbage") {
        QFile f(zip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (alteration == "truncate") {
        // Cutting the zip to half its size breaks its central directory.
        QVERIFY(QFile(zip).resize(QFileInfo(zip).size() / 2));
    } else {
        // The remaining alterations unpack the database, change it, and zip it again under the
        // original zip name.
        QTemporaryDir work;
        const QString db = unpack(zip, work.path());
        QVERIFY(!db.isEmpty());
        QString entry = db;
        if (alteration == "rename entry") {
            // The content is unchanged, but the entry gets a name other than
            // ZRN_ChronicPatient.mdb.
            entry = work.filePath("Other.mdb");
            QVERIFY(QFile::rename(db, entry));
        } else {
            FileDb package(db);
            // An alteration may hold several statements separated by "; ".
            for (const QString& sql : alteration.split("; ")) exec(package.db(), sql);
        }
        QVERIFY(QFile::remove(zip));
        QVERIFY(RunZipTool(kZipAdd, true, zip, entry));
    }
    auto n = networkHospital();
    // Snapshot of the three tables that an update may change, used to prove a refusal touched
    // nothing.
    const QStringList before = rowsOf(n->db(), "ChronicPatient") +
                               rowsOf(n->db(), "ChronicDiagnosis") + rowsOf(n->db(), "Doctor");
    vxtest::PromptScript script;
    for (const QString& answer : answers) script.box(answer);
    QCOMPARE(UpdateChronicRegisterFromPackage(zip), taken);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (!firstText.isEmpty())
        QVERIFY2(script.shown().first().text.startsWith(firstText),
                 qPrintable(script.shown().first().text));
    const QStringList after = rowsOf(n->db(), "ChronicPatient") +
                              rowsOf(n->db(), "ChronicDiagnosis") + rowsOf(n->db(), "Doctor");
    if (taken) {
        QCOMPARE(script.last().text, kUpdated);
        QVERIFY(after != before);
        // D1 exists only at the network hospital and must survive a taken package.
        QCOMPARE(n->count("Doctor", "DoctorCode = 'D1'"), 1);
    } else {
        QCOMPARE(after, before);
        // A refused or declined update leaves no write transaction open.
        QVERIFY(!InWriteTransaction(n->db()));
    }
    QVERIFY(QFile::exists(zip));
    // Whatever the updater unpacked into Temp is removed on every path, and the given zip stays in
    // place.
    QCOMPARE(filesUnder(n->file("Temp")), QStringList());
    QVERIFY(!QApplication::overrideCursor());
}

void PackagesTest::cancelledDialogChangesNothing() {
    auto n = networkHospital();
    const QStringList before = rowsOf(n->db(), "ChronicPatient");
    QString title;
    QString filter;
    bool shown = false;
    vxtest::PromptScript script;
    // The file hook records what it was asked and returns an empty path, which counts as
    // cancelling. The second hook must then never run.
    UpdateChronicRegister({[&](const QString& t, const QString& f) {
                               title = t;
                               filter = f;
                               return QString();
                           },
                           [&] { shown = true; },
                           {}});
    QCOMPARE(title, QString("Select File"));
    // The filter text passed to the file hook names the register package in both extension cases.
    QCOMPARE(filter,
             QString("ZRN_ChronicPatient.Zip|ZRN_ChronicPatient.Zip ZRN_ChronicPatient.zip"));
    QVERIFY(!shown);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(rowsOf(n->db(), "ChronicPatient"), before);

    // Without hooks the file dialog of the prompt seam asks.
    script.openFile(QString());
    UpdateChronicRegister({});
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("Select File"));
}

QTEST_MAIN(PackagesTest)
#include "tst_packages.moc"
