// The installation's system database at start: workstations of other versions
// share it, so a start changes it only when it is older than the program, only
// by adding what it lacks, and never fills or rewrites a file that is damaged,
// held by another workstation or not to be written. Another workstation's
// write is waited out and asked about at start and at each action on the
// file, and a session that started without the file gets it back at the next
// action once it can be read.

#include "app/mainwindow/frmmain.h"
#include "core/data/connections.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "support/filepermissions.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"
#include "years/yearadmintest.h"
#include "years/yearroad.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace vx;
using yeartest::Db;

namespace {

const QString kDamagedThai = QString::fromUtf8("ข้อมูล Sys.mdb มีปัญหา กรุณาให้ทุกคนออกจากการทำงาน ่?");
const QString kLockQuestionThai =
    QString::fromUtf8("เรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถแก้ไขได้. ท่านต้องการทำอีกครั้งหรือไม่?");
const QString kReadOnlyThai = QString::fromUtf8("อ่านได้อย่างเดียว");
const QString kCannotReadThai = QString::fromUtf8("ไม่สามารถอ่านฐานข้อมูลระบบ");
const QString kKeepJournalThai = QString::fromUtf8("ห้ามลบไฟล์");
const QString kRefusedThai = QString::fromUtf8("ไม่สามารถสร้างปีการให้บริการใหม่ได้ ");
const QString kCreatedThai = QString::fromUtf8("กำหนดปีการให้บริการเรียบร้อยแล้ว");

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

// Numbers and texts of failures that tell the clerk nothing: the engine's
// lock, a connection that was never opened.
bool showsFailureNumber(const PromptRequest& shown) {
    for (const QString& text : {shown.englishText, shown.thaiText})
        for (const char* word : {"(3260)", "(3704)", "(8)", "locked", "not open"})
            if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

// Another workstation in the middle of a write: under BEGIN IMMEDIATE it
// holds the file's write lock and others still read; under BEGIN EXCLUSIVE,
// as while its commit is written, nobody else even reads.
std::unique_ptr<Db> holdWrite(const QString& path, const QString& begin) {
    auto other = std::make_unique<Db>(path);
    if (!other->exec(begin)) return nullptr;
    return other;
}

// Leaves the file as a workstation cut off in the middle of a write leaves
// it: part of the write in the file, and the journal that takes it back.
bool cutOffInAWrite(const QString& path) {
    const QString cut = path + ".cut";
    {
        Db db(path);
        // A cache this small spills the write into the file before the commit.
        if (!db.exec("PRAGMA cache_size = 1") || !db.exec("BEGIN") ||
            !db.exec("UPDATE GroupList SET DBName = 'cut'") ||
            !db.exec("CREATE TABLE Spilled (Bytes BLOB)") ||
            !db.exec("INSERT INTO Spilled VALUES (zeroblob(200000))"))
            return false;
        if (!QFile::copy(path, cut) || !QFile::copy(path + "-journal", cut + "-journal"))
            return false;
        db.exec("ROLLBACK");
    }
    return QFile::remove(path) && QFile::rename(cut, path) &&
           QFile::rename(cut + "-journal", path + "-journal");
}

// Answers the year chooser: notes the years it offers and cancels.
void offeredYears(vxtest::PromptScript& script, QStringList& years) {
    script.dialog([&years](QDialog* d) {
        auto* list = d->findChild<QListWidget*>("GroupList");
        for (int row = 0; row < list->count(); ++row) years << list->item(row)->text();
        d->findChild<QPushButton*>("BtnCancel")->click();
    });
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
    void startUnderAnotherWorkstationsWriteAsks_data();
    void startUnderAnotherWorkstationsWriteAsks();
    void yearListUnderAnotherWorkstationsWriteAsks();
    void backupDialogUnderAnotherWorkstationsWriteAsks_data();
    void backupDialogUnderAnotherWorkstationsWriteAsks();
    void newDatabaseUnderAnotherWorkstationsWriteAsks_data();
    void newDatabaseUnderAnotherWorkstationsWriteAsks();
    void unreadableFileIsNotCalledDamaged();
    void unreadableFileIsToldInTheClerksLanguage_data();
    void unreadableFileIsToldInTheClerksLanguage();
    void readOnlyFileLeftInAWriteIsExplained();
    void damagedFileIsToldAgainUntilReplaced();
    void fileDamagedWhileRunningIsToldAsAtStart_data();
    void fileDamagedWhileRunningIsToldAsAtStart();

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

void SystemDatabaseTest::startUnderAnotherWorkstationsWriteAsks_data() {
    QTest::addColumn<bool>("retry");
    QTest::newRow("Yes once the write ended") << true;
    QTest::newRow("No, then the next action") << false;
}

void SystemDatabaseTest::startUnderAnotherWorkstationsWriteAsks() {
    QFETCH(bool, retry);
    createYear("2570");
    SetLockWaitMs(20);
    std::unique_ptr<Db> other = holdWrite(system(), "BEGIN EXCLUSIVE");
    QVERIFY(other);

    // The write ends while the clerk reads the question.
    vxtest::PromptScript script;
    script.message(retry ? "6" : "7").whenShown([&] { other.reset(); });
    QStringList offered;
    offeredYears(script, offered);
    bool connected = false;
    start([&](FrmMain& window) {
        connected = SystemConnection().isOpen();
        window.menuClicked("mnuFileItem", 2);
    });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    const PromptRequest& asked = script.shown().first();
    QCOMPARE(asked.boxKind, int(BoxYesNo));
    QCOMPARE(asked.thaiText, kLockQuestionThai);
    QCOMPARE(connected, retry);
    QCOMPARE(offered, QStringList{"2570"});
}

void SystemDatabaseTest::yearListUnderAnotherWorkstationsWriteAsks() {
    createYear("2569");
    createYear("2570");
    SetLockWaitMs(20);
    std::unique_ptr<Db> other;

    vxtest::PromptScript script;
    script.message("7");
    script.message("6").whenShown([&] { other.reset(); });
    QStringList offered;
    offeredYears(script, offered);
    QList<PromptRequest> afterNo;
    start([&](FrmMain& window) {
        other = holdWrite(system(), "BEGIN EXCLUSIVE");
        QVERIFY(other);
        window.menuClicked("mnuFileItem", 2);
        // No: no chooser, and no empty one.
        afterNo = script.shown();
        window.menuClicked("mnuFileItem", 2);
    });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(afterNo.size(), 1);
    QCOMPARE(afterNo.first().thaiText, kLockQuestionThai);
    QCOMPARE(script.shown().at(1).thaiText, kLockQuestionThai);
    QCOMPARE(offered, (QStringList{"2570", "2569"}));
}

void SystemDatabaseTest::backupDialogUnderAnotherWorkstationsWriteAsks_data() {
    QTest::addColumn<int>("item");  // of the File menu
    QTest::addColumn<bool>("retry");
    QTest::newRow("Backup, No") << 11 << false;
    QTest::newRow("Backup, Yes once the write ended") << 11 << true;
    QTest::newRow("Restore, No") << 12 << false;
    QTest::newRow("Restore, Yes once the write ended") << 12 << true;
}

// As the year chooser does: No shows no dialog, and no empty one; Yes lists
// the years once the write has ended. The wait's word leaves the status bar
// with the answer.
void SystemDatabaseTest::backupDialogUnderAnotherWorkstationsWriteAsks() {
    QFETCH(int, item);
    QFETCH(bool, retry);
    createYear("2569");
    createYear("2570");
    SetLockWaitMs(20);
    std::unique_ptr<Db> other;

    vxtest::PromptScript script;
    QString statusWhileAsked;
    script.message(retry ? "6" : "7").whenShown([&] {
        statusWhileAsked = StatusPanels::text(2);
        if (retry) other.reset();
    });
    QStringList offered;
    if (retry)
        script.dialog([&offered](QDialog* d) {
            auto* years = d->findChild<QComboBox*>("editGroupList");
            for (int row = 0; row < years->count(); ++row) offered << years->itemText(row);
            d->reject();
        });
    QString statusAfter;
    start([&](FrmMain& window) {
        other = holdWrite(system(), "BEGIN EXCLUSIVE");
        QVERIFY(other);
        window.menuClicked("mnuFileItem", item);
        statusAfter = StatusPanels::text(2);
    });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().thaiText, kLockQuestionThai);
    QCOMPARE(statusWhileAsked, QString::fromUtf8("พยายามจองการแก้ไขข้อมูล...กรุณารอสักครู่....."));
    QCOMPARE(statusAfter, QString());
    QCOMPARE(offered, retry ? (QStringList{"2569", "2570"}) : QStringList());
}

void SystemDatabaseTest::newDatabaseUnderAnotherWorkstationsWriteAsks_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("retry");
    QTest::newRow("write lock, Yes") << "BEGIN IMMEDIATE" << true;
    QTest::newRow("write lock, No") << "BEGIN IMMEDIATE" << false;
    QTest::newRow("nobody reads, Yes") << "BEGIN EXCLUSIVE" << true;
    QTest::newRow("nobody reads, No") << "BEGIN EXCLUSIVE" << false;
}

void SystemDatabaseTest::newDatabaseUnderAnotherWorkstationsWriteAsks() {
    QFETCH(QString, write);
    QFETCH(bool, retry);
    createYear("2570");
    const QString running = "SELECT Numbers FROM Running";
    const int numberBefore = Db(system()).value(running).toInt();
    SetLockWaitMs(20);

    // The other workstation's write begins while the clerk types the year,
    // and ends while the clerk reads the question.
    std::unique_ptr<Db> other;
    vxtest::PromptScript script;
    script.message("1", {"2571"}).whenShown([&] { other = holdWrite(system(), write); });
    script.message(retry ? "6" : "7").whenShown([&] { other.reset(); });
    script.message("1");
    start([](FrmMain& window) { window.menuClicked("mnuFileItem", 1); });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().size(), 3);
    QCOMPARE(script.shown().at(1).boxKind, int(BoxYesNo));
    QCOMPARE(script.shown().at(1).thaiText, kLockQuestionThai);
    QCOMPARE(script.last().thaiText, retry ? kCreatedThai : kRefusedThai);
    Db db(system());
    QCOMPARE(db.value(kYears).toString().endsWith("|2571"), retry);
    QCOMPARE(db.value(running).toInt(), numberBefore + (retry ? 1 : 0));
    QCOMPARE(QFileInfo::exists(folder_->file("2571/ZRN_Data.mdb")), retry);
    QCOMPARE(QFileInfo::exists(folder_->file("2571")), retry);
}

