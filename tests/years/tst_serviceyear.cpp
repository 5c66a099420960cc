/*
 * Drives the service-year commands through the main window's menus: creating years, opening them,
 * compaction and deletion, and the first-run import of a start package. Each test builds a fresh
 * program folder, either through start or by hand, and queues its answers in a PromptScript before
 * the click, because the prompts come up modally inside menuClicked. Results are then read back
 * from the system and year databases through onFile, and from state(), the menus and the status
 * panels; cleanup drops the window, the connections and the folder after every test. When started
 * with kCreatingArgument, the same binary acts as a second workstation: it creates one year and
 * stops without clean-up after a named step. This lets tests reproduce killed and concurrent
 * creations in a real second process. Helpers build zip packages and read file modes and folder
 * listings for the checks on work folders.
 */
#include "app/mainwindow/frmmain.h"
#include "core/data/connections.h"
#include "core/files/workstation.h"
#include "core/files/ziptool.h"
#include "core/ui/statusbar.h"
#include "exchange/transfer/workowner.h"
#include "support/permissioncommand.h"
#include "support/promptscript.h"
#include "support/restart.h"
#include "support/savingworkstations.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yeardata/yearfile/yearfile.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "yearroad.h"
#include "years/serviceyear/firstrun.h"
#include "years/serviceyear/yearcreation.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <optional>

using namespace vx;

using ZipEntries = QList<QPair<QByteArray, QByteArray>>;

namespace {

// Answers queued for the login prompt; after a login with them the tests expect
// state().CurrentUser to read SUPERVISOR in upper case.
const QStringList kSupervisorLogin = {"supervisor", "SUPERVISOR"};

// Runs statements on a database file of its own connection; the value of the
// first column of the last statement's first row.
QVariant onFile(const QString& file, const QStringList& statements) {
    // Kept outside the loop so that each statement overwrites it: an INSERT or a failed statement
    // yields no row and leaves an invalid QVariant, so only the last statement's outcome comes
    // back.
    QVariant result;
    {
        // A connection of its own name, so the fixture never reuses or closes the program's data
        // and system connections; the fixed name also means two calls must never be nested.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(file);
        // If the file cannot be opened, nothing runs and the result stays invalid.
        if (db.open()) {
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                // A failing statement only logs a warning; the loop goes on, and the caller sees
                // the failure only through the returned value.
                if (!q.exec(sql))
                    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                result = q.next() ? q.value(0) : QVariant();
            }
        }
    }
    // Runs after the inner block has destroyed the database handle and its queries, as Qt requires
    // before a connection is removed.
    QSqlDatabase::removeDatabase("fixture");
    return result;
}

// An invalid result converts to 0, so a count query that fails reads the same as an empty table.
int count(const QString& file, const QString& sql) {
    return onFile(file, {sql}).toInt();
}

// The network hospital's own row, 222222222S under main 111111111; together with kOwnMainRow it
// gives a network year two rows with ThisHospital = 1.
const QString kOwnNetworkRow =
    "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
    "ThisHospital) "
    "VALUES ('222222222S', '111111111', 'SUB', 'Network', 1)";
// The main hospital's own row, whose sub code equals its main code; from it the main edition's
// tests expect ThisSubHospitalCode to read 111111111.
const QString kOwnMainRow =
    "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
    "ThisHospital) "
    "VALUES ('111111111', '111111111', 'MAIN', 'Main', 1)";
// Registers main hospital 111111111, the hospital that both own rows name.
const QString kMainHospitalRow =
    "INSERT INTO MainHospital (MainHospitalCode, HospitalType, FullName) VALUES ('111111111', "
    "'MAIN', 'Main')";

