/*
 * Exercises the user privilege window, where a user's level for each program part is shown as a
 * row of a scrolling grid and is set with the keys 0 to 3 or a drop-down list. The tests cover
 * saving, deleting and copying levels, and the rules that keep SUPERVISOR and the last
 * administrator able to administer. The grid's parts come from FormProperties in the system
 * database, and several tests change that table with setSystem before opening the window. Each
 * test gets a fresh YearFixture with CLERK added. Stored levels are read back with
 * YearFixture::stored, and prompts are answered by PromptScript as in the other window tests.
 */
#include "admin/users/adminrules.h"
#include "admin/users/frmuserprivilege.h"
#include "admin/userstestkit.h"
#include "core/data/connections.h"
#include "core/grids/rowgrid.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"
#include "support/promptscript.h"
#include "support/savequestion.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QToolBar>

using namespace vx;
using userskit::typeInto;
using userskit::YearFixture;

namespace {

// These are the texts a level box shows for levels 0, 1, 2 and 3, in that order, as the keys and
// the stored values in the tests show.
const QString kNone = "ไม่มีสิทธิ์";
const QString kView = "ดูข้อมูล";
const QString kEdit = "แก้ไขข้อมูล";
const QString kFull = "เพิ่ม ลบ แก้ไขข้อมูล";

QLineEdit* userBox(FrmUserPrivilege* w) {
    return w->findChild<QLineEdit*>("EdtUserCode");
}
// Column 1 of a grid row holds the level box, and column 0 holds the part's title label.
QLineEdit* levelBox(FrmUserPrivilege* w, int row) {
    return w->grid()->box(1, row);
}
QLabel* title(FrmUserPrivilege* w, int row) {
    return w->grid()->descriptionLabel(0, row);
}
// The current row is marked by painting its title label's background navy, RGB 0,0,128.
bool highlighted(FrmUserPrivilege* w, int row) {
    return title(w, row)->palette().color(QPalette::Window) == QColor(0, 0, 128);
}

// The user's levels are loaded when the name box is left for the first level box.
void selectUser(FrmUserPrivilege* w, const QString& name) {
    typeInto(userBox(w), name);
    levelBox(w, 0)->setFocus();
}

void key(FrmUserPrivilege* w, Qt::Key k) {
    // Keys go to the widget that has focus. When nothing has focus, they go to the window itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, k);
}

// A missing row or NULL reads as 0 here.
int storedLevel(const QString& user, const QString& column) {
    return YearFixture::stored("UserPrivilege", column, user).toInt();
}

void setSystem(const QString& sql) {
    // Runs on the system connection and fails the test with the SQL when the statement fails.
    QVERIFY2(userskit::exec(SystemConnection(), sql), qPrintable(sql));
}

}  // namespace

class UserPrivilegeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void init();
    void cleanup() { fixture_.reset(); }

    void setsSavesAndClearsLevels();
    void keysOtherThanLevelsChangeNothing();
    void gridScrollsAndBeepsAtTheEnds();
    void emptyGridRowsRefuseTheFocus();
    void dropDownListSetsTheLevel();
    void levelListOpensWhereItFits();
    void copyIsUnsavedUntilSaved();
    void supervisorKeepsAdministration_data();
    void supervisorKeepsAdministration();
    void lastAdministratorKeepsHisLevels();
    void sharedColumnShowsAndSavesOneLevel();
    void unknownColumnsAreNeverUsed();
    void unknownNameClearsTheWindow();
    void saveQuestionOfEachCommand_data();
    void saveQuestionOfEachCommand();
    void systemDatabaseUnderAnotherWorkstationsWrite_data();
    void systemDatabaseUnderAnotherWorkstationsWrite();

private:
    FrmUserPrivilege* open() {
        return admintest::openWindow<FrmUserPrivilege>("FormUserPrivilege");
    }
    std::unique_ptr<YearFixture> fixture_;
};

