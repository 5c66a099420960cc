#include "core/data/dataerror.h"
#include "core/dispatch/windowhost.h"
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yearadmintest.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "years/yearadmin/compaction.h"
#include "years/yearadmin/yearadmin.h"

#include <QDateTime>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace vx;
using yeartest::Db;

namespace {

// The contents QLockFile writes, with the first line (the holder's process id)
// and the host line replaced.
QByteArray lockContents(const QString& path, qint64 pid, const QByteArray& host = {}) {
    QLockFile real(path);
    real.lock();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QList<QByteArray> lines = file.readAll().split('\n');
    real.unlock();
    lines[0] = QByteArray::number(pid);
    if (!host.isEmpty())  // host name, machine id and boot id of another machine
        for (int line = 2; line < qMin<int>(5, lines.size()); ++line)
            lines[line] = host + "-" + QByteArray::number(line);
    return lines.join('\n');
}

qint64 deadPid() {
    QProcess p;
    p.start("true");
    p.waitForFinished(vxtest::kHangMs);
    return p.processId() ? p.processId() : 999999;
}

void writeMarker(const QString& yearFile, const QString& name, const QByteArray& contents,
                 const QDateTime& modified) {
    const QString folder = YearFileMarkerFolder(yearFile);
    QDir().mkpath(folder);
    QFile f(folder + "/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    f.flush();
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

}  // namespace

class YearAdminTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void markerFollowsOpenAndClose();
    void abandonedMarkersDoNotBlock_data();
    void abandonedMarkersDoNotBlock();

    void compactionKeepsEveryRowAndShrinks();
    void compactionRemovesLeftoverSecondFile();
    void compactionRefusedWhileOpenElsewhere();
    void compactionOfMissingFileFailsAndChangesNothing();

    void compactCommandWithoutYearAsksToOpenOne();
    void compactCommandStopsOnCancelOrOpenWindow();
    void compactCommandClosesYearAndReports();
    void compactCommandNotOfferedInAgencyEdition();

    void deleteRefusedOrDeclinedKeepsYearOpen_data();
    void deleteRefusedOrDeclinedKeepsYearOpen();
    void deleteRemovesRowAndClearsState();
    void deleteOfRowRemovedElsewhereClearsStateQuietly();

private:
    void openYear(const QString& year);
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    QString yearFile_;
    int menusDisabled_ = 0;
    bool windowsClose_ = true;
};

void YearAdminTest::init() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>();
    QVERIFY(yeartest::openSystem(*folder_));
    QVERIFY(yeartest::addYear(1, 2556));
    QVERIFY(yeartest::addYear(2, 2557));
    yearFile_ = folder_->file("2557/ZRN_Data.mdb");
    QVERIFY(yeartest::makeYearFile(yearFile_));
    QVERIFY(yeartest::addUser(yearFile_, "BOSS", "BOSSPW", 3));
    QVERIFY(yeartest::addUser(yearFile_, "CLERK", "PW", 1));
    menusDisabled_ = 0;
    windowsClose_ = true;
    SetYearAdminHooks({[this] { return windowsClose_; }, [this] { ++menusDisabled_; }, {}});
}

void YearAdminTest::cleanup() {
    ReleaseYearFileInUse(yearFile_);
    for (QWidget* w : WindowHost::loadedWindows()) delete w;
    QSqlDatabase::removeDatabase(kDataConnection);
    QSqlDatabase::removeDatabase(kSystemConnection);
    SetYearAdminHooks({});
    folder_.reset();
}

// What the main window's year opening leaves behind.
void YearAdminTest::openYear(const QString& user) {
    auto data = QSqlDatabase::addDatabase("QSQLITE", kDataConnection);
    data.setDatabaseName(yearFile_);
    QVERIFY(data.open());
    QVERIFY(MarkYearFileInUse(yearFile_));
    state().CurrentServiceYear = "2557";
    state().YearDbName = "2557";
    state().YearDataFolder = folder_->file("2557");
    state().CurrentUser = user;
    SetStatusPanel("Group", "2557");
    SetStatusPanel("User", user);
    SetStatusPanel("Msg", "ready");
}

void YearAdminTest::markerFollowsOpenAndClose() {
    QVERIFY(!IsYearFileInUse(yearFile_));
    QVERIFY(MarkYearFileInUse(yearFile_));
    QVERIFY(MarkYearFileInUse(yearFile_));
    QVERIFY(IsYearFileInUse(yearFile_));
    QVERIFY(IsYearFileInUse(folder_->file("2557/../2557/ZRN_Data.mdb")));
    QVERIFY(!IsYearFileInUse(folder_->file("2556/ZRN_Data.mdb")));
    ReleaseYearFileInUse(yearFile_);
    QVERIFY(!IsYearFileInUse(yearFile_));
    QVERIFY(!QFileInfo::exists(YearFileMarkerFolder(yearFile_)));
}

