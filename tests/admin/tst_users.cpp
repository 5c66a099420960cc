/*
 * Tests the users window, which adds, changes and removes login accounts and their privilege rows.
 * Each test opens the window and types into its boxes by object name. It runs toolbar commands by
 * index, answers prompts through a scripted PromptScript, and then reads the stored Users and
 * UserPrivilege rows back through YearFixture. The commands used are 2 (save), 3 (new), 4 (list)
 * and 5 (delete). A fresh fixture is built before every test and dropped after it, so no test sees
 * another's accounts or the CurrentUser it set.
 */
#include "admin/users/adminrules.h"
#include "admin/users/frmusers.h"
#include "admin/userstestkit.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"
#include "support/promptscript.h"
#include "support/savequestion.h"

#include <QAction>
#include <QToolBar>

using namespace vx;
using userskit::typeInto;
using userskit::YearFixture;

namespace {

// Calls ToolbarCommand directly instead of clicking a button, so a command still runs while its
// button is hidden; supervisorIsNeverDeleted depends on this.
void press(FrmUsers* w, int index) {
    w->ToolbarCommand(index);
}

// Looks a box up by object name; a renamed box gives null, and the test then crashes rather than
// failing cleanly.
QLineEdit* box(FrmUsers* w, const char* name) {
    return w->findChild<QLineEdit*>(QLatin1String(name));
}

// Reads the stored Password column of one user as text, which the tests expect to be a salted
// hash.
QString storedPassword(const QString& user) {
    return YearFixture::stored("Users", "Password", user).toString();
}

}  // namespace

class UsersTest : public QObject {
    Q_OBJECT
private slots:
    // Registers the windows once for the whole run, before any test opens FormUsers.
    void initTestCase() { RegisterSystemWindows(); }
    // Each test starts from a new fixture, whose data includes a SUPERVISOR account with Form1 at
    // level 3, as supervisorIsNeverDeleted checks.
    void init() { fixture_ = std::make_unique<YearFixture>(); }
    void cleanup() { fixture_.reset(); }

    void addsChangesAndRemovesAUser();
    void refusedEntriesWriteNothing_data();
    void refusedEntriesWriteNothing();
    void loadedUserRetypedAsNewNameNeedsAPassword();
    void supervisorIsNeverDeleted_data();
    void supervisorIsNeverDeleted();
    void lastAdministratorIsNotRemoved_data();
    void lastAdministratorIsNotRemoved();
    void newUserNeedsLevelThree();
    void listLoadsTheChosenUser();
    void saveQuestionOfEachCommand_data();
    void saveQuestionOfEachCommand();

private:
    // Opens the window registered as "FormUsers"; callers verify the pointer before using it.
    FrmUsers* open() { return admintest::openWindow<FrmUsers>("FormUsers"); }
    std::unique_ptr<YearFixture> fixture_;
};

