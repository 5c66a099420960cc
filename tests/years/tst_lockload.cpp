// Opening a year, logging in and the privilege check before every window while
// other workstations save back to back on the same year file, and while one
// of them holds the file for a long time.

#include "app/mainwindow/frmmain.h"
#include "core/data/connections.h"
#include "core/dispatch/privileges.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "support/promptscript.h"
#include "support/savingworkstations.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yeardata/yeardb/yeardb.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "yearroad.h"
#include "years/serviceyear/openyear.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace vx;

namespace {

const QStringList kSupervisorLogin = {"supervisor", "SUPERVISOR"};
const QString kLockQuestion = "Record  is in use by another user. Cannot Lock. Retry?";

void addOwnMainRow(const QString& file) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(file);
        db.open();
        QSqlQuery(db).exec(
            "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
            "ThisHospital) VALUES ('111111111', '111111111', 'MAIN', 'Main', 1)");
    }
    QSqlDatabase::removeDatabase("fixture");
}

// Answers as a clerk under load does: picks the year, logs in, and answers Yes
// to every lock question, however many a machine's speed brings; anything else
// shown is kept as unexpected. Only a lock that outlasts the hang limit gets
// No, and is kept as unexpected too.
class ClerkUnderLoad {
public:
    explicit ClerkUnderLoad(const QString& year) {
        patience_.start();
        Prompt::setHandler([this, year](const PromptRequest& r) {
            PromptAnswer a;
            if (r.kind == PromptKind::Dialog) {
                a.drive = [year](QDialog* d) {
                    auto* list = d->findChild<QListWidget*>("GroupList");
                    list->setCurrentItem(list->findItems(year, Qt::MatchExactly).value(0));
                    d->findChild<QPushButton*>("BtnOK")->click();
                };
            } else if (r.boxKind == BoxLogin) {
                a.button = kResultOk;
                a.inputs = kSupervisorLogin;
            } else if (r.boxKind == BoxYesNo && r.englishText == kLockQuestion) {
                ++questions;
                a.button = kResultYes;
                if (patience_.hasExpired(vxtest::kHangMs)) {
                    unexpected << QString("still locked after %1 questions").arg(questions);
                    a.button = kResultNo;
                }
            } else {
                unexpected << r.text;
                a.button = kResultOk;
            }
            return a;
        });
    }
    ~ClerkUnderLoad() { Prompt::setHandler({}); }

    int questions = 0;
    QStringList unexpected;

private:
    QElapsedTimer patience_;
};

}  // namespace

class LockLoadTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openLoginAndWindowsWhileOthersSave();
    void yearHeldByAnotherWorkstation_data();
    void yearHeldByAnotherWorkstation();
    void ownRowCheckHeldIsNoMissingRow();

private:
    QString yearFile() const { return folder_->file("2557/ZRN_Data.mdb"); }

    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    std::unique_ptr<FrmMain> window_;
};

void LockLoadTest::init() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HM");
    addOwnMainRow(folder_->file("ZRN_Data.MDB"));
    window_ = std::make_unique<FrmMain>("ZRN44HM", folder_->path());
    window_->Start();
    vxtest::PromptScript script;
    yearroad::createYear(script, *window_, "2557");
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void LockLoadTest::cleanup() {
    SetLockWaitMs(kLockWaitMs);
    window_.reset();
    CloseYearDataConnection();
    CloseConnection(kSystemConnection);
    folder_.reset();
}

// Three workstations save back to back: the year opens, the clerk logs in and
// windows pass their privilege check, each after as many lock questions as the
// machine's speed brings, every one answered Yes, and nothing else is shown.
void LockLoadTest::openLoginAndWindowsWhileOthersSave() {
    vxtest::SavingWorkstations others("ZRN44HM", folder_->path(), yearFile());
    QVERIFY(others.saving());
    const int savesBefore = others.saves();
    int questions = 0;
    {
        ClerkUnderLoad clerk("2557");
        window_->menuClicked("mnuFileItem", 2);
        QVERIFY2(clerk.unexpected.isEmpty(), qPrintable(clerk.unexpected.join('\n')));
        questions += clerk.questions;
    }
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
    QCOMPARE(state().ThisSubHospitalCode, QString("111111111"));
    for (int window = 0; window < 10; ++window) {
        ClerkUnderLoad clerk("2557");
        QVERIFY(CheckPrivilege("FormUsers", LevelOpen));
        QVERIFY2(clerk.unexpected.isEmpty(), qPrintable(clerk.unexpected.join('\n')));
        questions += clerk.questions;
    }
    {
        ClerkUnderLoad clerk("2557");
        QVERIFY(Login(LoginPrompt()));
        QVERIFY2(clerk.unexpected.isEmpty(), qPrintable(clerk.unexpected.join('\n')));
        questions += clerk.questions;
    }
    QVERIFY(DataConnection().isOpen());
    QVERIFY(others.saves() > savesBefore);
    qInfo("the clerk answered %d lock questions", questions);
}