// A zip holding the given entries (name, content).
void writeZip(const QString& path, const ZipEntries& entries) {
    // ZIP_TRUNCATE empties any archive already at the path, so a rerun never adds to an older
    // package.
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    // Holds a copy of every content: zip_source_buffer with freep 0 only borrows the bytes, and
    // libzip reads them at zip_close, after the loop's bindings are gone.
    QList<QByteArray> keep;
    for (const auto& [name, content] : entries) {
        keep << content;
        zip_source_t* source =
            zip_source_buffer(archive, keep.last().constData(), keep.last().size(), 0);
        // Names are stored as UTF-8 exactly as given, so entries such as ../ZRN_Data.MDB, or two
        // names differing only in case, reach the archive unchanged.
        QVERIFY(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    // zip_close is where the archive is written; a non-zero result means the package on disk is
    // not complete.
    QCOMPARE(zip_close(archive), 0);
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare equal.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The struct is zeroed first, so a failed stat reads as mode 0 rather than leftover memory.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // Keeps the setuid, setgid and sticky bits along with the permission bits, so a setgid folder
    // with rwx for owner and group reads as 02770 and a private one as 0700.
    return info.st_mode & 07777;
}

// Names of every entry, hidden ones included, so that .owner marks and .newyear- work folders show
// up in the comparisons.
QStringList folderListing(const QString& path) {
    QStringList names;
    for (const QFileInfo& info :
         QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        names << info.fileName();
    return names;
}

// Marks a run of this binary as the second workstation; main looks for it as the first of exactly
// four arguments.
const char* const kCreatingArgument = "--creating-workstation";

// Another program on this workstation creating year args[3] in the program
// folder args[2]: the test program started again, ended at once without any
// clean-up, as a kill ends it, once the creation's step args[4] is done.
// Exit code 0: it ended there.
int runCreatingWorkstation(int argc, char** argv) {
    // Builds its own application object, because main hands over to this function before the
    // test's object is made.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString step = args[4];
    // The observer fires after each named creation step. _exit skips destructors and exit
    // handlers, so connections, in-use marks and work folders stay exactly as the stopped process
    // leaves them.
    SetYearCreationStepObserver([&](const QString& done) {
        if (done == step) ::_exit(0);
    });
    FrmMain window("ZRN44HM", args[2]);
    window.Start();
    vxtest::PromptScript script;
    // Goes through the same scripted creation road that the tests use for their own creations.
    yearroad::createYear(script, window, args[3]);
    // Reached only when no step matched, as with the step none: the creation ran to its end, and
    // exit code 3 tells the parent so.
    return 3;
}

}  // namespace

// Slots run in the order declared, and each _data slot supplies the rows for the slot after it.
// cleanup runs after every test function, so each one starts from a new program folder and window.
class ServiceYearTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void yearRuleUsesBuddhistEra_data();
    void yearRuleUsesBuddhistEra();
    void networkRoadFromStartPackage();
    void mainRoadWithMonthlyYear();
    void yearWithoutOwnRowForgetsCodes();
    void secondYearCopiesMasterData();
    void networkSecondYearKeepsOwnRowsOnce();
    void failedCopyLeavesNoHalfMadeYear();
    void workFoldersNameTheirOwnerAndArePrivate();
    void duplicateYearAndLeftoverFolderAreRefused();
    void creationKilledBeforeItsRowIsTakenBack_data();
    void creationKilledBeforeItsRowIsTakenBack();
    void yearFolderOfAnotherCreationStays_data();
    void yearFolderOfAnotherCreationStays();
    void yearMadeMeanwhileByAnotherWorkstationIsToldSo();
    void failedOpenKeepsTheOpenYear();
    void cancelledLoginLeavesYearWithoutUser();
    void compactionAndDeletionReleaseTheOpenYear();
    void emptyChooserKeepsDialogOpen();
    void startPackageTakenByTwoWorkstationsAtOnce();
    void brokenOrHostilePackageChangesNothing_data();
    void brokenOrHostilePackageChangesNothing();
    void cancelledFirstRunAsksNoYear();
    void fileThatIsNoYearIsNotOpened_data();
    void fileThatIsNoYearIsNotOpened();
    void openingWaitsForAnotherWorkstationsLock_data();
    void openingWaitsForAnotherWorkstationsLock();
    void fileSwappedAfterStartIsRefused_data();
    void fileSwappedAfterStartIsRefused();

private:
    // Template statements run on the folder's ZRN_Data.MDB before the window starts, so every year
    // created afterwards carries those rows.
    FrmMain& start(const QString& edition, const QStringList& templateStatements = {});
    void createYear(vxtest::PromptScript& script, const QString& year);
    void chooseYear(vxtest::PromptScript& script, const QString& year);
    void openYear(vxtest::PromptScript& script, const QString& year,
                  const QStringList& login = kSupervisorLogin);
    QString makePackage(const QStringList& statements);
    // Each year lives in a folder named by the year; its file ends in lower-case .mdb while the
    // template ends in .MDB, two different names on a case-sensitive file system.
    QString yearFile(const QString& year) const { return folder_->file(year + "/ZRN_Data.mdb"); }
    QString systemFile() const { return folder_->file("ZRN_System.MDB"); }

    // Set anew by each test and reset in cleanup; the window is built on this folder's path, so
    // the folder must outlive window_.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    std::unique_ptr<FrmMain> window_;
    // One scratch directory for the whole test object, shared by all tests; helpers that write
    // into it remove the earlier files first.
    QTemporaryDir scratch_;
};

// Releases in dependency order: first the window, so that it lets go of its connections and in-use
// marks; then the named connections it may have left; last the folder, so its files are removed
// only when nothing holds them.
void ServiceYearTest::cleanup() {
    window_.reset();
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
    folder_.reset();
}

FrmMain& ServiceYearTest::start(const QString& edition, const QStringList& templateStatements) {
    folder_ = std::make_unique<vxtest::TestProgramFolder>(edition);
    // The fixture connection is closed again before the window opens its own connections on the
    // same file.
    if (!templateStatements.isEmpty()) onFile(folder_->file("ZRN_Data.MDB"), templateStatements);
    window_ = std::make_unique<FrmMain>(edition, folder_->path());
    window_->Start();
    return *window_;
}

void ServiceYearTest::createYear(vxtest::PromptScript& script, const QString& year) {
    yearroad::createYear(script, *window_, year);
}

void ServiceYearTest::chooseYear(vxtest::PromptScript& script, const QString& year) {
    yearroad::chooseYear(script, year);
}

// Queues the chooser answer and then the login before clicking; the script answers the modal
// prompts in the order queued. Item 2 of the file menu is the open command throughout this suite.
void ServiceYearTest::openYear(vxtest::PromptScript& script, const QString& year,
                               const QStringList& login) {
    chooseYear(script, year);
    script.message("1", login);
    window_->menuClicked("mnuFileItem", 2);
}

// A main hospital's start package for network hospital 222222222.
QString ServiceYearTest::makePackage(const QStringList& statements) {
    const QString dir = scratch_.filePath("package");
    QDir().mkpath(dir);
    const QString mdb = dir + "/ZRN_Data.mdb";
    // QFile::copy does not overwrite, and scratch_ keeps earlier packages, so the old copy is
    // removed first.
    QFile::remove(mdb);
    QFile::copy(vxtest::builtTemplate(QStringLiteral("ZRN_Data.MDB")), mdb);
    // The built template may lack owner write permission; without it, the statements below could
    // not change the copy.
    QFile::setPermissions(mdb, QFile::permissions(mdb) | QFile::WriteOwner);
    onFile(mdb, statements);
    const QString zip = scratch_.filePath("ZRN_Data.zip");
    QFile::remove(zip);
    // A failed zip only warns; the test then meets a missing package at the file prompt.
    if (!RunZipTool(kZipAdd, true, zip, mdb)) qWarning("package not made");
    return zip;
}

void ServiceYearTest::yearRuleUsesBuddhistEra_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The rows fence the accepted range at both ends. 2541 is the lowest year accepted. With the
    // reference year 2567, the highest is 2567 + 4 = 2571, so 2572 is refused.
    QTest::newRow("2540") << "2540" << false;
    QTest::newRow("2541") << "2541" << true;
    QTest::newRow("now+4") << "2571" << true;  // today is in 2567 (2024)
    QTest::newRow("now+5") << "2572" << false;
    // A Christian-era year is refused even when the Buddhist-era setting is off, as the loop below
    // checks.
    QTest::newRow("christian") << "2024" << false;
    QTest::newRow("letter") << "25a7" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("five digits") << "25570" << false;
}

void ServiceYearTest::yearRuleUsesBuddhistEra() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Both settings must give the same answer, so the rule reads the text as a Buddhist-era year
    // whatever state().BuddhistEra holds; the loop leaves the setting true.
    for (bool buddhist : {false, true}) {
        state().BuddhistEra = buddhist;
        // The reference date is passed in, so the result does not depend on the day the suite
        // runs.
        QCOMPARE(IsAcceptableServiceYear(text, QDate(2024, 6, 1)), accepted);
    }
}

