/*
 * Tests the dispatcher that turns a form key into an opened window, a run worker job, a refusal or
 * an error box. init builds two SQLite databases in a temporary program folder. The system one
 * pairs each key in FormProperties with a privilege column. The data one holds Users and
 * UserPrivilege rows, with CLERK logged in and refused Form1. Window classes and workers are
 * registered with FormRegistry, and ProbeWindow records what state held when it was built.
 * PromptScript answers each box in order, and cleanup detaches the host, deletes loaded windows
 * and drops both connections before the folder goes.
 */
#include "core/data/dataaccess.h"
#include "core/data/dataerror.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/formregistry.h"
#include "core/dispatch/privileges.h"
#include "core/dispatch/windowhost.h"
#include "core/security/passwordhash.h"
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <stdexcept>

using namespace vx;

namespace {

// A stand-in record window: remembers the key and argument it loaded with and
// what its New command read.
class ProbeWindow : public QWidget {
public:
    // The dispatcher builds the window after setting LastFormKey and ExchangeSlot(1), so key and
    // argumentAtLoad show what it handed over. When the dispatcher presses btnNew on an already
    // open window, the slot's current value is appended to newArguments.
    ProbeWindow() {
        key = state().LastFormKey;
        argumentAtLoad = ExchangeSlot(1);
        auto* btnNew = new QPushButton(this);
        btnNew->setObjectName("btnNew");
        connect(btnNew, &QPushButton::clicked, this,
                [this] { newArguments.append(ExchangeSlot(1)); });
    }
    QString key;
    QVariant argumentAtLoad;
    QVariantList newArguments;
};

// index comes from FindOpenFormByKey, whose misses are negative and map to nullptr here instead of
// an out-of-range at(). dynamic_cast also gives nullptr for the main window or any other non-probe
// widget.
ProbeWindow* windowAt(int index) {
    return index < 0 ? nullptr : dynamic_cast<ProbeWindow*>(WindowHost::loadedForms().at(index));
}

// A window whose load fails the way the given failure says.
QWidget* failingWindow(const QString& failure) {
    // The function never returns a window. Each failure kind throws a different exception type, so
    // loadFailureIsReported can see how each one is turned into text.
    if (failure == "data") throw DataError(DataErrorNumber::NoCurrentRow, "No current row.");
    if (failure == "privilege") throw PrivilegeError(3265, "Item cannot be found.");
    throw std::runtime_error("window could not load");
}

// The wait window is found by its object name among the top-level widgets, counting only a visible
// one. The test calls this from inside the job and again afterwards to check the window was
// hidden.
QWidget* visibleWaitWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmImportPatient" && w->isVisible()) return w;
    return nullptr;
}

// QVERIFY2 returns only from this helper, so a failed setup statement is recorded but the calling
// test keeps running.
void exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    QVERIFY2(q.prepare(sql), qPrintable(sql));
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(sql));
}

}  // namespace

class DispatcherTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWindowWithKeyAndArgument();
    void childWindowKeepsTheSizeItChose();
    void openWindowIsRestoredAndPressedNew();
    void sameClassUnderAnotherKeyOpensSecondWindow();
    void refusedPrivilegeCancelledChangesNothing();
    void authorisedUserLogsInFromRefusal();
    void unauthorisedLoginIsRefusedAgain();
    void wrongPasswordAsksAgainUntilCancel();
    void userNameAndPasswordIgnoreCase();
    void plainStoredPasswordBecomesHashAtLogin();
    void keyOutsideTheTableOpensNothing();
    void keyWithoutFormPropertiesRowReportsError();
    void workerKeyRunsItsJobEachTime();
    void unbuiltWindowSaysNotAvailable();
    void loadFailureIsReported_data();
    void loadFailureIsReported();
    void workerShowsWaitWindowWhileItRuns_data();
    void workerShowsWaitWindowWhileItRuns();
    void mainWindowCountsAmongLoadedWindows();
    void nobodyLoggedInIsRefused();
    void blankUserNameNeverLogsIn();
    void privilegeRowFoundWithoutRegardToCase();
    void unreachableYearDatabaseStopsTheDispatch();