void UsersTest::addsChangesAndRemovesAUser() {
    FrmUsers* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("ผู้ใช้"));
    QCOMPARE(QApplication::focusWidget(), box(w, "EdtUserName"));

    // Added: the name and the password upper-cased, the password only as a salted hash.
    vxtest::PromptScript script;
    typeInto(box(w, "EdtUserName"), " clerk ");
    typeInto(box(w, "EdtPwd"), "secret");
    // The confirm box differs in case and has a trailing blank, yet the save is accepted, so both
    // boxes are compared after that normalising.
    typeInto(box(w, "EdtConfirmPwd"), "Secret ");
    // Leading and trailing blanks are trimmed, while the inner quotes must be stored unchanged.
    typeInto(box(w, "EdtFullName"), "  สมชาย 'ใจดี' ");
    // The history is cleared so that only this save's status message is found below.
    StatusPanels::clearHistory();
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(StatusPanels::messageHistory().contains("Saving.......Completed."));
    QVERIFY(box(w, "EdtUserName")->text().isEmpty());
    const QString firstHash = storedPassword("CLERK");
    QVERIFY(IsPasswordHash(firstHash));
    QVERIFY(!firstHash.contains("SECRET"));
    QVERIFY(VerifyPassword("secret", firstHash));
    QCOMPARE(YearFixture::stored("Users", "FullName", "CLERK").toString(), QString("สมชาย 'ใจดี'"));
    // A new account gets no privilege row of its own.
    QCOMPARE(YearFixture::count("UserPrivilege", "CLERK"), 0);

    // Loaded by its name typed in lower case; an edit is replaced when the name box is left again.
    typeInto(box(w, "EdtUserName"), "clerk");
    typeInto(box(w, "EdtFullName"), "Changed");
    typeInto(box(w, "EdtUserName"), "CLERK");
    // Retyping the same name leaves the window dirty until focus leaves the name box.
    QVERIFY(w->isDirty());
    // Leaving the name box reloads the stored user, which discards the edited full name and
    // empties the password box.
    box(w, "EdtPwd")->setFocus();
    QCOMPARE(box(w, "EdtFullName")->text(), QString("สมชาย 'ใจดี'"));
    QVERIFY(box(w, "EdtPwd")->text().isEmpty());
    QVERIFY(!w->isDirty());

    // Changed with both password boxes empty: the password stays.
    typeInto(box(w, "EdtFullName"), "Somchai");
    press(w, 2);
    QCOMPARE(YearFixture::stored("Users", "FullName", "CLERK").toString(), QString("Somchai"));
    // Empty password boxes on a change keep the stored hash byte for byte.
    QCOMPARE(storedPassword("CLERK"), firstHash);

    // Changed with a new password typed twice: a new hash with a new salt.
    typeInto(box(w, "EdtUserName"), "CLERK");
    typeInto(box(w, "EdtPwd"), "other");
    typeInto(box(w, "EdtConfirmPwd"), "OTHER");
    press(w, 2);
    // "other" and "OTHER" match, and a check with "Other" verifies, so the case of the typed
    // password does not matter.
    QVERIFY(VerifyPassword("Other", storedPassword("CLERK")));
    QVERIFY(!VerifyPassword("secret", storedPassword("CLERK")));

    // Removed with his privilege row.
    YearFixture::setLevels("CLERK", 1);
    typeInto(box(w, "EdtUserName"), "CLERK");
    box(w, "EdtFullName")->setFocus();
    // Delete is shown only once an existing user has been loaded by leaving the name box.
    QVERIFY(ToolbarButton(w->toolbarMenu(), 5)->isVisible());
    vxtest::PromptScript confirm;
    confirm.message("6");
    press(w, 5);
    QVERIFY2(confirm.finished(), qPrintable(confirm.report()));
    QCOMPARE(confirm.last().thaiText, state().MsgConfirmDelete.thai);
    QCOMPARE(YearFixture::count("Users", "CLERK"), 0);
    QCOMPARE(YearFixture::count("UserPrivilege", "CLERK"), 0);
    QVERIFY(box(w, "EdtFullName")->text().isEmpty());
}

// Each row is one refused save: the boxes' contents, the message expected and the box that must
// get focus.
void UsersTest::refusedEntriesWriteNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    const QString incomplete = state().MsgIncompleteField.thai;
    // A name of blanks only counts as empty.
    QTest::newRow("no name") << "  "
                             << "A"
                             << "A"
                             << "Full" << incomplete << "EdtUserName";
    QTest::newRow("no full name") << "NEWONE"
                                  << "A"
                                  << "A"
                                  << " " << incomplete << "EdtFullName";
    QTest::newRow("passwords differ")
        << "NEWONE"
        << "A"
        << "B"
        << "Full" << UserTexts::PasswordMismatch.thai << "EdtConfirmPwd";
    // Filling only one box is a mismatch, not a missing password.
    QTest::newRow("one password box only")
        << "NEWONE"
        << ""
        << "A"
        << "Full" << UserTexts::PasswordMismatch.thai << "EdtConfirmPwd";
    QTest::newRow("new user without password")
        << "NEWONE"
        << ""
        << ""
        << "Full" << UserTexts::EmptyPassword.thai << "EdtPwd";
    // Blanks alone count as no password.
    QTest::newRow("blank password") << "NEWONE"
                                    << "   "
                                    << "   "
                                    << "Full" << UserTexts::EmptyPassword.thai << "EdtPwd";
}

void UsersTest::refusedEntriesWriteNothing() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, fullName);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    FrmUsers* w = open();
    QVERIFY(w);
    typeInto(box(w, "EdtUserName"), name);
    typeInto(box(w, "EdtPwd"), password);
    typeInto(box(w, "EdtConfirmPwd"), confirm);
    typeInto(box(w, "EdtFullName"), fullName);
    vxtest::PromptScript script;
    // One scripted reply dismisses the refusal.
    script.message("1");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText, message);
    QCOMPARE(script.last().caption, QString("MESSAGE"));
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // Nothing is stored under the trimmed, upper-cased name, and the window stays dirty so the
    // typing is not lost.
    QCOMPARE(YearFixture::count("Users", name.trimmed().toUpper()), 0);
    QVERIFY(w->isDirty());
}

