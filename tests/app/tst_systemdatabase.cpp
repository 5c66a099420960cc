// The installation's system database at start: workstations of other versions
// share it, so a start changes it only when it is older than the program, only
// by adding what it lacks, and never fills or rewrites a file that is damaged,
// held by another workstation or not to be written.

#include "app/mainwindow/frmmain.h"
#include "core/data/connections.h"
#include "core/ui/msgbox.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"
#include "years/yearadmintest.h"
#include "years/yearroad.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using namespace vx;
using yeartest::Db;

namespace {

const QString kDamagedThai = QString::fromUtf8("ข้อมูล Sys.mdb มีปัญหา กรุณาให้ทุกคนออกจากการทำงาน ่?");
const QString kLockQuestionThai =
    QString::fromUtf8("เรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถแก้ไขได้. ท่านต้องการทำอีกครั้งหรือไม่?");
const QString kReadOnlyThai = QString::fromUtf8("อ่านได้อย่างเดียว");

const QString kYears =
    "SELECT group_concat(ID || '|' || GroupName || '|' || DBName, ';') FROM "
    "(SELECT * FROM GroupList ORDER BY ID)";

int layoutOf(const QString& path) {
    return Db(path).value("PRAGMA user_version").toInt();
}

// Texts of the engine or of statements, which tell the clerk nothing.
bool showsEngineText(const PromptRequest& shown) {
    for (const QString& text : {shown.englishText, shown.thaiText})
        for (const char* word : {"CREATE", "ALTER", "INSERT", "PRAGMA", "readonly", "attempt to"})
            if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

// The engine takes a file whose header asks for a newer writer than itself as
// one it may only read, as it does a file without write permission; the tests
// run as root, whom permissions do not stop.
bool markReadOnly(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(18)) return false;
    return file.write("\x03", 1) == 1;
}

}  // namespace

class SystemDatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fileOfThisOrANewerLayoutIsLeftAsItIs_data();
    void fileOfThisOrANewerLayoutIsLeftAsItIs();
    void olderFileGainsWhatItLacksAndKeepsTheRest();
    void emptyOrDamagedFileIsNeverFilled_data();
    void emptyOrDamagedFileIsNeverFilled();
    void lockOfAnotherWorkstationIsAskedAbout_data();
    void lockOfAnotherWorkstationIsAskedAbout();
    void readOnlyOlderFileIsToldAndLeft();
    void newDatabaseOnReadOnlyFileTellsTheClerk();

private:
    QString system() const { return folder_->file("ZRN_System.MDB"); }
    // Starts the main hospital's program on the folder, runs use, and ends it.
    void start(const std::function<void(FrmMain&)>& use = {});
    // A year made by File > New Database, so that the file holds the rows a
    // clerk's work leaves.
    void createYear(const QString& year);
    // A file of another build: GroupList with a default and a column this
    // program does not know, FormProperties without a column, no SysPop.
    void reshape() const;

    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void SystemDatabaseTest::init() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain);
}

void SystemDatabaseTest::cleanup() {
    CloseConnection(kSystemConnection);
    SetLockWaitMs(kLockWaitMs);
    folder_.reset();
}

void SystemDatabaseTest::start(const std::function<void(FrmMain&)>& use) {
    {
        FrmMain window(kEditionMain, folder_->path());
        window.Start();
        if (use) use(window);
    }
    CloseConnection(kSystemConnection);
}