private:
    // A new folder is made in init and dropped in cleanup after both connections are removed, so
    // every test gets fresh system.db and data.db files.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    // Counted by the FormUpdateICD10 worker registered in init, and zeroed there for each test.
    int jobRuns_ = 0;
};

void DispatcherTest::init() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>();
    auto system = QSqlDatabase::addDatabase("QSQLITE", kSystemConnection);
    system.setDatabaseName(folder_->file("system.db"));
    QVERIFY(system.open());
    auto data = QSqlDatabase::addDatabase("QSQLITE", kDataConnection);
    data.setDatabaseName(folder_->file("data.db"));
    QVERIFY(data.open());
    // Each row pairs a key with the UserPrivilege column that governs it. FormChangePassword
    // deliberately has no row.
    exec(system, "CREATE TABLE FormProperties (Name TEXT, FldName TEXT)");
    for (const auto& [name, column] :
         QList<QPair<QString, QString>>{{"FormPhysician", "Form8"},
                                        {"FormWard", "Form8"},
                                        {"FormHospitalCodeTrans", "Form8"},
                                        {"FormUsers", "Form1"},
                                        {"FormUpdateICD10", "Form9"},
                                        {"FormNotInTable", "Form8"},
                                        {"FormBroken", "Form99"}})
        exec(system, "INSERT INTO FormProperties VALUES (?, ?)", {name, column});
    exec(data, "CREATE TABLE Users (UserName TEXT, Password TEXT)");
    exec(data,
         "CREATE TABLE UserPrivilege (UserName TEXT, Form1 INTEGER, Form8 INTEGER, Form9 INTEGER)");
    // Passwords start as plain text. One test checks that a successful login replaces NOBODY's
    // with a hash.
    exec(data, "INSERT INTO Users VALUES ('CLERK', 'PW'), ('BOSS', 'BOSSPW'), ('NOBODY', '')");
    // CLERK has 0 in Form1, so FormUsers is refused. Keys governed by Form8 and Form9, which hold
    // 3, open for CLERK.
    exec(data,
         "INSERT INTO UserPrivilege VALUES ('CLERK', 0, 3, 3), ('BOSS', 3, 3, 3), ('NOBODY', 0, 0, "
         "0)");
    state().CurrentUser = "CLERK";
    // Tests replace or clear these registrations, so they are made afresh before every test.
    FormRegistry::registerWindowClass("frmShortForm", [] { return new ProbeWindow; });
    FormRegistry::registerWorker("FormUpdateICD10", [this] { ++jobRuns_; });
    jobRuns_ = 0;
}

// The host is detached first because some tests attach an area that lived on their stack. frmUsers
// is deregistered because some tests register it. LanguageFlag is put back to 1.
void DispatcherTest::cleanup() {
    WindowHost::attach(nullptr);
    SetProgramEndAction({});
    FormRegistry::registerWindowClass("frmUsers", nullptr);
    state().LanguageFlag = 1;
    for (QWidget* w : WindowHost::loadedWindows()) delete w;
    QSqlDatabase::removeDatabase(kSystemConnection);
    QSqlDatabase::removeDatabase(kDataConnection);
    folder_.reset();
}

// FindOpenFormByKey matches the key without regard to case. After the window has loaded, the
// dispatcher clears ExchangeSlot(1).
void DispatcherTest::opensWindowWithKeyAndArgument() {
    OpenFormByKey("FormPhysician", "D001", false);
    ProbeWindow* w = windowAt(FindOpenFormByKey("formphysician"));
    QVERIFY(w);
    QCOMPARE(w->key, QString("FormPhysician"));
    QCOMPARE(WindowHost::tagOf(w), QString("FormPhysician"));
    QCOMPARE(w->argumentAtLoad.toString(), QString("D001"));
    QCOMPARE(state().LastFormKey, QString("FormPhysician"));
    QCOMPARE(ExchangeSlot(1).toString(), QString());
}

// A key that is already open is not built again. Its window is restored from minimized and, with
// the third argument true, its New button is pressed with 'D002' in the slot.
void DispatcherTest::openWindowIsRestoredAndPressedNew() {
    OpenFormByKey("FormPhysician");
    ProbeWindow* w = windowAt(FindOpenFormByKey("FormPhysician"));
    w->showMinimized();
    OpenFormByKey("FormPhysician", "D002", true);
    QCOMPARE(WindowHost::loadedWindows().size(), 1);
    QVERIFY(!(w->windowState() & Qt::WindowMinimized));
    QCOMPARE(w->newArguments, QVariantList{"D002"});
    QCOMPARE(ExchangeSlot(1).toString(), QString());
}

