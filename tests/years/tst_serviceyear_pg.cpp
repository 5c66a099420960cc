/*
 * Integration tests for the agency edition of the main window against a PostgreSQL test server,
 * each service year living as a schema in one agency database. Each test calls start() to write a
 * fresh program folder whose settings point at that database, then drives the window through
 * scripted prompts. onServer and count read the server on a separate connection, while systemCount
 * reads the program's own system connection, where GroupList records the years the workstation
 * lists. init drops the year schemas before each test, and cleanup tears down the window, the
 * connections and the folder in that order.
 */
#include "app/mainwindow/frmmain.h"
#include "core/data/connections.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "yearroad.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace vx;

namespace {

// Connection name used only by onServer, kept apart from the program's data and system
// connections.
const QString kServer = "AgencyServer";
// A database of this test's own, so that tests running beside it never meet its years.
const QString kAgencyDatabase = "vexmir_serviceyear";

// The agency database as a test sees it, apart from the program's connections.
QVariant onServer(const QStringList& statements, const QString& database = kAgencyDatabase) {
    // Holds the first column of the first row of the last statement; statements that return no row
    // leave it invalid, which count turns into 0.
    QVariant result;
    {
        const vxtest::PgServer pg = vxtest::pgServer();
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", kServer);
        db.setHostName(pg.host);
        db.setPort(pg.port);
        db.setUserName(pg.user);
        db.setPassword(pg.password);
        db.setDatabaseName(database);
        // A failed open only warns; each query then fails and warns, and the result stays invalid.
        if (!db.open()) qWarning("%s", qPrintable(db.lastError().text()));
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql)) qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            result = q.next() ? q.value(0) : QVariant();
        }
    }
    // Called after the block so the QSqlDatabase handle is destroyed first; removing a connection
    // still held by a live handle makes Qt warn that it is in use.
    QSqlDatabase::removeDatabase(kServer);
    return result;
}

int count(const QString& sql) {
    return onServer({sql}).toInt();
}

// Returns -1 when the query fails or yields no row, so a broken query is not mistaken for a count
// of zero.
int systemCount(const QString& sql) {
    QSqlQuery q(SystemConnection());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

class ServiceYearPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void agencyRoad();
    void secondYearCopiesMasterDataBetweenSchemas();
    void failedCopyLeavesNoSchemaNorRow();
    void missingSchemaKeepsTheOpenYear();
    void secondWorkstationTakesTheServersYear_data();
    void secondWorkstationTakesTheServersYear();

private:
    FrmMain& start();
    void createYear(vxtest::PromptScript& script, const QString& year);
    void chooseYear(vxtest::PromptScript& script, const QString& year);
    void openYear(vxtest::PromptScript& script, const QString& year);

    // Program folder written by start(); it is replaced on every start() and released last in
    // cleanup().
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    std::unique_ptr<FrmMain> window_;
};

void ServiceYearPgTest::initTestCase() {
    if (!vxtest::pgAvailable()) {
        // In CI a missing server fails the run instead of being skipped.
        if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
        QSKIP("no PostgreSQL test server");
    }
    // Connects to the server's own database, because the agency database cannot be dropped while
    // connected to it.
    const QString server = vxtest::pgServer().database;
    onServer({"DROP DATABASE IF EXISTS " + kAgencyDatabase, "CREATE DATABASE " + kAgencyDatabase},
             server);
    // Confirms the freshly created agency database accepts connections before any test runs.
    QCOMPARE(onServer({"SELECT 1"}).toInt(), 1);
}

void ServiceYearPgTest::cleanupTestCase() {
    if (vxtest::pgAvailable())
        onServer({"DROP DATABASE IF EXISTS " + kAgencyDatabase}, vxtest::pgServer().database);
}

void ServiceYearPgTest::init() {
    // Lowering client_min_messages silences the notices that DROP IF EXISTS raises for schemas
    // that are absent.
    onServer({"SET client_min_messages TO warning", "DROP SCHEMA IF EXISTS \"2557\" CASCADE",
              "DROP SCHEMA IF EXISTS \"2558\" CASCADE", "DROP SCHEMA IF EXISTS \"2559\" CASCADE"});
}

void ServiceYearPgTest::secondWorkstationTakesTheServersYear_data() {
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("listed");
    // Each row gives the year entered, the reply to the second prompt, and whether GroupList
    // should list the year afterwards.
    QTest::newRow("Yes lists the year") << "2557"
                                        << "6" << true;
    QTest::newRow("No leaves it") << "2557"
                                  << "7" << false;
    QTest::newRow("a schema that is no year is refused") << "2559"
                                                         << "6" << false;
}

