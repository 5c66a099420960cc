/*
 * Tests the hospital window FrmThisHospital in its four registered forms: network, supra, own
 * hospital and first-time setup. Each test builds a fresh HospitalYear database for one edition
 * and seeds SubHospital rows through the helpers below. It opens a window by its key and drives it
 * through focus changes and toolbar presses. PromptScript queues the answers to the boxes,
 * messages and pick lists that a press will raise, and finished() confirms every queued answer was
 * used. Results are read back from the database through year.value and year.count.
 */
#include "admin/hospitals/frmthishospital.h"
#include "admin/hospitalyear.h"
#include "app/windowregistration.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "support/promptscript.h"
#include "support/savequestion.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace vx;
using admintest::press;
using hospitaltest::exec;
using hospitaltest::HospitalYear;

namespace {

// Nine-character code of the year's main hospital. A network row is stored under the typed code
// plus "S" and a supra row under the code plus "T", so typing "110000002" stores "110000002S" or
// "110000002T".
const QString kMain = "110000001";

// Opens the window registered under key, for example "FormNetworkHospital". Each test checks the
// result with QVERIFY before using it.
FrmThisHospital* open(const QString& key) {
    return admintest::openWindow<FrmThisHospital>(key);
}

// Finds a line edit by its object name. The tests use this for code, name and contact boxes alike.
QLineEdit* box(FrmThisHospital* w, const QString& name) {
    return w->findChild<QLineEdit*>(name);
}

// Types into a box and leaves it for the next one.
void typeInto(FrmThisHospital* w, const QString& name, const QString& text) {
    // Select-all followed by insert replaces the whole text, as typing over it would.
    QLineEdit* edit = box(w, name);
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    // Moving focus away is what makes the window act on the box. For a code box that means the
    // lookup that fills the name and province, or the rejection that clears the box.
    w->newButton()->setFocus();
}

// Seeds a SubHospital row under kMain with fixed province, telephone and account values. The short
// name is "S." plus the name. thisHospital is a QVariant so that a test can also store NULL.
void addSubHospital(const QString& code, const QString& type, const QVariant& thisHospital,
                    const QString& name = "Stored") {
    exec(DataConnection(),
         "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
         "ShortName, ProvinceCode, Telephone, Account, ThisHospital) VALUES (?, ?, ?, ?, ?, '10', "
         "'01', 'ACC', ?)",
         {code, kMain, type, name, "S." + name, thisHospital});
}

// A main hospital's year: its own "MAIN" row.
void addOwnMainRow() {
    // The row that makes kMain the year's own hospital: code equal to the main code, type "MAIN"
    // and ThisHospital 1.
    addSubHospital(kMain, "MAIN", 1, "รพ.หลัก");
}

}  // namespace

// Each slot creates its own HospitalYear, so no rows carry over from one test to the next. Slots
// with a _data companion run once for each row that companion adds.
class HospitalsTest : public QObject {
    Q_OBJECT
private slots:
    // Registers the window keys before any test, so that open() can find "FormThisHospital" and
    // the other forms.
    void initTestCase() { RegisterSystemWindows(); }
    void networkAndSupraRowsGetTheirSuffix_data();
    void networkAndSupraRowsGetTheirSuffix();
    void rowFromTheListKeepsItsCode();
    void longFullNameIsTheShortNameToItsSize();
    void overwriteWarning_data();
    void overwriteWarning();
    void requiredFieldsInOrder();
    void hospitalInUseIsNotDeleted_data();
    void hospitalInUseIsNotDeleted();
    void ownRowsAreNeverDeleted();
    void listOffersOtherHospitalsOfTheMode();
    void ownRowInTheMainEdition();
    void savedOwnRowLeavesNoEmptyFrame();
    void ownRowInTheNetworkEdition();
    void firstTimeModeRecordsTheMainHospital();
    void firstTimeModeInTheNetworkEdition_data();
    void firstTimeModeInTheNetworkEdition();
    void firstTimeModeAsksThePrivilege();
    void addressBoxGrowsWhileEdited();
    void addressStopsAtItsColumnsLength_data();
    void addressStopsAtItsColumnsLength();
    void newInTheNetworkCodeListAddsHere_data();
    void newInTheNetworkCodeListAddsHere();
    void newInTheNationalListHandsOverToFirstTime();
    void codeTablesFillTheirNames();
    void saveQuestionOfEachCommand_data();
    void saveQuestionOfEachCommand();
};