// Open windows are told apart by key, not by class, so two keys built by the same class give two
// windows.
void DispatcherTest::sameClassUnderAnotherKeyOpensSecondWindow() {
    OpenFormByKey("FormPhysician");
    OpenFormByKey("FormWard");
    QCOMPARE(WindowHost::loadedWindows().size(), 2);
    QCOMPARE(windowAt(FindOpenFormByKey("FormWard"))->key, QString("FormWard"));
}

// CLERK lacks Form1, so a refusal box (kind 6) appears and is answered '2'. Nothing opens, and
// LastFormKey, the slot and the current user all keep their earlier values.
void DispatcherTest::refusedPrivilegeCancelledChangesNothing() {
    state().LastFormKey = "Before";
    ExchangeSlot(1) = "kept";
    vxtest::PromptScript script;
    script.message("2");
    OpenFormByKey("FormUsers", "arg");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().englishText.startsWith("Sorry. You do not have access priviledge"));
    QCOMPARE(script.last().boxKind, 6);
    QVERIFY(WindowHost::loadedWindows().isEmpty());
    QCOMPARE(state().LastFormKey, QString("Before"));
    QCOMPARE(ExchangeSlot(1).toString(), QString("kept"));
    QCOMPARE(state().CurrentUser, QString("CLERK"));
}

// Answering the refusal with '1' and credentials logs in as BOSS, stored upper case. The status
// bar's panel 3 then shows the new user, and the window opens.
void DispatcherTest::authorisedUserLogsInFromRefusal() {
    FormRegistry::registerWindowClass("frmUsers", [] { return new ProbeWindow; });
    vxtest::PromptScript script;
    script.message("1", {"boss", "bosspw"});
    OpenFormByKey("FormUsers");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(FindOpenFormByKey("FormUsers") >= 0);
    QCOMPARE(state().CurrentUser, QString("BOSS"));
    QCOMPARE(StatusPanels::text(3), QString("ผู้ใช้ : BOSS"));
}

// NOBODY's blank password matches, so the login stands. But that row holds 0 everywhere, so a
// second refusal follows and is answered '2'.
void DispatcherTest::unauthorisedLoginIsRefusedAgain() {
    vxtest::PromptScript script;
    script.message("1", {"nobody", ""}).message("2");
    OpenFormByKey("FormUsers");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.shown().at(1).englishText.startsWith("Sorry."));
    QCOMPARE(state().CurrentUser, QString("NOBODY"));
    QVERIFY(WindowHost::loadedWindows().isEmpty());
}

// Login keeps asking while the pair is wrong. The second and third boxes carry the retry text in
// both languages, and the third is cancelled with '2'. A failed login leaves CLERK as the current
// user.
void DispatcherTest::wrongPasswordAsksAgainUntilCancel() {
    vxtest::PromptScript script;
    script.message("1", {"clerk", "wrong"}).message("1", {"ghost", "x"}).message("2");
    QVERIFY(!Login(LoginPrompt()));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(0).englishText, QString("Enter your username and password."));
    for (int i : {1, 2}) {
        QCOMPARE(script.shown().at(i).englishText,
                 QString("Incorrect UserName or Password,Try again."));
        QCOMPARE(script.shown().at(i).thaiText, QString("ชื่อหรือรหัสผ่านไม่ถูกต้อง,กรุณาป้อนอีกครั้ง"));
    }
    QCOMPARE(state().CurrentUser, QString("CLERK"));
}

// The name is trimmed, and both name and password are compared without regard to case. The prompt
// box is kind 6, and both length limits in its details are 0.
void DispatcherTest::userNameAndPasswordIgnoreCase() {
    vxtest::PromptScript script;
    script.message("1", {"  boss ", "BossPw"});
    QVERIFY(Login(LoginPrompt()));
    QCOMPARE(state().CurrentUser, QString("BOSS"));
    const PromptRequest& box = script.last();
    QCOMPARE(box.boxKind, 6);
    QCOMPARE(box.caption, QString("MESSAGE"));
    QCOMPARE(box.thaiText, QString("กรุณาป้อนชื่อผู้ใช้และรหัสผ่าน"));
    QCOMPARE(box.details.value("maxLength1").toInt(), 0);
    QCOMPARE(box.details.value("maxLength2").toInt(), 0);
}

