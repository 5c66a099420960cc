/*
 * Tests how a year without its own hospital gets one. CheckThisHospital or RunFirstTimeDialog
 * shows a modal dialog containing a FirstTimeForm. The test drives that dialog from PromptScript
 * dialog callbacks and answers each message and box in order. HospitalYear supplies the logged-in
 * CLERK and three hospitals in the national list (codes 110000001 to 110000003). The checks cover
 * the MainHospital and SubHospital rows written on saving, what closing or cancelling does, and
 * the shared state that is set. The main and network editions differ: only the network edition
 * asks for a main hospital code and stores its own code with an S suffix.
 */
#include "admin/firsttime/firsttime.h"
#include "admin/firsttime/frmfirsttime.h"
#include "admin/hospitals/frmthishospital.h"
#include "admin/hospitalyear.h"
#include "app/windowregistration.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "support/keyroad.h"
#include "support/promptscript.h"
#include "years/serviceyear/openyear.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace vx;
using admintest::press;
using hospitaltest::exec;
using hospitaltest::HospitalYear;

namespace {

// The dialog's form, with the dialog made the active window so that focus
// moves between its fields as it does for the user.
FirstTimeForm* formOf(QDialog* d) {
    // Without activation, focus changes inside the dialog would not happen as they do for the
    // user, and the lookups on leaving a box would not run.
    QApplication::setActiveWindow(d);
    if (!QTest::qWaitForWindowActive(d)) return nullptr;
    return d->findChild<FirstTimeForm*>();
}

// Types into a code box and leaves it, as the user does with Tab.
void enter(FirstTimeForm* form, const QString& box, const QString& text) {
    // A missing box name leaves edit null, so box names must match the form's.
    auto* edit = form->findChild<QLineEdit*>(box);
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
    // Moving focus to the New button is what makes the form treat the code box as left and look
    // the code up.
    form->newButton()->setFocus();
}

QString shown(FirstTimeForm* form, const QString& name) {
    if (auto* box = form->findChild<QLineEdit*>(name)) return box->text();
    return form->findChild<QLabel*>(name)->text();
}

// The message expected as the third prompt when the network dialog closes with no hospital chosen.
const QString kMustChoose = "กรุณาเลือกโรงพยาบาลของท่านเพื่อเข้าใช้งานโปรแกรม";

// Records the last value given to EnableMenus, starting at true, and ignores the per-year menus.
struct MenuState : YearMenus {
    bool enabled = true;
    void EnableMenus(bool on) override { enabled = on; }
    void ShowMenusForYear(bool) override {}
};

}  // namespace

class FirstTimeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void ownHospitalAtFirstOpening_data();
    void ownHospitalAtFirstOpening();
    void mainEditionRecordsItsOwnHospital();
    void networkEditionRecordsMainAndOwnRows_data();
    void networkEditionRecordsMainAndOwnRows();
    void lowLevelsStillRecordTheChoice();
    void networkWithoutMainCodeStopsAtIt();
    void unknownCodeIsEmptied();
    void toolbarNewDoesNothing();
    void closingAfterAChoiceAsksToSave();
    void newInTheListOpensTheHospitalWindow();
    void codeIsTypedStraightAfterAnImport();
};

// Opening a year without its own hospital: the main and network editions ask
// for it and keep the user logged in with the codes read; the agency needs none.
void FirstTimeTest::ownHospitalAtFirstOpening_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("mainCode");
    QTest::addColumn<QString>("subCode");
    // In the main edition one code serves as both main and own code, so both read back 110000001.
    QTest::newRow("main") << kEditionMain << true << "110000001"
                          << "110000001";
    // The network edition's own code gains an S: 110000002 typed reads back as 110000002S.
    QTest::newRow("network") << kEditionNetwork << true << "110000001"
                             << "110000002S";
    // The agency edition needs no hospital: no dialog and empty codes.
    QTest::newRow("agency") << kEditionAgency << false << ""
                            << "";
}