// Two program folders on one server: the second lists no year until it
// creates one that the server has, which it then takes as it is.
void ServiceYearPgTest::secondWorkstationTakesTheServersYear() {
    QFETCH(QString, year);
    QFETCH(QString, answer);
    QFETCH(bool, listed);
    start();
    vxtest::PromptScript script;
    // For 2557 the first workstation creates the year through the program; for 2559 a bare schema
    // holding only a Users table is made directly, so it is no full year.
    if (year == "2557")
        createYear(script, year);
    else
        onServer({"CREATE SCHEMA \"2559\"", "CREATE TABLE \"2559\".Users (UserName text)",
                  "INSERT INTO \"2559\".Users VALUES ('SOMEONE')"});
    // The user count is taken now so the later check can show the second workstation left the
    // existing schema's rows unchanged.
    const int users = count("SELECT count(*) FROM \"" + year + "\".users");
    cleanup();

    start();
    QCOMPARE(systemCount("SELECT count(*) FROM GroupList"), 0);
    script.message("1", {year}).message(answer);
    if (year == "2559" && answer == "6") script.message("1");  // what the schema lacks
    // The last queued message answers either the confirmation of creation or the refusal.
    script.message("1");                                       // created, or refused
    window_->menuClicked("mnuFileItem", 1);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The message about the year already being on the server sits two from the end, or three for
    // 2559, whose runs show one more message after it.
    QVERIFY(script.shown()
                .at(script.shown().size() - (year == "2559" ? 3 : 2))
                .thaiText.contains("มีอยู่บนเครื่องแม่ข่ายฐานข้อมูลแล้ว"));
    QCOMPARE(systemCount("SELECT count(*) FROM GroupList WHERE DBName = '" + year + "'"),
             listed ? 1 : 0);
    // In every row the schema survives, whether the year was listed, declined or refused.
    QCOMPARE(count("SELECT count(*) FROM information_schema.schemata WHERE schema_name = '" + year +
                   "'"),
             1);
    QCOMPARE(count("SELECT count(*) FROM \"" + year + "\".users"), users);
    // Only a listed year can be opened, so the other rows end here.
    if (!listed) return;
    openYear(script, year);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().CurrentServiceYear, year);
    QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
}

void ServiceYearPgTest::cleanup() {
    // The window goes before the connections it uses are closed, and the folder is released only
    // after both.
    window_.reset();
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
    folder_.reset();
}

// The program folder's settings point the agency edition at the test server.
FrmMain& ServiceYearPgTest::start() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44A");
    const vxtest::PgServer pg = vxtest::pgServer();
    {
        QSettings settings(folder_->file("Vexmir.conf"), QSettings::IniFormat);
        settings.setValue("Server/Name", pg.host);
        settings.setValue("Server/Port", pg.port);
        settings.setValue("Server/User", pg.user);
        settings.setValue("Server/Password", pg.password);
        settings.setValue("Server/Database", kAgencyDatabase);
    }
    window_ = std::make_unique<FrmMain>("ZRN44A", folder_->path());
    window_->Start();
    return *window_;
}

void ServiceYearPgTest::createYear(vxtest::PromptScript& script, const QString& year) {
    yearroad::createYear(script, *window_, year);
}

void ServiceYearPgTest::chooseYear(vxtest::PromptScript& script, const QString& year) {
    yearroad::chooseYear(script, year);
}

void ServiceYearPgTest::openYear(vxtest::PromptScript& script, const QString& year) {
    chooseYear(script, year);
    // Logs in as supervisor, then File menu item 2 opens the chosen year.
    script.message("1", {"supervisor", "SUPERVISOR"});
    window_->menuClicked("mnuFileItem", 2);
}