// Each row gives the window key, the code the row is stored under after the suffix is added, the
// stored type and the expected window title.
void HospitalsTest::networkAndSupraRowsGetTheirSuffix_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("caption");
    QTest::newRow("network") << "FormNetworkHospital"
                             << "110000002S"
                             << "SUB"
                             << "โรงพยาบาล Sub";
    QTest::newRow("supra") << "FormSupraHospital"
                           << "110000002T"
                           << "SUPRA"
                           << "โรงพยาบาล Supra";
}

void HospitalsTest::networkAndSupraRowsGetTheirSuffix() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, type);
    QFETCH(QString, caption);
    // The year already holds its own MAIN row, so only the new network or supra row is added by
    // the save.
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    FrmThisHospital* w = open(key);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(QApplication::focusWidget(), box(w, "editHospitalCode"));
    // The year's own main hospital is no network or supra hospital.
    typeInto(w, "editHospitalCode", kMain);
    // The box is emptied on leaving: kMain is the main hospital itself and cannot also be stored
    // as a network or supra hospital.
    QVERIFY(box(w, "editHospitalCode")->text().isEmpty());

    typeInto(w, "editHospitalCode", "110000002");
    // Leaving the code box looks up "110000002" and fills the full name and the province name.
    QCOMPARE(box(w, "editFullName")->text(), QString("รพ.ลูกข่าย"));
    QCOMPARE(w->findChild<QLabel*>("editProvinceName")->text(), QString("สมุทรปราการ"));
    // The padded fax "  0-2 " is stored trimmed as "0-2", as the check further down shows.
    typeInto(w, "editFax", "  0-2 ");
    // The script is empty, so saving a new code must raise no prompt at all.
    vxtest::PromptScript script;
    // Toolbar button 2 is the save command throughout these tests.
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // A successful save clears the window for the next entry and leaves it clean.
    QVERIFY(box(w, "editHospitalCode")->text().isEmpty());
    QVERIFY(!w->isDirty());

    const QString row = " FROM SubHospital WHERE SubHospitalCode = '" + stored + "'";
    QCOMPARE(year.value("SELECT MainHospitalCode" + row), kMain);
    QCOMPARE(year.value("SELECT HospitalType" + row), type);
    QCOMPARE(year.value("SELECT HospitalType2Code" + row), QString("T2"));
    QCOMPARE(year.value("SELECT ThisHospital" + row), QString("0"));
    QCOMPARE(year.value("SELECT ShortName" + row), QString("S.รพ.ลูกข่าย"));
    QCOMPARE(year.value("SELECT ProvinceCode" + row), QString("11"));
    QCOMPARE(year.value("SELECT Fax" + row), QString("0-2"));
    // year.value shows a NULL column as "<null>". A new row gets no account, unlike the seeded
    // rows, which get "ACC".
    QCOMPARE(year.value("SELECT Account" + row), QString("<null>"));
    // Two rows: the own MAIN row plus the one just saved.
    QCOMPARE(year.count("SubHospital"), 2);
}

void HospitalsTest::rowFromTheListKeepsItsCode() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    addSubHospital("110000002S", "SUB", 0);
    FrmThisHospital* w = open("FormNetworkHospital");
    QVERIFY(w);
    vxtest::PromptScript script;
    // The pick list opened by button 4 is answered by selecting its first row and pressing OK.
    script.dialog([](QDialog* list) {
        auto* grid = list->findChild<QAbstractItemView*>("TableData");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        list->findChild<QPushButton*>("BtnOk")->click();
    });
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The code loaded from the list already has ten characters and is shown as stored.
    QCOMPARE(box(w, "editHospitalCode")->text(), QString("110000002S"));
    QVERIFY(!w->isDirty());
    // Passing through the code box leaves the loaded row on screen.
    box(w, "editHospitalCode")->setFocus();
    typeInto(w, "editTelephone", "099");
    QCOMPARE(box(w, "editFullName")->text(), QString("Stored"));
    // The save updates the loaded row in place, which is why the row count stays at two below.
    press(w, 2);  // ten characters: no further suffix, no overwrite warning
    QCOMPARE(year.value("SELECT Telephone FROM SubHospital WHERE SubHospitalCode = '110000002S'"),
             QString("099"));
    // Account is not edited by the window, yet the save keeps the seeded "ACC" value.
    QCOMPARE(year.value("SELECT Account FROM SubHospital WHERE SubHospitalCode = '110000002S'"),
             QString("ACC"));
    QCOMPARE(year.count("SubHospital"), 2);
}