void YearAdminTest::abandonedMarkersDoNotBlock_data() {
    QTest::addColumn<bool>("deadHere");
    QTest::addColumn<int>("minutesOld");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("dead process on this host") << true << 0 << false;
    QTest::newRow("other host, refreshed") << false << 1 << true;
    QTest::newRow("other host, silent too long") << false << 11 << false;
}

void YearAdminTest::abandonedMarkersDoNotBlock() {
    QFETCH(bool, deadHere);
    QFETCH(int, minutesOld);
    QFETCH(bool, inUse);
    const QString scratch = folder_->file("scratch.lock");
    const QByteArray contents =
        deadHere ? lockContents(scratch, deadPid()) : lockContents(scratch, 4242, "elsewhere-host");
    writeMarker(yearFile_, "marker.lock", contents,
                QDateTime::currentDateTime().addSecs(-60 * minutesOld));
    QCOMPARE(IsYearFileInUse(yearFile_), inUse);
    QCOMPARE(QFileInfo::exists(YearFileMarkerFolder(yearFile_) + "/marker.lock"), inUse);
}

void YearAdminTest::compactionKeepsEveryRowAndShrinks() {
    {
        Db year(yearFile_);
        const QString filler(2000, 'x');
        QVERIFY(year.exec("BEGIN"));
        for (int i = 0; i < 300; ++i)
            QVERIFY(year.exec("INSERT INTO Doctor (DoctorCode, DoctorName) VALUES (?, ?)",
                              {QString("D%1").arg(i), filler}));
        QVERIFY(year.exec("COMMIT"));
        QVERIFY(year.exec("DELETE FROM Doctor WHERE DoctorCode <> 'D7'"));
    }
    const QStringList before = yeartest::dataDump(yearFile_);
    const qint64 sizeBefore = QFileInfo(yearFile_).size();
    QString error;
    QVERIFY2(CompactYearFile(yearFile_, folder_->file("2557/ZRN_Backup.mdb"), &error),
             qPrintable(error));
    QCOMPARE(yeartest::dataDump(yearFile_), before);
    QVERIFY(QFileInfo(yearFile_).size() < sizeBefore);
    QVERIFY(!QFileInfo::exists(folder_->file("2557/ZRN_Backup.mdb")));
    Db year(yearFile_);
    QCOMPARE(year.value("PRAGMA integrity_check").toString(), QString("ok"));
}

void YearAdminTest::compactionRemovesLeftoverSecondFile() {
    QFile leftover(folder_->file("2557/ZRN_Backup.mdb"));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a file from a failed compaction");
    leftover.close();
    QString error;
    QVERIFY2(CompactYearFile(yearFile_, leftover.fileName(), &error), qPrintable(error));
    QVERIFY(!leftover.exists());
    QCOMPARE(Db(yearFile_).value("SELECT COUNT(*) FROM Users").toInt(), 3);
}

void YearAdminTest::compactionRefusedWhileOpenElsewhere() {
    QVERIFY(MarkYearFileInUse(yearFile_));
    const QByteArray hash = yeartest::fileHash(yearFile_);
    vxtest::PromptScript script;
    script.box("Ok");
    QVERIFY(!CompactDataFile(yearFile_, folder_->file("2557/ZRN_Backup.mdb")));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("Compact"));
    QCOMPARE(script.last().icon, QString("critical"));
    // The error's number, then its text.
    QCOMPARE(script.last().text, QString("There was a problem compacting your database.\n3260"
                                         "The service year's file is open on another "
                                         "workstation."));
    QCOMPARE(yeartest::fileHash(yearFile_), hash);
}

void YearAdminTest::compactionOfMissingFileFailsAndChangesNothing() {
    vxtest::PromptScript script;
    script.box("Ok");
    QVERIFY(
        !CompactDataFile(folder_->file("2556/ZRN_Data.mdb"), folder_->file("2556/ZRN_Backup.mdb")));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text,
             "There was a problem compacting your database.\n3024" +
                 FileNotFoundError(folder_->file("2556/ZRN_Data.mdb")).description());
    QVERIFY(!QFileInfo::exists(folder_->file("2556/ZRN_Data.mdb")));
    QVERIFY(!QFileInfo::exists(folder_->file("2556/ZRN_Backup.mdb")));
}

