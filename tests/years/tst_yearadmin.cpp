/*
 * Tests year administration: the in-use marker a workstation leaves beside a year file, compaction
 * of a year file through a copy under a lock, and the compact and delete commands with their
 * effects on shared state, status panels and hooks. init registers years 2556 and 2557, makes the
 * 2557 file with users BOSS and CLERK, and installs hooks that count menu disabling and report
 * whether windows close; cleanup undoes each of these. Several tests act inside a running
 * compaction through SetCompactionStepObserver at named steps such as "locked", "copied" or
 * "waiting", to bring in a second compaction, an open elsewhere or a folder change. PromptScript
 * answers each box or message in the order scripted.
 */
#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/dispatch/windowhost.h"
#include "core/files/workstation.h"
#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/statusbar.h"
#include "support/promptscript.h"
#include "support/restart.h"
#include "support/savingworkstations.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yearadmintest.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "years/serviceyear/openyear.h"
#include "years/yearadmin/compaction.h"
#include "years/yearadmin/yearadmin.h"

#include <QDateTime>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>
#include <QWidget>

#include <future>
#include <thread>

#include <unistd.h>

using namespace vx;
using yeartest::Db;

namespace {

// The contents QLockFile writes, with the first line (the holder's process id)
// and the host line replaced.
QByteArray lockContents(const QString& path, qint64 pid, const QByteArray& host = {}) {
    // Qt writes its real lock contents while the scratch lock is held; they are read back before
    // unlock, which removes the file, so only the text is kept.
    QLockFile real(path);
    real.lock();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QList<QByteArray> lines = file.readAll().split('\n');
    real.unlock();
    // The first line becomes the chosen holder's process id.
    lines[0] = QByteArray::number(pid);
    if (!host.isEmpty())  // host name, machine id and boot id of another machine
        for (int line = 2; line < qMin<int>(5, lines.size()); ++line)
            lines[line] = host + "-" + QByteArray::number(line);
    return lines.join('\n');
}

// A process of this machine that has already ended; 999999 is used when processId() reports 0.
qint64 deadPid() {
    QProcess p;
    p.start("true");
    p.waitForFinished(vxtest::kHangMs);
    return p.processId() ? p.processId() : 999999;
}

void writeMarker(const QString& yearFile, const QString& name, const QByteArray& contents,
                 const QDateTime& modified) {
    // Marker files live in the folder YearFileMarkerFolder gives for the year file, created here
    // if absent.
    const QString folder = YearFileMarkerFolder(yearFile);
    QDir().mkpath(folder);
    QFile f(folder + "/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    // Flushing before setting the time keeps a later write of buffered data from moving the
    // modification time past the one set here.
    f.flush();
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Compared verbatim with the text of the program's boxes, so a change of wording there must be
// made here too.
const QString kLockedThai = QStringLiteral(
    "มีเครื่องอื่นกำลังกระชับหรือบันทึกข้อมูลของปีที่ให้บริการนี้อยู่ "
    "กรุณาลองใหม่อีกครั้งเมื่อเครื่องนั้นทำงานเสร็จแล้ว");
const QString kOpenElsewhereThai = QStringLiteral("ปีที่ให้บริการนี้เปิดใช้อยู่ที่เครื่องอื่น หรือโดยผู้ใช้คนอื่น");

// The compaction's failure box: the reason, then the fixed words and the
// failure's number, each set apart.
QString compactionFailure(const QString& reason, int number) {
    // For example ("x", 3260) gives "x", a blank line, the fixed sentence, then "3260" on its own
    // line.
    return reason + "\n\nThere was a problem compacting your database.\n" + QString::number(number);
}

// A compaction's copy as a crash leaves it: torn, beside its journal.
void leaveTornCopy(const QString& yearFolder) {
    // Both the copy's name and its journal get bytes that are no database.
    for (const QString name : {"ZRN_Backup.mdb", "ZRN_Backup.mdb-journal"}) {
        QFile f(yearFolder + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("torn by a crash");
    }
}

// Files a clerk keeps beside the copy's name that are no compaction's copy.
void leaveOtherBackups(const QString& yearFolder) {
    // Names close to the copy's that the leftover removal must leave, including one in a Backup
    // subfolder.
    for (const QString name :
         {"ZRN_Backup.mdb.bak", "ZRN_Backup (2).mdb", "ZRN_Data.zip", "Backup/ZRN_Backup.mdb"}) {
        QDir().mkpath(QFileInfo(yearFolder + "/" + name).path());
        QFile f(yearFolder + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a backup");
    }
}

// Checks six names in a fixed order, so comparisons with kOtherBackups depend on both lists
// keeping the same order.
QStringList leftInFolder(const QString& yearFolder) {
    QStringList names;
    for (const QString name : {"ZRN_Backup.mdb", "ZRN_Backup.mdb-journal", "ZRN_Backup.mdb.bak",
                               "ZRN_Backup (2).mdb", "ZRN_Data.zip", "Backup/ZRN_Backup.mdb"})
        if (QFileInfo::exists(yearFolder + "/" + name)) names << name;
    return names;
}

const QStringList kOtherBackups = {"ZRN_Backup.mdb.bak", "ZRN_Backup (2).mdb", "ZRN_Data.zip",
                                   "Backup/ZRN_Backup.mdb"};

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
    void compactionRefusedWhileOpenElsewhere_data();
    void compactionRefusedWhileOpenElsewhere();
    void secondCompactionRefusedWhileTheFirstHoldsTheLock();
    void secondCompactionWaitsForTheFirst();
    void compactionRefusedAfterItsCopyRemovesIt();
    void leftoverCopyRemovedWhenTheYearOpens();
    void leftoverCopyStaysWhileTheYearIsLocked();
    void compactionOfMissingFileFailsAndChangesNothing();
    void compactionStaysInTheYearFolderItHolds();
    void leftoversOfALinkedYearFolderStay();

    void compactCommandWithoutYearAsksToOpenOne();
    void compactCommandStopsOnCancelOrOpenWindow();
    void compactCommandClosesYearAndReports();
    void refusedCompactCommandShowsNoYear();
    void compactCommandNotOfferedInAgencyEdition();

    void deleteRefusedOrDeclinedKeepsYearOpen_data();
    void deleteRefusedOrDeclinedKeepsYearOpen();
    void deleteRemovesRowAndClearsState();
    void deleteOfRowRemovedElsewhereClearsStateQuietly();
    void deleteUnderAnotherWorkstationsWriteAsks_data();
    void deleteUnderAnotherWorkstationsWriteAsks();

private:
    void openYear(const QString& year);
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    QString yearFile_;
    // Counts calls of the menu-disabling hook, to tell whether a command closed the year.
    int menusDisabled_ = 0;
    // Returned by the first hook; false makes the program treat open windows as staying open.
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
    // The third hook is left empty.
    SetYearAdminHooks({[this] { return windowsClose_; }, [this] { ++menusDisabled_; }, {}});
}

void YearAdminTest::cleanup() {
    // Releases the marker first, then deletes any window a test added, drops both connections,
    // clears the hooks and restores the default lock wait before the folder goes.
    ReleaseYearFileInUse(yearFile_);
    for (QWidget* w : WindowHost::loadedWindows()) delete w;
    QSqlDatabase::removeDatabase(kDataConnection);
    QSqlDatabase::removeDatabase(kSystemConnection);
    SetYearAdminHooks({});
    SetLockWaitMs(kLockWaitMs);
    folder_.reset();
}

// What the main window's year opening leaves behind.
void YearAdminTest::openYear(const QString& user) {
    // The connection is registered as kDataConnection, the name cleanup removes and
    // DataConnection() is checked against.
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
    // Marking twice is allowed, and a path that reaches the same file through ".." counts as the
    // same file.
    QVERIFY(MarkYearFileInUse(yearFile_));
    QVERIFY(MarkYearFileInUse(yearFile_));
    QVERIFY(IsYearFileInUse(yearFile_));
    QVERIFY(IsYearFileInUse(folder_->file("2557/../2557/ZRN_Data.mdb")));
    QVERIFY(!IsYearFileInUse(folder_->file("2556/ZRN_Data.mdb")));
    ReleaseYearFileInUse(yearFile_);
    QVERIFY(!IsYearFileInUse(yearFile_));
    // Releasing the last mark removes the marker folder itself.
    QVERIFY(!QFileInfo::exists(YearFileMarkerFolder(yearFile_)));
}

void YearAdminTest::abandonedMarkersDoNotBlock_data() {
    // "dead here": a process of this machine that ended; "elsewhere": one of
    // another machine; "running here": the first process of this boot, which
    // runs; "same image": one of a machine installed from the same disk image
    // (this host name and machine id, another boot), running now.
    QTest::addColumn<QString>("holder");
    // Sets the marker's modification time back this many minutes; foreign holders are in use at 1
    // minute and abandoned at 11.
    QTest::addColumn<int>("minutesOld");
    QTest::addColumn<bool>("restarted");  // judged after a power cut and restart
    QTest::addColumn<bool>("inUse");
    QTest::newRow("dead process on this host") << "dead here" << 0 << false << false;
    QTest::newRow("other host, refreshed") << "elsewhere" << 1 << false << true;
    QTest::newRow("other host, silent too long") << "elsewhere" << 11 << false << false;
    QTest::newRow("process on this host, running") << "running here" << 1 << false << true;
    QTest::newRow("process on this host, then a restart") << "running here" << 1 << true << false;
    QTest::newRow("other host, then a restart") << "elsewhere" << 1 << true << true;
    QTest::newRow("same disk image, refreshed") << "same image" << 1 << false << true;
    QTest::newRow("same disk image, silent too long") << "same image" << 11 << false << false;
}

void YearAdminTest::abandonedMarkersDoNotBlock() {
    QFETCH(QString, holder);
    QFETCH(int, minutesOld);
    QFETCH(bool, restarted);
    QFETCH(bool, inUse);
    // Rows judged after a restart are skipped where the restart can't be staged.
    if (restarted && !vxtest::CanRestart()) QSKIP("a restart needs a time namespace: root");
    const QString scratch = folder_->file("scratch.lock");
    // The program's own marks name the holder's workstation on the host's line.
    const auto ownMark = [](const QString& workstation) {
        return "1\nvexmir\n" + workstation.toUtf8() + "\n";
    };
    // Foreign holders use real QLockFile contents with the pid or host lines changed; holders on
    // this machine or its image use the program's own mark.
    const QByteArray contents =
        holder == "dead here"      ? lockContents(scratch, deadPid())
        : holder == "elsewhere"    ? lockContents(scratch, 4242, "elsewhere-host")
        : holder == "running here" ? ownMark(WorkstationId())
                                   : ownMark(vxtest::AnotherBootOfThisMachine());
    writeMarker(yearFile_, "marker.lock", contents,
                QDateTime::currentDateTime().addSecs(-60 * minutesOld));
    // The same check runs either in this process or inside the staged restart.
    const auto judge = [&] { QCOMPARE(IsYearFileInUse(yearFile_), inUse); };
    if (restarted)
        QVERIFY(vxtest::RunRestarted(judge));
    else
        judge();
    // The marker file must stay exactly when the holder counts as in use, so a judgement of
    // abandoned removes it.
    QCOMPARE(QFileInfo::exists(YearFileMarkerFolder(yearFile_) + "/marker.lock"), inUse);
}

void YearAdminTest::compactionKeepsEveryRowAndShrinks() {
    {
        // 300 rows of 2000 characters, then all but D7 deleted, leave many free pages that
        // compaction must give back, so the file has to shrink.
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
    // The copy path is given by the caller and must be gone after a successful compaction.
    QVERIFY2(CompactYearFile(yearFile_, folder_->file("2557/ZRN_Backup.mdb"), &error),
             qPrintable(error));
    QCOMPARE(yeartest::dataDump(yearFile_), before);
    QVERIFY(QFileInfo(yearFile_).size() < sizeBefore);
    QVERIFY(!QFileInfo::exists(folder_->file("2557/ZRN_Backup.mdb")));
    Db year(yearFile_);
    QCOMPARE(year.value("PRAGMA integrity_check").toString(), QString("ok"));
}

void YearAdminTest::compactionRemovesLeftoverSecondFile() {
    const QString folder = folder_->file("2557");
    leaveTornCopy(folder);
    leaveOtherBackups(folder);
    QString error;
    // The torn copy and its journal are removed, while the four look-alike files stay.
    QVERIFY2(CompactYearFile(yearFile_, folder + "/ZRN_Backup.mdb", &error), qPrintable(error));
    QCOMPARE(leftInFolder(folder), kOtherBackups);
    // Three users: the two init adds plus one that the file from makeYearFile already holds.
    QCOMPARE(Db(yearFile_).value("SELECT COUNT(*) FROM Users").toInt(), 3);
}

void YearAdminTest::compactionRefusedWhileOpenElsewhere_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("told");
    QTest::newRow("Thai") << 1 << kOpenElsewhereThai;
    QTest::newRow("English") << 0
                             << "The service year is open at another workstation or by another "
                                "clerk.";
}

void YearAdminTest::compactionRefusedWhileOpenElsewhere() {
    QFETCH(int, language);
    QFETCH(QString, told);
    // 1 selects Thai and 0 English; the flag is set back to 1 right after the call so later tests
    // see Thai.
    state().LanguageFlag = language;
    // A mark made by this very process is enough for the compaction to refuse.
    QVERIFY(MarkYearFileInUse(yearFile_));
    const QByteArray hash = yeartest::fileHash(yearFile_);
    vxtest::PromptScript script;
    script.box("Ok");
    // CompactDataFile shows its own failure box, unlike CompactYearFile, which hands the reason
    // back through its error argument.
    QVERIFY(!CompactDataFile(yearFile_, folder_->file("2557/ZRN_Backup.mdb")));
    state().LanguageFlag = 1;
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("Compact"));
    QCOMPARE(script.last().icon, QString("critical"));
    QCOMPARE(script.last().text, compactionFailure(told, 3260));
    QCOMPARE(yeartest::fileHash(yearFile_), hash);
    QVERIFY(!QFileInfo::exists(folder_->file("2557/ZRN_Backup.mdb")));
}

// Another workstation's compaction of the year begins while the first has
// made its copy: it neither touches that copy nor gets further than the lock,
// and the leftover check of a year being opened leaves the copy too.
void YearAdminTest::secondCompactionRefusedWhileTheFirstHoldsTheLock() {
    const QString copy = folder_->file("2557/ZRN_Backup.mdb");
    const QStringList before = yeartest::dataDump(yearFile_);
    vxtest::PromptScript script;
    script.box("Ok");
    bool acted = false;
    // Runs inside the first compaction once its copy exists; acted keeps it to a single run, since
    // the nested calls below may reach the observer too.
    SetCompactionStepObserver([&](const QString& step) {
        if (step != "copied" || acted) return;
        acted = true;
        const QByteArray copied = yeartest::fileHash(copy);
        QVERIFY(!copied.isEmpty());
        // While the first holds the lock, neither a second compaction nor the leftover removal may
        // go on, and the copy's bytes stay as they were.
        QVERIFY(!CompactDataFile(yearFile_, copy));
        QVERIFY(!RemoveLeftoverCompactionCopy(folder_->file("2557")));
        QCOMPARE(yeartest::fileHash(copy), copied);
    });
    QString error;
    const bool compacted = CompactYearFile(yearFile_, copy, &error);
    SetCompactionStepObserver({});
    QVERIFY2(compacted, qPrintable(error));
    QVERIFY(acted);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The nested compaction's box gives the locked reason, not the open-elsewhere one.
    QCOMPARE(script.last().text, compactionFailure(kLockedThai, 3260));
    QCOMPARE(yeartest::dataDump(yearFile_), before);
    QVERIFY(!QFileInfo::exists(copy));
}

// A second compaction that asks for the lock while the first holds it waits
// for it, then compacts the file the first put in place.
void YearAdminTest::secondCompactionWaitsForTheFirst() {
    const QString copy = folder_->file("2557/ZRN_Backup.mdb");
    const QStringList before = yeartest::dataDump(yearFile_);
    // The second compaction runs on its own thread, so the observer tells the two apart by thread
    // id.
    const std::thread::id firstThread = std::this_thread::get_id();
    std::promise<void> secondAsked;
    std::future<void> asked = secondAsked.get_future();
    std::thread second;
    bool secondCompacted = false;
    QString secondError;
    SetCompactionStepObserver([&](const QString& step) {
        if (std::this_thread::get_id() != firstThread) {
            // The second thread reports "waiting" when it asks for the lock the first holds, which
            // fulfils the promise.
            if (step == "waiting") secondAsked.set_value();
            return;
        }
        // At "locked" the first starts the second once, since joinable() is true after that, then
        // blocks until the second is waiting or kHangMs passes.
        if (step != "locked" || second.joinable()) return;
        second =
            std::thread([&] { secondCompacted = CompactYearFile(yearFile_, copy, &secondError); });
        QVERIFY(asked.wait_for(std::chrono::milliseconds(vxtest::kHangMs)) ==
                std::future_status::ready);
    });
    QString error;
    const bool compacted = CompactYearFile(yearFile_, copy, &error);
    // Joined before the observer is cleared, because the second thread still calls it and uses
    // locals captured by reference.
    if (second.joinable()) second.join();
    SetCompactionStepObserver({});
    QVERIFY2(compacted, qPrintable(error));
    QVERIFY2(secondCompacted, qPrintable(secondError));
    QCOMPARE(yeartest::dataDump(yearFile_), before);
    QCOMPARE(Db(yearFile_).value("PRAGMA integrity_check").toString(), QString("ok"));
    QVERIFY(!QFileInfo::exists(copy));
}

// The year was opened elsewhere while the copy was made: the compaction is
// refused and takes its copy with it.
void YearAdminTest::compactionRefusedAfterItsCopyRemovesIt() {
    const QString copy = folder_->file("2557/ZRN_Backup.mdb");
    const QByteArray hash = yeartest::fileHash(yearFile_);
    SetCompactionStepObserver([&](const QString& step) {
        if (step != "copied") return;
        QVERIFY(QFileInfo::exists(copy));
        // Marking the year in use after the copy exists makes the compaction refuse at its later
        // check.
        QVERIFY(MarkYearFileInUse(yearFile_));
    });
    QString error;
    const bool compacted = CompactYearFile(yearFile_, copy, &error);
    SetCompactionStepObserver({});
    QVERIFY(!compacted);
    QCOMPARE(error, kOpenElsewhereThai);
    QCOMPARE(yeartest::fileHash(yearFile_), hash);
    // The refused compaction removes its own copy and journal, leaving none of the six names.
    QCOMPARE(leftInFolder(folder_->file("2557")), QStringList());
}

void YearAdminTest::leftoverCopyRemovedWhenTheYearOpens() {
    const QString folder = folder_->file("2557");
    leaveTornCopy(folder);
    leaveOtherBackups(folder);
    vxtest::PromptScript script;
    // Opening the year removes the torn copy without showing any prompt, while the look-alike
    // files stay.
    QVERIFY(OpenYearConnection("2557"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(leftInFolder(folder), kOtherBackups);
}

// A save elsewhere holds the year's write lock, as a compaction would: the
// copy stays until the lock can be taken.
void YearAdminTest::leftoverCopyStaysWhileTheYearIsLocked() {
    const QString folder = folder_->file("2557");
    leaveTornCopy(folder);
    {
        // Holds the year's write lock only until the end of this scope; while it does, the
        // leftover removal returns false and deletes nothing.
        vxtest::HoldingWorkstation other(yearFile_);
        QVERIFY(!RemoveLeftoverCompactionCopy(folder));
        QCOMPARE(leftInFolder(folder), QStringList({"ZRN_Backup.mdb", "ZRN_Backup.mdb-journal"}));
    }
    QVERIFY(RemoveLeftoverCompactionCopy(folder));
    QCOMPARE(leftInFolder(folder), QStringList());
    // A year folder with no year file gives true with nothing to remove.
    QVERIFY(RemoveLeftoverCompactionCopy(folder_->file("2556")));  // no year file, no copy
}

// Another clerk moves the year folder away and puts a link to a folder of
// theirs in its name, holding files of the names the program removes there:
// neither this process's in-use mark nor a leftover compaction copy is removed
// through the link.
void YearAdminTest::leftoversOfALinkedYearFolderStay() {
    if (::geteuid() != 0) QSKIP("giving the link another clerk's owner needs root");
    const QString folder = folder_->file("2557");
    QVERIFY(MarkYearFileInUse(yearFile_));
    // Exactly one mark exists, and its name is planted below in the other folder.
    const QStringList marks = QDir(YearFileMarkerFolder(yearFile_)).entryList(QDir::Files);
    QCOMPARE(marks.size(), 1);
    QTemporaryDir outside;
    QVERIFY(QDir(outside.path()).mkpath("ZRN_Data.inuse"));
    const QStringList planted = {"ZRN_Data.mdb", "ZRN_Backup.mdb",
                                 "ZRN_Data.inuse/" + marks.first()};
    for (const QString& name : planted) {
        QFile canary(outside.filePath(name));
        QVERIFY(canary.open(QIODevice::WriteOnly) && canary.write("canary") == 6);
    }
    QVERIFY(QDir().rename(folder, folder + ".aside"));
    QVERIFY(QFile::link(outside.path(), folder));
    // The link must belong to another owner; moving the folder aside and linking another folder in
    // its place is undone at the end of the test.
    QVERIFY(::lchown(QFile::encodeName(folder).constData(), 61001, 61001) == 0);
    // Neither releasing the mark nor the leftover removal may delete the planted files reached
    // through the link.
    ReleaseYearFileInUse(yearFile_);
    QVERIFY(!RemoveLeftoverCompactionCopy(folder));
    for (const QString& name : planted)
        QVERIFY2(QFileInfo::exists(outside.filePath(name)), qPrintable(name));
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().rename(folder + ".aside", folder));
}

// Another clerk moves the year folder away once the compaction holds the lock
// and puts a link to a folder of theirs in its name: the compaction goes on in
// the folder it holds, and nothing in the other folder is read or replaced.
void YearAdminTest::compactionStaysInTheYearFolderItHolds() {
    const QStringList before = yeartest::dataDump(yearFile_);
    QTemporaryDir outside;
    for (const QString name : {"ZRN_Data.mdb", "ZRN_Backup.mdb"}) {
        QFile canary(outside.filePath(name));
        QVERIFY(canary.open(QIODevice::WriteOnly) && canary.write("canary") == 6);
    }
    const QString year = folder_->file("2557");
    SetCompactionStepObserver([&](const QString& step) {
        // Once the lock is held, the year folder is moved aside and a link to the other folder
        // takes its name.
        if (step != "locked") return;
        QVERIFY(QDir().rename(year, year + ".moved"));
        QVERIFY(QFile::link(outside.path(), year));
    });
    QString error;
    const bool compacted = CompactYearFile(yearFile_, folder_->file("2557/ZRN_Backup.mdb"), &error);
    SetCompactionStepObserver({});
    QVERIFY2(compacted, qPrintable(error));
    for (const QString name : {"ZRN_Data.mdb", "ZRN_Backup.mdb"}) {
        QFile canary(outside.filePath(name));
        QVERIFY(canary.open(QIODevice::ReadOnly));
        QCOMPARE(canary.readAll(), QByteArray("canary"));
    }
    // The compacted file is the one in the moved folder, with its data unchanged and no copy left.
    QCOMPARE(yeartest::dataDump(year + ".moved/ZRN_Data.mdb"), before);
    QVERIFY(!QFileInfo::exists(year + ".moved/ZRN_Backup.mdb"));
}

void YearAdminTest::compactionOfMissingFileFailsAndChangesNothing() {
    vxtest::PromptScript script;
    script.box("Ok");
    // Year 2556 has no file, so the compaction fails with the file-not-found reason and creates
    // neither file.
    QVERIFY(
        !CompactDataFile(folder_->file("2556/ZRN_Data.mdb"), folder_->file("2556/ZRN_Backup.mdb")));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text,
             compactionFailure(FileNotFoundError(folder_->file("2556/ZRN_Data.mdb")).description(),
                               3024));
    QVERIFY(!QFileInfo::exists(folder_->file("2556/ZRN_Data.mdb")));
    QVERIFY(!QFileInfo::exists(folder_->file("2556/ZRN_Backup.mdb")));
}

void YearAdminTest::compactCommandWithoutYearAsksToOpenOne() {
    // With no year data folder, the command asks for a year to be opened and does nothing else.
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
        // Cancel on the Ok/Cancel question stops the command.
        script.box("Cancel");
        CompactServiceYear();
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().buttons, QStringList({"Ok", "Cancel"}));
    }
    auto* child = new QWidget;
    // With a window open the command stops after one box, leaving the year open and the menus as
    // they were.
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
    // Two boxes: the question and the completion report.
    script.box("Ok").box("Ok");
    CompactServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ระบบทำการกระชับฐานข้อมูลเรียบร้อยแล้ว\n"
                                         " ถ้าต้องการบันทึกข้อมูล กรุณาเปิดฐานข้อมูลใหม่"));
    QVERIFY(!DataConnection().isOpen());
    QVERIFY(!IsYearFileInUse(yearFile_));
    QCOMPARE(menusDisabled_, 1);
    // A completed compaction keeps the year and user in state for reopening, though the connection
    // is closed and the mark released.
    QCOMPARE(state().CurrentServiceYear, QString("2557"));
    QCOMPARE(state().CurrentUser, QString("BOSS"));
    QCOMPARE(Db(yearFile_).value("SELECT COUNT(*) FROM Users WHERE UserName = 'BOSS'").toInt(), 1);
}