void UsersTest::loadedUserRetypedAsNewNameNeedsAPassword() {
    YearFixture::addUser("CLERK", HashPassword("X"), 1, "Clerk One");
    FrmUsers* w = open();
    QVERIFY(w);
    typeInto(box(w, "EdtUserName"), "clerk");
    box(w, "EdtFullName")->setFocus();
    QCOMPARE(box(w, "EdtFullName")->text(), QString("Clerk One"));
    typeInto(box(w, "EdtUserName"), "ghost");
    box(w, "EdtFullName")->setFocus();
    // An unknown name loads nothing, so the previous user's full name stays in the box.
    QCOMPARE(box(w, "EdtFullName")->text(), QString("Clerk One"));  // nothing loaded
    vxtest::PromptScript script;
    script.message("1");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // GHOST is new, so a password is required even though the loaded CLERK had one.
    QCOMPARE(script.last().englishText, UserTexts::EmptyPassword.english);
    QCOMPARE(YearFixture::count("Users", "GHOST"), 0);

    // With a password the new account is made, with the full name shown.
    typeInto(box(w, "EdtPwd"), "boo");
    typeInto(box(w, "EdtConfirmPwd"), "boo");
    press(w, 2);
    // The full name left over from CLERK becomes the new account's full name.
    QCOMPARE(YearFixture::stored("Users", "FullName", "GHOST").toString(), QString("Clerk One"));
    QVERIFY(VerifyPassword("BOO", storedPassword("GHOST")));
}

void UsersTest::supervisorIsNeverDeleted_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("leaveBox");
    // The rows cover a loaded SUPERVISOR and names typed in another case or with blanks but never
    // loaded, so the check must work on the typed text itself.
    QTest::newRow("loaded") << "SUPERVISOR" << true;
    QTest::newRow("typed in lower case, box not left") << "supervisor" << false;
    QTest::newRow("typed with blanks") << " Supervisor " << false;
}

void UsersTest::supervisorIsNeverDeleted() {
    QFETCH(QString, typed);
    QFETCH(bool, leaveBox);
    FrmUsers* w = open();
    QVERIFY(w);
    typeInto(box(w, "EdtUserName"), typed);
    // For a loaded supervisor, Delete stays hidden after loading and after New; the name is then
    // typed again before deleting.
    if (leaveBox) {
        box(w, "EdtPwd")->setFocus();
        QVERIFY(!ToolbarButton(w->toolbarMenu(), 5)->isVisible());
        press(w, 3);  // New leaves Delete hidden
        QVERIFY(!ToolbarButton(w->toolbarMenu(), 5)->isVisible());
        typeInto(box(w, "EdtUserName"), typed);
    }
    vxtest::PromptScript script;
    script.message("1");
    press(w, 5);  // the toolbar command runs even with the button hidden
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, UserTexts::SupervisorNotDeleted.english);
    QCOMPARE(YearFixture::count("Users", "SUPERVISOR"), 1);
    // The supervisor's Form1 level 3 privilege survives the refused delete.
    QCOMPARE(YearFixture::stored("UserPrivilege", "Form1", "SUPERVISOR").toInt(), 3);
}

// ADMIN may be removed only when another user has both level 3 privileges and a Users row; each
// other row lacks one of these.
void UsersTest::lastAdministratorIsNotRemoved_data() {
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("otherHasLogin");
    QTest::addColumn<bool>("removed");
    QTest::newRow("no other user") << "" << false << false;
    QTest::newRow("other with every level 2") << "2" << true << false;
    QTest::newRow("other administrator without a login") << "3" << false << false;
    QTest::newRow("other administrator") << "3" << true << true;
}