void SystemDatabaseTest::unreadableFileIsNotCalledDamaged() {
    createYear("2570");
    const QByteArray before = yeartest::fileHash(system());
    QVERIFY(QFile::setPermissions(system(), {}));

    vxtest::PromptScript script;
    script.message("1");
    script.message("1", {"2571"}).message("1").message("1");
    QStringList offered;
    offeredYears(script, offered);
    bool connected = true;
    {
        vxtest::FilePermissionsBind bound;
        QVERIFY(bound.holds());
        start([&](FrmMain& window) {
            connected = SystemConnection().isOpen();
            window.menuClicked("mnuFileItem", 1);
            // Allowed to read again: the next action takes the file, with no new start.
            QVERIFY(QFile::setPermissions(system(), QFile::ReadOwner | QFile::WriteOwner));
            window.menuClicked("mnuFileItem", 2);
        });
    }

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(!connected);
    for (int told : {0, 2}) {
        const PromptRequest& shown = script.shown().at(told);
        QCOMPARE(shown.boxKind, int(BoxOk));
        QCOMPARE(shown.caption, QString("MESSAGE"));
        QVERIFY2(shown.thaiText.contains(kCannotReadThai), qPrintable(shown.thaiText));
        QVERIFY(shown.thaiText != kDamagedThai);
        QVERIFY(!shown.thaiText.contains(QString::fromUtf8("เสียหาย")));
    }
    QCOMPARE(script.shown().at(3).thaiText, kRefusedThai);
    QVERIFY(!QFileInfo::exists(folder_->file("2571")));
    QCOMPARE(offered, QStringList{"2570"});
    QCOMPARE(yeartest::fileHash(system()), before);
}