// The refused compaction closed the year as a completed one does, and tells
// nothing of opening it again: the window shows neither year nor user.
void YearAdminTest::refusedCompactCommandShowsNoYear() {
    openYear("BOSS");
    // A fresh foreign marker makes the year open elsewhere, so the command is refused after the
    // year was closed.
    writeMarker(yearFile_, "marker.lock",
                lockContents(folder_->file("scratch.lock"), 4242, "elsewhere-host"),
                QDateTime::currentDateTime());
    const QByteArray hash = yeartest::fileHash(yearFile_);
    vxtest::PromptScript script;
    script.box("Ok").box("Ok");
    CompactServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, compactionFailure(kOpenElsewhereThai, 3260));
    QCOMPARE(yeartest::fileHash(yearFile_), hash);
    QVERIFY(!DataConnection().isOpen());
    QCOMPARE(menusDisabled_, 1);
    QVERIFY(state().CurrentServiceYear.isEmpty());
    QVERIFY(state().CurrentUser.isEmpty());
    // Panels 1 and 3 are the ones that showed the year and the user.
    QVERIFY2(!StatusPanels::text(1).contains("2557"), qPrintable(StatusPanels::text(1)));
    QVERIFY2(!StatusPanels::text(3).contains("BOSS"), qPrintable(StatusPanels::text(3)));
}