void ServiceYearTest::networkRoadFromStartPackage() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    // Without a template, the first New Database asks for a start package before it makes the
    // year.
    QFile::remove(folder_->file("ZRN_Data.MDB"));
    const QString package = makePackage({kOwnNetworkRow, kOwnMainRow, kMainHospitalRow});
    window_ = std::make_unique<FrmMain>("ZRN44HN", folder_->path());
    window_->Start();
    FrmMain& w = *window_;
    vxtest::PromptScript script;

    // Answers the first-run import: confirm, pick the package in the file dialog, then acknowledge
    // the import's completion message, which is the third prompt shown.
    script.box("Ok").openFile(package).box("Ok");
    createYear(script, "2557");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(2).text, QString::fromUtf8("จัดเตรียมข้อมูลสำหรับโรงพยาบาลเรียบร้อยแล้ว"));
    QCOMPARE(script.last().englishText, QString("Group '2557' Is Already Set. Choose 'Open Service "
                                                "Year' And Continue Your Accounting Work."));
    // The template now holds the package's database, and the working copy of the zip in Temp is
    // gone.
    QVERIFY(YearFileProblem(folder_->file("ZRN_Data.MDB")).isEmpty());
    QVERIFY(!QFileInfo::exists(folder_->file("Temp/ZRN_Data.zip")));
    // Year 2557 is listed as group 1 under the first day of Christian year 2014, that is, 543
    // years less.
    QCOMPARE(count(systemFile(),
                   "SELECT count(*) FROM GroupList WHERE ID = 1 AND GroupName = '2014-01-01' AND "
                   "DBName = '2557'"),
             1);
    // The Running counter counts creations: one here, and two after a second year.
    QCOMPARE(count(systemFile(), "SELECT Numbers FROM Running"), 1);
    // Both own rows from the package reach the new year.
    QCOMPARE(count(yearFile("2557"), "SELECT count(*) FROM SubHospital WHERE ThisHospital = 1"), 2);
    QVERIFY(state().CurrentServiceYear.isEmpty());  // created, not opened

    openYear(script, "2557");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
    // 2557 - 543 = 2014.
    QCOMPARE(state().ServiceYearNumber, 2014);
    QVERIFY(state().HospitalIsSet);
    QCOMPARE(state().ThisMainHospitalCode, QString("111111111"));
    QCOMPARE(state().ThisSubHospitalCode, QString("222222222S"));
    QCOMPARE(state().YearDataFolder, folder_->file("2557"));
    QCOMPARE(SqliteFilePath(DataConnection()), yearFile("2557"));
    // In the network edition, transaction item 2 is shown in place of item 1, the reverse of the
    // main edition.
    QVERIFY(w.menuItem("mnuUsersItem", 1)->isEnabled());
    QVERIFY(!w.menuItem("mnuFileItem", 11)->isEnabled());
    QVERIFY(w.menuItem("mnuTransactionItem", 2)->isVisible());
    QVERIFY(!w.menuItem("mnuTransactionItem", 1)->isVisible());
    QCOMPARE(StatusPanels::text(1), QString::fromUtf8("ปีการใช้บริการ : 2557"));
    QCOMPARE(StatusPanels::text(3), QString::fromUtf8("ผู้ใช้ : SUPERVISOR"));

    // Options item 1 switches the window to its English texts, as the title and status panel then
    // read.
    w.menuClicked("mnuOptionsItem", 1);
    QCOMPARE(w.windowTitle(), QString("Vexmir for Network Hospital"));
    QCOMPARE(StatusPanels::text(3), QString("User : SUPERVISOR"));
    // Closing must remove both named connections, not merely close them.
    QVERIFY(w.close());
    QVERIFY(!QSqlDatabase::contains(kDataConnection));
    QVERIFY(!QSqlDatabase::contains(kSystemConnection));
}

void ServiceYearTest::mainRoadWithMonthlyYear() {
    // Before the language switch, the title has more text after the product name; after it, the
    // title is the name alone.
    FrmMain& w = start("ZRN44HM", {kOwnMainRow});
    QVERIFY(w.windowTitle().startsWith("Vexmir for Main Hospital  "));
    // Start makes the Temp and SentData folders inside the program folder.
    QVERIFY(QFileInfo(folder_->file("Temp")).isDir());
    QVERIFY(QFileInfo(folder_->file("SentData")).isDir());
    // Owner rwx plus group and others read and execute; the new year's folder is expected to copy
    // exactly this set.
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::ExeOther;
    QVERIFY(QFile::setPermissions(folder_->path(), shared));
    vxtest::PromptScript script;
    createYear(script, "2547");
    // 2547 - 543 = 2004.
    QCOMPARE(count(systemFile(),
                   "SELECT count(*) FROM GroupList WHERE ID = 1 AND GroupName = '2004-01-01' AND "
                   "DBName = '2547'"),
             1);
    // A year made from the template gets the SUPERVISOR user.
    QCOMPARE(count(yearFile("2547"), "SELECT count(*) FROM Users WHERE UserName = 'SUPERVISOR'"),
             1);
    // Other workstations' users reach the year as they reach the program folder.
    QCOMPARE(QFile::permissions(folder_->file("2547")), shared);
    openYear(script, "2547");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().CurrentServiceYear, QString("2547"));
    QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
    QCOMPARE(state().ServiceYearNumber, 2004);
    QVERIFY(w.menuItem("mnuTransactionItem", 1)->isVisible());
    QVERIFY(w.menuItem("mnuTransactionItem", 5)->isVisible());
    QVERIFY(w.menuItem("mnuReportItem", 1)->isVisible());
    QVERIFY(w.menuItem("mnuReportChronicPatientItem", 2)->isVisible());
    QVERIFY(!w.menuItem("mnuTransactionItem", 2)->isVisible());
    QVERIFY(!w.menuItem("mnuReportItem", 2)->isVisible());
    QCOMPARE(state().ThisMainHospitalCode, QString("111111111"));
    QCOMPARE(state().ThisSubHospitalCode, QString("111111111"));
    QVERIFY(w.menuItem("mnuFileItem", 9)->isEnabled());
    // The open year is marked in use until the program lets it go.
    QVERIFY(IsYearFileInUse(yearFile("2547")));
    w.menuClicked("mnuOptionsItem", 1);
    QCOMPARE(w.windowTitle(), QString("Vexmir for Main Hospital"));
    QCOMPARE(w.menuNamed("mnuFile")->title(), QString::fromUtf8("แฟ้มข้อมูล"));
    QVERIFY(w.close());
    QVERIFY(!QSqlDatabase::contains(kDataConnection));
    QVERIFY(!IsYearFileInUse(yearFile("2547")));
}