// SUPERVISOR is not added here: the tests select it directly, so it must already be in the
// fixture's data. CLERK starts with no UserPrivilege row, which copyIsUnsavedUntilSaved counts as
// 0.
void UserPrivilegeTest::init() {
    fixture_ = std::make_unique<YearFixture>();
    YearFixture::addUser("CLERK", HashPassword("C"), -1, "Clerk One");
}

void UserPrivilegeTest::setsSavesAndClearsLevels() {
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("กำหนดสิทธิผู้ใช้"));
    // The window lists 65 parts, one for each FormProperties row in the fixture.
    QCOMPARE(w->levels().partCount(), 65);
    QCOMPARE(QApplication::focusWidget(), userBox(w));

    // The name is typed in lower case and still loads CLERK. Loading fills the name label and
    // highlights row 0 without dirtying the window.
    selectUser(w, "clerk");
    QCOMPARE(w->findChild<QLabel*>("DspName")->text(), QString("Clerk One"));
    QCOMPARE(w->grid()->rowNumberLabel(0)->text().trimmed(), QString("1"));
    QCOMPARE(title(w, 0)->text(), QString("ผู้ใช้"));
    QCOMPARE(levelBox(w, 0)->text(), kNone);
    QVERIFY(highlighted(w, 0));
    QVERIFY(!w->isDirty());

    key(w, Qt::Key_3);
    QCOMPARE(levelBox(w, 0)->text(), kFull);
    QVERIFY(w->isDirty());
    key(w, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), levelBox(w, 1));
    QVERIFY(highlighted(w, 1));
    QVERIFY(!highlighted(w, 0));
    key(w, Qt::Key_2);

    vxtest::PromptScript script;
    StatusPanels::clearHistory();
    // Command 2 is Save. It clears the window, so the levels shown afterwards return to kNone.
    w->ToolbarCommand(2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(StatusPanels::messageHistory().contains("Saving.......Completed."));
    QVERIFY(userBox(w)->text().isEmpty());
    QCOMPARE(levelBox(w, 0)->text(), kNone);
    // Form0 is not a grid part: the first grid row is stored in Form1 and the second in Form2.
    // Form0 reads 3 after this save and stays 3 after the delete below.
    QCOMPARE(storedLevel("CLERK", "Form0"), 3);
    QCOMPARE(storedLevel("CLERK", "Form1"), 3);
    QCOMPARE(storedLevel("CLERK", "Form2"), 2);
    // Every other column is written as 0, not left NULL.
    for (int column = 3; column <= 65; ++column) {
        const QVariant value =
            YearFixture::stored("UserPrivilege", QString("Form%1").arg(column), "CLERK");
        QVERIFY2(!value.isNull() && value.toInt() == 0, qPrintable(QString::number(column)));
    }

    // Delete sets every level to 0 and keeps the row.
    selectUser(w, "CLERK");
    QCOMPARE(levelBox(w, 0)->text(), kFull);
    QVERIFY(ToolbarButton(w->toolbarMenu(), 5)->isVisible());
    vxtest::PromptScript confirm;
    confirm.message("6");
    // Command 5 is Delete, scripted with the answer 6. It zeroes the grid's levels but keeps the
    // user's row.
    w->ToolbarCommand(5);
    QVERIFY2(confirm.finished(), qPrintable(confirm.report()));
    QCOMPARE(YearFixture::count("UserPrivilege", "CLERK"), 1);
    QCOMPARE(storedLevel("CLERK", "Form1"), 0);
    QCOMPARE(storedLevel("CLERK", "Form2"), 0);
    QCOMPARE(storedLevel("CLERK", "Form0"), 3);
    QVERIFY(userBox(w)->text().isEmpty());

    // Delete with nobody on screen.
    vxtest::PromptScript nobody;
    nobody.message("1");
    // With an empty user box, Delete refuses with the incomplete-field message instead of asking
    // for confirmation.
    w->ToolbarCommand(5);
    QVERIFY2(nobody.finished(), qPrintable(nobody.report()));
    QCOMPARE(nobody.last().thaiText, state().MsgIncompleteField.thai);
}