void YearAdminTest::compactCommandNotOfferedInAgencyEdition() {
    openYear("BOSS");
    // The agency edition shows only an information box and leaves the year open.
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
    // Each row gives the user and the message answers, in order; the row names say what each
    // answer means.
    QTest::newRow("privilege refused") << "CLERK" << QStringList{"2"};
    QTest::newRow("answered No") << "BOSS" << QStringList{"7"};
    QTest::newRow("window stays open") << "BOSS" << QStringList{"6"};
}

void YearAdminTest::deleteRefusedOrDeclinedKeepsYearOpen() {
    QFETCH(QString, user);
    QFETCH(QStringList, answers);
    openYear(user);
    // The hook reports windows as staying open.
    windowsClose_ = false;
    vxtest::PromptScript script;
    for (const QString& a : answers) script.message(a);
    DeleteServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Both years stay in GroupList.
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
    // Answers the question and then the completion message.
    script.message("6").message("1");
    DeleteServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(0).thaiText, QString("คุณจะลบข้อมูลกลุ่มบริษัทจริงหรือ?"));
    QCOMPARE(script.last().englishText, QString("Delete Group Completed "));
    QCOMPARE(Db(folder_->file("ZRN_System.MDB")).column("SELECT DBName FROM GroupList"),
             QStringList{"2556"});
    // Only the GroupList row goes; the year file stays on disk and the data connection stays open.
    QVERIFY(QFileInfo::exists(yearFile_));
    QCOMPARE(state().CurrentServiceYear, QString());
    QCOMPARE(state().CurrentUser, QString());
    for (int panel = 1; panel <= 4; ++panel) QVERIFY(!StatusPanels::text(panel).contains("2557"));
    QCOMPARE(menusDisabled_, 1);
    QVERIFY(DataConnection().isOpen());
}

