// A year file made by a newer version of the program on each way a year file
// comes in: opened, it is used as it is and the clerk hears so once; as a
// backup to restore or a network start package it is refused before anything
// changes. A file of this version's layout passes each way as before.

#include "app/mainwindow/frmmain.h"
#include "backupdialog.h"
#include "core/data/connections.h"
#include "core/files/ziptool.h"
#include "exchange/exchangesites.h"
#include "exchange/packages/networkstartpackage.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "yearadmintest.h"
#include "yeardata/schema/schema.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "yearroad.h"
#include "years/yearadmin/yearadmin.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using yeartest::Db;
using yeartest::press;

namespace {

const QStringList kSupervisorLogin = {"supervisor", "SUPERVISOR"};
const QString kOwnMainRow =
    "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
    "ThisHospital) VALUES ('111111111', '111111111', 'MAIN', 'Main', 1)";

const QString kNewer = QString("PRAGMA user_version = %1").arg(schema::kYearLayout + 1);
// A column a newer version may have added; this version knows nothing of it.
const QString kUnknownColumn = "ALTER TABLE Doctor ADD COLUMN LicenceExpiry TEXT";

// The notice expected when a newer year is opened and used as it is. The year is spliced in, so
// each file's notice names its own year.
QString openingWord(const QString& year) {
    return "ไฟล์ข้อมูลปีการให้บริการ " + year +
           " สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ โปรแกรมรุ่นนี้จะใช้งานไฟล์ตามที่เป็นอยู่ "
           "โดยไม่เปลี่ยนโครงสร้างของไฟล์ กรุณาติดตั้งโปรแกรมรุ่นใหม่ที่เครื่องนี้เพื่อใช้งานได้ครบถ้วน";
}

// This version made the backup; the year file it holds is a newer version's.
QString restoreRefusal(const QString& year, int language) {
    // A language of 0 gives the English text and any other value gives the Thai one. The rows use
    // only 0 and 1.
    if (language == 0)
        return "This backup holds a service-year file that a newer version of the program made. "
               "This version does not put it in place of service year " +
               year + ", which stays as it was; restore it with the newer version.";
    return "ข้อมูลสำรองนี้เป็นไฟล์ข้อมูลปีการให้บริการที่สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ "
           "โปรแกรมรุ่นนี้จึงไม่นำมาใช้แทนข้อมูลปีการให้บริการ " +
           year + " ซึ่งยังคงเหมือนเดิม กรุณานำข้อมูลสำรองนี้มาใช้ด้วยโปรแกรมรุ่นใหม่";
}

const QString kPackageRefusal =
    "ข้อมูลในไฟล์ ZRN_Data.zip สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ โปรแกรมรุ่นนี้จึงไม่นำมาเป็นแม่แบบของปีการให้บริการ "
    "กรุณาติดตั้งโปรแกรมรุ่นเดียวกับที่โรงพยาบาลหลักใช้ แล้วนำข้อมูลเข้าอีกครั้ง";

// Runs the statements in order on one connection and stops at the first that fails. It returns
// false then, and the rest never run. An empty list returns true, which the "this version's
// layout" row relies on.
bool alter(const QString& file, const QStringList& statements) {
    Db db(file);
    for (const QString& statement : statements)
        if (!db.exec(statement)) return false;
    return true;
}

// Reads the layout number a file records, which is the value kNewer raises.
int layoutOf(const QString& file) {
    return Db(file).value("PRAGMA user_version").toInt();
}

// Hidden entries are listed too, so a leftover hidden file in a year folder still makes the
// comparison fail.
QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

}  // namespace

class NewerLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void openingByLayout_data();
    void openingByLayout();
    void newerYearIsToldOnceARunForEachFile();
    void restoreByLayout_data();
    void restoreByLayout();
    void startPackageByLayout_data();
    void startPackageByLayout();

private:
    FrmMain& startMain();
    void openYear(vxtest::PromptScript& script, const QString& year, bool told);
    // Each service year lives in a folder named after it, under the program folder.
    QString yearFile(const QString& year) const { return folder_->file(year + "/ZRN_Data.mdb"); }

    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    std::unique_ptr<FrmMain> window_;
};

// The null check on folder_ is needed because yearFile dereferences it, and a test that failed
// early may not have made the folder. Every year any test touches has its in-use state released,
// so the next test starts without it.
void NewerLayoutTest::cleanup() {
    if (folder_) {
        for (const char* year : {"2547", "2557", "2567", "2568"})
            ReleaseYearFileInUse(yearFile(QString::fromLatin1(year)));
    }
    // The window goes before the connections are closed, and the folder is dropped last, after
    // nothing holds its files open.
    window_.reset();
    CloseConnection(kDataConnection);
    CloseConnection(kSystemConnection);
    QSqlDatabase::removeDatabase(kSystemConnection);
    folder_.reset();
}