void ServiceYearPgTest::agencyRoad() {
    FrmMain& w = start();
    QVERIFY(w.windowTitle().startsWith("Vexmir for Head Office  "));
    QVERIFY(!w.menuNamed("mnuMaintain")->menuAction()->isVisible());
    vxtest::PromptScript script;
    createYear(script, "2557");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(count("SELECT count(*) FROM information_schema.schemata WHERE schema_name = '2557'"),
             1);
    QCOMPARE(count("SELECT count(*) FROM \"2557\".users WHERE username = 'SUPERVISOR'"), 1);
    QCOMPARE(
        systemCount(
            "SELECT count(*) FROM GroupList WHERE DBName = '2557' AND GroupName = '2014-01-01'"),
        1);
    // Creating a year also makes a folder of the year's name inside the program folder.
    QVERIFY(QFileInfo(folder_->file("2557")).isDir());

    state().ThisSubHospitalCode = "left over";
    openYear(script, "2557");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
    QVERIFY(state().HospitalIsSet);
    QVERIFY(state().ThisMainHospitalCode.isEmpty());
    QVERIFY(state().ThisSubHospitalCode.isEmpty());
    QCOMPARE(DataConnection().driverName(), QString("QPSQL"));
    // The stored connection string must not carry the server password.
    QVERIFY(!state().DataConnectionString.contains(vxtest::pgServer().password));
    {
        QSqlQuery q(DataConnection());
        QVERIFY(q.exec("SELECT count(*) FROM Users") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    QVERIFY(w.menuItem("mnuImportExportItem", 6)->isEnabled());
    QVERIFY(w.menuItem("mnuTransactionItem", 2)->isVisible());

    // After Options item 1 the title equals the bare name, dropping the two spaces and whatever
    // followed them at startup.
    w.menuClicked("mnuOptionsItem", 1);
    QCOMPARE(w.windowTitle(), QString("Vexmir for Head Office"));
    QVERIFY(w.close());
    // Closing the window also removes the data connection.
    QVERIFY(!QSqlDatabase::contains(kDataConnection));
}

void ServiceYearPgTest::secondYearCopiesMasterDataBetweenSchemas() {
    start();
    vxtest::PromptScript script;
    createYear(script, "2557");
    // Master data seeded into 2557 so that creating 2558 has rows to copy.
    onServer(
        {"INSERT INTO \"2557\".doctor (doctorcode, doctorname) VALUES ('D1', 'Dr One')",
         "INSERT INTO \"2557\".subhospital (subhospitalcode, mainhospitalcode, hospitaltype, "
         "thishospital) "
         "VALUES ('111111111', '111111111', 'MAIN', 0)",
         "INSERT INTO \"2557\".generatetransaction VALUES ('SUB', '111111111', '333333333S', 7)",
         "INSERT INTO \"2557\".generatetransaction VALUES ('Inpatient', '111111111', '111111111', "
         "9)",
         "INSERT INTO \"2557\".users (username, password, fullname) VALUES ('CLERK', 'x', "
         "'Clerk')"});
    createYear(script, "2558");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(count("SELECT count(*) FROM \"2558\".doctor"), 1);
    QCOMPARE(count("SELECT count(*) FROM \"2558\".subhospital"), 1);
    // Two generatetransaction rows are seeded but only one is expected in 2558.
    QCOMPARE(count("SELECT count(*) FROM \"2558\".generatetransaction"), 1);
    // SUPERVISOR plus the seeded CLERK gives 2.
    QCOMPARE(count("SELECT count(*) FROM \"2558\".users"), 2);
    // After two years have been created, the system Running table is expected to read 2.
    QCOMPARE(systemCount("SELECT Numbers FROM Running"), 2);
}

void ServiceYearPgTest::failedCopyLeavesNoSchemaNorRow() {
    start();
    vxtest::PromptScript script;
    createYear(script, "2557");
    // Renaming the doctor table makes the copy from 2557 fail partway.
    onServer({"ALTER TABLE \"2557\".doctor RENAME TO doctorgone"});
    // Answers the year prompt with 2558, dismisses the error box, then answers the final message.
    script.message("1", {"2558"}).box("Ok").message("1");
    window_->menuClicked("mnuFileItem", 1);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(script.shown().size() - 2).caption, QString("Error"));
    QCOMPARE(script.last().englishText, QString("Sorry! Can not create group"));
    // A failed copy must leave no 2558 schema, no GroupList row and no year folder.
    QCOMPARE(count("SELECT count(*) FROM information_schema.schemata WHERE schema_name = '2558'"),
             0);
    QCOMPARE(systemCount("SELECT count(*) FROM GroupList WHERE DBName = '2558'"), 0);
    QVERIFY(!QFileInfo::exists(folder_->file("2558")));

    // With the table restored, the same year can be created, so the failure left nothing that
    // blocks a retry.
    onServer({"ALTER TABLE \"2557\".doctorgone RENAME TO doctor"});
    createYear(script, "2558");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(count("SELECT count(*) FROM information_schema.schemata WHERE schema_name = '2558'"),
             1);
    QCOMPARE(systemCount("SELECT count(*) FROM GroupList WHERE DBName = '2558'"), 1);
}

void ServiceYearPgTest::missingSchemaKeepsTheOpenYear() {
    start();
    vxtest::PromptScript script;
    createYear(script, "2557");
    createYear(script, "2558");
    openYear(script, "2557");
    // The 2558 schema is dropped after the program has listed it, so opening it finds nothing.
    onServer({"SET client_min_messages TO warning", "DROP SCHEMA \"2558\" CASCADE"});
    chooseYear(script, "2558");
    script.message("1");
    window_->menuClicked("mnuFileItem", 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText, QString::fromUtf8("ไม่พบข้อข้อมูล"));
    // The failed open keeps the year, user and data connection that were already open, and the
    // connection still answers queries.
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
    QVERIFY(DataConnection().isOpen());
    QSqlQuery q(DataConnection());
    QVERIFY(q.exec("SELECT count(*) FROM Users"));
}

QTEST_MAIN(ServiceYearPgTest)
#include "tst_serviceyear_pg.moc"