void ServiceYearTest::yearWithoutOwnRowForgetsCodes() {
    FrmMain& w = start("ZRN44HM", {kOwnMainRow});
    vxtest::PromptScript script;
    createYear(script, "2557");
    createYear(script, "2558");
    // 2558 loses every SubHospital row, so opening it finds no own row to read codes from.
    onFile(yearFile("2558"), {"DELETE FROM SubHospital"});
    openYear(script, "2557");
    QCOMPARE(state().ThisSubHospitalCode, QString("111111111"));

    chooseYear(script, "2558");
    script.message("1", kSupervisorLogin);
    script.dialog([](QDialog* d) { d->reject(); });  // the first-time choice is abandoned
    // Opening 2558 while 2557 is open: the abandoned choice must also drop 2557's codes, user and
    // connection rather than leave them in place.
    window_->menuClicked("mnuFileItem", 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // No year is shown, and none is held.
    QCOMPARE(state().CurrentServiceYear, QString());
    QVERIFY(!state().HospitalIsSet);
    QVERIFY(state().CurrentUser.isEmpty());
    QVERIFY(state().ThisMainHospitalCode.isEmpty());
    QVERIFY(state().ThisSubHospitalCode.isEmpty());
    QVERIFY(!w.menuItem("mnuUsersItem", 1)->isEnabled());
    QVERIFY(w.menuItem("mnuFileItem", 11)->isEnabled());
    QCOMPARE(StatusPanels::text(1), QString::fromUtf8("ปีการใช้บริการ : "));
    QVERIFY(!DataConnection().isOpen());
    // Neither year keeps an in-use mark: the failed switch released the old year as well as the
    // new one.
    QVERIFY(!IsYearFileInUse(yearFile("2557")));
    QVERIFY(!IsYearFileInUse(yearFile("2558")));
}

void ServiceYearTest::secondYearCopiesMasterData() {
    start("ZRN44HM", {kOwnMainRow});
    vxtest::PromptScript script;
    createYear(script, "2557");
    // Master data put into 2557, which the next creation copies from; SUPERVISOR is deleted to
    // show that users come from the previous year rather than from the template.
    onFile(
        yearFile("2557"),
        {"INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'Dr One')",
         "INSERT INTO GenerateTransaction VALUES ('SUB', '111111111', '333333333S', 7)",
         "INSERT INTO GenerateTransaction VALUES ('SUPRA', '111111111', '444444444T', 3)",
         "INSERT INTO GenerateTransaction VALUES ('Inpatient', '111111111', '111111111', 90)",
         "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, ThisHospital) "
         "VALUES ('333333333S', '111111111', 'SUB', 0)",
         kMainHospitalRow,
         "INSERT INTO Users (UserName, Password, FullName) VALUES ('CLERK', 'x', 'Clerk')",
         "INSERT INTO UserPrivilege (UserName, Form0) VALUES ('CLERK', 3)",
         "DELETE FROM Users WHERE UserName = 'SUPERVISOR'"});
    createYear(script, "2558");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString file = yearFile("2558");
    QCOMPARE(count(file, "SELECT count(*) FROM Doctor WHERE DoctorCode = 'D1'"), 1);
    // Three GenerateTransaction rows went in and two come out, so the creation leaves one of them
    // behind.
    QCOMPARE(count(file, "SELECT count(*) FROM GenerateTransaction"), 2);
    QCOMPARE(count(file, "SELECT count(*) FROM SubHospital"), 2);
    QCOMPARE(count(file, "SELECT count(*) FROM MainHospital"), 1);
    // Only CLERK: SUPERVISOR stays deleted and is not added back from the template.
    QCOMPARE(onFile(file, {"SELECT group_concat(UserName) FROM Users"}).toString(),
             QString("CLERK"));
    QCOMPARE(count(file, "SELECT count(*) FROM UserPrivilege WHERE UserName = 'CLERK'"), 1);
    QCOMPARE(count(systemFile(), "SELECT Numbers FROM Running"), 2);
    // Creating a year never opens it.
    QVERIFY(state().CurrentServiceYear.isEmpty());
}

void ServiceYearTest::networkSecondYearKeepsOwnRowsOnce() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    onFile(folder_->file("ZRN_Data.MDB"), {kOwnNetworkRow, kOwnMainRow, kMainHospitalRow});
    window_ = std::make_unique<FrmMain>("ZRN44HN", folder_->path());
    window_->Start();
    vxtest::PromptScript script;
    createYear(script, "2557");
    // The network's own row is renamed in 2557 only, not in the template.
    onFile(yearFile("2557"),
           {"UPDATE SubHospital SET FullName = 'Renamed' WHERE SubHospitalCode = '222222222S'"});
    createYear(script, "2558");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Two own rows, not four: rows present in both the template and the previous year are copied
    // once.
    QCOMPARE(count(yearFile("2558"), "SELECT count(*) FROM SubHospital WHERE ThisHospital = 1"), 2);
    // The renamed name shows that the previous year's rows win over the template's.
    QCOMPARE(onFile(yearFile("2558"),
                    {"SELECT FullName FROM SubHospital WHERE SubHospitalCode = '222222222S'"})
                 .toString(),
             QString("Renamed"));
    QCOMPARE(count(yearFile("2558"), "SELECT count(*) FROM MainHospital"), 1);
}

// While the start package is taken and the year is made, their work folders
// name this process and workstation and only this clerk may enter them: what
// a crash leaves, the next start can attribute. The year made in one is
// shared like the program folder and keeps no mark.
void ServiceYearTest::workFoldersNameTheirOwnerAndArePrivate() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    QFile::remove(folder_->file("ZRN_Data.MDB"));
    const QString package = makePackage({kOwnNetworkRow, kOwnMainRow, kMainHospitalRow});
    QVERIFY(QDir().mkpath(folder_->file("Temp")));
    // Setgid with group rwx on the program folder and on Temp, as a shared installation sets them.
    for (const QString& shared : {folder_->path(), folder_->file("Temp")})
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 02770) == 0);
    QStringList seen;
    // At each work folder's marked step, records one line per package- or .newyear- folder: its
    // prefix, its octal mode, whether its name ends in .part- plus this process's owner tag, and
    // whether its .owner file holds that tag.
    SetWorkFolderStepObserver([&](const QString& step) {
        if (step != "marked") return;
        for (const QString& parent : {folder_->path(), folder_->file("Temp")}) {
            // QDir::Hidden is needed because the year's work folder name starts with a dot.
            const QFileInfoList made =
                QDir(parent).entryInfoList({".newyear-*", "package-*"}, QDir::Dirs | QDir::Hidden);
            for (const QFileInfo& folder : made) {
                QFile mark(folder.filePath() + "/.owner");
                mark.open(QIODevice::ReadOnly);
                // section('-', 0, 0) keeps the text before the first dash, so a work folder's line
                // starts with .newyear or package.
                seen << QString("%1 %2 %3 %4")
                            .arg(folder.fileName().section('-', 0, 0))
                            .arg(QString::number(modeOf(folder.filePath()), 8))
                            .arg(folder.fileName().endsWith(".part-" + OwnerTag()))
                            .arg(QString::fromUtf8(mark.readAll()) == OwnerTag());
            }
        }
    });
    window_ = std::make_unique<FrmMain>("ZRN44HN", folder_->path());
    window_->Start();
    vxtest::PromptScript script;
    script.box("Ok").openFile(package).box("Ok");
    createYear(script, "2557");
    // Clears the observer so it does not watch later tests.
    SetWorkFolderStepObserver({});
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The package folder in Temp is marked first and the year's work folder second. Both are 0700
    // despite their setgid parents, and both carry this owner's tag in name and mark.
    QCOMPARE(seen, QStringList({"package 700 1 1", ".newyear 700 1 1"}));
    // The finished year holds only its database; the .owner mark does not travel with it.
    QCOMPARE(folderListing(folder_->file("2557")), QStringList{"ZRN_Data.mdb"});
    // The year folder takes its parent's 02770, not its work folder's 0700.
    QCOMPARE(modeOf(folder_->file("2557")), mode_t(02770));
    // Temp is left empty.
    QCOMPARE(folderListing(folder_->file("Temp")), QStringList());
}