void LockLoadTest::yearHeldByAnotherWorkstation_data() {
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QStringList>("answers");  // the last one is given once the file is free
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("open, Yes until the file is free")
        << "open" << QStringList{"6", "6", "6"} << true;
    QTest::newRow("open, No stops") << "open" << QStringList{"6", "7"} << false;
    QTest::newRow("login, Yes once free") << "login" << QStringList{"6", "6"} << true;
    QTest::newRow("login, No is a cancelled login") << "login" << QStringList{"7"} << false;
    QTest::newRow("privilege check, Yes once free") << "check" << QStringList{"6"} << true;
    QTest::newRow("privilege check, No opens nothing") << "check" << QStringList{"6", "7"} << false;
}

// A workstation holds the year file far longer than the wait (shortened here):
// each step asks the save's question; Yes tries that step again, No ends the
// work as Cancel would, and nothing else is shown.
void LockLoadTest::yearHeldByAnotherWorkstation() {
    QFETCH(QString, stage);
    QFETCH(QStringList, answers);
    QFETCH(bool, succeeds);
    SetLockWaitMs(50);
    std::unique_ptr<vxtest::HoldingWorkstation> held;
    const auto hold = [&] { held = std::make_unique<vxtest::HoldingWorkstation>(yearFile()); };
    const auto release = [&] { held->release(); };
    vxtest::PromptScript script;
    if (stage == "check") {
        yearroad::chooseYear(script, "2557");
        script.message("1", kSupervisorLogin);
        window_->menuClicked("mnuFileItem", 2);
        QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
        hold();
    }
    if (stage == "open") {
        hold();
        yearroad::chooseYear(script, "2557");
    }
    if (stage == "login") {
        yearroad::chooseYear(script, "2557");
        script.message("1", kSupervisorLogin).whenShown(hold);
    }
    for (const QString& answer : answers) script.message(answer);
    script.whenShown(release);
    if (stage == "open" && succeeds) script.message("1", kSupervisorLogin);
    if (stage == "check") {
        QCOMPARE(CheckPrivilege("FormUsers", LevelOpen), succeeds);
    } else {
        window_->menuClicked("mnuFileItem", 2);
    }
    QVERIFY2(script.finished(), qPrintable(script.report()));
    for (const PromptRequest& shown : script.shown())
        if (shown.boxKind == BoxYesNo) QCOMPARE(shown.englishText, kLockQuestion);
    const bool opened = stage != "open" || succeeds;
    QCOMPARE(state().CurrentServiceYear, opened ? QString("2557") : QString());
    QCOMPARE(IsYearFileInUse(yearFile()), opened);
    QCOMPARE(DataConnection().isOpen(), opened);
    const bool loggedIn = stage == "check" || succeeds;
    QCOMPARE(state().CurrentUser, loggedIn ? QString("SUPERVISOR") : QString());
}

namespace {

struct MenusSeen : YearMenus {
    void EnableMenus(bool on) override { enabled = on; }
    void ShowMenusForYear(bool) override {}
    bool enabled = true;
};

}  // namespace

// The check for this hospital's own row meets a lock the clerk will not wait
// for: that says nothing about the row, so the first-time dialog is not
// offered; the clerk is logged out as when the check fails.
void LockLoadTest::ownRowCheckHeldIsNoMissingRow() {
    vxtest::PromptScript script;
    yearroad::chooseYear(script, "2557");
    script.message("1", kSupervisorLogin);
    window_->menuClicked("mnuFileItem", 2);
    QVERIFY(state().HospitalIsSet);
    SetLockWaitMs(50);
    vxtest::HoldingWorkstation other(yearFile());
    script.message("7").whenShown([&other] { other.release(); });
    MenusSeen menus;
    CheckThisHospital(menus);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, kLockQuestion);
    QVERIFY(!state().HospitalIsSet);
    QVERIFY(!menus.enabled);
    QCOMPARE(state().CurrentUser, QString());
}

int main(int argc, char** argv) {
    if (vxtest::IsSavingWorkstation(argc, argv)) return vxtest::RunSavingWorkstation(argc, argv);
    QApplication app(argc, argv);
    LockLoadTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockload.moc"