void FirstTimeTest::ownHospitalAtFirstOpening() {
    QFETCH(QString, edition);
    QFETCH(bool, asked);
    QFETCH(QString, mainCode);
    QFETCH(QString, subCode);
    HospitalYear year(edition);
    vxtest::PromptScript script;
    if (asked) {
        script.dialog([&](QDialog* d) {
            FirstTimeForm* form = formOf(d);
            // Only the network edition asks for the main hospital code, and it is entered before
            // the own code.
            if (!state().isMain()) enter(form, "editMainHospitalCode", "110000001");
            enter(form, "editThisHospitalCode", state().isMain() ? "110000001" : "110000002");
            // The second toolbar button saves and closes the dialog; the Ok box scripted next
            // answers its confirmation.
            press(form, 2);
        });
        script.box("Ok");
    }
    MenuState menus;
    CheckThisHospital(menus);
    // The codes checked below are those read back from the year after the dialog, not values typed
    // into it.
    ReadThisHospitalCodes();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(state().HospitalIsSet);
    QVERIFY(menus.enabled);
    QCOMPARE(state().CurrentUser, QString("CLERK"));
    QCOMPARE(state().ThisMainHospitalCode, mainCode);
    QCOMPARE(state().ThisSubHospitalCode, subCode);
    // Main writes one own row; network writes both the main hospital's row and its own; agency
    // writes none.
    QCOMPARE(year.count("SubHospital", "ThisHospital = 1"), asked ? (state().isMain() ? 1 : 2) : 0);

    // Opened again, the year has its own hospital: nothing is asked.
    CheckThisHospital(menus);
    QVERIFY(state().HospitalIsSet);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void FirstTimeTest::mainEditionRecordsItsOwnHospital() {
    HospitalYear year(kEditionMain);
    // A MainHospital row already in the year; after saving it is gone and only 110000001 is left.
    exec(DataConnection(),
         "INSERT INTO MainHospital (MainHospitalCode, FullName) VALUES ('X', 'x')");
    QString title;
    bool mainRowHidden = false;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        title = d->windowTitle();
        FirstTimeForm* form = formOf(d);
        // With the main code row hidden in the main edition, focus starts on the own code.
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("editThisHospitalCode"));
        mainRowHidden = form->findChild<QLineEdit*>("editMainHospitalCode")->isHidden();
        // Spaces around the typed code are dropped before the lookup, so 110000001 is found.
        enter(form, "editThisHospitalCode", " 110000001 ");
        QCOMPARE(shown(form, "editFullName"), QString("รพ.หลัก"));
        // A code found in the list makes the form dirty.
        QVERIFY(form->isDirty());
        press(form, 2);
        // Saving closed the dialog before the callback returned.
        QVERIFY(!d->isVisible());
    });
    script.box("Ok");
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(title, QString("เลือกโรงพยาบาล"));
    QVERIFY(mainRowHidden);
    QCOMPARE(script.last().text, QString("โรงพยาบาลของท่านได้ถูกบันทึกแล้ว"));
    QCOMPARE(script.last().caption, QString("ZRN"));
    QVERIFY(state().HospitalIsSet);

    QCOMPARE(year.count("MainHospital"), 1);
    const QString main = " FROM MainHospital WHERE MainHospitalCode = '110000001'";
    // The list row was added with HospitalType Temp; the saved row has MAIN, while
    // HospitalType2Code and OldCode are copied from the list.
    QCOMPARE(year.value("SELECT HospitalType" + main), QString("MAIN"));
    QCOMPARE(year.value("SELECT HospitalType2Code" + main), QString("T2"));
    QCOMPARE(year.value("SELECT OldCode" + main), QString("OLD"));
    QCOMPARE(year.count("SubHospital"), 1);
    const QString sub = " FROM SubHospital WHERE SubHospitalCode = '110000001'";
    QCOMPARE(year.value("SELECT MainHospitalCode" + sub), QString("110000001"));
    QCOMPARE(year.value("SELECT HospitalType" + sub), QString("MAIN"));
    QCOMPARE(year.value("SELECT ThisHospital" + sub), QString("1"));
    // The own row's FullName holds the list's ShortName, which HospitalYear forms as S. plus the
    // name.
    QCOMPARE(year.value("SELECT FullName" + sub), QString("S.รพ.หลัก"));
    QCOMPARE(year.value("SELECT ProvinceCode" + sub), QString("10"));
}