void SystemDatabaseTest::unreadableFileIsToldInTheClerksLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Thai") << 1 << QString::fromUtf8("ผู้ใช้นี้ไม่มีสิทธิ์อ่านไฟล์นี้");
    QTest::newRow("English") << 0 << QString("this user is not allowed to read it");
}

// The reason is the clerk's words, never the system's English: apart from the
// file's path, a Thai message holds no Latin letter and an English one no Thai.
void SystemDatabaseTest::unreadableFileIsToldInTheClerksLanguage() {
    QFETCH(int, language);
    QFETCH(QString, reason);
    QVERIFY(QFile::setPermissions(system(), {}));

    vxtest::PromptScript script;
    script.message("1").message("1");
    {
        vxtest::FilePermissionsBind bound;
        QVERIFY(bound.holds());
        start([&](FrmMain& window) {
            state().LanguageFlag = language;
            window.menuClicked("mnuFileItem", 2);
        });
    }
    QVERIFY(QFile::setPermissions(system(), QFile::ReadOwner | QFile::WriteOwner));

    QVERIFY2(script.finished(), qPrintable(script.report()));
    const PromptRequest& told = script.last();
    QCOMPARE(told.boxKind, int(BoxOk));
    QString words = told.text;
    QVERIFY2(words.contains(reason), qPrintable(words));
    words.remove(QDir::toNativeSeparators(system()));
    const QRegularExpression foreign(language == 1 ? "[A-Za-z]" : "[\\x{0E00}-\\x{0E7F}]");
    QVERIFY2(!words.contains(foreign), qPrintable(words));
}