// A hospital without a short name: its full name stands in for it, as much
// of it as the short name's column holds.
void HospitalsTest::longFullNameIsTheShortNameToItsSize() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    // The repeated name is longer than the 50 characters the short name keeps below.
    const QString name = QString("โรงพยาบาลส่งเสริมสุขภาพตำบล").repeated(3);  // 81 characters
    // With the national record's short name NULL, the lookup has only the full name to offer as
    // the short name.
    exec(DataConnection(),
         "UPDATE TempImportHospital SET ShortName = NULL, FullName = ? WHERE MainHospitalCode = "
         "'110000002'",
         {name});
    FrmThisHospital* w = open("FormNetworkHospital");
    QVERIFY(w);
    typeInto(w, "editHospitalCode", "110000002");
    QCOMPARE(box(w, "editFullName")->text(), name);
    vxtest::PromptScript script;
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString row = " FROM SubHospital WHERE SubHospitalCode = '110000002S'";
    QCOMPARE(year.value("SELECT FullName" + row), name);
    // The short name holds the first 50 characters of the full name; the full name is stored
    // whole.
    QCOMPARE(year.value("SELECT ShortName" + row), name.left(50));
}

// The answer given to the overwrite warning on each run.
void HospitalsTest::overwriteWarning_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << "Cancel";
    QTest::newRow("ok") << "Ok";
}

void HospitalsTest::overwriteWarning() {
    QFETCH(QString, answer);
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    // An existing supra row, so typing "110000003" targets the stored code "110000003T" a second
    // time.
    addSubHospital("110000003T", "SUPRA", 0, "Old supra");
    FrmThisHospital* w = open("FormSupraHospital");
    QVERIFY(w);
    typeInto(w, "editHospitalCode", "110000003");
    vxtest::PromptScript script;
    // The one queued box answers the overwrite warning. The checks below confirm its caption, text
    // and the two buttons it offers.
    script.box(answer);
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("เตือน"));
    QCOMPARE(
        script.last().text,
        QString("สถานพยาบาลที่เลือกได้ถูกกำหนดเป็นโรงพยาบาล Supra ไว้แล้ว ต้องการบันทึกทับข้อมูลเดิมหรือไม่ ?"));
    QCOMPARE(script.last().buttons, QStringList({"Ok", "Cancel"}));
    const QString name = year.value(
        "SELECT FullName FROM SubHospital WHERE SubHospitalCode = "
        "'110000003T'");
    // Ok replaces the old row with the looked-up name. Cancel leaves the old name in the database.
    QCOMPARE(name, answer == "Ok" ? QString("รพ.ระดับสูง") : QString("Old supra"));
    // After Cancel the typing is still unsaved, so the window stays dirty.
    QCOMPARE(w->isDirty(), answer != "Ok");
}

void HospitalsTest::requiredFieldsInOrder() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    FrmThisHospital* w = open("FormNetworkHospital");
    QVERIFY(w);
    typeInto(w, "editHospitalCode", "110000002");
    // Both required boxes are emptied after the lookup has filled them.
    typeInto(w, "editFullName", "");
    typeInto(w, "editProvinceCode", "");
    vxtest::PromptScript script;
    // One message is queued for each save attempt. Each attempt stops at the first missing field
    // and focuses it.
    script.message("1").message("1");
    press(w, 2);
    // The full name is checked before the province.
    QCOMPARE(QApplication::focusWidget(), box(w, "editFullName"));
    typeInto(w, "editFullName", "Named");
    press(w, 2);
    QCOMPARE(QApplication::focusWidget(), box(w, "editProvinceCode"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText, state().MsgIncompleteField.thai);
    // Neither refused save wrote anything, so only the own MAIN row exists.
    QCOMPARE(year.count("SubHospital"), 1);
}

// usage is SQL that makes another table refer to "110000002S". message is the ending expected on
// the refusal, and an empty message means the delete goes through.
void HospitalsTest::hospitalInUseIsNotDeleted_data() {
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QString>("message");
    const QString outpatient = "ผู้ป่วยนอก";
    QTest::newRow("live visit")
        << "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, Deleted) VALUES (1, 'M', '110000002S', '1', 0)"
        << outpatient;
    // A visit marked Deleted = 1 does not block the delete.
    QTest::newRow("deleted visit")
        << "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, Deleted) VALUES (1, 'M', '110000002S', '1', 1)"
        << "";
    QTest::newRow("live admission")
        << "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, Deleted) VALUES (1, 'M', '110000002S', '1', 0)"
        << "ผู้ป่วยใน";
    QTest::newRow("chronic registration")
        << "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, "
           "Deleted) VALUES ('M', '110000002S', '1', 0)"
        << "ทะเบียนผู้ป่วยเรื้อรัง";
    QTest::newRow("unused") << ""
                            << "";
}