void YearAdminTest::deleteOfRowRemovedElsewhereClearsStateQuietly() {
    openYear("BOSS");
    // The row is deleted through another connection first, so the command finds nothing to delete
    // yet still clears state.
    QVERIFY(
        Db(folder_->file("ZRN_System.MDB")).exec("DELETE FROM GroupList WHERE DBName = '2557'"));
    vxtest::PromptScript script;
    script.message("6");
    DeleteServiceYear();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(state().CurrentServiceYear, QString());
    QCOMPARE(menusDisabled_, 1);
}

void YearAdminTest::deleteUnderAnotherWorkstationsWriteAsks_data() {
    QTest::addColumn<bool>("retry");
    QTest::newRow("No") << false;
    QTest::newRow("Yes once the write ended") << true;
}

// Another workstation writes the year list: the removal asks, as a save does.
// No leaves the year listed and open; Yes removes it once the write is over.
// Either way the wait's word leaves the status bar with the answer.
void YearAdminTest::deleteUnderAnotherWorkstationsWriteAsks() {
    QFETCH(bool, retry);
    openYear("BOSS");
    QSqlDatabase system = SystemConnection();
    // Reopened with a 20 ms busy timeout, so the other connection's write lock gives a prompt
    // quickly instead of a long wait.
    system.close();
    system.setConnectOptions("QSQLITE_BUSY_TIMEOUT=20");
    QVERIFY(system.open());
    auto other = std::make_unique<Db>(folder_->file("ZRN_System.MDB"));
    // BEGIN IMMEDIATE takes the write lock on the system file and holds it until other is reset.
    QVERIFY(other->exec("BEGIN IMMEDIATE"));

    vxtest::PromptScript script;
    script.message("6");
    QString statusWhileAsked;
    // The second message is the retry question; while it shows, panel 2 is read, and for Yes the
    // lock is released so the retry can succeed.
    script.message(retry ? "6" : "7").whenShown([&] {
        statusWhileAsked = StatusPanels::text(2);
        if (retry) other.reset();
    });
    // Only after a retry does a completion message follow.
    if (retry) script.message("1");
    DeleteServiceYear();
    // In the No case the lock is still held here and is released now.
    other.reset();

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(1).boxKind, int(BoxYesNo));
    QCOMPARE(script.shown().at(1).englishText,
             QString("Record  is in use by another user. Cannot Lock. Retry?"));
    QCOMPARE(statusWhileAsked, state().MsgLocking.thai);
    // Once answered, panel 2 is empty again.
    QCOMPARE(StatusPanels::text(2), QString());
    QCOMPARE(Db(folder_->file("ZRN_System.MDB")).column("SELECT DBName FROM GroupList"),
             retry ? QStringList{"2556"} : (QStringList{"2556", "2557"}));
    if (retry) QCOMPARE(script.last().englishText, QString("Delete Group Completed "));
    QCOMPARE(state().CurrentServiceYear, retry ? QString() : QString("2557"));
    QCOMPARE(state().CurrentUser, retry ? QString() : QString("BOSS"));
    QCOMPARE(menusDisabled_, retry ? 1 : 0);
}

QTEST_MAIN(YearAdminTest)
#include "tst_yearadmin.moc"