void SystemDatabaseTest::createYear(const QString& year) {
    vxtest::PromptScript script;
    start([&](FrmMain& window) { yearroad::createYear(script, window, year); });
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void SystemDatabaseTest::reshape() const {
    Db db(system());
    QVERIFY(db.exec("ALTER TABLE GroupList RENAME TO EarlierGroupList"));
    QVERIFY(
        db.exec("CREATE TABLE GroupList (ID INTEGER NOT NULL, GroupName TEXT, "
                "DBName TEXT DEFAULT 'x', Remark TEXT DEFAULT 'kept', PRIMARY KEY (ID))"));
    QVERIFY(
        db.exec("INSERT INTO GroupList (ID, GroupName, DBName) "
                "SELECT ID, GroupName, DBName FROM EarlierGroupList"));
    QVERIFY(db.exec("DROP TABLE EarlierGroupList"));
    QVERIFY(db.exec("ALTER TABLE FormProperties DROP COLUMN TitleEnglish"));
    QVERIFY(db.exec("DROP TABLE SysPop"));
}

void SystemDatabaseTest::fileOfThisOrANewerLayoutIsLeftAsItIs_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("told");
    QTest::newRow("this program's") << schema::kSystemLayout << false;
    QTest::newRow("a newer program's") << schema::kSystemLayout + 1 << true;
}

void SystemDatabaseTest::fileOfThisOrANewerLayoutIsLeftAsItIs() {
    QFETCH(int, layout);
    QFETCH(bool, told);
    createYear("2570");
    reshape();
    QVERIFY(Db(system()).exec(QString("PRAGMA user_version = %1").arg(layout)));
    const QByteArray before = yeartest::fileHash(system());

    vxtest::PromptScript script;
    if (told) script.message("1");
    QString years;
    start([&](FrmMain&) { years = Db(system()).value(kYears).toString(); });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (told) {
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.last().boxKind, int(BoxOk));
        QVERIFY2(script.last().thaiText.contains(QString::fromUtf8("รุ่นที่ใหม่กว่า")),
                 qPrintable(script.last().thaiText));
        QVERIFY(script.last().englishText.contains("newer version"));
    }
    QVERIFY(years.endsWith("|2570"));
    QCOMPARE(yeartest::fileHash(system()), before);
}

void SystemDatabaseTest::olderFileGainsWhatItLacksAndKeepsTheRest() {
    createYear("2569");
    createYear("2570");
    reshape();
    QVERIFY(Db(system()).exec("UPDATE GroupList SET Remark = 'note ' || ID"));
    QVERIFY(Db(system()).exec("PRAGMA user_version = 0"));
    const QString groups = "SELECT group_concat(ID || DBName || Remark, ';') FROM GroupList";
    const QString privileges =
        "SELECT group_concat(ID || Name || FldName || TitleThai, ';') FROM "
        "(SELECT * FROM FormProperties ORDER BY ID)";
    const QString years = Db(system()).value(kYears).toString();
    const QString rows = Db(system()).value(groups).toString();
    const QString privilegeRows = Db(system()).value(privileges).toString();

    vxtest::PromptScript script;
    start();
    QVERIFY2(script.finished(), qPrintable(script.report()));

    Db db(system());
    QCOMPARE(db.value("PRAGMA user_version").toInt(), schema::kSystemLayout);
    QCOMPARE(db.value(kYears).toString(), years);
    QCOMPARE(db.value(groups).toString(), rows);
    QCOMPARE(db.value(privileges).toString(), privilegeRows);
    QCOMPARE(db.value("SELECT name FROM sqlite_master WHERE lower(name) = 'grouplist'").toString(),
             QString("GroupList"));
    QCOMPARE(db.value("SELECT dflt_value FROM pragma_table_info('GroupList') WHERE name = 'DBName'")
                 .toString(),
             QString("'x'"));
    QCOMPARE(db.value("SELECT count(*) FROM pragma_table_info('FormProperties') "
                      "WHERE name = 'TitleEnglish'")
                 .toInt(),
             1);
    QVERIFY(db.value("SELECT count(*) FROM SysPop WHERE PopName = 'Security'").toInt() > 0);
    QCOMPARE(db.value("PRAGMA integrity_check").toString(), QString("ok"));

    // Once it has this program's layout, a start leaves it alone.
    const QByteArray upgraded = yeartest::fileHash(system());
    start();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(yeartest::fileHash(system()), upgraded);
}

void SystemDatabaseTest::emptyOrDamagedFileIsNeverFilled_data() {
    QTest::addColumn<qint64>("keptBytes");  // of the file as the build made it
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("cut short") << qint64(3 * 4096);
}