void HospitalsTest::hospitalInUseIsNotDeleted() {
    QFETCH(QString, usage);
    QFETCH(QString, message);
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    addSubHospital("110000002S", "SUB", 0);
    if (!usage.isEmpty()) exec(DataConnection(), usage);
    FrmThisHospital* w = open("FormNetworkHospital");
    QVERIFY(w);
    // setText below bypasses the focus-leave lookup, so the code is filled as if the row had come
    // from the list.
    w->newButton()->setFocus();  // as after loading the row from the list
    box(w, "editHospitalCode")->setText("110000002S");
    vxtest::PromptScript script;
    // The queued message answers the delete confirmation. A second box answer is queued only when
    // a refusal is expected.
    script.message("6");
    if (!message.isEmpty()) script.box("Ok");
    // Toolbar button 5 is the delete command.
    press(w, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The confirmation always comes first, whether or not the hospital is in use.
    QCOMPARE(script.shown().first().thaiText, state().MsgConfirmDelete.thai);
    if (message.isEmpty()) {
        QCOMPARE(year.count("SubHospital", "SubHospitalCode = '110000002S'"), 0);
        QVERIFY(box(w, "editHospitalCode")->text().isEmpty());
    } else {
        // The refusal starts with a fixed phrase and ends with the name of the table that still
        // uses the hospital.
        QVERIFY(script.last().text.startsWith("ไม่สามารถลบข้อมูลของโรงพยาบาลนี้ได้"));
        QVERIFY(script.last().text.endsWith(message));
        QCOMPARE(year.count("SubHospital", "SubHospitalCode = '110000002S'"), 1);
    }
}

// Deleting the code of the year's own hospital is confirmed, yet the row stays. Only the
// confirmation is queued, and the row count is still one afterwards.
void HospitalsTest::ownRowsAreNeverDeleted() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    FrmThisHospital* w = open("FormNetworkHospital");
    QVERIFY(w);
    w->newButton()->setFocus();
    box(w, "editHospitalCode")->setText(kMain);
    vxtest::PromptScript script;
    script.message("6");
    press(w, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year.count("SubHospital"), 1);
}

// Of the four seeded rows, only the network row with ThisHospital 0 is offered in the network
// list. The supra row, the row with ThisHospital NULL, the row with ThisHospital 1 and the own
// MAIN row are all left out.
void HospitalsTest::listOffersOtherHospitalsOfTheMode() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    addSubHospital("110000002S", "SUB", 0);
    addSubHospital("110000003T", "SUPRA", 0);
    addSubHospital("120000000S", "SUB", QVariant());
    addSubHospital("130000000S", "SUB", 1);
    FrmThisHospital* w = open("FormNetworkHospital");
    QVERIFY(w);
    QStringList offered;
    vxtest::PromptScript script;
    // Records every code in the list's first column, then cancels the list.
    script.dialog([&](QDialog* list) {
        auto* model = list->findChild<QAbstractItemView*>("TableData")->model();
        for (int r = 0; r < model->rowCount(); ++r) offered << model->index(r, 0).data().toString();
        list->findChild<QPushButton*>("BtnCancel")->click();
    });
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(offered, QStringList{"110000002S"});
}

// The own "MAIN" row carries the 9-character code, so its save always warns,
// with no type word; the window closes once the row is written.
void HospitalsTest::ownRowInTheMainEdition() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    // QPointer turns null if the window is deleted, which the close check below allows for.
    QPointer<FrmThisHospital> w = open("FormThisHospital");
    QVERIFY(w);
    QCOMPARE(box(w, "editHospitalCode")->text(), kMain);
    // The own-hospital form loads its own row with the code locked and the main-code box hidden.
    QVERIFY(!box(w, "editHospitalCode")->isEnabled());
    QVERIFY(box(w, "editMainHospitalCode")->isHidden());
    typeInto(w, "editTelephone", "02-999");
    vxtest::PromptScript script;
    script.box("Ok");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The type word in the warning is empty, so two spaces stand where a type name would go.
    QCOMPARE(script.last().text,
             QString("สถานพยาบาลที่เลือกได้ถูกกำหนดเป็นโรงพยาบาล  ไว้แล้ว ต้องการบันทึกทับข้อมูลเดิมหรือไม่ ?"));
    // Runs any pending deleteLater so that the closed window is actually gone. The check after it
    // accepts either a deleted window or a hidden one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w || !w->isVisible());
    const QString row = " FROM SubHospital WHERE SubHospitalCode = '" + kMain + "'";
    QCOMPARE(year.value("SELECT Telephone" + row), QString("02-999"));
    QCOMPARE(year.value("SELECT ThisHospital" + row), QString("1"));
    QCOMPARE(year.value("SELECT HospitalType" + row), QString("MAIN"));
    QCOMPARE(year.value("SELECT MainHospitalCode" + row), kMain);
    // Seeded columns that the window does not edit keep their values after the save.
    QCOMPARE(year.value("SELECT Account" + row), QString("ACC"));
    QCOMPARE(year.count("SubHospital"), 1);
}