// A year without SUPERVISOR (the row lost, say) still keeps someone who can
// administer users.
void UsersTest::lastAdministratorIsNotRemoved() {
    QFETCH(QString, other);
    QFETCH(bool, otherHasLogin);
    QFETCH(bool, removed);
    // SUPERVISOR is removed so that ADMIN is the only administrator unless the row supplies
    // another.
    userskit::exec(DataConnection(), "DELETE FROM Users WHERE UserName = 'SUPERVISOR'");
    userskit::exec(DataConnection(), "DELETE FROM UserPrivilege WHERE UserName = 'SUPERVISOR'");
    YearFixture::addUser("ADMIN", HashPassword("A"), 3);
    if (!other.isEmpty()) {
        YearFixture::setLevels("OTHER", other.toInt());
        // A privilege row alone, without a Users row, leaves OTHER unable to log in.
        if (otherHasLogin) YearFixture::addUser("OTHER", HashPassword("O"));
    }
    // ADMIN deletes his own account.
    state().CurrentUser = "ADMIN";
    FrmUsers* w = open();
    QVERIFY(w);
    typeInto(box(w, "EdtUserName"), "ADMIN");
    box(w, "EdtPwd")->setFocus();
    vxtest::PromptScript script;
    // The scripted reply is "6" when the delete is expected to go ahead and "1" when a refusal
    // message is expected.
    script.message(removed ? "6" : "1");
    press(w, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (!removed) QCOMPARE(script.last().englishText, UserTexts::LastAdministrator.english);
    QCOMPARE(YearFixture::count("Users", "ADMIN"), removed ? 0 : 1);
    QCOMPARE(YearFixture::count("UserPrivilege", "ADMIN"), removed ? 0 : 1);
}

// A level 2 user cannot create accounts but can change existing ones.
void UsersTest::newUserNeedsLevelThree() {
    YearFixture::addUser("CLERK", HashPassword("C"), 2);
    state().CurrentUser = "CLERK";
    FrmUsers* w = open();
    QVERIFY(w);
    typeInto(box(w, "EdtUserName"), "NEWONE");
    typeInto(box(w, "EdtPwd"), "p");
    typeInto(box(w, "EdtConfirmPwd"), "p");
    typeInto(box(w, "EdtFullName"), "New One");
    vxtest::PromptScript script;
    script.message("2");  // the login offered by the refusal, cancelled
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(YearFixture::count("Users", "NEWONE"), 0);
    // After the refusal the window keeps its typing and stays dirty.
    QVERIFY(w->isDirty());
    QCOMPARE(box(w, "EdtFullName")->text(), QString("New One"));

    // Level 2 changes an existing account.
    typeInto(box(w, "EdtUserName"), "CLERK");
    typeInto(box(w, "EdtFullName"), "Clerk Renamed");
    press(w, 2);
    QCOMPARE(YearFixture::stored("Users", "FullName", "CLERK").toString(),
             QString("Clerk Renamed"));
}

void UsersTest::listLoadsTheChosenUser() {
    YearFixture::addUser("CLERK", HashPassword("C"), 1, "Clerk One");
    FrmUsers* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    // Command 4 opens a chooser, and the script picks the CLERK row from it.
    script.dialog(userskit::chooseRow("CLERK"));
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(box(w, "EdtUserName")->text(), QString("CLERK"));
    QCOMPARE(box(w, "EdtFullName")->text(), QString("Clerk One"));
    // A user loaded from the list leaves the window clean.
    QVERIFY(!w->isDirty());
}

void UsersTest::saveQuestionOfEachCommand_data() {
    // SaveQuestion supplies the rows for each answer and command; "list" is passed on to it.
    vxtest::SaveQuestion::addRows("list");
}

// Yes stores the new account once and clears the window, whichever command
// asked; No drops the typing; Cancel keeps it.
void UsersTest::saveQuestionOfEachCommand() {
    vxtest::SaveQuestion asked;
    FrmUsers* w = open();
    QVERIFY(w);
    typeInto(box(w, "EdtUserName"), "clerk");
    typeInto(box(w, "EdtPwd"), "secret");
    typeInto(box(w, "EdtConfirmPwd"), "secret");
    typeInto(box(w, "EdtFullName"), "Somchai");
    vxtest::PromptScript script;
    // The typed account leaves the window dirty, so the chosen command raises the save question
    // and the script gives the row's answer.
    asked.ask(w, script);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Describes the window to the checks: how to count stored CLERK rows, the name box, and the
    // name it should hold.
    const vxtest::SaveQuestionWindow screen{w, [] { return YearFixture::count("Users", "CLERK"); },
                                            "EdtUserName", "CLERK"};
    QVERIFY2(asked.answered(screen), qPrintable(asked.report()));
    // After Yes, the stored hash must match the typed password.
    if (asked.yes()) QVERIFY(VerifyPassword("secret", storedPassword("CLERK")));
    // Only answers that carry the command on go on to check that a second save adds no second
    // CLERK record.
    if (!asked.carriesOn()) return;
    QVERIFY2(asked.savesNoSecondRecord(screen, script, "EdtFullName", "Other"),
             qPrintable(asked.report()));
}

QTEST_MAIN(UsersTest)
#include "tst_users.moc"
