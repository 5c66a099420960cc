/*
 * Runs the main window in the main edition through two service years, 2547 and 2548, once with the
 * Buddhist era shown and once with the Gregorian. For each year it creates and chooses the year,
 * logs in and opens it, then checks which transaction menu items are visible and which forms they
 * open. The shared PromptScript answers each prompt in the order it is queued, and
 * script.finished() confirms that every scripted answer was used. Cleanup tears the window, the
 * connections and the folder down in that order after each row.
 */
#include "app/mainwindow/frmmain.h"
#include "app/windowregistration.h"
#include "chronic/register/frmchronicpatientinformation.h"
#include "chronic/services/frmchronicpatient.h"
#include "core/data/connections.h"
#include "core/dispatch/dispatcher.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "years/yearroad.h"

#include <QAction>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace vx;

namespace {

// The two strings the login prompt is answered with when a year is opened.
const QStringList kSupervisorLogin = {"supervisor", "SUPERVISOR"};

// Runs one SQL statement on a database file through a temporary SQLite connection named "fixture".
void onTemplate(const QString& file, const QString& sql) {
    {
        // The inner scope destroys this handle before removeDatabase runs, because Qt will not
        // cleanly remove a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(sql));
    }
    QSqlDatabase::removeDatabase("fixture");
}

}  // namespace

// The chronic services menu belongs to the years that kept chronic services
// by hand: service years up to 2547, whichever era the computer shows dates in.
class ChronicRoadTest : public QObject {
    Q_OBJECT
private slots:
    // Registers the system windows once, so later code can open forms by key.
    void initTestCase() { RegisterSystemWindows(); }
    void cleanup();
    void servicesMenuOnlyUpTo2547_data();
    void servicesMenuOnlyUpTo2547();

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    std::unique_ptr<FrmMain> window_;
};

// Frees the window first, then closes the data and system connections, and removes the test folder
// last, after nothing holds its files open.
void ChronicRoadTest::cleanup() {
    window_.reset();
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
    folder_.reset();
}

// Both rows expect the same menus, so the date era shown does not decide which year keeps the
// services menu.
void ChronicRoadTest::servicesMenuOnlyUpTo2547_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::newRow("Buddhist era shown") << true;
    QTest::newRow("Gregorian era shown") << false;
}

// Seeds one hospital row marked as this hospital (ThisHospital = 1) into the template data before
// the window starts on the folder.
void ChronicRoadTest::servicesMenuOnlyUpTo2547() {
    QFETCH(bool, buddhist);
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain);
    onTemplate(folder_->file("ZRN_Data.MDB"),
               "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, "
               "FullName, ThisHospital) VALUES ('111111111', '111111111', 'MAIN', 'Main', 1)");
    window_ = std::make_unique<FrmMain>(kEditionMain, folder_->path());
    window_->Start();
    // The era is set after Start, so it only affects dates shown from then on.
    state().BuddhistEra = buddhist;
    FrmMain& w = *window_;
    vxtest::PromptScript script;
    // 2547 is the last hand-kept year and 2548 the first year after it, so the loop covers both
    // sides of the boundary.
    for (const QString& year : {QString("2547"), QString("2548")}) {
        yearroad::createYear(script, w, year);
        yearroad::chooseYear(script, year);
        script.message("1", kSupervisorLogin);
        // File menu item 2 opens a year, and it consumes the create, choose and login answers
        // queued just above.
        w.menuClicked("mnuFileItem", 2);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(state().CurrentServiceYear, year);
        // Menu item 5 (chronic services) must be visible only in 2547, while item 4 (registration)
        // is expected in both years.
        const bool handKept = year == "2547";
        QCOMPARE(w.menuItem("mnuTransactionItem", 5)->isVisible(), handKept);
        QVERIFY(w.menuItem("mnuTransactionItem", 4)->isVisible());
        w.menuClicked("mnuTransactionItem", 4);
        QVERIFY(FindOpenFormByKey("FormChronicPatientInformation") >= 0);
        if (handKept) {
            w.menuClicked("mnuTransactionItem", 5);
            QVERIFY(FindOpenFormByKey("FormChronicPatient") >= 0);
        }
        // Every loaded window is closed so that the next year's FindOpenFormByKey checks see only
        // the forms opened in that year.
        for (QWidget* open : WindowHost::loadedWindows()) open->close();
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    QVERIFY(w.close());
}

QTEST_MAIN(ChronicRoadTest)
#include "tst_chronicroad.moc"