// NOBODY's stored password starts as plain empty text. After a successful login the row holds a
// hash that verifies '' and rejects 'x'.
void DispatcherTest::plainStoredPasswordBecomesHashAtLogin() {
    vxtest::PromptScript script;
    script.message("1", {"nobody", ""});
    QVERIFY(Login(LoginPrompt()));
    QSqlQuery q(DataConnection());
    QVERIFY(q.exec("SELECT Password FROM Users WHERE UserName = 'NOBODY'") && q.next());
    QVERIFY(IsPasswordHash(q.value(0).toString()));
    QVERIFY(VerifyPassword("", q.value(0).toString()));
    QVERIFY(!VerifyPassword("x", q.value(0).toString()));
}

// The key has a FormProperties row, yet no window opens and no box is shown. LastFormKey is still
// recorded and the slot cleared.
void DispatcherTest::keyOutsideTheTableOpensNothing() {
    vxtest::PromptScript script;
    OpenFormByKey("FormNotInTable", "x");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(WindowHost::loadedWindows().isEmpty());
    QCOMPARE(state().LastFormKey, QString("FormNotInTable"));
    QCOMPARE(ExchangeSlot(1).toString(), QString());
}

// With no FormProperties row, one box shows the same error text, beginning '3265 ', in both
// language slots. The slot is cleared even though nothing opened.
void DispatcherTest::keyWithoutFormPropertiesRowReportsError() {
    vxtest::PromptScript script;
    script.message("1");
    ExchangeSlot(1) = "x";
    OpenFormByKey("FormChangePassword", "arg");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().englishText.startsWith("3265 "));
    QCOMPARE(script.last().englishText, script.last().thaiText);
    QVERIFY(WindowHost::loadedWindows().isEmpty());
    QCOMPARE(ExchangeSlot(1).toString(), QString());
}

// A worker key runs its job on every dispatch and never leaves a window, so the second call runs
// the job again instead of finding an open form.
void DispatcherTest::workerKeyRunsItsJobEachTime() {
    OpenFormByKey("FormUpdateICD10", QString(), true);
    OpenFormByKey("FormUpdateICD10", QString(), true);
    QCOMPARE(jobRuns_, 2);
    QVERIFY(WindowHost::loadedWindows().isEmpty());
}

// While frmShortForm is registered, FormHospitalCodeTrans opens without any box. Once that class
// is deregistered and the windows deleted, FormWard gets the not-available message and is added to
// unavailableKeys.
void DispatcherTest::unbuiltWindowSaysNotAvailable() {
    vxtest::PromptScript script;
    script.message("1");
    OpenFormByKey("FormHospitalCodeTrans");  // opened by a class registered in init
    QCOMPARE(script.shown().size(), 0);
    FormRegistry::registerWindowClass("frmShortForm", nullptr);
    for (QWidget* w : WindowHost::loadedWindows()) delete w;
    OpenFormByKey("FormWard");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, QString("This part of the program is not available yet."));
    QVERIFY(FormRegistry::unavailableKeys().contains("FormWard"));
}

// Each failure kind is reported as its number, a space and the exception's message.
void DispatcherTest::loadFailureIsReported_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("text");
    QTest::newRow("data error") << "data"
                                << "3021 No current row.";
    QTest::newRow("privilege error") << "privilege"
                                     << "3265 Item cannot be found.";
    QTest::newRow("any other failure") << "other"
                                       << "-2147467259 window could not load";
}