// A main hospital whose years hold its own row from the template.
FrmMain& NewerLayoutTest::startMain() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain);
    // The row goes into the template before the window starts, so every year New Database later
    // makes from it already holds the main hospital's own row.
    alter(folder_->file("ZRN_Data.MDB"), {kOwnMainRow});
    window_ = std::make_unique<FrmMain>(kEditionMain, folder_->path());
    window_->Start();
    return *window_;
}

// File > Open Database on year: the chooser, the word when told, the login.
void NewerLayoutTest::openYear(vxtest::PromptScript& script, const QString& year, bool told) {
    // Prompts are queued in the order they will appear before the menu click runs them. The order
    // is the year chooser, the newer-layout notice if told, then the login.
    yearroad::chooseYear(script, year);
    if (told) script.message("1");
    script.message("1", kSupervisorLogin);
    window_->menuClicked("mnuFileItem", 2);
}

void NewerLayoutTest::openingByLayout_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("said");  // empty: nothing between the chooser and the login
    // An empty statement list leaves the year exactly as New Database made it.
    QTest::newRow("this version's layout") << QStringList{} << true << "";
    // A recorded layout of 0 is opened like this version's own, with nothing said.
    QTest::newRow("made before layouts were recorded")
        << QStringList{"PRAGMA user_version = 0"} << true << "";
    // An unknown extra column still opens, after the notice.
    QTest::newRow("newer, with a column this version does not know")
        << QStringList{kNewer, kUnknownColumn} << true << openingWord("2567");
    // Dropping a column this version reads makes the opening fail. The refusal names the table and
    // column, and no login follows.
    QTest::newRow("newer, without a column this version uses")
        << QStringList{kNewer, "ALTER TABLE Doctor DROP COLUMN DoctorName"} << false
        << "ไฟล์ข้อมูลปีนี้สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ และโปรแกรมรุ่นนี้ใช้งานไม่ได้: "
           "ตาราง Doctor ไม่มีคอลัมน์ (DoctorName)";
}

// The year is made by New Database; what a newer version would have changed
// is done by hand, since this version cannot write it.
void NewerLayoutTest::openingByLayout() {
    QFETCH(QStringList, statements);
    QFETCH(bool, opens);
    QFETCH(QString, said);
    FrmMain& w = startMain();
    vxtest::PromptScript script;
    yearroad::createYear(script, w, "2567");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The alteration comes after creation and before the hash, so the hash is of the file as the
    // "newer version" left it.
    QVERIFY(alter(yearFile("2567"), statements));
    const QByteArray before = yeartest::fileHash(yearFile("2567"));

    vxtest::PromptScript opening;
    yearroad::chooseYear(opening, "2567");
    if (!said.isEmpty()) opening.message("1");
    if (opens) opening.message("1", kSupervisorLogin);
    w.menuClicked("mnuFileItem", 2);
    QVERIFY2(opening.finished(), qPrintable(opening.report()));
    // The expected count is the chooser, plus one for a notice, plus one for the login. For
    // example, the unknown-column row gives 1 + 1 + 1 = 3, and the dropped-column row gives 1 + 1
    // + 0 = 2.
    QCOMPARE(opening.shown().size(), 1 + (said.isEmpty() ? 0 : 1) + (opens ? 1 : 0));
    if (!said.isEmpty()) {
        // Index 1 is the first prompt after the chooser, which is the notice or the refusal.
        const PromptRequest& box = opening.shown().at(1);
        QCOMPARE(box.text, said);
        QCOMPARE(box.boxKind, 1);
        // The word is given in both languages; a refusal in the language shown.
        if (opens)
            QVERIFY2(box.englishText.contains("was made by a newer version of the program"),
                     qPrintable(box.englishText));
    }
    // A refused opening leaves no current year, no user and no in-use state behind.
    QCOMPARE(state().CurrentServiceYear, opens ? QString("2567") : QString());
    QCOMPARE(state().CurrentUser, opens ? QString("SUPERVISOR") : QString());
    QCOMPARE(IsYearFileInUse(yearFile("2567")), opens);
    QVERIFY(w.close());
    // The file's bytes are the same after the window closes. Neither opening nor closing wrote
    // into it, whether it opened or not.
    QCOMPARE(yeartest::fileHash(yearFile("2567")), before);
}