void ServiceYearTest::failedCopyLeavesNoHalfMadeYear() {
    start("ZRN44HM");
    vxtest::PromptScript script;
    createYear(script, "2557");
    // With Doctor renamed, copying master data from 2557 fails part way through.
    onFile(yearFile("2557"), {"ALTER TABLE Doctor RENAME TO DoctorGone"});

    // Year input, then the error box, then the final refusal; the error box is therefore second to
    // last.
    script.message("1", {"2558"}).box("Ok").message("1");
    window_->menuClicked("mnuFileItem", 1);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const vx::PromptRequest& failure = script.shown().at(script.shown().size() - 2);
    QCOMPARE(failure.caption, QString("Error"));
    QCOMPARE(failure.icon, QString("critical"));
    QVERIFY(failure.text.startsWith(QString::fromUtf8("เกิดความผิดพลาด\n")));
    QCOMPARE(script.last().englishText, QString("Sorry! Can not create group"));
    // Nothing of the failed creation remains: no year folder, no GroupList row, the Running
    // counter unchanged and no .newyear work folder.
    QVERIFY(!QFileInfo::exists(folder_->file("2558")));
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList"), 1);
    QCOMPARE(count(systemFile(), "SELECT Numbers FROM Running"), 1);
    QCOMPARE(folderListing(folder_->path()).filter(".newyear").size(), 0);

    // With the table restored, the same year can be created, so the failure left nothing behind
    // that would block it.
    onFile(yearFile("2557"), {"ALTER TABLE DoctorGone RENAME TO Doctor"});
    createYear(script, "2558");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(QFileInfo::exists(yearFile("2558")));
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList WHERE DBName = '2558'"), 1);
}

void ServiceYearTest::duplicateYearAndLeftoverFolderAreRefused() {
    start("ZRN44HM");
    vxtest::PromptScript script;
    createYear(script, "2557");
    // A leading space still matches the existing 2557, and the refusal quotes the text as typed.
    script.message("1", {" 2557"}).message("1");
    window_->menuClicked("mnuFileItem", 1);
    QCOMPARE(script.last().englishText,
             QString("Group Name ' 2557' Already Exist, Sorry! Duplicate Name Not Allow"));
    QCOMPARE(script.last().thaiText,
             QString::fromUtf8("ปีการให้บริการ ' 2557'ได้มีการจัดตั้งแล้ว,ห้ามมีการจัดซ้ำ"));

    // A folder 2559 with neither row nor mark: creation is refused with an information box before
    // the general refusal.
    QDir().mkpath(folder_->file("2559"));
    script.message("1", {"2559"}).box("Ok").message("1");
    window_->menuClicked("mnuFileItem", 1);
    QVERIFY(script.shown()
                .at(script.shown().size() - 2)
                .text.startsWith(QString::fromUtf8("ปีการให้บริการนี้มีอยู่ในระบบแล้ว")));
    QCOMPARE(script.last().englishText, QString("Sorry! Can not create group"));
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList"), 1);
    QCOMPARE(count(systemFile(), "SELECT Numbers FROM Running"), 1);

    // 2540 fails the year rule and is refused without an information box.
    script.message("1", {"2540"}).message("1");
    window_->menuClicked("mnuFileItem", 1);
    QCOMPARE(script.last().englishText, QString("Sorry! Can not create group"));
    // Answering 2 at the year input leaves with no further prompt, and no row is added.
    script.message("2");
    window_->menuClicked("mnuFileItem", 1);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList"), 1);
}

void ServiceYearTest::creationKilledBeforeItsRowIsTakenBack_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("recorded");   // the killed creation's row was committed
    QTest::addColumn<bool>("restarted");  // a power cut: the machine started again since
    // After the restart the administrator ran the README's permission command.
    QTest::addColumn<bool>("permissionsSet");
    // The step placed stops the child once the year folder is in place but before its row is
    // committed; the step committed stops it once the row is in GroupList.
    QTest::newRow("folder in place, row not committed") << "placed" << false << false << false;
    QTest::newRow("folder in place, row not committed, then a restart")
        << "placed" << false << true << false;
    QTest::newRow("folder in place, row not committed, then a restart and the permission command")
        << "placed" << false << true << true;
    QTest::newRow("row committed") << "committed" << true << false << false;
    QTest::newRow("row committed, then a restart") << "committed" << true << true << false;
}

// A New Database killed once the year folder is in its place: without its
// row, the folder is no year and the next New Database of the year on that
// machine, also after a restart, takes it back and makes the year, though the
// permission command changed the group and mode of every mark since; with its
// row, it is the year, listed as such, and its opening takes the stopped
// creation's mark out.
void ServiceYearTest::creationKilledBeforeItsRowIsTakenBack() {
    QFETCH(QString, step);
    QFETCH(bool, recorded);
    QFETCH(bool, restarted);
    QFETCH(bool, permissionsSet);
    if (restarted && !vxtest::CanRestart()) QSKIP("a restart needs a time namespace: root");
    FrmMain& w = start("ZRN44HM", {kOwnMainRow});
    QProcess killed;
    killed.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this binary as another creation of year 2558 in the same folder; exit code 0 means it
    // stopped at the given step.
    killed.start(QCoreApplication::applicationFilePath(),
                 {kCreatingArgument, folder_->path(), "2558", step});
    QVERIFY(killed.waitForFinished(vxtest::kHangMs));
    QCOMPARE(killed.exitCode(), 0);
    // The folder exists in every row; only the row depends on the step.
    QVERIFY(QFileInfo::exists(yearFile("2558")));
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList"), recorded ? 1 : 0);

    const auto createAgain = [&] {
        if (permissionsSet) {
            // The permission command changes the group and mode of the marks; the status check
            // confirms the .owner mark was touched after this boot began.
            QVERIFY(vxtest::RunPermissionCommand(folder_->path()));
            QVERIFY(vxtest::StatusChangedSinceThisBootBegan(folder_->file("2558/.owner")));
        }
        vxtest::PromptScript script;
        createYear(script, "2558");
        QVERIFY2(script.finished(), qPrintable(script.report()));
        // With the row, the year already exists and is refused as a duplicate; without it, the
        // stopped creation is taken back and the year is made.
        if (recorded)
            QCOMPARE(script.last().englishText,
                     QString("Group Name '2558' Already Exist, Sorry! Duplicate Name Not Allow"));
        else
            QVERIFY2(script.last().englishText.startsWith("Group '2558"),
                     qPrintable(script.last().englishText));
        // Either way there is one row, one year folder, and no other entry whose name starts with
        // 2558.
        QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList WHERE DBName = '2558'"), 1);
        QCOMPARE(count(yearFile("2558"), "SELECT count(*) FROM SubHospital WHERE ThisHospital = 1"),
                 1);
        QCOMPARE(folderListing(folder_->path()).filter(QRegularExpression("^2558")),
                 QStringList{"2558"});
        openYear(script, "2558");
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(state().CurrentServiceYear, QString("2558"));
        QVERIFY(w.menuItem("mnuFileItem", 9)->isEnabled());
        // Opening the year removes the stopped creation's .owner mark.
        QVERIFY(!QFileInfo::exists(folder_->file("2558/.owner")));
    };
    // RunRestarted runs the same checks as on a machine started again since the kill.
    if (restarted)
        QVERIFY(vxtest::RunRestarted(createAgain));
    else
        createAgain();
}