// The window closes itself after the save; inside the document area its frame
// must go with it.
void HospitalsTest::savedOwnRowLeavesNoEmptyFrame() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    // A visible document area is attached, so the window opens inside a sub-window frame.
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    WindowHost::attach(&area);
    QPointer<FrmThisHospital> w = open("FormThisHospital");
    QVERIFY(w);
    QCOMPARE(area.subWindowList().size(), 1);
    typeInto(w, "editTelephone", "02-999");
    vxtest::PromptScript script;
    script.box("Ok");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Detaches the area before the stack-local QMdiArea is destroyed at the end of the test.
    WindowHost::attach(nullptr);
    QVERIFY(!w);
    // The sub-window frame is removed together with the window, so the area holds no frames.
    QVERIFY(area.subWindowList().isEmpty());
    QCOMPARE(year.value("SELECT Telephone FROM SubHospital"), QString("02-999"));
}

void HospitalsTest::ownRowInTheNetworkEdition() {
    // In the network edition the own row is the SUB row with ThisHospital 1, not the MAIN row.
    HospitalYear year(kEditionNetwork);
    addOwnMainRow();
    // The main hospital's short name is read from MainHospital and shown beside the main code.
    exec(DataConnection(),
         "INSERT INTO MainHospital (MainHospitalCode, ShortName) VALUES (?, 'รพ.แม่ข่าย')", {kMain});
    addSubHospital("110000002S", "SUB", 1, "Own");
    QPointer<FrmThisHospital> w = open("FormThisHospital");
    QVERIFY(w);
    QLineEdit* code = box(w, "editHospitalCode");
    QCOMPARE(code->text(), QString("110000002S"));
    QVERIFY(!code->isEnabled());
    // The code list button is hidden, so no other hospital can be picked in this form.
    QVERIFY(w->findChild<QToolButton*>("btnHospitalCode")->isHidden());
    QCOMPARE(box(w, "editMainHospitalCode")->text(), kMain);
    QCOMPARE(w->findChild<QLabel*>("editMainHospitalName")->text(), QString("รพ.แม่ข่าย"));
    QCOMPARE(box(w, "editMainHospitalCode")->y(), TwipsToPixels(990));
    // Toolbar buttons 3 and 5, delete among them, are hidden for the own row.
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 3)->isVisible());
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 5)->isVisible());

    typeInto(w, "editFullName", "Own renamed");
    // No prompt is queued: unlike the nine-character MAIN row, this ten-character row saves
    // without the overwrite warning.
    vxtest::PromptScript script;
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w || !w->isVisible());
    const QString row = " FROM SubHospital WHERE SubHospitalCode = '110000002S'";
    QCOMPARE(year.value("SELECT FullName" + row), QString("Own renamed"));
    QCOMPARE(year.value("SELECT ThisHospital" + row), QString("1"));
    // The save keeps the SUB type and the main code rather than turning the row into a MAIN row.
    QCOMPARE(year.value("SELECT HospitalType" + row), QString("SUB"));
    QCOMPARE(year.value("SELECT MainHospitalCode" + row), kMain);
}

void HospitalsTest::firstTimeModeRecordsTheMainHospital() {
    HospitalYear year(kEditionMain);
    // The year starts with no hospital rows at all.
    FrmThisHospital* w = open("FormMainHospitalFirstTime");
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("ข้อมูลโรงพยาบาล"));
    typeInto(w, "editHospitalCode", kMain);
    vxtest::PromptScript script;
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // After the first save the save button is disabled, and the saved data stays on screen.
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 2)->isEnabled());
    // What was saved stays on screen.
    QCOMPARE(box(w, "editHospitalCode")->text(), kMain);
    QCOMPARE(box(w, "editFullName")->text(), QString("รพ.หลัก"));
    QVERIFY(!w->isDirty());
    const QString row = " FROM SubHospital WHERE SubHospitalCode = '110000001'";
    QCOMPARE(year.value("SELECT MainHospitalCode" + row), kMain);
    QCOMPARE(year.value("SELECT HospitalType" + row), QString("MAIN"));
    QCOMPARE(year.value("SELECT ThisHospital" + row), QString("1"));
    QCOMPARE(year.value("SELECT ShortName" + row), QString("รพ.หลัก"));
    // The same save also writes a MainHospital row, with HospitalType2Code and OldCode left NULL.
    const QString main = " FROM MainHospital WHERE MainHospitalCode = '110000001'";
    QCOMPARE(year.value("SELECT FullName" + main), QString("รพ.หลัก"));
    QCOMPARE(year.value("SELECT HospitalType2Code" + main), QString("<null>"));
    QCOMPARE(year.value("SELECT OldCode" + main), QString("<null>"));
}