void FirstTimeTest::networkEditionRecordsMainAndOwnRows_data() {
    QTest::addColumn<bool>("yearHasMainRow");
    QTest::newRow("fresh year") << false;
    // The main hospital's row may already be in SubHospital, flagged as this hospital.
    QTest::newRow("main hospital's row already there") << true;
}

void FirstTimeTest::networkEditionRecordsMainAndOwnRows() {
    QFETCH(bool, yearHasMainRow);
    HospitalYear year(kEditionNetwork);
    if (yearHasMainRow)
        exec(DataConnection(),
             "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
             "ThisHospital) VALUES ('110000001', '110000001', 'MAIN', 'Kept name', 1)");
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        FirstTimeForm* form = formOf(d);
        if (yearHasMainRow) {
            // The dialog fills the main code and name from the existing row instead of asking for
            // them.
            QCOMPARE(shown(form, "editMainHospitalCode"), QString("110000001"));
            QCOMPARE(shown(form, "editMainHospitalName"), QString("Kept name"));
        } else {
            enter(form, "editMainHospitalCode", "110000001");
            QCOMPARE(shown(form, "editMainHospitalName"), QString("รพ.หลัก"));
        }
        enter(form, "editThisHospitalCode", "110000002");
        press(form, 2);
    });
    script.box("Ok");
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(state().HospitalIsSet);

    // MainHospital ends with the one main code whether or not its SubHospital row already existed.
    QCOMPARE(year.count("MainHospital"), 1);
    QCOMPARE(year.value("SELECT MainHospitalCode FROM MainHospital"), QString("110000001"));
    QCOMPARE(year.count("SubHospital"), 2);
    const QString main = " FROM SubHospital WHERE SubHospitalCode = '110000001'";
    QCOMPARE(year.value("SELECT HospitalType" + main), QString("MAIN"));
    QCOMPARE(year.value("SELECT ThisHospital" + main), QString("1"));
    // An existing main row keeps its own name instead of taking the list's.
    QCOMPARE(year.value("SELECT FullName" + main),
             yearHasMainRow ? QString("Kept name") : QString("รพ.หลัก"));
    // The own row is stored under the typed code plus S, as type SUB pointing at the main
    // hospital.
    const QString own = " FROM SubHospital WHERE SubHospitalCode = '110000002S'";
    QCOMPARE(year.value("SELECT HospitalType" + own), QString("SUB"));
    QCOMPARE(year.value("SELECT MainHospitalCode" + own), QString("110000001"));
    QCOMPARE(year.value("SELECT ThisHospital" + own), QString("1"));
    QCOMPARE(year.value("SELECT FullName" + own), QString("รพ.ลูกข่าย"));
    QCOMPARE(year.value("SELECT ShortName" + own), QString("S.รพ.ลูกข่าย"));
}

// The choice asks for no privilege beyond the login that opened the year.
void FirstTimeTest::lowLevelsStillRecordTheChoice() {
    HospitalYear year(kEditionMain);
    // Every window level, including the list update, is set to 0.
    year.setLevels(0, 0);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        FirstTimeForm* form = formOf(d);
        enter(form, "editThisHospitalCode", "110000001");
        press(form, 2);
    });
    script.box("Ok");
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("โรงพยาบาลของท่านได้ถูกบันทึกแล้ว"));
    QVERIFY(state().HospitalIsSet);
    // The choice is written even at these levels.
    QCOMPARE(year.count("SubHospital", "ThisHospital = 1"), 1);
}

