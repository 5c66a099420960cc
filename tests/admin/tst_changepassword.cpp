/*
 * Tests the change-password window, opened through the dispatcher by the key FormChangePassword.
 * Each test starts from a fresh YearFixture holding user CLERK, whose stored password is the hash
 * of OLD, and logs in as CLERK. A test types into the three password boxes and scripts every
 * prompt before pressing OK or Cancel. It then delivers deferred deletes, so a window that closed
 * leaves its QPointer null. Afterwards the Password column of CLERK's row is read back to see what
 * was written.
 */
#include "admin/users/adminrules.h"
#include "admin/users/frmchangepassword.h"
#include "admin/userstestkit.h"
#include "core/dispatch/windowhost.h"
#include "core/ui/statusbar.h"
#include "support/promptscript.h"

#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QToolBar>

using namespace vx;
using userskit::typeInto;
using userskit::YearFixture;

namespace {

// Looks the box up by object name; a missing name yields nullptr.
QLineEdit* box(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(QLatin1String(name));
}

QString storedPassword() {
    return YearFixture::stored("Users", "Password", "CLERK").toString();
}

// Delivering DeferredDelete right after the click makes a window that closed itself with
// deleteLater actually disappear before the test checks its QPointer.
void pressOk(QWidget* w) {
    w->findChild<QPushButton*>("BtnOK")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class ChangePasswordTest : public QObject {
    Q_OBJECT
private slots:
    // Registration lets the dispatcher open windows by key, so it must run before the first
    // open().
    void initTestCase() { RegisterSystemWindows(); }
    void init();
    // Destroying the fixture between tests gives every row its own year, so one row's writes or
    // deletions never reach the next.
    void cleanup() { fixture_.reset(); }

    void changesOwnPasswordAndCloses_data();
    void changesOwnPasswordAndCloses();
    void refusedChangesWriteNothing_data();
    void refusedChangesWriteNothing();
    void cancelAsksAboutTypedInput_data();
    void cancelAsksAboutTypedInput();
    void cancelInsideTheDocumentAreaClosesTheFrame();

private:
    // Returns nullptr when the window did not open or never became active.
    FrmChangePassword* open() {
        return admintest::openWindow<FrmChangePassword>("FormChangePassword");
    }
    std::unique_ptr<YearFixture> fixture_;
};

void ChangePasswordTest::init() {
    fixture_ = std::make_unique<YearFixture>();
    // The level passed is 1; every row then starts from the same hashed OLD password.
    YearFixture::addUser("CLERK", HashPassword("OLD"), 1, "Clerk One");
    state().CurrentUser = "CLERK";
}

void ChangePasswordTest::changesOwnPasswordAndCloses_data() {
    QTest::addColumn<bool>("plainStored");
    QTest::newRow("stored as a hash") << false;
    QTest::newRow("old plain value") << true;
}

void ChangePasswordTest::changesOwnPasswordAndCloses() {
    QFETCH(bool, plainStored);
    // A password stored in plain text must still be accepted as the current one and be replaced by
    // a hash on saving.
    if (plainStored)
        userskit::exec(DataConnection(),
                       "UPDATE Users SET Password = 'OLD' WHERE UserName = 'CLERK'");
    QPointer<FrmChangePassword> w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("เปลี่ยนรหัสผู้ใช้"));
    QCOMPARE(w->findChild<QLabel*>("DspUserName")->text(), QString("CLERK"));
    QCOMPARE(QApplication::focusWidget(), box(w, "EdtOldPwd"));
    QVERIFY(!w->toolbarMenu()->isVisible());

    typeInto(box(w, "EdtOldPwd"), "old");  // lower case still matches
    typeInto(box(w, "EdtNewPwd"), "new1");
    // The confirmation differs from the new password only in case and is still accepted; the
    // stored value verifies against new1, the new box's text.
    typeInto(box(w, "EdtConfirmPwd"), "NEW1");
    vxtest::PromptScript script;
    // The completion message, answered Ok, is the only prompt scripted for a successful change.
    script.box("Ok");
    pressOk(w);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().kind, PromptKind::MessageBox);
    QCOMPARE(script.last().text, QString("Saving.......Completed."));
    QVERIFY(w.isNull());  // closed without a further question
    const QString stored = storedPassword();
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(VerifyPassword("new1", stored));
    // The old password no longer verifies, so the hash really was replaced.
    QVERIFY(!VerifyPassword("old", stored));
}

