#include "core/dispatch/dispatcher.h"
#include "core/dispatch/formregistry.h"
#include "core/dispatch/privileges.h"
#include "core/dispatch/windowhost.h"
#include "core/security/passwordhash.h"
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace vx;

namespace {

// A stand-in record window: remembers the key and argument it loaded with and
// what its New command read.
class ProbeWindow : public QWidget {
public:
    ProbeWindow() {
        key = state().LastFormKey;
        argumentAtLoad = ExchangeSlot(1);
        auto* btnNew = new QPushButton(this);
        btnNew->setObjectName("btnNew");
        connect(btnNew, &QPushButton::clicked, this, [this] { newArguments.append(ExchangeSlot(1)); });
    }
    QString key;
    QVariant argumentAtLoad;
    QVariantList newArguments;
};

ProbeWindow* windowAt(int index) {
    return index < 0 ? nullptr : static_cast<ProbeWindow*>(WindowHost::loadedWindows().at(index));
}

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

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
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
    exec(system, "CREATE TABLE FormProperties (Name TEXT, FldName TEXT)");
    for (const auto& [name, column] : QList<QPair<QString, QString>>{{"FormPhysician", "Form8"},
                                                                    {"FormWard", "Form8"},
                                                                    {"FormHospitalCodeTrans", "Form8"},
                                                                    {"FormUsers", "Form1"},
                                                                    {"FormUpdateICD10", "Form9"},
                                                                    {"FormNotInTable", "Form8"},
                                                                    {"FormBroken", "Form99"}})
        exec(system, "INSERT INTO FormProperties VALUES (?, ?)", {name, column});
    exec(data, "CREATE TABLE Users (UserName TEXT, Password TEXT)");
    exec(data, "CREATE TABLE UserPrivilege (UserName TEXT, Form1 INTEGER, Form8 INTEGER, Form9 INTEGER)");
    exec(data, "INSERT INTO Users VALUES ('CLERK', 'PW'), ('BOSS', 'BOSSPW'), ('NOBODY', '')");
    exec(data, "INSERT INTO UserPrivilege VALUES ('CLERK', 0, 3, 3), ('BOSS', 3, 3, 3), ('NOBODY', 0, 0, 0)");
    state().CurrentUser = "CLERK";
    FormRegistry::registerWindowClass("frmShortForm", [] { return new ProbeWindow; });
    FormRegistry::registerWorker("FormUpdateICD10", [this] { ++jobRuns_; });
    jobRuns_ = 0;
}

void DispatcherTest::cleanup() {
    for (QWidget* w : WindowHost::loadedWindows()) delete w;
    QSqlDatabase::removeDatabase(kSystemConnection);
    QSqlDatabase::removeDatabase(kDataConnection);
    folder_.reset();
}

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

void DispatcherTest::sameClassUnderAnotherKeyOpensSecondWindow() {
    OpenFormByKey("FormPhysician");
    OpenFormByKey("FormWard");
    QCOMPARE(WindowHost::loadedWindows().size(), 2);
    QCOMPARE(windowAt(FindOpenFormByKey("FormWard"))->key, QString("FormWard"));
}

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

void DispatcherTest::unauthorisedLoginIsRefusedAgain() {
    vxtest::PromptScript script;
    script.message("1", {"nobody", ""}).message("2");
    OpenFormByKey("FormUsers");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.shown().at(1).englishText.startsWith("Sorry."));
    QCOMPARE(state().CurrentUser, QString("NOBODY"));
    QVERIFY(WindowHost::loadedWindows().isEmpty());
}

void DispatcherTest::wrongPasswordAsksAgainUntilCancel() {
    vxtest::PromptScript script;
    script.message("1", {"clerk", "wrong"}).message("1", {"ghost", "x"}).message("2");
    QVERIFY(!Login(LoginPrompt()));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(0).englishText, QString("Enter your username and password."));
    for (int i : {1, 2}) {
        QCOMPARE(script.shown().at(i).englishText, QString("Incorrect UserName or Password,Try again."));
        QCOMPARE(script.shown().at(i).thaiText, QString("ชื่อหรือรหัสผ่านไม่ถูกต้อง,กรุณาป้อนอีกครั้ง"));
    }
    QCOMPARE(state().CurrentUser, QString("CLERK"));
}

void DispatcherTest::userNameAndPasswordIgnoreCase() {
    vxtest::PromptScript script;
    script.message("1", {"  boss ", "BossPw"});
    QVERIFY(Login(LoginPrompt()));
    QCOMPARE(state().CurrentUser, QString("BOSS"));
}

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

void DispatcherTest::keyOutsideTheTableOpensNothing() {
    vxtest::PromptScript script;
    OpenFormByKey("FormNotInTable", "x");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(WindowHost::loadedWindows().isEmpty());
    QCOMPARE(state().LastFormKey, QString("FormNotInTable"));
    QCOMPARE(ExchangeSlot(1).toString(), QString());
}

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

void DispatcherTest::workerKeyRunsItsJobEachTime() {
    OpenFormByKey("FormUpdateICD10", QString(), true);
    OpenFormByKey("FormUpdateICD10", QString(), true);
    QCOMPARE(jobRuns_, 2);
    QVERIFY(WindowHost::loadedWindows().isEmpty());
}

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

QTEST_MAIN(DispatcherTest)
#include "tst_dispatcher.moc"