void SystemDatabaseTest::readOnlyFileLeftInAWriteIsExplained() {
    createYear("2570");
    QVERIFY(cutOffInAWrite(system()));
    const QString journal = system() + "-journal";
    const QByteArray before = yeartest::fileHash(system());
    const QByteArray journalBefore = yeartest::fileHash(journal);
    QVERIFY(QFile::setPermissions(system(), QFile::ReadOwner | QFile::ReadGroup));

    vxtest::PromptScript script;
    script.message("1");
    QStringList offered;
    offeredYears(script, offered);
    bool connected = true;
    bool left = false;
    {
        vxtest::FilePermissionsBind bound;
        QVERIFY(bound.holds());
        start([&](FrmMain& window) {
            connected = SystemConnection().isOpen();
            left = yeartest::fileHash(system()) == before &&
                   yeartest::fileHash(journal) == journalBefore;
            // Allowed to write: the next action takes the write back and lists the years.
            QVERIFY(QFile::setPermissions(system(), QFile::ReadOwner | QFile::WriteOwner));
            window.menuClicked("mnuFileItem", 2);
        });
    }

    QVERIFY2(script.finished(), qPrintable(script.report()));
    const PromptRequest& told = script.shown().first();
    QCOMPARE(told.boxKind, int(BoxOk));
    QVERIFY2(told.thaiText.contains(kReadOnlyThai), qPrintable(told.thaiText));
    QVERIFY2(told.thaiText.contains(kKeepJournalThai), qPrintable(told.thaiText));
    QVERIFY2(!showsEngineText(told), qPrintable(told.englishText));
    QVERIFY2(!showsFailureNumber(told), qPrintable(told.englishText));
    QVERIFY(!connected);
    QVERIFY(left);
    QCOMPARE(offered, QStringList{"2570"});
    QVERIFY(!QFileInfo::exists(journal));
    Db db(system());
    QCOMPARE(db.value("PRAGMA integrity_check").toString(), QString("ok"));
    QCOMPARE(db.value("SELECT count(*) FROM sqlite_master WHERE name = 'Spilled'").toInt(), 0);
}