void ServiceYearTest::yearFolderOfAnotherCreationStays_data() {
    QTest::addColumn<QString>("workstation");  // the mark's; null: no mark
    QTest::addColumn<QString>("told");         // the start of the Thai words
    // The administrator ran the README's permission command since.
    QTest::addColumn<bool>("permissionsSet");
    const QString beingCreated = QString::fromUtf8("ปีการให้บริการ 2558 กำลังถูกสร้างที่เครื่อง ");
    // An empty but non-null name still writes a mark; only the null QString in the last row leaves
    // the folder unmarked.
    QTest::newRow("live program of this workstation") << "" << beingCreated << false;
    QTest::newRow("another workstation") << "ward-b" << beingCreated + "ward-b " << false;
    // Told by the name its clerks know it by.
    QTest::newRow("another machine of this host name")
        << vxtest::SameHostNameOtherMachine() << beingCreated + WorkstationName() + " " << false;
    // Two rows from one format: one without and one with the permission command.
    for (const bool permissionsSet : {false, true})
        QTest::addRow("a machine of the same disk image, running%s",
                      permissionsSet ? ", then the permission command" : "")
            << vxtest::AnotherBootOfThisMachine() << beingCreated + WorkstationName() + " "
            << permissionsSet;
    // The information box of the year that exists, as before.
    QTest::newRow("no mark: a removed year's or an older build's")
        << QString() << QString::fromUtf8("ปีการให้บริการนี้มีอยู่ในระบบแล้ว") << false;
}

// A year folder without a row that this workstation cannot know to be a
// stopped creation of its own stays as it is, and the clerk hears what it is.
void ServiceYearTest::yearFolderOfAnotherCreationStays() {
    QFETCH(QString, workstation);
    QFETCH(QString, told);
    QFETCH(bool, permissionsSet);
    if (permissionsSet && ::geteuid() != 0) QSKIP("the permission command needs root");
    start("ZRN44HM");
    const QString folder = folder_->file("2558");
    QVERIFY(QDir().mkdir(folder));
    // A copy of the template as the year's file, with no GroupList row for it.
    QVERIFY(QFile::copy(folder_->file("ZRN_Data.MDB"), yearFile("2558")));
    // The name is set only while the mark is written and then reset, so this test's own creation
    // runs under the real workstation name.
    if (!workstation.isNull()) {
        SetWorkstationName(workstation);
        QVERIFY(MarkWorkFolder(folder));
        SetWorkstationName({});
    }
    if (permissionsSet) QVERIFY(vxtest::RunPermissionCommand(folder_->path()));
    const QStringList before = folderListing(folder);
    vxtest::PromptScript script;
    script.message("1", {"2558"});
    // A marked folder is answered with a message, an unmarked one with the information box; the
    // general refusal follows in both cases.
    if (workstation.isNull())
        script.box("Ok");
    else
        script.message("1");
    script.message("1");
    window_->menuClicked("mnuFileItem", 1);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const vx::PromptRequest& refusal = script.shown().at(script.shown().size() - 2);
    QVERIFY2(refusal.text.startsWith(told), qPrintable(refusal.text));
    QCOMPARE(script.last().englishText, QString("Sorry! Can not create group"));
    // The folder's content, mark included, stays exactly as it was.
    QCOMPARE(folderListing(folder), before);
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList"), 0);
}

// Clerk B types the year just after clerk A, whose creation holds the system
// database, and waits at the lock question; meanwhile A's creation records
// the year. B's Yes is told that the year was made meanwhile, not asked to
// delete it, and nothing of B's creation is left.
void ServiceYearTest::yearMadeMeanwhileByAnotherWorkstationIsToldSo() {
    start("ZRN44HM", {kOwnMainRow});
    {
        // Plays clerk A's creation holding the system database: BEGIN IMMEDIATE takes the write
        // lock, so B's creation meets a locked database and asks its lock question.
        QSqlDatabase held = QSqlDatabase::addDatabase("QSQLITE", "creationOfA");
        held.setDatabaseName(systemFile());
        QVERIFY(held.open());
        QSqlQuery(held).exec("BEGIN IMMEDIATE");
        vxtest::PromptScript script;
        script.message("1", {"2558"});
        // While B's lock question is shown, A's lock is dropped and A's creation runs to its end
        // in another process. The step none never matches, so A records 2558 and exits with 3.
        script.message("6").whenShown([&held, this] {
            QSqlQuery(held).exec("ROLLBACK");
            QProcess a;
            a.setProcessChannelMode(QProcess::ForwardedChannels);
            a.start(QCoreApplication::applicationFilePath(),
                    {kCreatingArgument, folder_->path(), "2558", "none"});
            QVERIFY(a.waitForFinished(vxtest::kHangMs));
            QCOMPARE(a.exitCode(), 3);
        });
        // The final message after B's Yes carries the made-meanwhile text checked below.
        script.message("1");
        window_->menuClicked("mnuFileItem", 1);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY2(
            script.last().thaiText.startsWith(QString::fromUtf8("ปีการให้บริการ 2558 ถูกสร้างที่เครื่องอื่น")),
            qPrintable(script.last().thaiText));
        // Closed inside the block, so that removeDatabase below finds no live handle.
        held.close();
    }
    QSqlDatabase::removeDatabase("creationOfA");
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList WHERE DBName = '2558'"), 1);
    // Only A's year folder remains; nothing of B's creation is left.
    QCOMPARE(folderListing(folder_->path()).filter(QRegularExpression("2558")),
             QStringList{"2558"});
    vxtest::PromptScript script;
    openYear(script, "2558");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().CurrentServiceYear, QString("2558"));
}

void ServiceYearTest::failedOpenKeepsTheOpenYear() {
    FrmMain& w = start("ZRN44HM", {kOwnMainRow});
    vxtest::PromptScript script;
    createYear(script, "2557");
    createYear(script, "2558");
    openYear(script, "2557");
    // The file of 2558 is removed while 2557 is open.
    QFile::remove(yearFile("2558"));

    chooseYear(script, "2558");
    script.message("1");
    w.menuClicked("mnuFileItem", 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText, QString::fromUtf8("ไม่พบข้อข้อมูล"));
    QCOMPARE(script.last().boxKind, 1);
    // The failed open keeps 2557 open, with its user, connection, menus and status text.
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
    QCOMPARE(SqliteFilePath(DataConnection()), yearFile("2557"));
    QVERIFY(DataConnection().isOpen());
    QVERIFY(w.menuItem("mnuUsersItem", 1)->isEnabled());
    QCOMPARE(StatusPanels::text(1), QString::fromUtf8("ปีการใช้บริการ : 2557"));
}