// Said once a run for each file, whichever is opened first; never again that
// run, and never written into the file.
void NewerLayoutTest::newerYearIsToldOnceARunForEachFile() {
    FrmMain& w = startMain();
    vxtest::PromptScript script;
    yearroad::createYear(script, w, "2567");
    yearroad::createYear(script, w, "2568");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Only the layout is raised here, without a column, so both years open and each should give
    // its notice.
    for (const QString year : {"2567", "2568"}) QVERIFY(alter(yearFile(year), {kNewer}));
    const QByteArray before = yeartest::fileHash(yearFile("2568"));

    // Each year is opened twice, alternating. The notice on the first opening of 2567 shows that
    // being told about 2568 did not cover it, and the later openings show nothing is repeated.
    const QList<QPair<QString, bool>> openings{
        {"2568", true}, {"2567", true}, {"2568", false}, {"2567", false}};
    for (const auto& [year, told] : openings) {
        vxtest::PromptScript opening;
        openYear(opening, year, told);
        QVERIFY2(opening.finished(), qPrintable(opening.report()));
        // A told opening has three prompts (chooser, notice, login); an untold one has two.
        QCOMPARE(opening.shown().size(), told ? 3 : 2);
        if (told) QCOMPARE(opening.shown().at(1).thaiText, openingWord(year));
        QCOMPARE(state().CurrentServiceYear, year);
        QCOMPARE(state().CurrentUser, QString("SUPERVISOR"));
    }
    QVERIFY(w.close());
    QCOMPARE(yeartest::fileHash(yearFile("2568")), before);
    // Opening the file does not lower its recorded layout.
    QCOMPARE(layoutOf(yearFile("2568")), schema::kYearLayout + 1);
}

void NewerLayoutTest::restoreByLayout_data() {
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("into");
    QTest::addColumn<int>("language");
    QTest::newRow("this version's backup") << false << "2557" << 1;
    QTest::newRow("a newer version's backup") << true << "2557" << 1;
    QTest::newRow("a newer version's backup, in English") << true << "2557" << 0;
    // A year before 2548 is upgraded on restore; a newer file never is.
    QTest::newRow("a newer version's backup, into a year before 2548") << true << "2547" << 1;
}

// The year a newer version made is backed up by this one as it is; that
// backup is then refused before any question, the year and the backup unchanged.
void NewerLayoutTest::restoreByLayout() {
    QFETCH(bool, newer);
    QFETCH(QString, into);
    QFETCH(int, language);
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain);
    QVERIFY(yeartest::openSystem(*folder_));
    // Both years are registered, but only 2557 gets a year file. The 2547 folder must stay empty
    // after the refused restore.
    QVERIFY(yeartest::addYear(1, 2547));
    QVERIFY(yeartest::addYear(3, 2557));
    QVERIFY(yeartest::makeYearFile(yearFile("2557")));
    QVERIFY(yeartest::addUser(yearFile("2557"), "BOSS", "BOSSPW", 3));
    // The doctor row gives the later DELETE something to remove, so a real restore would show by
    // bringing it back.
    QVERIFY(alter(yearFile("2557"),
                  {"INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'ก')"}));
    if (newer) QVERIFY(alter(yearFile("2557"), {kNewer, kUnknownColumn}));
    const QStringList backedUp = yeartest::dataDump(yearFile("2557"));

    const QString backups = folder_->file("backups");
    QDir().mkpath(backups);
    vxtest::PromptScript backing;
    backing.dialog(press("2557", backups, false)).message("1", {"boss", "bosspw"}).box("Ok");
    OpenBackupDialog(folder_->path() + "/");
    QVERIFY2(backing.finished(), qPrintable(backing.report()));
    QCOMPARE(backing.last().text, QString("สำรองข้อมูลเรียบร้อยแล้ว"));
    // The backup is expected under the first numbered name for year 2557.
    QString backup = backups + "/Backup_2557_001";
    QCOMPARE(layoutOf(backup + "/ZRN_Data.mdb"),
             newer ? schema::kYearLayout + 1 : schema::kYearLayout);
    // Renaming the folder gives the backup the name of the year it is restored into, for the row
    // that restores into 2547.
    if (into != "2557") {
        QVERIFY(QDir().rename(backup, backups + "/Backup_" + into + "_001"));
        backup = backups + "/Backup_" + into + "_001";
    }
    const QByteArray backupBytes = yeartest::fileHash(backup + "/ZRN_Data.mdb");
    // The year is changed after the backup and hashed only afterwards. A refused restore must
    // leave this changed state, not the backed-up one.
    QVERIFY(alter(yearFile("2557"), {"DELETE FROM Doctor"}));
    const QByteArray yearBytes = yeartest::fileHash(yearFile("2557"));

    // The language is set only around the restore and put back to 1 afterwards, before any check
    // can fail and return early.
    state().LanguageFlag = language;
    vxtest::PromptScript restoring;
    restoring.dialog(press(into, backup, false));
    // An accepted restore asks for the login and then confirms. A refused one skips both, so the
    // final Ok box is its refusal.
    if (!newer) restoring.message("1", {"boss", "bosspw"}).box("Ok");
    restoring.box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    state().LanguageFlag = 1;
    QVERIFY2(restoring.finished(), qPrintable(restoring.report()));
    QCOMPARE(yeartest::fileHash(backup + "/ZRN_Data.mdb"), backupBytes);
    if (!newer) {
        QCOMPARE(restoring.last().text, QString("นำข้อมูลที่สำรองไว้ขึ้นมาใช้เรียบร้อยแล้ว"));
        QCOMPARE(yeartest::dataDump(yearFile("2557")), backedUp);
        return;
    }
    // A refusal shows just the restore dialog and the error box.
    QCOMPARE(restoring.shown().size(), 2);
    QCOMPARE(restoring.last().text, restoreRefusal(into, language));
    QCOMPARE(restoring.last().caption, QString("Error"));
    QCOMPARE(restoring.last().icon, QString("critical"));
    QCOMPARE(yeartest::fileHash(yearFile("2557")), yearBytes);
    // The year folder holds only its own file, with nothing left over from a started restore.
    QCOMPARE(listing(folder_->file("2557")), QStringList{"ZRN_Data.mdb"});
    QCOMPARE(listing(folder_->file("2547")), QStringList());
}