void FirstTimeTest::networkWithoutMainCodeStopsAtIt() {
    HospitalYear year(kEditionNetwork);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        FirstTimeForm* form = formOf(d);
        QVERIFY(shown(form, "editMainHospitalCode").isEmpty());
        enter(form, "editThisHospitalCode", "110000002");
        // Saving without a main code is refused; the form then reports field 0 as its current
        // field.
        press(form, 2);
        QCOMPARE(form->currentFieldId(), 0);
        press(form, 1);
    });
    // The refused save's message is answered 1 and its box Ok; closing is then answered 7.
    script.message("1").box("Ok").message("7");
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The second prompt carries the incomplete-field text.
    QCOMPARE(script.shown().at(1).thaiText, state().MsgIncompleteField.thai);
    QCOMPARE(script.texts().at(2), kMustChoose);
    // After the refused save and the close, neither hospital table has a row.
    QCOMPARE(year.count("SubHospital") + year.count("MainHospital"), 0);
}

void FirstTimeTest::unknownCodeIsEmptied() {
    HospitalYear year(kEditionNetwork);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        FirstTimeForm* form = formOf(d);
        // The province box shows a name for the province code recorded in the list row for
        // 110000003.
        enter(form, "editThisHospitalCode", "110000003");
        QCOMPARE(shown(form, "editProvince"), QString("นนทบุรี"));
        // A code missing from the list is emptied, along with the hospital it had shown.
        enter(form, "editThisHospitalCode", "999999999");
        QVERIFY(shown(form, "editThisHospitalCode").isEmpty());
        QVERIFY(shown(form, "editFullName").isEmpty());
        // Emptying an unknown code leaves the form clean.
        QVERIFY(!form->isDirty());
        // An unknown main code is emptied the same way.
        enter(form, "editMainHospitalCode", "999999999");
        QVERIFY(shown(form, "editMainHospitalCode").isEmpty());
        press(form, 1);
    });
    script.message("7");  // a code was typed, so the window asks before closing
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// The toolbar's New stands there and does nothing: the code being typed (one
// the list lacks, which leaving would empty), the hospital shown and the
// focus all stay.
void FirstTimeTest::toolbarNewDoesNothing() {
    HospitalYear year(kEditionNetwork);
    bool newShown = false;
    QString typed;
    QString province;
    QString focused;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        FirstTimeForm* form = formOf(d);
        enter(form, "editThisHospitalCode", "110000003");
        auto* code = form->findChild<QLineEdit*>("editThisHospitalCode");
        code->setFocus();
        code->selectAll();
        // The code is replaced without leaving the box, so no lookup runs and the province of
        // 110000003 is still shown.
        code->insert("12345");
        QToolBar* toolbar = form->toolbarMenu();
        QWidget* newButton = toolbar->widgetForAction(ToolbarButton(toolbar, 3));
        newShown = newButton && newButton->isVisible() && newButton->isEnabled();
        // The click goes through the widget, as a user's would, so any focus change it could cause
        // also happens.
        if (newButton) QTest::mouseClick(newButton, Qt::LeftButton);
        typed = code->text();
        province = shown(form, "editProvince");
        focused = vxtest::KeyRoad::focusedName();
        press(form, 1);
    });
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(newShown);
    QCOMPARE(typed, QString("12345"));
    QCOMPARE(province, QString("นนทบุรี"));
    QCOMPARE(focused, QString("editThisHospitalCode"));
    // Nothing is written.
    QCOMPARE(year.count("SubHospital"), 0);
}

void FirstTimeTest::closingAfterAChoiceAsksToSave() {
    HospitalYear year(kEditionMain);
    bool openAfterCancel = false;
    bool closedAfterNo = false;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        FirstTimeForm* form = formOf(d);
        enter(form, "editThisHospitalCode", "110000001");
        // Escape asks first; the Cancel answer, 2, keeps the dialog open.
        d->reject();  // Escape
        openAfterCancel = d->isVisible();
        // Closing with the first toolbar button asks again; the No answer, 7, closes without
        // saving.
        press(form, 1);
        closedAfterNo = !d->isVisible();
    });
    script.message("2").message("7");
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(openAfterCancel);
    QVERIFY(closedAfterNo);
    // Without a saved choice the hospital stays unset and no row is written.
    QVERIFY(!state().HospitalIsSet);
    QCOMPARE(year.count("SubHospital"), 0);
}