void ServiceYearTest::cancelledLoginLeavesYearWithoutUser() {
    FrmMain& w = start("ZRN44HM", {kOwnMainRow});
    vxtest::PromptScript script;
    createYear(script, "2557");
    // A stale code that opening the year must replace.
    state().ThisSubHospitalCode = "left over";
    // Picks the only year in the chooser, then answers the login prompt with 2; the checks show
    // this leaves no user.
    script.dialog([](QDialog* d) { d->findChild<QPushButton*>("BtnOK")->click(); }).message("2");
    w.menuClicked("mnuFileItem", 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QVERIFY(state().CurrentUser.isEmpty());
    // The year is open without a user: the connection is open and the users menu is disabled.
    QVERIFY(DataConnection().isOpen());
    QVERIFY(!w.menuItem("mnuUsersItem", 1)->isEnabled());
    // Codes are read from the year even without a login.
    QCOMPARE(state().ThisSubHospitalCode, QString("111111111"));
}

// Compaction closes the year through the same release as any closing: no
// connection, no in-use mark, the year still current until it is opened again.
// Removing the entry keeps the connection, and its mark, until the program ends.
void ServiceYearTest::compactionAndDeletionReleaseTheOpenYear() {
    FrmMain& w = start("ZRN44HM", {kOwnMainRow});
    vxtest::PromptScript script;
    createYear(script, "2557");
    openYear(script, "2557");
    QVERIFY(IsYearFileInUse(yearFile("2557")));

    // Item 9 compacts the open year; two information boxes follow, the last confirming it.
    script.box("Ok").box("Ok");
    w.menuClicked("mnuFileItem", 9);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().text.startsWith(QString::fromUtf8("ระบบทำการกระชับฐานข้อมูลเรียบร้อยแล้ว")));
    QVERIFY(!DataConnection().isOpen());
    QVERIFY(!IsYearFileInUse(yearFile("2557")));
    // The year stays current and the user is kept, though its connection and mark are gone;
    // compaction stays disabled until the year is opened again.
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
    QVERIFY(!w.menuItem("mnuFileItem", 9)->isEnabled());
    QVERIFY(!w.menuItem("mnuUsersItem", 1)->isEnabled());
    QVERIFY(w.menuItem("mnuFileItem", 12)->isEnabled());
    QCOMPARE(count(yearFile("2557"), "SELECT count(*) FROM SubHospital WHERE ThisHospital = 1"), 1);

    openYear(script, "2557");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(DataConnection().isOpen());
    QVERIFY(IsYearFileInUse(yearFile("2557")));
    QVERIFY(w.menuItem("mnuFileItem", 9)->isEnabled());

    // Item 3 deletes the year's entry: Yes, then the completion message.
    script.message("6").message("1");
    w.menuClicked("mnuFileItem", 3);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, QString("Delete Group Completed "));
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList"), 0);
    // The entry and the current year are gone, yet the connection and in-use mark stay until the
    // window closes, and the file stays on disk.
    QVERIFY(state().CurrentServiceYear.isEmpty());
    QVERIFY(DataConnection().isOpen());
    QVERIFY(IsYearFileInUse(yearFile("2557")));
    QVERIFY(w.close());
    QVERIFY(!IsYearFileInUse(yearFile("2557")));
    QVERIFY(QFileInfo::exists(yearFile("2557")));
}

void ServiceYearTest::emptyChooserKeepsDialogOpen() {
    // Network edition with no year created, so the chooser's list is empty.
    FrmMain& w = start("ZRN44HN");
    vxtest::PromptScript script;
    bool stayedOpen = false;
    script.dialog([&](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("GroupList");
        QCOMPARE(list->count(), 0);
        d->findChild<QPushButton*>("BtnOK")->click();
        // Recorded in a flag and checked after the click, since the dialog runs inside
        // menuClicked; OK on the empty list must neither close the dialog nor accept it.
        stayedOpen = d->isVisible() && d->result() == QDialog::Rejected;
        d->findChild<QPushButton*>("BtnCancel")->click();
    });
    w.menuClicked("mnuFileItem", 2);
    QVERIFY(stayedOpen);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(state().CurrentServiceYear.isEmpty());
    // The data connection may not be registered at all; if it is, it must be closed.
    QVERIFY(!QSqlDatabase::contains(kDataConnection) || !DataConnection().isOpen());
}

// Two workstations of a network hospital take the start package at once: each
// works on a copy of its own in the shared Temp, and the template is replaced
// in one step, whichever comes last.
void ServiceYearTest::startPackageTakenByTwoWorkstationsAtOnce() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    const QString templateFile = folder_->file("ZRN_Data.MDB");
    QFile::remove(templateFile);
    const QString package = makePackage({kOwnNetworkRow, kOwnMainRow, kMainHospitalRow});
    // The path of the other workstation's copy of the package in the shared Temp.
    const QString theirCopy = folder_->file("Temp/ZRN_Data.zip");
    vxtest::PromptScript script;
    // When the file dialog appears, plays the other workstation: its copy of the package goes into
    // Temp and its extracted template into place.
    script.box("Ok").openFile(package).whenShown([&] {
        // The other workstation's copy, while it extracts it, and the
        // template it has put in place meanwhile.
        QDir().mkpath(folder_->file("Temp"));
        QFile::copy(package, theirCopy);
        QFile::copy(scratch_.filePath("package/ZRN_Data.mdb"), templateFile);
    });
    script.box("Ok");
    // The import must succeed on a copy of its own without touching theirs.
    QVERIFY(FirstRunImport());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString::fromUtf8("จัดเตรียมข้อมูลสำหรับโรงพยาบาลเรียบร้อยแล้ว"));
    // Their copy is untouched and is the only file left in Temp; the template in place is a valid
    // year file.
    QCOMPARE(fileBytes(theirCopy), fileBytes(package));
    QCOMPARE(folderListing(folder_->file("Temp")), QStringList({"ZRN_Data.zip"}));
    QVERIFY(YearFileProblem(templateFile).isEmpty());
}

void ServiceYearTest::brokenOrHostilePackageChangesNothing_data() {
    QTest::addColumn<ZipEntries>("entries");
    const QByteArray yearDb = fileBytes(vxtest::builtTemplate(QStringLiteral("ZRN_Data.MDB")));
    // Not a database at all.
    QTest::newRow("garbage") << ZipEntries{{"ZRN_Data.mdb", QByteArray(8192, 'x')}};
    // A valid year database under a name the import does not look for.
    QTest::newRow("no entry") << ZipEntries{{"Other.mdb", yearDb}};
    // Entries that would land outside the program folder or in a subfolder of it.
    QTest::newRow("outside") << ZipEntries{{"../ZRN_Data.MDB", yearDb},
                                           {"sub/ZRN_Data.mdb", yearDb}};
    // A database, but the system one instead of a year file.
    QTest::newRow("system db") << ZipEntries{
        {"ZRN_Data.mdb", fileBytes(vxtest::builtTemplate(QStringLiteral("ZRN_System.MDB")))}};
    QTest::newRow("empty file") << ZipEntries{{"ZRN_Data.mdb", QByteArray()}};
    // Two names that match each other when case is ignored.
    QTest::newRow("two names differing in case")
        << ZipEntries{{"zrn_data.MDB", yearDb}, {"ZRN_DATA.mdb", yearDb}};
}

void ServiceYearTest::brokenOrHostilePackageChangesNothing() {
    QFETCH(ZipEntries, entries);
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    QFile::remove(folder_->file("ZRN_Data.MDB"));
    QDir().mkpath(folder_->file("Temp"));
    const QString package = scratch_.filePath("hostile/ZRN_Data.zip");
    QDir().mkpath(scratch_.filePath("hostile"));
    writeZip(package, entries);
    const QStringList before = folderListing(folder_->path());

    vxtest::PromptScript script;
    // Confirm, pick the package, acknowledge the reason, then acknowledge the general refusal.
    script.box("Ok").openFile(package).box("Ok").box("Ok");
    QVERIFY(!FirstRunImport());
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(!script.shown().at(2).text.isEmpty());  // why, before the general refusal
    QCOMPARE(script.last().text, QString::fromUtf8("ไม่สามารถสร้างปีการให้บริการใหม่ได้"));
    // The program folder's listing matches the one taken before, Temp is empty, and nothing was
    // written beside the program folder.
    QCOMPARE(folderListing(folder_->path()), before);
    QCOMPARE(folderListing(folder_->file("Temp")), QStringList());
    QVERIFY(!QFileInfo::exists(folder_->path() + "/../ZRN_Data.MDB"));
}