void NewerLayoutTest::startPackageByLayout_data() {
    QTest::addColumn<bool>("newer");
    QTest::newRow("this version's package") << false;
    QTest::newRow("a newer version's package") << true;
}

// The package is built by the main hospital's program; a newer version's is
// that package with its layout raised and a column added by hand.
void NewerLayoutTest::startPackageByLayout() {
    QFETCH(bool, newer);
    QTemporaryDir outbox;
    {
        // The main hospital's site exists only inside this block, which ends before the network
        // program starts.
        exchangetest::Site main(kEditionMain, "M1", "MAIN");
        main.addHospital("NA", "SUB", "รพ.เครือข่ายเอ");
        vxtest::PromptScript script;
        script.box().box();  // the notice, the completion
        QVERIFY(CreateNetworkStartPackage(outbox.path(), "NA"));
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    const QString zip = outbox.filePath("ZRN_Data.zip");
    // The zip is deleted and rebuilt from the altered file, rather than the altered file being
    // added to the old archive.
    if (newer) {
        QTemporaryDir unpacked;
        QVERIFY(ExtractZipEntry(zip, "ZRN_Data.mdb", unpacked.path()));
        const QString mdb = unpacked.filePath("ZRN_Data.mdb");
        QVERIFY(alter(mdb, {kNewer, kUnknownColumn}));
        QVERIFY(QFile::remove(zip));
        QVERIFY(RunZipTool(kZipAdd, true, zip, mdb));
    }
    const QByteArray packageBytes = yeartest::fileHash(zip);

    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionNetwork);
    // With the year template gone, the network program asks for the start package when it starts.
    QFile::remove(folder_->file("ZRN_Data.MDB"));
    window_ = std::make_unique<FrmMain>(kEditionNetwork, folder_->path());
    window_->Start();
    vxtest::PromptScript script;
    // Both branches begin with the same three prompts: a box, the zip chosen from the file dialog,
    // and another box. Index 2 is therefore the import's result text.
    script.box("Ok").openFile(zip).box("Ok");
    // The newer package's refusal is followed by one more Ok box. That box holds the message that
    // the new year could not be created.
    if (newer) {
        script.box("Ok");
        window_->menuClicked("mnuFileItem", 1);
    } else {
        yearroad::createYear(script, *window_, "2567");
    }
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(yeartest::fileHash(zip), packageBytes);
    if (!newer) {
        QCOMPARE(script.shown().at(2).text, QString("จัดเตรียมข้อมูลสำหรับโรงพยาบาลเรียบร้อยแล้ว"));
        // An accepted package installs this version's layout both in the template and in the year
        // made from it.
        QCOMPARE(layoutOf(folder_->file("ZRN_Data.MDB")), schema::kYearLayout);
        QCOMPARE(layoutOf(yearFile("2567")), schema::kYearLayout);
        return;
    }
    QCOMPARE(script.shown().size(), 4);
    QCOMPARE(script.shown().at(2).text, kPackageRefusal);
    QCOMPARE(script.last().text, QString("ไม่สามารถสร้างปีการให้บริการใหม่ได้"));
    // A refused package leaves no template, an empty Temp folder and no year.
    QVERIFY(!QFileInfo::exists(folder_->file("ZRN_Data.MDB")));
    QCOMPARE(listing(folder_->file("Temp")), QStringList());
    QVERIFY(!QFileInfo::exists(yearFile("2567")));
}

QTEST_MAIN(NewerLayoutTest)
#include "tst_newerlayout.moc"