// A network year that knows its main hospital gets its own network row under
// it; one that does not gets its main hospital first, so that no own row
// stands without a main hospital.
void HospitalsTest::firstTimeModeInTheNetworkEdition_data() {
    QTest::addColumn<bool>("yearHasMain");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("mainCode");
    QTest::newRow("year with its main hospital") << true << "110000002S"
                                                 << "SUB" << kMain;
    QTest::newRow("year without one") << false << "110000001"
                                      << "MAIN"
                                      << "110000001";
}

void HospitalsTest::firstTimeModeInTheNetworkEdition() {
    QFETCH(bool, yearHasMain);
    QFETCH(QString, stored);
    QFETCH(QString, type);
    QFETCH(QString, mainCode);
    HospitalYear year(kEditionNetwork);
    // Only the year with a main hospital gets its MAIN row seeded.
    if (yearHasMain) addSubHospital(kMain, "MAIN", 1, "รพ.หลัก");
    FrmThisHospital* w = open("FormMainHospitalFirstTime");
    QVERIFY(w);
    if (yearHasMain) {
        // With a main hospital known, the code box is locked, so setText fills it without running
        // the lookup. Name and province must then be typed by hand.
        QVERIFY(!box(w, "editHospitalCode")->isEnabled());
        box(w, "editHospitalCode")->setText("110000002");
        typeInto(w, "editFullName", "รพ.ลูกข่าย");
        typeInto(w, "editProvinceCode", "11");
    } else {
        typeInto(w, "editHospitalCode", kMain);
    }
    vxtest::PromptScript script;
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString row = " FROM SubHospital WHERE SubHospitalCode = '" + stored + "'";
    QCOMPARE(year.value("SELECT HospitalType" + row), type);
    QCOMPARE(year.value("SELECT MainHospitalCode" + row), mainCode);
    QCOMPARE(year.value("SELECT ThisHospital" + row), QString("1"));
    // No SubHospital row is ever left without a main code.
    QCOMPARE(year.count("SubHospital", "MainHospitalCode IS NULL"), 0);
    // A MainHospital row is written only when the year had no main hospital to start with.
    QCOMPARE(year.count("MainHospital"), yearHasMain ? 0 : 1);
}

// The first-time mode saves a new row under FormTemp at level 3, as every
// hospital save does. A refusal writes nothing and leaves Save to try again.
void HospitalsTest::firstTimeModeAsksThePrivilege() {
    HospitalYear year(kEditionMain);
    // With levels 2 and 3 the save is refused; with levels 3 and 3, set further down, it goes
    // through.
    year.setLevels(2, 3);
    FrmThisHospital* w = open("FormMainHospitalFirstTime");
    QVERIFY(w);
    typeInto(w, "editHospitalCode", kMain);
    vxtest::PromptScript script;
    script.message("2");  // the login offered instead is cancelled
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText,
             QString("คุณไม่มีสิทธิ์ใช้โปรแกรมในส่วนนี้! ป้อนชื่อผู้ใช้และรหัสผ่านของ ผู้มีสิทธิ์ใช้โปรแกรม"));
    QCOMPARE(year.count("SubHospital"), 0);
    QCOMPARE(year.count("MainHospital"), 0);
    // After the refusal Save stays enabled and the typing stays unsaved.
    QVERIFY(ToolbarButton(w->toolbarMenu(), 2)->isEnabled());
    QVERIFY(w->isDirty());
    year.setLevels(3, 3);
    // The second save uses the same script with no prompts queued and now writes both tables.
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year.count("SubHospital", "ThisHospital = 1"), 1);
    QCOMPARE(year.count("MainHospital"), 1);
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 2)->isEnabled());
}

void HospitalsTest::addressBoxGrowsWhileEdited() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    FrmThisHospital* w = open("FormThisHospital");
    QVERIFY(w);
    // The window must be active for the focus changes below to reach the address box.
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* address = w->findChild<QPlainTextEdit*>("editAddress");
    QVERIFY(address);
    const int height = address->height();
    address->setFocus();
    // Focus makes the address box three times its resting height; leaving it restores that height.
    QCOMPARE(address->height(), height * 3);
    box(w, "editTelephone")->setFocus();
    QCOMPARE(address->height(), height);
    // Clears the dirty flag so the test leaves no unsaved edit behind it.
    w->setDirty(false);
}