void ServiceYearTest::fileThatIsNoYearIsNotOpened_data() {
    QTest::addColumn<QStringList>("statements");  // run on an empty file; none: zero bytes
    QTest::addColumn<bool>("fromTemplate");
    QTest::addColumn<QString>("said");
    QTest::newRow("zero-byte file") << QStringList{} << false << "ไม่ใช่ฐานข้อมูลปีการใช้บริการ";
    QTest::newRow("another program's database")
        << QStringList{"CREATE TABLE Customer (Id INTEGER, Name TEXT)"} << false
        << "ไม่ใช่ฐานข้อมูลปีการใช้บริการ";
    // Starts from the created year file and deletes its users.
    QTest::newRow("year without users") << QStringList{"DELETE FROM Users"} << true << "ไม่มีผู้ใช้";
}

// Refused before the year is marked in use or a login is asked.
void ServiceYearTest::fileThatIsNoYearIsNotOpened() {
    QFETCH(QStringList, statements);
    QFETCH(bool, fromTemplate);
    QFETCH(QString, said);
    FrmMain& w = start("ZRN44HM", {kOwnMainRow});
    vxtest::PromptScript script;
    createYear(script, "2557");
    // Replaces the year's file with an empty one; the statements, if any, then run on it.
    if (!fromTemplate) {
        QFile::remove(yearFile("2557"));
        QFile empty(yearFile("2557"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    if (!statements.isEmpty()) onFile(yearFile("2557"), statements);
    chooseYear(script, "2557");
    // A single message: the refusal comes before any login prompt.
    script.message("1");
    w.menuClicked("mnuFileItem", 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY2(script.last().text.contains(said), qPrintable(script.last().text));
    QVERIFY(state().CurrentServiceYear.isEmpty());
    QVERIFY(!IsYearFileInUse(yearFile("2557")));
}

void ServiceYearTest::openingWaitsForAnotherWorkstationsLock_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("Yes waits again and opens") << "6";
    QTest::newRow("No gives up") << "7";
}

// Another workstation holds the year's file in the middle of a save: the open
// waits as a save does, then asks the save's question.
void ServiceYearTest::openingWaitsForAnotherWorkstationsLock() {
    QFETCH(QString, answer);
    FrmMain& w = start("ZRN44HM", {kOwnMainRow});
    vxtest::PromptScript script;
    createYear(script, "2557");
    // Holds the year's file as another workstation does in the middle of a save.
    vxtest::HoldingWorkstation other(yearFile("2557"));
    chooseYear(script, "2557");
    // The retry question releases the other workstation when it is shown; 6 retries and the login
    // follows, while 7 gives up.
    script.message(answer).whenShown([&other] { other.release(); });
    if (answer == "6") script.message("1", kSupervisorLogin);
    w.menuClicked("mnuFileItem", 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The retry question must be asked exactly once, whichever answer is given.
    const auto asked = std::count_if(
        script.shown().cbegin(), script.shown().cend(),
        [](const PromptRequest& r) { return r.thaiText.contains("ท่านต้องการทำอีกครั้งหรือไม่"); });
    QCOMPARE(asked, 1);
    QCOMPARE(state().CurrentServiceYear, answer == "6" ? QString("2557") : QString());
    QCOMPARE(IsYearFileInUse(yearFile("2557")), answer == "6");
}

void ServiceYearTest::cancelledFirstRunAsksNoYear() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>("ZRN44HN");
    QFile::remove(folder_->file("ZRN_Data.MDB"));
    window_ = std::make_unique<FrmMain>("ZRN44HN", folder_->path());
    window_->Start();
    vxtest::PromptScript script;
    // Cancel at the first-run prompt ends the command with no further prompt.
    script.box("Cancel");
    window_->menuClicked("mnuFileItem", 1);
    // On the second try the file dialog is cancelled with an empty path, which ends in the general
    // refusal.
    script.box("Ok").openFile(QString()).box("Ok");
    window_->menuClicked("mnuFileItem", 1);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString::fromUtf8("ไม่สามารถสร้างปีการให้บริการใหม่ได้"));
    QCOMPARE(count(systemFile(), "SELECT count(*) FROM GroupList"), 0);
}

void ServiceYearTest::fileSwappedAfterStartIsRefused_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fifo");
    QTest::newRow("system database, link to itself moved out") << "system" << false;
    QTest::newRow("system database, FIFO") << "system" << true;
    QTest::newRow("year file, link to itself moved out") << "year" << false;
    QTest::newRow("year file, FIFO") << "year" << true;
}

// A clerk moves the file out after the start and puts a link to it, or a
// FIFO, in its place: New Database and Open Database refuse, naming it, and
// write nothing where the link leads, though the system database's
// connection still has that very file open.
void ServiceYearTest::fileSwappedAfterStartIsRefused() {
    QFETCH(QString, file);
    QFETCH(bool, fifo);
    start("ZRN44HM", {kOwnMainRow});
    vxtest::PromptScript script;
    createYear(script, "2557");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString path = file == "system" ? systemFile() : yearFile("2557");
    const QString outside = scratch_.filePath("outside.mdb");
    QFile::remove(outside);
    // Moves the file out after the start; the comparison below proves that nothing was written to
    // it through the swapped path.
    QVERIFY(QFile::rename(path, outside));
    // Either a 0660 FIFO at the old path or a symlink back to the moved file.
    if (fifo)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0660) == 0);
    else
        QVERIFY(QFile::link(outside, path));
    const QByteArray before = fileBytes(outside);

    if (file == "system") {
        // Year input, the refusal naming the file, then the general refusal.
        script.message("1", {"2558"}).message("1").message("1");
        window_->menuClicked("mnuFileItem", 1);
    } else {
        chooseYear(script, "2557");
        script.message("1");
        window_->menuClicked("mnuFileItem", 2);
    }
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The refusal naming the path is second to last after New Database and last after Open
    // Database.
    const QString told = script.shown().at(script.shown().size() - (file == "system" ? 2 : 1)).text;
    QVERIFY2(told.contains(path), qPrintable(told));
    QCOMPARE(fileBytes(outside), before);
    QVERIFY(!QFileInfo::exists(folder_->file("2558")));
}

int main(int argc, char** argv) {
    // Checked before any QApplication exists, since the child mode creates its own.
    if (argc == 5 && std::strcmp(argv[1], kCreatingArgument) == 0)
        return runCreatingWorkstation(argc, argv);
    QApplication app(argc, argv);
    ServiceYearTest test;
    // Records the source folder for QFINDTESTDATA; qExec then runs the slots in order.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serviceyear.moc"