void UserPrivilegeTest::keysOtherThanLevelsChangeNothing() {
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    selectUser(w, "CLERK");
    // Only the digits 0 to 3 set a level. 4, 9, a letter, minus, space and backspace leave the
    // text unchanged and the window clean.
    for (Qt::Key k :
         {Qt::Key_4, Qt::Key_9, Qt::Key_A, Qt::Key_Minus, Qt::Key_Space, Qt::Key_Backspace})
        key(w, k);
    QCOMPARE(levelBox(w, 0)->text(), kNone);
    QVERIFY(!w->isDirty());
    key(w, Qt::Key_1);
    QCOMPARE(levelBox(w, 0)->text(), kView);
}

void UserPrivilegeTest::gridScrollsAndBeepsAtTheEnds() {
    // Only ten parts remain, so the grid scrolls after its eighth row.
    setSystem("DELETE FROM FormProperties WHERE ID > 10");
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    QCOMPARE(w->levels().partCount(), 10);
    QSignalSpy beeps(w, &FrmUserPrivilege::beeped);
    selectUser(w, "SUPERVISOR");
    // Up on the first part beeps and moves nothing.
    key(w, Qt::Key_Up);
    QCOMPARE(beeps.count(), 1);
    for (int i = 0; i < 7; ++i) key(w, Qt::Key_Down);
    // Seven Downs reach row 7 without scrolling. Two more shift the top part to 2, while the focus
    // stays on row 7, whose label now reads part 3.
    QCOMPARE(w->currentGridRow(), 7);
    QCOMPARE(w->topPart(), 0);
    key(w, Qt::Key_Down);
    key(w, Qt::Key_Down);
    QCOMPARE(w->topPart(), 2);
    QCOMPARE(w->currentGridRow(), 7);
    QCOMPARE(w->grid()->rowNumberLabel(0)->text().trimmed(), QString("3"));
    QCOMPARE(QApplication::focusWidget(), levelBox(w, 7));
    QCOMPARE(beeps.count(), 1);
    // Row 7 with top part 2 is part 10, the last one, so a further Down beeps and does not scroll.
    key(w, Qt::Key_Down);  // the last part
    QCOMPARE(beeps.count(), 2);
    QCOMPARE(w->topPart(), 2);

    // The level typed goes to the part under the box, the tenth.
    key(w, Qt::Key_1);
    w->ToolbarCommand(2);
    QCOMPARE(storedLevel("SUPERVISOR", "Form10"), 1);
    QCOMPARE(storedLevel("SUPERVISOR", "Form9"), 3);
}

void UserPrivilegeTest::emptyGridRowsRefuseTheFocus() {
    // With three parts, grid rows 3 onward are blank and must not take focus.
    setSystem("DELETE FROM FormProperties WHERE ID > 3");
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    QSignalSpy beeps(w, &FrmUserPrivilege::beeped);
    selectUser(w, "CLERK");
    QCOMPARE(title(w, 3)->text(), QString());
    QCOMPARE(levelBox(w, 3)->text(), QString());
    // Focusing a blank row beeps and sends focus back to the current row, 0.
    levelBox(w, 5)->setFocus();
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(QApplication::focusWidget(), levelBox(w, 0));
    key(w, Qt::Key_Down);
    key(w, Qt::Key_Down);
    // The third Down would go to blank row 3, so it beeps and leaves the focus on row 2.
    key(w, Qt::Key_Down);
    QCOMPARE(beeps.count(), 2);
    QCOMPARE(QApplication::focusWidget(), levelBox(w, 2));
}