void SystemDatabaseTest::damagedFileIsToldAgainUntilReplaced() {
    createYear("2570");
    const QString whole = folder_->file("whole.MDB");
    QVERIFY(QFile::copy(system(), whole));
    QVERIFY(QFile::resize(system(), 0));

    vxtest::PromptScript script;
    script.message("6");
    script.message("1", {"2571"}).message("6").message("1");
    script.message("1", {"2571"}).message("1");
    qint64 sizeWhileDamaged = -1;
    start([&](FrmMain& window) {
        window.menuClicked("mnuFileItem", 1);
        sizeWhileDamaged = QFileInfo(system()).size();
        // Put back from a copy: the next action takes it, with no new start.
        QVERIFY(QFile::remove(system()) && QFile::copy(whole, system()));
        window.menuClicked("mnuFileItem", 1);
    });

    QVERIFY2(script.finished(), qPrintable(script.report()));
    for (int told : {0, 2}) {
        QCOMPARE(script.shown().at(told).boxKind, int(BoxYesNo));
        QCOMPARE(script.shown().at(told).thaiText, kDamagedThai);
    }
    QCOMPARE(script.shown().at(3).thaiText, kRefusedThai);
    QCOMPARE(script.last().thaiText, kCreatedThai);
    for (const PromptRequest& shown : script.shown())
        QVERIFY2(!showsFailureNumber(shown), qPrintable(shown.englishText));
    QCOMPARE(sizeWhileDamaged, qint64(0));
    QVERIFY(Db(system()).value(kYears).toString().endsWith("|2571"));
}

void SystemDatabaseTest::fileDamagedWhileRunningIsToldAsAtStart_data() {
    QTest::addColumn<int>("item");             // of the File menu
    QTest::addColumn<bool>("asksForTheYear");  // first, and says after that none was made
    QTest::newRow("New Database") << 1 << true;
    QTest::newRow("Open Database") << 2 << false;
    QTest::newRow("Backup") << 11 << false;
    QTest::newRow("Restore") << 12 << false;
}

// Another program writes over the file's first page while this one runs with
// it open: the action that reads it next tells the clerk in the words of a
// start that finds it so, not in the engine's.
void SystemDatabaseTest::fileDamagedWhileRunningIsToldAsAtStart() {
    QFETCH(int, item);
    QFETCH(bool, asksForTheYear);
    createYear("2570");
    vxtest::PromptScript script;
    if (asksForTheYear) script.message("1", {"2571"});
    script.message("6");
    if (asksForTheYear) script.message("1");
    start([&](FrmMain& window) {
        QVERIFY(SystemConnection().isOpen());
        QFile file(system());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(QByteArray(4096, 'x')) == 4096);
        file.close();
        window.menuClicked("mnuFileItem", item);
    });
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const PromptRequest& told = script.shown().at(asksForTheYear ? 1 : 0);
    QCOMPARE(told.boxKind, int(BoxYesNo));
    QCOMPARE(told.thaiText, kDamagedThai);
    QCOMPARE(told.caption, QString("MESSAGE"));
    if (asksForTheYear) QCOMPARE(script.last().thaiText, kRefusedThai);
}

QTEST_MAIN(SystemDatabaseTest)
#include "tst_systemdatabase.moc"