void HospitalsTest::addressStopsAtItsColumnsLength_data() {
    // Each entry in pasted is put on the clipboard and pasted in turn; typed is then sent one key
    // per character.
    QTest::addColumn<QStringList>("pasted");  // one paste after another
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // a pair of surrogates
    // Each repeated piece is two QChars, so 127 pieces give 254 and the "x" makes 255, the
    // column's length.
    const QString full = QString("ห้").repeated(127) + "x";        // 255 characters
    QTest::newRow("typed to its full size in Thai") << QStringList() << full << full;
    QTest::newRow("paste longer than the column")
        << QStringList{QString(300, QChar(0x0E01))} << "" << QString(255, QChar(0x0E01));
    QTest::newRow("typing stops at the column's length") << QStringList{full} << "abc" << full;
    // A character is never split: the pair is one character of the column.
    QTest::newRow("paste of pairs into the last place")
        << QStringList{QString(254, 'x'), emoji + emoji} << "" << QString(254, 'x') + emoji;
    // A pair typed into a full box is refused whole, never half of it.
    QTest::newRow("pair typed in a full box")
        << QStringList{QString(255, 'x')} << emoji << QString(255, 'x');
}

// The address box takes what its column holds, as the line boxes do, counted
// in characters; what is on the screen is stored whole, as well-formed text.
void HospitalsTest::addressStopsAtItsColumnsLength() {
    QFETCH(QStringList, pasted);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    QPointer<FrmThisHospital> w = open("FormThisHospital");
    QVERIFY(w);
    auto* address = w->findChild<QPlainTextEdit*>("editAddress");
    QVERIFY(address);
    address->setFocus();
    for (const QString& text : pasted) {
        QApplication::clipboard()->setText(text);
        address->paste();
    }
    // One key a character, as a keyboard types it: a pair comes in one key.
    for (qsizetype at = 0; at < typed.size();) {
        // A high surrogate starts a pair, so two QChars go out in one key event.
        const qsizetype size = typed.at(at).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, address, Qt::Key_unknown, typed.mid(at, size),
                            Qt::NoModifier);
        at += size;
    }
    QCOMPARE(address->toPlainText(), stored);
    vxtest::PromptScript script;
    // The own MAIN row always raises the overwrite warning on save; "Ok" answers it.
    script.box("Ok");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString row = " FROM SubHospital WHERE SubHospitalCode = '" + kMain + "'";
    QCOMPARE(year.value("SELECT Address" + row), stored);
    // The stored bytes are read back as hex and decoded strictly as UTF-8. A lone surrogate would
    // make the decoder report an error.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded =
        utf8(QByteArray::fromHex(year.value("SELECT hex(Address)" + row).toLatin1()));
    QVERIFY(!utf8.hasError());
    QCOMPARE(decoded, stored);
}

void HospitalsTest::newInTheNetworkCodeListAddsHere_data() {
    QTest::addColumn<QString>("list");
    // The same pick list is reached either from the code button or from toolbar button 4.
    QTest::newRow("code list") << "btnHospitalCode";
    QTest::newRow("toolbar list") << "toolbar";
}

// New in a network window's pick list starts a new network hospital in that
// same window, and its save works.
void HospitalsTest::newInTheNetworkCodeListAddsHere() {
    QFETCH(QString, list);
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    addSubHospital("110000003S", "SUB", 0, "Loaded");
    QPointer<FrmThisHospital> w = open("FormNetworkHospital");
    QVERIFY(w);
    const QString title = w->windowTitle();
    vxtest::PromptScript script;
    // The list is answered with its New button.
    script.dialog([](QDialog* d) { d->findChild<QPushButton*>("BtnNew")->click(); });
    if (list == "toolbar")
        press(w, 4);
    else
        w->findChild<QToolButton*>(list)->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window survives the New command with the same title and an empty, editable code box.
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), title);
    QVERIFY(box(w, "editHospitalCode")->isEnabled());
    QVERIFY(box(w, "editHospitalCode")->text().isEmpty());
    typeInto(w, "editHospitalCode", "110000002");
    typeInto(w, "editFullName", "รพ.ใหม่");
    typeInto(w, "editProvinceCode", "11");
    // A fresh script with nothing queued: saving the new hospital must raise no prompt.
    vxtest::PromptScript saving;
    press(w, 2);
    QVERIFY2(saving.finished(), qPrintable(saving.report()));
    QCOMPARE(year.count("SubHospital", "HospitalType = 'SUB' AND FullName = 'รพ.ใหม่'"), 1);
}