void SystemDatabaseTest::emptyOrDamagedFileIsNeverFilled() {
    QFETCH(qint64, keptBytes);
    QVERIFY(QFile::resize(system(), keptBytes));
    const QByteArray before = yeartest::fileHash(system());

    vxtest::PromptScript script;
    script.message("6");
    bool connected = true;
    start([&](FrmMain&) { connected = SystemConnection().isOpen(); });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().boxKind, int(BoxYesNo));
    QCOMPARE(script.last().thaiText, kDamagedThai);
    QCOMPARE(script.last().caption, QString("MESSAGE"));
    QVERIFY(!connected);
    QCOMPARE(QFileInfo(system()).size(), keptBytes);
    QCOMPARE(yeartest::fileHash(system()), before);
    QVERIFY(!QFileInfo::exists(system() + "-journal"));
}

void SystemDatabaseTest::lockOfAnotherWorkstationIsAskedAbout_data() {
    QTest::addColumn<bool>("retry");
    QTest::newRow("Yes once the lock is gone") << true;
    QTest::newRow("No") << false;
}

void SystemDatabaseTest::lockOfAnotherWorkstationIsAskedAbout() {
    QFETCH(bool, retry);
    createYear("2570");
    QVERIFY(Db(system()).exec("PRAGMA user_version = 0"));
    const QByteArray before = yeartest::fileHash(system());
    SetLockWaitMs(20);
    auto other = std::make_unique<Db>(system());
    QVERIFY(other->exec("BEGIN IMMEDIATE"));

    vxtest::PromptScript script;
    script.message(retry ? "6" : "7");
    if (retry) script.whenShown([&] { other.reset(); });
    start();
    other.reset();

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().boxKind, int(BoxYesNo));
    QCOMPARE(script.last().thaiText, kLockQuestionThai);
    if (retry) {
        QCOMPARE(layoutOf(system()), schema::kSystemLayout);
        QVERIFY(Db(system()).value(kYears).toString().endsWith("|2570"));
    } else {
        QCOMPARE(yeartest::fileHash(system()), before);
    }
}

void SystemDatabaseTest::readOnlyOlderFileIsToldAndLeft() {
    QVERIFY(Db(system()).exec("PRAGMA user_version = 0"));
    QVERIFY(markReadOnly(system()));
    const QByteArray before = yeartest::fileHash(system());

    vxtest::PromptScript script;
    script.message("1");
    bool connected = false;
    start([&](FrmMain&) { connected = SystemConnection().isOpen(); });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().boxKind, int(BoxOk));
    QVERIFY2(script.last().thaiText.contains(kReadOnlyThai), qPrintable(script.last().thaiText));
    QVERIFY2(!showsEngineText(script.last()), qPrintable(script.last().englishText));
    QVERIFY(connected);
    QCOMPARE(yeartest::fileHash(system()), before);
}

void SystemDatabaseTest::newDatabaseOnReadOnlyFileTellsTheClerk() {
    QVERIFY(markReadOnly(system()));
    const QByteArray before = yeartest::fileHash(system());

    vxtest::PromptScript script;
    script.message("1", {"2571"}).message("1").message("1");
    start([](FrmMain& window) { window.menuClicked("mnuFileItem", 1); });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().size(), 3);
    const PromptRequest& told = script.shown().at(1);
    QVERIFY2(told.thaiText.contains(kReadOnlyThai), qPrintable(told.thaiText));
    QVERIFY2(!showsEngineText(told), qPrintable(told.englishText));
    QCOMPARE(script.last().thaiText, QString::fromUtf8("ไม่สามารถสร้างปีการให้บริการใหม่ได้ "));
    QVERIFY(!QFileInfo::exists(folder_->file("2571")));
    QCOMPARE(yeartest::fileHash(system()), before);
}

QTEST_MAIN(SystemDatabaseTest)
#include "tst_systemdatabase.moc"