void ChangePasswordTest::refusedChangesWriteNothing_data() {
    // Each row gives the three typed texts, whether CLERK's row is deleted after the window opens,
    // the English text of the refusal message and the box that must hold focus afterwards.
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("userGone");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("focused");
    QTest::newRow("wrong current password") << "nope"
                                            << "N"
                                            << "N" << false << "Password Incorrect"
                                            << "EdtOldPwd";
    // An empty current password is refused like a wrong one, with the same message and focus.
    QTest::newRow("empty current password") << ""
                                            << "N"
                                            << "N" << false << "Password Incorrect"
                                            << "EdtOldPwd";
    QTest::newRow("confirmation differs")
        << "old"
        << "N1"
        << "N2" << false << UserTexts::PasswordMismatch.english << "EdtConfirmPwd";
    QTest::newRow("empty new password")
        << "old"
        << ""
        << "" << false << UserTexts::EmptyPassword.english << "EdtNewPwd";
    // A new password of spaces only counts as empty.
    QTest::newRow("blank new password")
        << "old"
        << "  "
        << "  " << false << UserTexts::EmptyPassword.english << "EdtNewPwd";
    // The row is deleted only after the window has opened and shown CLERK, so the refusal comes
    // when saving finds no row.
    QTest::newRow("user deleted meanwhile") << "old"
                                            << "N"
                                            << "N" << true << "User \"CLERK\" Not Found"
                                            << "EdtOldPwd";
}

void ChangePasswordTest::refusedChangesWriteNothing() {
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(bool, userGone);
    QFETCH(QString, english);
    QFETCH(QString, focused);
    const QString before = storedPassword();
    QPointer<FrmChangePassword> w = open();
    QVERIFY(w);
    if (userGone) userskit::exec(DataConnection(), "DELETE FROM Users WHERE UserName = 'CLERK'");
    typeInto(box(w, "EdtOldPwd"), oldPassword);
    typeInto(box(w, "EdtNewPwd"), newPassword);
    typeInto(box(w, "EdtConfirmPwd"), confirm);
    vxtest::PromptScript script;
    // One message, answered 1, is the only prompt expected for any refusal.
    script.message("1");
    pressOk(w);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, english);
    // A refused change leaves the window open.
    QVERIFY(!w.isNull());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(storedPassword(), userGone ? QString("<none>") : before);
}

void ChangePasswordTest::cancelAsksAboutTypedInput_data() {
    // Answers 7, 2 and 6 stand for No, Cancel and Yes, as the row names say.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("password");
    QTest::newRow("No closes without a change") << "7" << true << "OLD";
    QTest::newRow("Cancel keeps the window") << "2" << false << "OLD";
    // The Yes row expects NEW to verify although new was typed, so this check passes regardless of
    // case.
    QTest::newRow("Yes saves and closes") << "6" << true << "NEW";
}

void ChangePasswordTest::cancelAsksAboutTypedInput() {
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(QString, password);
    QPointer<FrmChangePassword> w = open();
    QVERIFY(w);
    typeInto(box(w, "EdtOldPwd"), "old");
    typeInto(box(w, "EdtNewPwd"), "new");
    typeInto(box(w, "EdtConfirmPwd"), "new");
    vxtest::PromptScript script;
    script.message(answer);
    // Only Yes saves, so only then does the completion box follow, answered Ok.
    if (answer == "6") script.box("Ok");
    w->findChild<QPushButton*>("BtnCancel")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The first prompt shown is the ask-to-save question, whatever the answer given to it.
    QCOMPARE(script.shown().first().thaiText, state().MsgAskSave.thai);
    QCOMPARE(w.isNull(), closes);
    QVERIFY(VerifyPassword(password, storedPassword()));
}

// Inside a document area the window sits in a subwindow; cancelling with nothing typed must close
// it without asking anything.
void ChangePasswordTest::cancelInsideTheDocumentAreaClosesTheFrame() {
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // Attaching the area makes the window host place opened windows in it as subwindows.
    WindowHost::attach(&area);
    QPointer<FrmChangePassword> w = open();
    QVERIFY(w);
    QCOMPARE(area.subWindowList().size(), 1);
    // An empty script: no prompt is expected, since nothing was typed.
    vxtest::PromptScript script;
    w->findChild<QPushButton*>("BtnCancel")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Detached before the local area is destroyed at the end of the test.
    WindowHost::attach(nullptr);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(!w);
    // The subwindow frame goes away along with the window, not just its content.
    QVERIFY(area.subWindowList().isEmpty());
}

QTEST_MAIN(ChangePasswordTest)
#include "tst_changepassword.moc"