// BOSS holds Form1, so the privilege check passes and the factory's exception is what gets
// reported, in one box of kind 1. No window remains, the slot is cleared, and a later dispatch
// still works.
void DispatcherTest::loadFailureIsReported() {
    QFETCH(QString, failure);
    QFETCH(QString, text);
    FormRegistry::registerWindowClass("frmUsers", [failure] { return failingWindow(failure); });
    state().CurrentUser = "BOSS";
    vxtest::PromptScript script;
    script.message("1");
    OpenFormByKey("FormUsers", "arg");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().boxKind, 1);
    QCOMPARE(script.last().caption, QString("MESSAGE"));
    QCOMPARE(script.last().englishText, text);
    QCOMPARE(script.last().thaiText, text);
    QVERIFY(WindowHost::loadedWindows().isEmpty());
    QCOMPARE(ExchangeSlot(1).toString(), QString());
    // The program goes on: the next dispatch works.
    OpenFormByKey("FormPhysician");
    QVERIFY(FindOpenFormByKey("FormPhysician") >= 0);
}

void DispatcherTest::workerShowsWaitWindowWhileItRuns_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("waitText");
    QTest::newRow("Thai") << 1 << false << "กรุณารอสักครู่ ....";
    QTest::newRow("English") << 0 << false << "Please wait ....";
    QTest::newRow("failing job") << 1 << true << "กรุณารอสักครู่ ....";
}

// The replacement job looks from inside itself for the visible wait window, reading its text in
// the current language, its host tag and LastFormKey. With fails set it raises Locked, which is
// reported with text beginning '3260 '. Either way the wait window is gone afterwards and no
// window stays loaded.
void DispatcherTest::workerShowsWaitWindowWhileItRuns() {
    QFETCH(int, language);
    QFETCH(bool, fails);
    QFETCH(QString, waitText);
    state().LanguageFlag = language;
    QString seenText;
    QString seenTag;
    QString seenKey;
    // The job captures locals by reference. init registers FormUpdateICD10 again before the next
    // test, so this job is not called after the function returns.
    FormRegistry::registerWorker("FormUpdateICD10", [&] {
        QWidget* wait = visibleWaitWindow();
        if (auto* label = qobject_cast<QLabel*>(wait)) seenText = label->text();
        if (wait) seenTag = WindowHost::tagOf(wait);
        seenKey = state().LastFormKey;
        if (fails) RaiseDataError(DataErrorNumber::Locked);
    });
    vxtest::PromptScript script;
    if (fails) script.message("1");
    OpenFormByKey("FormUpdateICD10");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(seenText, waitText);
    QCOMPARE(seenTag, QString("FormUpdateICD10"));
    QCOMPARE(seenKey, QString("FormUpdateICD10"));
    if (fails) QVERIFY(script.last().englishText.startsWith("3260 "));
    QVERIFY(!visibleWaitWindow());
    QVERIFY(WindowHost::loadedWindows().isEmpty());
}

// With an MDI area attached, loadedForms puts the main window at index 0, so opened windows start
// at 1, and each probe sits inside a QMdiSubWindow. Pressing New for FormPhysician reaches only
// that window and adds no third subwindow.
void DispatcherTest::mainWindowCountsAmongLoadedWindows() {
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    WindowHost::attach(area);
    QCOMPARE(WindowHost::loadedForms().value(0), &main);
    OpenFormByKey("FormPhysician", "D001");
    OpenFormByKey("FormWard");
    QCOMPARE(FindOpenFormByKey("FormPhysician"), 1);
    QCOMPARE(FindOpenFormByKey("formward"), 2);
    ProbeWindow* physician = windowAt(1);
    QVERIFY(physician);
    QVERIFY(qobject_cast<QMdiSubWindow*>(physician->parentWidget()));
    OpenFormByKey("FormPhysician", "D002", true);
    QCOMPARE(area->subWindowList().size(), 2);
    QCOMPARE(physician->newArguments, QVariantList{"D002"});
    QCOMPARE(windowAt(2)->newArguments, QVariantList{});
    QCOMPARE(ExchangeSlot(1).toString(), QString());
}

// Even with a UserPrivilege row whose name is empty and which grants everything, a blank
// CurrentUser is refused. Declining with '2' leaves the user blank and LastFormKey unchanged.
void DispatcherTest::nobodyLoggedInIsRefused() {
    // A row without a name must not stand for "nobody logged in".
    exec(DataConnection(), "INSERT INTO UserPrivilege VALUES ('', 3, 3, 3)");
    state().CurrentUser = "";
    state().LastFormKey = "Before";
    vxtest::PromptScript script;
    script.message("2");
    OpenFormByKey("FormPhysician");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().englishText.startsWith("Sorry. You do not have access priviledge"));
    QVERIFY(WindowHost::loadedWindows().isEmpty());
    QCOMPARE(state().LastFormKey, QString("Before"));
    QCOMPARE(state().CurrentUser, QString());
}