void HospitalsTest::newInTheNationalListHandsOverToFirstTime() {
    HospitalYear year(kEditionMain);
    QPointer<FrmThisHospital> w = open("FormThisHospital");
    QVERIFY(w);
    // The window is changed, yet New in the list raises no save question, because the script has
    // nothing queued for one.
    typeInto(w, "editTelephone", "1");  // changed, yet nothing is asked
    vxtest::PromptScript script;
    script.dialog([](QDialog* list) { list->findChild<QPushButton*>("BtnNew")->click(); });
    w->findChild<QToolButton*>("btnHospitalCode")->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // New marks the hospital as set, closes this window and opens the first-time form in its
    // place.
    QVERIFY(state().HospitalIsSet);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w || !w->isVisible());
    QVERIFY(FindOpenFormByKey("FormMainHospitalFirstTime") >= 0);
}

void HospitalsTest::codeTablesFillTheirNames() {
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    FrmThisHospital* w = open("FormNetworkHospital");
    QVERIFY(w);
    // Leaving a known province code fills its name.
    typeInto(w, "editProvinceCode", "50");
    QCOMPARE(w->findChild<QLabel*>("editProvinceName")->text(), QString("เชียงใหม่"));
    // An unknown code clears both the box and its name label.
    typeInto(w, "editProvinceCode", "XX");
    QVERIFY(box(w, "editProvinceCode")->text().isEmpty());
    QVERIFY(w->findChild<QLabel*>("editProvinceName")->text().isEmpty());

    vxtest::PromptScript script;
    // Picks the list's second row, which the checks below expect to give regiment code "2".
    script.dialog([](QDialog* list) {
        auto* grid = list->findChild<QAbstractItemView*>("TableData");
        grid->setCurrentIndex(grid->model()->index(1, 0));
        list->findChild<QPushButton*>("BtnOk")->click();
    });
    // Clears the dirty flag first, so the check after the commit shows that it comes from the pick
    // alone.
    w->setDirty(false);
    w->findChild<QToolButton*>("btnRegimentList")->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(box(w, "editRegimentCode")->text(), QString("2"));
    QCOMPARE(w->findChild<QLabel*>("editRegimentName")->text(), QString("กระทรวงกลาโหม"));
    // The picked value waits as a pending field. Only committing it, as leaving the box would,
    // marks the window dirty.
    QCOMPARE(w->pendingField(), box(w, "editRegimentCode"));
    w->commitPendingField();  // the user leaves the box
    QVERIFY(w->isDirty());
}

void HospitalsTest::saveQuestionOfEachCommand_data() {
    // Adds one row for each command that can raise the save question, with its answer, under the
    // column "list".
    vxtest::SaveQuestion::addRows("list");
}

// A network hospital: Yes stores its row once and clears the window,
// whichever command asked; No drops the typing; Cancel keeps it.
void HospitalsTest::saveQuestionOfEachCommand() {
    vxtest::SaveQuestion asked;
    HospitalYear year(kEditionMain);
    addOwnMainRow();
    addSubHospital("110000003S", "SUB", 0);
    FrmThisHospital* w = open("FormNetworkHospital");
    QVERIFY(w);
    typeInto(w, "editHospitalCode", "110000002");
    typeInto(w, "editFax", "0-2");
    vxtest::PromptScript script;
    // Runs the row's command while the typed fax is unsaved, answering the save question through
    // the script.
    asked.ask(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Describes the window for the checks: how to count the target row, and the code box with the
    // code that was typed into it.
    const vxtest::SaveQuestionWindow screen{
        w, [&year] { return year.count("SubHospital", "SubHospitalCode = '110000002S'"); },
        "editHospitalCode", "110000002"};
    QVERIFY2(asked.answered(screen), qPrintable(asked.report()));
    if (asked.yes())
        QCOMPARE(year.value("SELECT Fax FROM SubHospital WHERE SubHospitalCode = '110000002S'"),
                 QString("0-2"));
    // Stops here when the answer ends the test's work, as the row's SaveQuestion says.
    if (!asked.carriesOn()) return;
    // Edits the fax again and checks that saving a second time adds no second record.
    QVERIFY2(asked.savesNoSecondRecord(screen, script, "editFax", "0-3"),
             qPrintable(asked.report()));
}

// Creates the QApplication and runs every private slot of HospitalsTest.
QTEST_MAIN(HospitalsTest)
#include "tst_hospitals.moc"