void UserPrivilegeTest::dropDownListSetsTheLevel() {
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    // Before any row is current the button already sits beside the first level box.
    QCOMPARE(w->findChild<QPushButton*>("BtnListSecurity")->y(), levelBox(w, 0)->y());
    selectUser(w, "CLERK");
    // Clicking a title label focuses its row's level box and highlights it.
    QTest::mouseClick(title(w, 2), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), levelBox(w, 2));
    QVERIFY(highlighted(w, 2));
    auto* list = w->findChild<QListWidget*>("ListSecurity");
    auto* button = w->findChild<QPushButton*>("BtnListSecurity");
    QVERIFY(list->isHidden());
    QCOMPARE(button->y(), levelBox(w, 2)->y());
    // Focusing the button opens the list but leaves the keyboard focus in the level box.
    button->setFocus();
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(3)->text(), kFull);
    QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(3))));
    QCOMPARE(QApplication::focusWidget(), levelBox(w, 2));
    // Choosing item 2 sets kEdit, hides the list and dirties the window. Row 2 is stored in Form3.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QVERIFY(list->isHidden());
    QCOMPARE(levelBox(w, 2)->text(), kEdit);
    QVERIFY(w->isDirty());
    button->setFocus();  // the button toggles the list
    QVERIFY(list->isVisible());
    button->setFocus();
    QVERIFY(list->isHidden());
    w->ToolbarCommand(2);
    QCOMPARE(storedLevel("CLERK", "Form3"), 2);
}

// On the last visible row the list opens above the box, inside the window,
// and every row is tall enough for the Thai marks of its font.
void UserPrivilegeTest::levelListOpensWhereItFits() {
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    selectUser(w, "CLERK");
    const int last = w->grid()->visibleRows() - 1;
    QTest::mouseClick(title(w, last), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), levelBox(w, last));
    auto* list = w->findChild<QListWidget*>("ListSecurity");
    w->findChild<QPushButton*>("BtnListSecurity")->setFocus();
    QVERIFY(list->isVisible());
    QVERIFY2(w->rect().contains(list->geometry()),
             qPrintable(QString("list %1,%2 %3x%4 in a window %5 high")
                            .arg(list->x())
                            .arg(list->y())
                            .arg(list->width())
                            .arg(list->height())
                            .arg(w->height())));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(3)).center());
    QCOMPARE(levelBox(w, last)->text(), kFull);
    for (int r = 0; r <= last; ++r) {
        QVERIFY(levelBox(w, r)->height() >= levelBox(w, r)->fontMetrics().height());
        QVERIFY(title(w, r)->height() >= title(w, r)->fontMetrics().height());
    }
    // Clearing the dirty flag stops the window from asking the save question, which has no
    // scripted answer, when it closes.
    w->setDirty(false);
}