void FirstTimeTest::newInTheListOpensTheHospitalWindow() {
    HospitalYear year(kEditionMain);
    QStringList offered;
    vxtest::PromptScript script;
    // The list button opens a second dialog, handled by the next scripted callback.
    script.dialog([&](QDialog* d) { d->findChild<QToolButton*>("btnThisHospitalList")->click(); });
    // The list shows the national list, and its New button leaves the first-time dialog for the
    // hospital window.
    script.dialog([&](QDialog* list) {
        auto* model = list->findChild<QAbstractItemView*>("TableData")->model();
        for (int r = 0; r < model->rowCount(); ++r) offered << model->index(r, 0).data().toString();
        list->findChild<QPushButton*>("BtnNew")->click();
    });
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Offered are the three hospitals HospitalYear added.
    QCOMPARE(offered.size(), 3);
    QVERIFY(state().HospitalIsSet);
    const int index = FindOpenFormByKey("FormMainHospitalFirstTime");
    QVERIFY(index >= 0);
    auto* window = qobject_cast<FrmThisHospital*>(WindowHost::loadedForms().at(index));
    QVERIFY(window);
    // The hospital window is opened under its own key and in its first-time mode.
    QCOMPARE(window->mode(), FrmThisHospital::Mode::FirstTime);
    // HospitalIsSet is true although no SubHospital row has been written yet.
    QCOMPARE(year.count("SubHospital"), 0);
}

// The clerk imports the national list with the toolbar's Import and, after
// the OK on its message, types this hospital's code at once: the keys go to
// the code box, which looks the code up in the list just imported.
void FirstTimeTest::codeIsTypedStraightAfterAnImport() {
    HospitalYear year(kEditionMain);
    QString focusedAfterImport;
    QString fullName;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        FirstTimeForm* form = formOf(d);
        QToolBar* toolbar = form->toolbarMenu();
        // The file chooser that Import opens is answered by the scripted openFile, and the two
        // boxes that follow by the scripted Oks.
        QTest::mouseClick(toolbar->widgetForAction(ToolbarButton(toolbar, 8)), Qt::LeftButton);
        // Activation is restored after the chooser and boxes, so the typed keys reach the dialog.
        QApplication::setActiveWindow(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        focusedAfterImport = vxtest::KeyRoad::focusedName();
        // KeyRoad sends real keys to whatever has focus, so the code only lands in the box if
        // focus came back there.
        vxtest::KeyRoad keys;
        keys.type("110000002");
        keys.tab();
        fullName = shown(form, "editFullName");
        press(form, 2);
    });
    // The imported file's entry for 110000002 replaces the seeded one, which the full name checked
    // below shows.
    script.openFile(QString(VEXMIR_FIXTURES_DIR) + "/hospitallist/list_utf8_bom.csv");
    script.box("Ok");
    script.box("Ok");
    RunFirstTimeDialog();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The third prompt text is the import's completion message.
    QCOMPARE(script.texts().value(2), QString("นำข้อมูลเข้าเรียบร้อยแล้ว"));
    QCOMPARE(focusedAfterImport, QString("editThisHospitalCode"));
    // The name comes from the imported file, with its quote marks intact, not from the list
    // HospitalYear added.
    QCOMPARE(fullName, QString("O'Brien \"Clinic\""));
    QVERIFY(state().HospitalIsSet);
    // In the main edition the own code is stored as typed, with no S suffix.
    QCOMPARE(year.count("SubHospital", "ThisHospital = 1 AND SubHospitalCode = '110000002'"), 1);
}

QTEST_MAIN(FirstTimeTest)
#include "tst_firsttime.moc"