void YearAdminTest::compactCommandWithoutYearAsksToOpenOne() {
    state().YearDataFolder.clear();
    vxtest::PromptScript script;
    script.box("Ok");
    CompactServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("กรุณาเปิดฐานข้อมูลที่ต้องการกระชับ"));
    QCOMPARE(script.last().caption, QString("ZRN"));
}

void YearAdminTest::compactCommandStopsOnCancelOrOpenWindow() {
    openYear("BOSS");
    {
        vxtest::PromptScript script;
        script.box("Cancel");
        CompactServiceYear();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().buttons, QStringList({"Ok", "Cancel"}));
    }
    auto* child = new QWidget;
    WindowHost::addWindow(child);
    {
        vxtest::PromptScript script;
        script.box("Ok");
        CompactServiceYear();
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    QVERIFY(DataConnection().isOpen());
    QCOMPARE(menusDisabled_, 0);
}

void YearAdminTest::compactCommandClosesYearAndReports() {
    openYear("BOSS");
    vxtest::PromptScript script;
    script.box("Ok").box("Ok");
    CompactServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ระบบทำการกระชับฐานข้อมูลเรียบร้อยแล้ว\n"
                                         " ถ้าต้องการบันทึกข้อมูล กรุณาเปิดฐานข้อมูลใหม่"));
    QVERIFY(!DataConnection().isOpen());
    QVERIFY(!IsYearFileInUse(yearFile_));
    QCOMPARE(menusDisabled_, 1);
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, QString("BOSS"));
    QCOMPARE(Db(yearFile_).value("SELECT COUNT(*) FROM Users WHERE UserName = 'BOSS'").toInt(), 1);
}

void YearAdminTest::compactCommandNotOfferedInAgencyEdition() {
    openYear("BOSS");
    state().EditionCode = kEditionAgency;
    vxtest::PromptScript script;
    script.box("Ok");
    CompactServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().icon, QString("information"));
    QVERIFY(DataConnection().isOpen());
    QCOMPARE(menusDisabled_, 0);
}

void YearAdminTest::deleteRefusedOrDeclinedKeepsYearOpen_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("privilege refused") << "CLERK" << QStringList{"2"};
    QTest::newRow("answered No") << "BOSS" << QStringList{"7"};
    QTest::newRow("window stays open") << "BOSS" << QStringList{"6"};
}

void YearAdminTest::deleteRefusedOrDeclinedKeepsYearOpen() {
    QFETCH(QString, user);
    QFETCH(QStringList, answers);
    openYear(user);
    windowsClose_ = false;
    vxtest::PromptScript script;
    for (const QString& a : answers) script.message(a);
    DeleteServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(Db(folder_->file("ZRN_System.MDB")).value("SELECT COUNT(*) FROM GroupList").toInt(),
             2);
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, user);
    QVERIFY(StatusPanels::text(1).contains("2557"));
    QCOMPARE(menusDisabled_, 0);
}

void YearAdminTest::deleteRemovesRowAndClearsState() {
    openYear("BOSS");
    vxtest::PromptScript script;
    script.message("6").message("1");
    DeleteServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(0).thaiText, QString("คุณจะลบข้อมูลกลุ่มบริษัทจริงหรือ?"));
    QCOMPARE(script.last().englishText, QString("Delete Group Completed "));
    QCOMPARE(Db(folder_->file("ZRN_System.MDB")).column("SELECT DBName FROM GroupList"),
             QStringList{"2556"});
    QVERIFY(QFileInfo::exists(yearFile_));
    QCOMPARE(state().CurrentServiceYear, QString());
    QCOMPARE(state().CurrentUser, QString());
    for (int panel = 1; panel <= 4; ++panel) QVERIFY(!StatusPanels::text(panel).contains("2557"));
    QCOMPARE(menusDisabled_, 1);
    QVERIFY(DataConnection().isOpen());
}

void YearAdminTest::deleteOfRowRemovedElsewhereClearsStateQuietly() {
    openYear("BOSS");
    QVERIFY(
        Db(folder_->file("ZRN_System.MDB")).exec("DELETE FROM GroupList WHERE DBName = '2557'"));
    vxtest::PromptScript script;
    script.message("6");
    DeleteServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().CurrentServiceYear, QString());
    QCOMPARE(menusDisabled_, 1);
}

QTEST_MAIN(YearAdminTest)
#include "tst_yearadmin.moc"