void UserPrivilegeTest::copyIsUnsavedUntilSaved() {
    YearFixture::addUser("OTHER", HashPassword("O"), 2, "Other One");
    QPointer<FrmUserPrivilege> w = open();
    QVERIFY(w);
    selectUser(w, "CLERK");
    vxtest::PromptScript script;
    script.dialog(userskit::chooseRow("OTHER"));
    // Command 7 copies the chosen user's levels onto the user on screen. The user box stays CLERK
    // and nothing is stored until a save.
    w->ToolbarCommand(7);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(userBox(w)->text(), QString("CLERK"));
    QCOMPARE(w->findChild<QLabel*>("DspName")->text(), QString("Clerk One"));
    QCOMPARE(levelBox(w, 0)->text(), kEdit);
    QVERIFY(w->isDirty());
    QCOMPARE(YearFixture::count("UserPrivilege", "CLERK"), 0);

    vxtest::PromptScript closing;
    closing.message("6");
    // Closing asks MsgAskSave. The answer 6 saves the copy, and the flushed deferred delete lets
    // the QPointer become null.
    QVERIFY(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(closing.finished(), qPrintable(closing.report()));
    QCOMPARE(closing.last().thaiText, state().MsgAskSave.thai);
    QVERIFY(w.isNull());
    QCOMPARE(storedLevel("CLERK", "Form1"), 2);
    // The copy covers Form64 as well as Form1.
    QCOMPARE(storedLevel("CLERK", "Form64"), 2);
    QCOMPARE(storedLevel("OTHER", "Form1"), 2);
}

void UserPrivilegeTest::supervisorKeepsAdministration_data() {
    // path is delete, type or copy. row is the grid row lowered to 0 when typing, and refusal is
    // the expected English message, empty when the change is allowed.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("row");  // grid row whose level is lowered
    QTest::addColumn<QString>("refusal");
    QTest::newRow("Delete from the toolbar")
        << "delete" << -1 << UserTexts::SupervisorNotCleared.english;
    QTest::newRow("users level typed lower")
        << "type" << 0 << UserTexts::SupervisorKeepsAdministration.english;
    QTest::newRow("privilege level typed lower")
        << "type" << 1 << UserTexts::SupervisorKeepsAdministration.english;
    QTest::newRow("copied from a clerk")
        << "copy" << -1 << UserTexts::SupervisorKeepsAdministration.english;
    QTest::newRow("another part may be lowered") << "type" << 4 << "";
}

void UserPrivilegeTest::supervisorKeepsAdministration() {
    QFETCH(QString, path);
    QFETCH(int, row);
    QFETCH(QString, refusal);
    // CLERK gets level 1 everywhere, so copying from CLERK lowers SUPERVISOR's administration
    // parts.
    YearFixture::setLevels("CLERK", 1);
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    selectUser(w, "supervisor");
    // The Delete button is hidden for SUPERVISOR, yet calling command 5 directly must still be
    // refused.
    QVERIFY(!ToolbarButton(w->toolbarMenu(), 5)->isVisible());
    vxtest::PromptScript script;
    if (path == "delete") {
        script.message("1");
        w->ToolbarCommand(5);
    } else {
        if (path == "copy") {
            script.dialog(userskit::chooseRow("CLERK"));
            w->ToolbarCommand(7);
            QCOMPARE(userBox(w)->text(), QString("SUPERVISOR"));
        } else {
            for (int i = 0; i < row; ++i) key(w, Qt::Key_Down);
            key(w, Qt::Key_0);
        }
        if (!refusal.isEmpty()) script.message("1");
        w->ToolbarCommand(2);
    }
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (!refusal.isEmpty()) {
        QCOMPARE(script.last().englishText, refusal);
        QCOMPARE(userBox(w)->text(), QString("SUPERVISOR"));
    }
    // Rows 0 and 1, stored in Form1 and Form2, and Form64 stay at 3 whatever path is taken. Form5,
    // from row 4, drops to 0 only when no refusal was expected.
    QCOMPARE(storedLevel("SUPERVISOR", "Form1"), 3);
    QCOMPARE(storedLevel("SUPERVISOR", "Form2"), 3);
    QCOMPARE(storedLevel("SUPERVISOR", "Form5"), refusal.isEmpty() ? 0 : 3);
    QCOMPARE(storedLevel("SUPERVISOR", "Form64"), 3);
}

void UserPrivilegeTest::lastAdministratorKeepsHisLevels() {
    // With SUPERVISOR removed, ADMIN, added with 3, is the only administrator.
    userskit::exec(DataConnection(), "DELETE FROM Users WHERE UserName = 'SUPERVISOR'");
    YearFixture::addUser("ADMIN", HashPassword("A"), 3, "Admin");
    state().CurrentUser = "ADMIN";
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    selectUser(w, "ADMIN");
    key(w, Qt::Key_Down);
    // This lowers the second row to 2. Saving is refused, and Form2 keeps 3.
    key(w, Qt::Key_2);
    {
        vxtest::PromptScript script;
        script.message("1");
        w->ToolbarCommand(2);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().englishText, UserTexts::LastAdministratorLevels.english);
    }
    QCOMPARE(storedLevel("ADMIN", "Form2"), 3);
    {
        vxtest::PromptScript script;
        script.message("7");  // the unsaved level is dropped on New
        // Command 3 is New. It asks about the unsaved level, and the answer 7 discards it.
        w->ToolbarCommand(3);
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    selectUser(w, "ADMIN");
    {
        vxtest::PromptScript script;
        // The delete is confirmed and then refused for the same reason, leaving the levels shown
        // and stored.
        script.message("6").message("1");
        w->ToolbarCommand(5);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().englishText, UserTexts::LastAdministratorLevels.english);
    }
    QCOMPARE(levelBox(w, 0)->text(), kFull);
    QCOMPARE(storedLevel("ADMIN", "Form1"), 3);

    // With a second administrator the first may step down.
    YearFixture::addUser("SECOND", HashPassword("S"), 3, "Second");
    vxtest::PromptScript script;
    script.message("6");
    w->ToolbarCommand(5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(storedLevel("ADMIN", "Form1"), 0);
}

void UserPrivilegeTest::sharedColumnShowsAndSavesOneLevel() {
    // The sixth screen names the column of the third, spelt in lower case.
    setSystem("UPDATE FormProperties SET FldName = 'form3' WHERE ID = 6");
    YearFixture::setLevels("CLERK", 0);
    YearFixture::setLevel("CLERK", "Form3", 3);
    YearFixture::setLevel("CLERK", "Form6", 2);
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    // Two parts now share Form3, so 65 parts map to 64 distinct columns. The column names match
    // regardless of case.
    QCOMPARE(w->levels().partCount(), 65);
    QCOMPARE(w->levels().columns().size(), 64);
    selectUser(w, "CLERK");
    QCOMPARE(levelBox(w, 2)->text(), kFull);
    QCOMPARE(levelBox(w, 5)->text(), kFull);
    for (int i = 0; i < 5; ++i) key(w, Qt::Key_Down);
    // Typing on row 5, the sixth part, changes both boxes bound to Form3.
    key(w, Qt::Key_1);
    QCOMPARE(levelBox(w, 2)->text(), kView);
    QCOMPARE(levelBox(w, 5)->text(), kView);
    w->ToolbarCommand(2);
    QCOMPARE(storedLevel("CLERK", "Form3"), 1);
    QCOMPARE(storedLevel("CLERK", "Form6"), 2);  // named by no listed part: left alone
}

void UserPrivilegeTest::unknownColumnsAreNeverUsed() {
    // Three parts name columns that cannot be used: an SQL fragment, a column that does not exist,
    // and the UserName key itself.
    setSystem("UPDATE FormProperties SET FldName = 'Form1 = 0, UserName' WHERE ID = 4");
    setSystem("UPDATE FormProperties SET FldName = 'NoSuchColumn' WHERE ID = 5");
    setSystem("UPDATE FormProperties SET FldName = 'UserName' WHERE ID = 7");
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    // Those three parts are dropped, 65 to 62, and are listed in setup().unknownColumns.
    QCOMPARE(w->levels().partCount(), 62);
    QCOMPARE(w->setup().unknownColumns,
             QStringList({"Form1 = 0, UserName", "NoSuchColumn", "UserName"}));
    selectUser(w, "CLERK");
    key(w, Qt::Key_2);
    w->ToolbarCommand(2);
    QCOMPARE(storedLevel("CLERK", "Form1"), 2);
    // Saving leaves UserName and SUPERVISOR's Form1 untouched, so the fragment was never put into
    // the SQL.
    QCOMPARE(YearFixture::stored("UserPrivilege", "UserName", "CLERK").toString(),
             QString("CLERK"));
    QCOMPARE(storedLevel("SUPERVISOR", "Form1"), 3);
}

void UserPrivilegeTest::unknownNameClearsTheWindow() {
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    selectUser(w, "SUPERVISOR");
    QCOMPARE(levelBox(w, 0)->text(), kFull);
    // An unknown name clears the user box, the name label and the levels, and leaves the window
    // clean.
    selectUser(w, "NOBODY");
    QVERIFY(userBox(w)->text().isEmpty());
    QVERIFY(w->findChild<QLabel*>("DspName")->text().isEmpty());
    QCOMPARE(levelBox(w, 0)->text(), kNone);
    QVERIFY(!w->isDirty());
}

void UserPrivilegeTest::saveQuestionOfEachCommand_data() {
    vxtest::SaveQuestion::addRows("list");
}

// Yes stores the user's levels once and clears the window, whichever command
// asked; No drops the typing; Cancel keeps it.
void UserPrivilegeTest::saveQuestionOfEachCommand() {
    vxtest::SaveQuestion asked;
    FrmUserPrivilege* w = open();
    QVERIFY(w);
    selectUser(w, "clerk");
    key(w, Qt::Key_2);
    vxtest::PromptScript script;
    asked.ask(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const vxtest::SaveQuestionWindow screen{
        w, [] { return YearFixture::count("UserPrivilege", "CLERK"); }, "EdtUserCode", "CLERK"};
    QVERIFY2(asked.answered(screen), qPrintable(asked.report()));
    if (asked.yes()) QCOMPARE(storedLevel("CLERK", "Form1"), 2);
    // The extra check runs only for answers that leave the window in use. It types 3 into the
    // first level box and checks that saving again adds no second row.
    if (!asked.carriesOn()) return;
    QVERIFY2(asked.savesNoSecondRecord(screen, script, "EdtItemPriv_0", "3"),
             qPrintable(asked.report()));
}

void UserPrivilegeTest::systemDatabaseUnderAnotherWorkstationsWrite_data() {
    QTest::addColumn<bool>("retry");
    QTest::newRow("Yes once the write ended") << true;
    QTest::newRow("No") << false;
}

// The window's privilege and its list of program parts are read from the
// system database, which another workstation may hold in a write that nobody
// else may read meanwhile.
void UserPrivilegeTest::systemDatabaseUnderAnotherWorkstationsWrite() {
    QFETCH(bool, retry);
    // The system connection is reopened while the lock wait is 20 ms, and the setting is then
    // restored to kLockWaitMs.
    SetLockWaitMs(20);
    OpenSqliteConnection(kSystemConnection, fixture_->file("ZRN_System.MDB"));
    SetLockWaitMs(kLockWaitMs);
    const QString name = "OtherWorkstation";
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", name);
        other.setDatabaseName(fixture_->file("ZRN_System.MDB"));
        QVERIFY(other.open());
        // The exclusive transaction on a second connection stops other connections from reading
        // the system file. The inner scope releases this handle, while the connection stays
        // registered under name.
        QVERIFY(userskit::exec(other, "BEGIN EXCLUSIVE"));
    }
    vxtest::PromptScript script;
    // When the retry question appears, the lock is rolled back. Yes therefore succeeds on the
    // second read, and No gives up.
    script.message(retry ? "6" : "7").whenShown([&] {
        userskit::exec(QSqlDatabase::database(name), "ROLLBACK");
    });
    FrmUserPrivilege* w = open();
    // Closing and removing the second connection here, after use, leaves no handle on the system
    // file for later tests.
    QSqlDatabase::database(name).close();
    QSqlDatabase::removeDatabase(name);

    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Exactly one Yes/No box is shown. After No the window is not opened, and after Yes it lists
    // all 65 parts.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.last().boxKind, int(BoxYesNo));
    QCOMPARE(script.last().thaiText,
             QString::fromUtf8("เรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถแก้ไขได้. ท่านต้องการทำอีกครั้งหรือไม่?"));
    QCOMPARE(w != nullptr, retry);
    if (retry) QCOMPARE(w->levels().partCount(), 65);
}

QTEST_MAIN(UserPrivilegeTest)
#include "tst_userprivilege.moc"