// A Users row with empty name and password exists, yet a name of spaces, which trims to empty,
// must still fail, and the user then cancels with '2'.
void DispatcherTest::blankUserNameNeverLogsIn() {
    exec(DataConnection(), "INSERT INTO Users VALUES ('', '')");
    vxtest::PromptScript script;
    script.message("1", {"   ", ""}).message("2");
    QVERIFY(!Login(LoginPrompt()));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, QString("Incorrect UserName or Password,Try again."));
    QCOMPARE(state().CurrentUser, QString("CLERK"));
}

// The privilege row now reads 'clerk' while CurrentUser is 'CLERK'. The window still opens without
// any box.
void DispatcherTest::privilegeRowFoundWithoutRegardToCase() {
    exec(DataConnection(), "UPDATE UserPrivilege SET UserName = 'clerk' WHERE UserName = 'CLERK'");
    vxtest::PromptScript script;
    OpenFormByKey("FormPhysician");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(FindOpenFormByKey("FormPhysician") >= 0);
}

// With data.db removed, the dispatch shows one box, runs the end action once and opens nothing.
// LastFormKey stays 'Before', so the database is checked before the key is recorded. cleanup
// clears the end action, whose lambda refers to the local ended.
void DispatcherTest::unreachableYearDatabaseStopsTheDispatch() {
    int ended = 0;
    SetProgramEndAction([&ended] { ++ended; });
    QVERIFY(QFile::remove(folder_->file("data.db")));
    state().LastFormKey = "Before";
    vxtest::PromptScript script;
    script.message("1");
    OpenFormByKey("FormPhysician", "arg");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(ended, 1);
    QVERIFY(WindowHost::loadedWindows().isEmpty());
    QCOMPARE(state().LastFormKey, QString("Before"));
}

// A window that sizes itself while it loads keeps that size inside the main
// window's document area: centred, unless it asked for the top left corner.
void DispatcherTest::childWindowKeepsTheSizeItChose() {
    // Each probe sizes itself to 400 by 200. FormWard also moves to (300, 250), FormPhysician does
    // not move, and FormHospitalCodeTrans asks PlaceChildWindow for 'Mid'. A centred frame sits at
    // half the spare room: in a viewport of 1000 by 700 with a frame of 410 by 230, that would be
    // (295, 235).
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    WindowHost::attach(&area);
    const QPoint asked(300, 250);
    FormRegistry::registerWindowClass("frmShortForm", [asked] {
        auto* w = new ProbeWindow;
        w->resize(400, 200);
        if (state().LastFormKey == "FormWard") w->move(asked);
        if (state().LastFormKey == "FormHospitalCodeTrans") PlaceChildWindow(w, "Mid");
        return w;
    });
    OpenFormByKey("FormWard");
    OpenFormByKey("FormPhysician");
    OpenFormByKey("FormHospitalCodeTrans");
    WindowHost::attach(nullptr);
    // Each key's frame is the QMdiSubWindow parent of its loaded window, or nullptr if the window
    // was not placed in a subwindow.
    const auto frameOf = [](const QString& key) {
        return qobject_cast<QMdiSubWindow*>(
            WindowHost::loadedForms().at(FindOpenFormByKey(key))->parentWidget());
    };
    QMdiSubWindow* centred = frameOf("FormWard");
    QMdiSubWindow* corner = frameOf("FormPhysician");
    QVERIFY(centred && corner);
    QCOMPARE(centred->widget()->size(), QSize(400, 200));
    QCOMPARE(corner->widget()->size(), QSize(400, 200));
    const QSize room = area.viewport()->size();
    QCOMPARE(centred->pos(), QPoint((room.width() - centred->width()) / 2,
                                    (room.height() - centred->height()) / 2));
    QCOMPARE(corner->pos(), QPoint(0, 0));
    QCOMPARE(frameOf("FormHospitalCodeTrans")->pos(), centred->pos());
}

QTEST_MAIN(DispatcherTest)
#include "tst_dispatcher.moc"
