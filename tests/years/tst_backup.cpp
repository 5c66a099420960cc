/*
 * Drives year backup and restore end to end through the dialogs: each test builds a fresh program
 * folder with three years and a filled 2557 year file, scripts the dialog, login and message boxes
 * with PromptScript, then checks what was shown and which files ended up where. Helpers read zip
 * entries, build hostile archives with Python's zipfile or the zip tool, and list folders
 * including hidden entries. The same executable also runs as a child: main recognises
 * kKilledBackupArgument and calls runKilledBackup, which starts a backup and ends abruptly after a
 * named step so the next backup's clean-up can be checked. init, cleanup and backupYear share
 * folder_, yearFile_ and backups_.
 */
#include "backupdialog.h"
#include "core/files/filewait.h"
#include "core/files/workstation.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "exchange/transfer/workowner.h"
#include "support/promptscript.h"
#include "support/restart.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yearadmintest.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "years/yearadmin/backupfiles.h"
#include "years/yearadmin/compaction.h"
#include "years/yearadmin/frmbackup.h"
#include "years/yearadmin/yearadmin.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <optional>

using namespace vx;
using yeartest::Db;
using yeartest::press;

namespace {

// Names come in archive order; an archive that cannot be opened gives an empty list, which fails
// the caller's comparison instead of crashing.
QStringList zipEntries(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    QStringList names;
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, i, 0));
    // The archive was opened read-only, so discarding closes it with nothing to write.
    zip_discard(archive);
    return names;
}

// True only when the program ends normally with exit code 0 within kHangMs; a program that never
// starts also fails the wait. On failure its stderr goes to the log.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(vxtest::kHangMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A zip made by Python's zipfile: entries name, file, name, file ...
bool pythonZip(const QString& zip, bool stored, const QStringList& entries) {
    // Arguments after the zip path and method come in pairs, argv[i] the name stored and argv[i+1]
    // the file read, so one file can be stored under any name, two names differing only in case
    // included.
    const QString script = QStringLiteral(
        "import sys, zipfile, warnings\n"
        "warnings.simplefilter('ignore')\n"
        "method = zipfile.ZIP_STORED if sys.argv[2] == 'stored' else zipfile.ZIP_DEFLATED\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', method) as z:\n"
        "    for i in range(3, len(sys.argv), 2): z.write(sys.argv[i + 1], sys.argv[i])\n");
    return run("python3", QStringList{"-c", script, zip, stored ? "stored" : "deflated"} + entries);
}

// Permission bits with setuid, setgid and sticky, e.g. a folder of mode 040700 gives 0700. A
// failed stat leaves info zeroed, so the result reads 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Creates or truncates the file; a failed open returns from this helper only, through QVERIFY.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every entry, hidden ones such as .owner and .staging-1 included, sorted by name so listings
// compare as whole lists.
QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// Marks a run of this program as the killed-backup child; main also requires exactly six
// arguments.
const char* const kKilledBackupArgument = "--killed-backup";

// The test program started again as a clerk's backup of year 2557 from the
// program folder into the backup folder, ended at once without any clean-up,
// as a kill ends it, once the step named is done. Exit code 0: it ended there.
int runKilledBackup(int argc, char** argv) {
    // The arguments are [1] the flag, [2] the program folder, [3] the chosen backup folder, [4]
    // the step to end after, and [5] "compressed" or "plain".
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString program = args[2];
    InitMessages();
    InitGlobals(QStringLiteral("ZRN44HN"), program);
    // Opened under kSystemConnection, the name the dialog code looks up, before the dialog starts;
    // code 2 tells the parent it could not open.
    auto system = QSqlDatabase::addDatabase("QSQLITE", kSystemConnection);
    system.setDatabaseName(program + "/ZRN_System.MDB");
    if (!system.open()) return 2;
    const QString step = args[4];
    // _exit skips destructors, atexit handlers and Qt shutdown, so work folders and marks stay as
    // a kill would leave them; exit code 0 tells the parent the step was reached.
    SetBackupStepObserver([&](const QString& done) {
        if (done == step) ::_exit(0);
    });
    vxtest::PromptScript script;
    script.dialog(press("2557", args[3], args[5] == "compressed"))
        .message("1", {"boss", "bosspw"})
        .box("Ok");
    OpenBackupDialog(program + "/");
    // Getting here means the step was never reported, and 3 fails the parent's exit-code check.
    return 3;
}

}  // namespace

class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backupFoldersAreNumbered();
    void lastFreeNumberAndFullSeries();
    void yearOfBackupFolder_data();
    void yearOfBackupFolder();

    void dialogLoadsYearsAndLayout();
    void folderListShowsCurrentFolder();
    void okWithoutYearAsksForOne_data();
    void okWithoutYearAsksForOne();
    void backupOfYearWithoutDataMakesNoFolder();

    void backupAndRestoreRoundTrip_data();
    void backupAndRestoreRoundTrip();
    void backupIsSnapshotWhileAnotherWriterIsBusy();
    void restoreIntoYearWithoutDataUsesBackupsUsers();
    void restorePrefersPlainFileOverZip();

    void restoreRefusedWhileYearInUse_data();
    void restoreRefusedWhileYearInUse();
    void thingsPlantedAmongTheMarksAreNoUse_data();
    void thingsPlantedAmongTheMarksAreNoUse();
    void agencyRestoreChangesNothing();
    void restoreFromParentFolderFindsNoFile();
    void restoreRefusalsKeepCurrentFile_data();
    void restoreRefusalsKeepCurrentFile();
    void restoreOfCurrentFileBefore2548IsLeftAlone();
    void hostileRestoreFilesAreRefusedBeforeAnyQuestion_data();
    void hostileRestoreFilesAreRefusedBeforeAnyQuestion();
    void exactEntryNameWinsOverCaseVariant();

    void backupAsksForTheRestoreLogin();
    void failedBackupLeavesNoFolder();
    void killedBackupsLeftoversGoAtTheNextBackup_data();
    void killedBackupsLeftoversGoAtTheNextBackup();
    void leftoversOfLiveOrOtherBackupsStay();
    void workFoldersNameTheirOwnerAndArePrivate();
    void agencyBackupPointsToTheServer();

private:
    // Backs up 2557 into backups_ as BOSS through the dialog and returns backups_/Backup_2557_001,
    // or an empty string unless the last message is the one it treats as success; callers rely on
    // backups_ being empty, so the number is 001.
    QString backupYear(bool compressed);
    // A fresh program folder per test, made in init and released in cleanup.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    // 2557's data file, the file most tests change, back up and compare.
    QString yearFile_;
    QString backups_;
};

void BackupTest::initTestCase() {
    // File waits pause only 1 ms, keeping tests that meet a busy file quick.
    SetFileWaitPauses(std::chrono::milliseconds(1));
}

void BackupTest::init() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>();
    QVERIFY(yeartest::openSystem(*folder_));
    // Three years are registered, but only 2557 gets a data file, so 2547 and 2556 are years
    // without data.
    QVERIFY(yeartest::addYear(1, 2547));
    QVERIFY(yeartest::addYear(2, 2556));
    QVERIFY(yeartest::addYear(3, 2557));
    yearFile_ = folder_->file("2557/ZRN_Data.mdb");
    QVERIFY(yeartest::makeYearFile(yearFile_));
    // BOSS at level 3 may back up and restore; CLERK at level 1 is refused, as
    // backupAsksForTheRestoreLogin shows.
    QVERIFY(yeartest::addUser(yearFile_, "BOSS", "BOSSPW", 3));
    QVERIFY(yeartest::addUser(yearFile_, "CLERK", "PW", 1));
    // One Doctor row, so deleting it makes the dump differ from a backup's.
    QVERIFY(Db(yearFile_).exec("INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'ก')"));
    backups_ = folder_->file("backups");
    QDir().mkpath(backups_);
}

void BackupTest::cleanup() {
    // Drops any in-use mark a test left on 2557 before its folder is removed.
    ReleaseYearFileInUse(yearFile_);
    // Removed each time so the next init can add the connection under the same name.
    QSqlDatabase::removeDatabase(kSystemConnection);
    folder_.reset();
}

QString BackupTest::backupYear(bool compressed) {
    vxtest::PromptScript script;
    // Order of prompts: the dialog, the login answered with button "1" and the two fields, then
    // the closing box.
    script.dialog(press("2557", backups_, compressed)).message("1", {"boss", "bosspw"}).box("Ok");
    OpenBackupDialog(folder_->path() + "/");
    // An unfinished script is only logged; the empty return then fails the caller.
    if (!script.finished()) qWarning("%s", qPrintable(script.report()));
    if (script.last().text != "สำรองข้อมูลเรียบร้อยแล้ว") return {};
    return backups_ + "/Backup_2557_001";
}

// NewBackupFolder takes the lowest free number for the year, with or without a trailing slash on
// the chosen folder: once 001 to 003 exist and 002 is removed, 002 comes next. A year naming a
// parent folder gives an invalid result.
void BackupTest::backupFoldersAreNumbered() {
    const auto made = [this](const QString& chosen, const QString& year) {
        return NewBackupFolder(chosen, year).path;
    };
    QCOMPARE(made(backups_, "2557"), backups_ + "/Backup_2557_001/");
    QCOMPARE(made(backups_ + "/", "2557"), backups_ + "/Backup_2557_002/");
    QCOMPARE(made(backups_, "2557"), backups_ + "/Backup_2557_003/");
    QCOMPARE(made(backups_, "2556"), backups_ + "/Backup_2556_001/");
    QVERIFY(QDir(backups_ + "/Backup_2557_002").removeRecursively());
    QCOMPARE(made(backups_, "2557"), backups_ + "/Backup_2557_002/");
    QVERIFY(!NewBackupFolder(backups_, "../2557").isValid());
}

// With 001 to 999 taken, the number wraps to 000; the first call takes it, and then nothing is
// free.
void BackupTest::lastFreeNumberAndFullSeries() {
    for (int n = 1; n <= 999; ++n)
        QVERIFY(QDir(backups_).mkdir(QString("Backup_2557_%1").arg(n, 3, 10, QChar('0'))));
    QCOMPARE(NewBackupFolder(backups_, "2557").path, backups_ + "/Backup_2557_000/");
    QVERIFY(!NewBackupFolder(backups_, "2557").isValid());
}

void BackupTest::yearOfBackupFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("year");
    // Only Backup_<year>_<three digits> yields a year, with or without a trailing separator; any
    // other name gives an empty string.
    QTest::newRow("numbered") << "/x/Backup_2557_003"
                              << "2557";
    QTest::newRow("trailing separator") << "/x/Backup_2547_120/"
                                        << "2547";
    QTest::newRow("other name") << "/x/my copies"
                                << "";
    QTest::newRow("not three digits") << "/x/Backup_2557_3"
                                      << "";
}

void BackupTest::yearOfBackupFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, year);
    QCOMPARE(YearOfBackupFolder(folder), year);
}

// The restore dialog lists the three years in order, hides the compression frame, puts OK and
// Cancel on one line, and leaves exchange slots 1 and 2 empty.
void BackupTest::dialogLoadsYearsAndLayout() {
    QStringList years;
    bool frameHidden = false;
    int okTop = 0, cancelTop = 0;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        auto* list = d->findChild<QComboBox*>("editGroupList");
        for (int i = 0; i < list->count(); ++i) years << list->itemText(i);
        frameHidden = d->findChild<QGroupBox*>("FrameCompress")->isHidden();
        okTop = d->findChild<QPushButton*>("btnOk")->y();
        cancelTop = d->findChild<QPushButton*>("btnCancel")->y();
        // A failing check inside the lambda returns from the lambda only; the dialog still closes
        // and script.finished reports it.
        QCOMPARE(d->windowTitle(), QString("นำข้อมูลที่สำรองไว้มาใช้"));
    });
    ExchangeSlot(3) = "untouched";
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(years, QStringList({"2547", "2556", "2557"}));
    QVERIFY(frameHidden);
    QCOMPARE(okTop, cancelTop);
    QCOMPARE(ExchangeSlot(1).toString(), QString());
    QCOMPARE(ExchangeSlot(2).toString(), QString());
}

void BackupTest::folderListShowsCurrentFolder() {
    // Forty folders come before the start folder once its parent has been read.
    const QString parent = folder_->file("drive");
    // a01 to a40 sort before zz, so the start folder is row 41 of its parent and begins out of
    // view unless the tree scrolls to it.
    for (int i = 1; i <= 40; ++i)
        QVERIFY(QDir().mkpath(parent + QString("/a%1").arg(i, 2, 10, QChar('0'))));
    const QString start = parent + "/zz";
    QVERIFY(QDir().mkpath(start));
    const QString before = QDir::currentPath();
    // The dialog starts in the process's current folder; the old one is set back right after the
    // dialog, before any check can return early.
    QVERIFY(QDir::setCurrent(start));
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        auto* list = d->findChild<QTreeView*>("Directory");
        QCOMPARE(d->findChild<QLabel*>("editPath")->text(), start);
        const QModelIndex current = list->currentIndex();
        // The folder model fills in the background, hence the timed waits.
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(current.parent()), 41, vxtest::kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            list->viewport()->rect().contains(list->visualRect(list->currentIndex())),
            vxtest::kHangMs);
    });
    OpenBackupDialog(folder_->path() + "/");
    QDir::setCurrent(before);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void BackupTest::okWithoutYearAsksForOne_data() {
    QTest::addColumn<bool>("restore");
    QTest::newRow("backup") << false;
    QTest::newRow("restore") << true;
}

// With an empty year, findText gives -1 and the combo box is left with nothing chosen; OK then
// shows the same information box in both dialogs and does nothing else.
void BackupTest::okWithoutYearAsksForOne() {
    QFETCH(bool, restore);
    vxtest::PromptScript script;
    script.dialog(press("", backups_)).box("Ok");
    restore ? OpenRestoreDialog(folder_->path() + "/") : OpenBackupDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("กรุณาเลือกปีการใช้บริการ"));
    QCOMPARE(script.last().caption, QString("Back Up"));
    QCOMPARE(script.last().icon, QString("information"));
}

// 2556 is registered but has no data file, so the backup stops with an error box before any folder
// is numbered.
void BackupTest::backupOfYearWithoutDataMakesNoFolder() {
    vxtest::PromptScript script;
    script.dialog(press("2556", backups_)).box("Ok");
    OpenBackupDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ไม่มีข้อมูลในปีใช้บริการที่เลือก"));
    QCOMPARE(script.last().icon, QString("critical"));
    QVERIFY(QDir(backups_).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void BackupTest::backupAndRestoreRoundTrip_data() {
    QTest::addColumn<bool>("compressed");
    QTest::newRow("zip") << true;
    QTest::newRow("plain file") << false;
}

// The backup holds exactly one file for the chosen form, and a zip holds only ZRN_Data.mdb. After
// the year is changed, restoring as BOSS asks to replace it (the third prompt), brings back the
// earlier dump and leaves no work files beside the year file.
void BackupTest::backupAndRestoreRoundTrip() {
    QFETCH(bool, compressed);
    const QStringList backedUp = yeartest::dataDump(yearFile_);
    const QString backup = backupYear(compressed);
    QVERIFY(!backup.isEmpty());
    QCOMPARE(QDir(backup).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{compressed ? "ZRN_Data.zip" : "ZRN_Data.mdb"});
    if (compressed) QCOMPARE(zipEntries(backup + "/ZRN_Data.zip"), QStringList{"ZRN_Data.mdb"});

    QVERIFY(Db(yearFile_).exec("DELETE FROM Doctor"));
    QVERIFY(yeartest::dataDump(yearFile_) != backedUp);

    vxtest::PromptScript script;
    script.dialog(press("2557", backup)).message("1", {"boss", "bosspw"}).box("Ok").box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(2).text,
             QString("มีข้อมูลกลุ่มปีการใช้บริการอยู่แล้ว\nต้องการแทนที่ข้อมูลนั้นหรือไม่?"));
    QCOMPARE(script.last().text, QString("นำข้อมูลที่สำรองไว้ขึ้นมาใช้เรียบร้อยแล้ว"));
    QCOMPARE(yeartest::dataDump(yearFile_), backedUp);
    QCOMPARE(QDir(folder_->file("2557"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"ZRN_Data.mdb"});
}

// A writer holds an IMMEDIATE transaction with an uncommitted row while the backup runs; the copy
// must still be made and hold only committed data, so D2 is absent.
void BackupTest::backupIsSnapshotWhileAnotherWriterIsBusy() {
    const QStringList committed = yeartest::dataDump(yearFile_);
    Db writer(yearFile_);
    QVERIFY(writer.exec("BEGIN IMMEDIATE"));
    QVERIFY(writer.exec("INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D2', 'half')"));
    const BackupFolder folder = NewBackupFolder(backups_, "2557");
    QString error;
    QVERIFY2(BackupYearFile(yearFile_, folder, false, &error), qPrintable(error));
    QVERIFY(writer.exec("COMMIT"));
    QCOMPARE(yeartest::dataDump(folder.path + "ZRN_Data.mdb"), committed);
}

// A backup renamed so its name tells no year is restored into 2556, which has no data file: the
// level-1 login is not enough, and BOSS, a user of the backup, is accepted with no question about
// replacing.
void BackupTest::restoreIntoYearWithoutDataUsesBackupsUsers() {
    const QString backup = backupYear(true);
    QVERIFY(!backup.isEmpty());
    QVERIFY(QFile::rename(backup, backups_ + "/copy of 2557"));
    vxtest::PromptScript script;
    script.dialog(press("2556", backups_ + "/copy of 2557"))
        .message("1", {"clerk", "pw"})
        .message("1", {"boss", "bosspw"})
        .box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("นำข้อมูลที่สำรองไว้ขึ้นมาใช้เรียบร้อยแล้ว"));
    QCOMPARE(yeartest::dataDump(folder_->file("2556/ZRN_Data.mdb")), yeartest::dataDump(yearFile_));
}

// With both forms in one backup folder, the plain file, copied after the rename to 'plain', is the
// one restored instead of the older zip.
void BackupTest::restorePrefersPlainFileOverZip() {
    const QString backup = backupYear(true);
    QVERIFY(!backup.isEmpty());
    QVERIFY(Db(yearFile_).exec("UPDATE Doctor SET DoctorName = 'plain'"));
    QVERIFY(QFile::copy(yearFile_, backup + "/ZRN_Data.mdb"));
    const QStringList plain = yeartest::dataDump(yearFile_);
    QVERIFY(Db(yearFile_).exec("DELETE FROM Doctor"));
    vxtest::PromptScript script;
    script.dialog(press("2557", backup)).message("1", {"boss", "bosspw"}).box("Ok").box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(yeartest::dataDump(yearFile_), plain);
}

void BackupTest::restoreRefusedWhileYearInUse_data() {
    QTest::addColumn<QString>("mark");
    QTest::newRow("marked by this program") << "live";
    // Marks that cannot be read may be live ones: the restore is refused,
    // naming what lies in the mark folder's place.
    QTest::newRow("mark folder a link to a folder outside") << "link";
    QTest::newRow("mark folder a plain file") << "file";
}

// Whatever stands at the mark folder's place, the restore stops after one box and the year file's
// hash is unchanged; a link or plain file gives a message naming the mark folder.
void BackupTest::restoreRefusedWhileYearInUse() {
    QFETCH(QString, mark);
    const QString backup = backupYear(false);
    const QString markFolder = YearFileMarkerFolder(yearFile_);
    QTemporaryDir outside;
    if (mark == "live")
        QVERIFY(MarkYearFileInUse(yearFile_));
    else if (mark == "link")
        QVERIFY(QFile::link(outside.path(), markFolder));
    else
        QVERIFY(QFile(markFolder).open(QIODevice::WriteOnly));
    const QByteArray before = yeartest::fileHash(yearFile_);
    vxtest::PromptScript script;
    script.dialog(press("2557", backup)).box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (mark == "live")
        QCOMPARE(script.last().text, QString("ข้อมูลกลุ่มปีการใช้บริการที่จะนำข้อมูลสำรองมาแทนที่ถูกใช้งานอยู่\n"
                                             "                   กรุณาให้ทุกคนออกจากโปรแกรมก่อน"));
    else
        QVERIFY2(script.last().text.contains(markFolder), qPrintable(script.last().text));
    QCOMPARE(yeartest::fileHash(yearFile_), before);
}

void BackupTest::thingsPlantedAmongTheMarksAreNoUse_data() {
    QTest::addColumn<QString>("planted");  // at ZRN_Data.inuse/x.lock
    QTest::addColumn<QString>("job");
    // Five planted kinds times three jobs gives fifteen rows.
    for (const char* planted :
         {"link to a FIFO", "FIFO", "link to a live mark", "socket", "folder"})
        for (const char* job : {"in-use check", "compaction", "restore"})
            QTest::addRow("%s, %s", planted, job) << QString(planted) << QString(job);
}

// A clerk may put anything among the year's in-use marks. Only a regular
// file is a mark: a FIFO, a link (to a FIFO, or to a file that reads as this
// very program's live mark), a socket or a folder named as a mark neither
// holds the in-use check, the compaction or the restore, nor counts as use,
// and stays as it is.
void BackupTest::thingsPlantedAmongTheMarksAreNoUse() {
    QFETCH(QString, planted);
    QFETCH(QString, job);
    const QString backup = job == "restore" ? backupYear(false) : QString();
    QTemporaryDir outside;
    const QString marks = YearFileMarkerFolder(yearFile_);
    const QString mark = marks + "/x.lock";
    QVERIFY(QDir().mkpath(marks));
    // A FIFO outside the year folder; opening one for reading blocks until a writer appears, which
    // the alarm in the child bounds.
    const QByteArray fifo = QFile::encodeName(outside.filePath("fifo"));
    QVERIFY(::mkfifo(fifo.constData(), 0666) == 0);
    if (planted == "link to a FIFO") {
        QVERIFY(QFile::link(outside.filePath("fifo"), mark));
    } else if (planted == "FIFO") {
        QVERIFY(::mkfifo(QFile::encodeName(mark).constData(), 0666) == 0);
    } else if (planted == "link to a live mark") {
        // A file laid out as this process's own live mark, reached through a link, so only a link
        // and no regular file sits at the mark's place.
        QFile live(outside.filePath("live.lock"));
        QVERIFY(live.open(QIODevice::WriteOnly));
        live.write(QByteArray::number(QCoreApplication::applicationPid()) + "\nvexmir\n" +
                   WorkstationId().toUtf8() + "\n");
        live.close();
        QVERIFY(QFile::link(live.fileName(), mark));
    } else if (planted == "socket") {
        // Binding a Unix socket leaves a socket file at the mark's path after close; the path must
        // fit in sun_path, checked before the copy.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(mark);
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QVERIFY(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(socket);
    } else {
        QVERIFY(QDir().mkpath(mark));
    }
    struct stat before {};
    // lstat records the entry itself and not what a link points to; the same inode afterwards
    // shows the planted entry was neither removed nor replaced.
    QVERIFY(::lstat(QFile::encodeName(mark).constData(), &before) == 0);
    // In a child that a hang ends after a while: the job returns, or fails.
    const bool done = vxtest::RunForked([&] {
        ::alarm(unsigned(vxtest::kHangMs / 1000));
        // The in-use check passes when the year does not count as in use.
        if (job == "in-use check") return !IsYearFileInUse(yearFile_);
        if (job == "compaction") {
            QString error;
            const bool compacted =
                CompactYearFile(yearFile_, folder_->file("2557/ZRN_Backup.mdb"), &error);
            // The child prints the reason, so a failed compaction explains itself in the log.
            if (!compacted) std::printf("%s\n", qPrintable(error));
            return compacted;
        }
        vxtest::PromptScript script;
        // Two boxes after the login: the replace question, then the result.
        script.dialog(press("2557", backup)).message("1", {"boss", "bosspw"}).box("Ok").box("Ok");
        OpenRestoreDialog(folder_->path() + "/");
        if (!script.finished()) std::printf("%s\n", qPrintable(script.report()));
        return script.finished() && script.last().text == QString("นำข้อมูลที่สำรองไว้ขึ้นมาใช้เรียบร้อยแล้ว");
    });
    // Flushes this process's own stdout before the verdict, so output already buffered reaches the
    // log first.
    std::fflush(stdout);
    QVERIFY(done);
    struct stat after {};
    QVERIFY(::lstat(QFile::encodeName(mark).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

// Under the agency edition code the restore refuses with a message about the server, and the
// target year 2556 gets no folder.
void BackupTest::agencyRestoreChangesNothing() {
    const QString backup = backupYear(false);
    QVERIFY(!backup.isEmpty());
    state().EditionCode = "ZRN44A";
    vxtest::PromptScript script;
    script.dialog(press("2556", backup)).box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().text.startsWith("ฐานข้อมูลของปีที่ให้บริการอยู่บนเครื่องแม่ข่าย"));
    QVERIFY(!QFileInfo::exists(folder_->file("2556")));
}

// The backup sits in backups_/Backup_2557_001, so choosing backups_ itself finds neither data
// file; the search does not go into subfolders.
void BackupTest::restoreFromParentFolderFindsNoFile() {
    QVERIFY(!backupYear(true).isEmpty());
    vxtest::PromptScript script;
    script.dialog(press("2557", backups_)).box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ไม่มีไฟล์ ZRN_Data.mdb หรือ ZRN_Data.zipอยู่ในไดร์ฟที่เลือก"));
    QCOMPARE(script.last().icon, QString("critical"));
}

void BackupTest::restoreRefusalsKeepCurrentFile_data() {
    QTest::addColumn<QString>("damage");
    // Entries are played in order after the dialog: "login" answers the login, "cancel" presses
    // its button 2, and anything else presses that box button.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("errorShown");
    const QStringList login{"boss", "bosspw"};
    QTest::newRow("cancel at replace") << "" << QStringList{"login", "Cancel"} << false;
    QTest::newRow("login cancelled") << "" << QStringList{"cancel"} << false;
    // A file that fails its checks is refused before anyone is asked anything.
    QTest::newRow("backup of another year") << "year" << QStringList{} << true;
    QTest::newRow("damaged file") << "garbage" << QStringList{} << true;
    QTest::newRow("not a year database") << "foreign" << QStringList{} << true;
    QTest::newRow("zip without the data file") << "zip" << QStringList{} << true;
}

// Each row either has the clerk back out or damages the backup; either way the year file's hash
// and folder listing stay the same, and nothing from the zip reaches the program folder.
void BackupTest::restoreRefusalsKeepCurrentFile() {
    QFETCH(QString, damage);
    QFETCH(QStringList, answers);
    QFETCH(bool, errorShown);
    QString backup = backupYear(false);
    QVERIFY(!backup.isEmpty());
    if (damage == "year") {
        // The folder name then tells a different year from the 2557 being restored.
        QVERIFY(QFile::rename(backup, backups_ + "/Backup_2556_001"));
        backup = backups_ + "/Backup_2556_001";
    } else if (damage == "garbage" || damage == "foreign" || damage == "zip") {
        QFile::remove(backup + "/ZRN_Data.mdb");
        if (damage == "garbage") {
            QFile f(backup + "/ZRN_Data.mdb");
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 8192 bytes of 'x' in place of a database.
            f.write(QByteArray(8192, 'x'));
        } else if (damage == "foreign") {
            QVERIFY(Db(backup + "/ZRN_Data.mdb").exec("CREATE TABLE Other (A TEXT)"));
        } else {
            QFile f(backups_ + "/evil.mdb");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not wanted");
            f.close();
            // The plain file was removed, so the restore must use this zip, whose only entry is
            // evil.mdb and not ZRN_Data.mdb.
            QVERIFY(RunZipTool(kZipAdd, true, backup + "/ZRN_Data.zip", f.fileName()));
        }
    }
    const QByteArray before = yeartest::fileHash(yearFile_);
    vxtest::PromptScript script;
    script.dialog(press("2557", backup));
    for (const QString& a : answers) {
        if (a == "login")
            script.message("1", {"boss", "bosspw"});
        else if (a == "cancel")
            script.message("2");
        else
            script.box(a);
    }
    if (errorShown) script.box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (errorShown) {
        // Two prompts in all, the dialog and the error box, so the error came before any login or
        // question.
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(script.last().caption, QString("Error"));
        QCOMPARE(script.last().icon, QString("critical"));
    }
    QCOMPARE(yeartest::fileHash(yearFile_), before);
    QCOMPARE(QDir(folder_->file("2557"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"ZRN_Data.mdb"});
    QVERIFY(!QFileInfo::exists(folder_->file("evil.mdb")));
}

// A backup renamed as 2547 and restored into 2547 shows a notice with caption ZRN first, then the
// login; the result must match 2557's schema and data.
void BackupTest::restoreOfCurrentFileBefore2548IsLeftAlone() {
    const QString backup = backupYear(false);
    QVERIFY(QFile::rename(backup, backups_ + "/Backup_2547_001"));
    vxtest::PromptScript script;
    script.dialog(press("2547", backups_ + "/Backup_2547_001"))
        .box("Ok")
        .message("1", {"boss", "bosspw"})
        .box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().at(1).text, QString("ข้อมูลชุดนี้ เป็นข้อมูลก่อน ปี 2548\n"
                                                "ระบบจะทำการเปลี่ยนแปลงโครงสร้างบางส่วน"));
    QCOMPARE(script.shown().at(1).caption, QString("ZRN"));
    QCOMPARE(yeartest::schemaDump(folder_->file("2547/ZRN_Data.mdb")),
             yeartest::schemaDump(yearFile_));
    QCOMPARE(yeartest::dataDump(folder_->file("2547/ZRN_Data.mdb")), yeartest::dataDump(yearFile_));
}

void BackupTest::hostileRestoreFilesAreRefusedBeforeAnyQuestion_data() {
    QTest::addColumn<QString>("kind");
    // said is a piece of text the error must contain, compared without regard to case.
    QTest::addColumn<QString>("said");
    const QString notAYear = "ไม่ใช่ฐานข้อมูลปีการใช้บริการ";
    const QString noEntry = "ไม่สามารถนำ ZRN_Data.mdb ออกจากไฟล์ zip ได้";
    QTest::newRow("year table names, other columns") << "other columns" << notAYear;
    QTest::newRow("real tables, no users, no views") << "bare tables" << notAYear;
    QTest::newRow("no user to log in") << "no users"
                                       << "ไม่มีผู้ใช้";
    QTest::newRow("zero-byte file") << "empty" << notAYear;
    QTest::newRow("encrypted entry") << "encrypted"
                                     << "password";
    QTest::newRow("bad checksum") << "crc"
                                  << "CRC";
    QTest::newRow("not a zip") << "not a zip"
                               << "Not a zip archive";
    QTest::newRow("entry beyond the size limit") << "oversized"
                                                 << "1 MB";
    QTest::newRow("two names differing in case") << "two cases"
                                                 << "more than one";
}

// Each made as a clerk could meet it; none may replace the year, and the
// reason is shown before any question.
void BackupTest::hostileRestoreFilesAreRefusedBeforeAnyQuestion() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QString from = folder_->file("from");
    const QString work = folder_->file("work");
    QDir().mkpath(from);
    QDir().mkpath(work);
    const QString mdb = from + "/ZRN_Data.mdb";
    const QString zip = from + "/ZRN_Data.zip";
    const QString good = work + "/good.mdb";
    QVERIFY(yeartest::makeYearFile(good));
    // A real year's table names, each with one unrelated column, plus an extra table.
    if (kind == "other columns") {
        Db file(mdb);
        for (const QString& table :
             Db(good).column("SELECT name FROM sqlite_master WHERE type = 'table'"))
            QVERIFY(file.exec("CREATE TABLE \"" + table + "\" (Something TEXT)"));
        QVERIFY(file.exec("CREATE TABLE Users2 (UserName TEXT)"));
    } else if (kind == "bare tables" || kind == "no users") {
        QVERIFY(yeartest::makeYearFile(mdb));
        Db file(mdb);
        QVERIFY(file.exec("DELETE FROM Users"));
        if (kind == "bare tables")
            for (const QString& view :
                 file.column("SELECT name FROM sqlite_master WHERE type = 'view'"))
                QVERIFY(file.exec("DROP VIEW \"" + view + "\""));
    } else if (kind == "empty") {
        writeBytes(mdb, {});
    } else if (kind == "encrypted") {
        QVERIFY(QFile::copy(good, work + "/ZRN_Data.mdb"));
        // -P encrypts the entry with a password, and -j stores it without its folder.
        QVERIFY(run("zip", {"-q", "-j", "-P", "secret", zip, work + "/ZRN_Data.mdb"}));
    } else if (kind == "crc") {
        // Stored rather than deflated, so the middle of the archive lies in the raw entry data and
        // XOR with 0x5a changes that byte, breaking the CRC while the zip structure stays
        // readable.
        QVERIFY(pythonZip(zip, true, {"ZRN_Data.mdb", good}));
        QFile file(zip);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 middle = file.size() / 2;
        file.seek(middle);
        const char byte = file.read(1).at(0);
        file.seek(middle);
        file.write(QByteArray(1, char(byte ^ 0x5a)));
    } else if (kind == "not a zip") {
        writeBytes(zip, QByteArray(4096, 'z'));
    } else if (kind == "oversized") {
        QFile::remove(folder_->file("System.ini"));
        // System.ini is replaced to set a 1 MB limit; the 2 MB of zeros deflate small but expand
        // past it.
        writeBytes(folder_->file("System.ini"), "[System]\nMaxZipEntryMB=1\n");
        writeBytes(work + "/zeros", QByteArray(2 * 1024 * 1024, '\0'));
        QVERIFY(pythonZip(zip, false, {"ZRN_Data.mdb", work + "/zeros"}));
    } else if (kind == "two cases") {
        // Two entries whose names differ only in case, neither matching ZRN_Data.mdb exactly.
        QVERIFY(pythonZip(zip, false, {"zrn_data.MDB", good, "ZRN_DATA.mdb", good}));
    }
    const QByteArray before = yeartest::fileHash(yearFile_);
    vxtest::PromptScript script;
    script.dialog(press("2557", from)).box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Only the dialog and the error box, so the refusal came before any login.
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.last().caption, QString("Error"));
    QVERIFY2(script.last().text.contains(said, Qt::CaseInsensitive),
             qPrintable(script.last().text));
    QCOMPARE(yeartest::fileHash(yearFile_), before);
    QCOMPARE(QDir(folder_->file("2557"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"ZRN_Data.mdb"});
}

// The garbage entry comes first under a case variant and the good one follows under the exact
// name; taking the first case-insensitive match would restore garbage.
void BackupTest::exactEntryNameWinsOverCaseVariant() {
    const QString from = folder_->file("from");
    QDir().mkpath(from);
    writeBytes(folder_->file("garbage"), QByteArray(8192, 'g'));
    QVERIFY(Db(yearFile_).exec("UPDATE Doctor SET DoctorName = 'restored'"));
    QVERIFY(QFile::copy(yearFile_, folder_->file("good.mdb")));
    const QStringList wanted = yeartest::dataDump(yearFile_);
    QVERIFY(Db(yearFile_).exec("DELETE FROM Doctor"));
    QVERIFY(pythonZip(
        from + "/ZRN_Data.zip", false,
        {"zrn_data.MDB", folder_->file("garbage"), "ZRN_Data.mdb", folder_->file("good.mdb")}));
    vxtest::PromptScript script;
    script.dialog(press("2557", from)).message("1", {"boss", "bosspw"}).box("Ok").box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("นำข้อมูลที่สำรองไว้ขึ้นมาใช้เรียบร้อยแล้ว"));
    QCOMPARE(yeartest::dataDump(yearFile_), wanted);
}

// A copy holds every user and patient of the year: the restore's login and
// level come first, and a refusal copies nothing.
void BackupTest::backupAsksForTheRestoreLogin() {
    vxtest::PromptScript script;
    script.dialog(press("2557", backups_))
        .message("1", {"clerk", "pw"})  // level 1 is not enough
        .message("2");
    OpenBackupDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(QDir(backups_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A backup that fails (here the year lacks a saved query, so its copy is
// refused) leaves no empty numbered folder behind.
void BackupTest::failedBackupLeavesNoFolder() {
    // Dropping a view the backup checks makes it refuse, and the error names that view.
    QVERIFY(Db(yearFile_).exec("DROP VIEW v_Inpatient"));
    vxtest::PromptScript script;
    script.dialog(press("2557", backups_)).message("1", {"boss", "bosspw"}).box("Ok");
    OpenBackupDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().text.startsWith("ไม่สามารถสำรองข้อมูลได้"));
    QVERIFY(script.last().text.contains("v_Inpatient"));
    QVERIFY(
        QDir(backups_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void BackupTest::killedBackupsLeftoversGoAtTheNextBackup_data() {
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QString>("step");
    // Who backs up next: "" this machine on the same boot, "restart" this
    // machine after a power cut, "same image" a machine installed from the
    // same disk image, running meanwhile, whose backup leaves all of it.
    QTest::addColumn<QString>("next");
    QTest::addColumn<QStringList>("left");  // the backup folders after the next backup
    // Up to the copy aside, the leftover goes and the new backup reuses 001; once the file was in
    // place, the killed backup stays as 001 and the new one is 002.
    const QStringList one{"Backup_2557_001"};
    const QStringList two{"Backup_2557_001", "Backup_2557_002"};
    // 21 rows: seven steps for each of three next runs.
    for (const QString next : {"", "restart", "same image"}) {
        const auto row = [next](const char* name) -> QTestData& {
            return QTest::addRow("%s%s", name, next.isEmpty() ? "" : qPrintable(", then " + next));
        };
        row("compressed, folder made") << true << "made" << next << one;
        row("compressed, folder marked") << true << "marked" << next << one;
        row("compressed, folder numbered") << true << "folder" << next << one;
        row("compressed, year copied aside") << true << "snapshot" << next << one;
        row("compressed, zip in place") << true << "placed" << next << two;
        row("plain, year copied aside") << false << "snapshot" << next << one;
        row("plain, file in place") << false << "placed" << next << two;
    }
}

// A backup into a folder outside the program folder killed at each step: the
// next backup there, on the same boot or after a restart, removes the work
// folder holding the year's copy and the folder that never received its
// backup, numbered or still under its owner's name; one whose file reached
// its place stays as a backup. Nothing else is left in the folders. A machine
// of the same disk image that runs meanwhile cannot tell the work from a
// running backup of its twin's, and leaves it as it is.
void BackupTest::killedBackupsLeftoversGoAtTheNextBackup() {
    QFETCH(bool, compressed);
    QFETCH(QString, step);
    QFETCH(QString, next);
    QFETCH(QStringList, left);
    if (next == "restart" && !vxtest::CanRestart()) QSKIP("a restart needs a time namespace: root");
    QTemporaryDir outside;
    const QString chosen = outside.path();
    QProcess killed;
    killed.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same program as the child, which ends with _exit(0) after the step.
    killed.start(QCoreApplication::applicationFilePath(),
                 {kKilledBackupArgument, folder_->path(), chosen, step,
                  compressed ? "compressed" : "plain"});
    QVERIFY(killed.waitForFinished(vxtest::kHangMs));
    QCOMPARE(killed.exitCode(), 0);
    // The kill leaves one entry whose name starts with Backup_2557_001: the numbered folder, or
    // one still carrying its owner's name.
    QCOMPARE(listing(chosen).size(), 1);
    QVERIFY2(listing(chosen).first().startsWith("Backup_2557_001"), qPrintable(listing(chosen)[0]));

    const QString killedWork = listing(chosen).first();
    // Recorded so the same-image case can show the leftover untouched.
    const QStringList killedLeft = listing(chosen + "/" + killedWork);
    const auto backUp = [&] {
        vxtest::PromptScript script;
        script.dialog(press("2557", chosen, compressed)).message("1", {"boss", "bosspw"}).box("Ok");
        OpenBackupDialog(folder_->path() + "/");
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(script.last().text, QString("สำรองข้อมูลเรียบร้อยแล้ว"));
    };
    if (next == "restart") {
        QVERIFY(vxtest::RunRestarted(backUp));
    } else if (next == "same image") {
        const vxtest::Restarted twin;
        // twin lives for the length of the backup, representing the running machine of the same
        // image.
        backUp();
    } else {
        backUp();
    }
    const QString file = compressed ? "ZRN_Data.zip" : "ZRN_Data.mdb";
    if (next == "same image") {
        // The new backup and the leftover, the latter with the contents recorded before.
        QCOMPARE(listing(chosen).size(), 2);
        QVERIFY(listing(chosen).contains(killedWork));
        QCOMPARE(listing(chosen + "/" + killedWork), killedLeft);
        return;
    }
    QCOMPARE(listing(chosen), left);
    // Each remaining backup holds only its data file, so work folders and marks are gone.
    for (const QString& backup : left) QCOMPARE(listing(chosen + "/" + backup), QStringList{file});
}

// Work that names a live process, another workstation or nobody is not this
// clerk's to judge: the next backup leaves it where it is.
void BackupTest::leftoversOfLiveOrOtherBackupsStay() {
    QTemporaryDir outside;
    const QString chosen = outside.path();
    // Makes a folder with .staging-1 inside; a non-null workstation writes an .owner mark in both
    // under that name, and a null one leaves both unmarked. The name is reset afterwards.
    const auto leave = [&](const QString& name, const QString& workstation) {
        QVERIFY(QDir(chosen).mkdir(name));
        SetWorkstationName(workstation);
        if (!workstation.isNull()) QVERIFY(MarkWorkFolder(chosen + "/" + name));
        QVERIFY(QDir(chosen + "/" + name).mkdir(".staging-1"));
        if (!workstation.isNull()) QVERIFY(MarkWorkFolder(chosen + "/" + name + "/.staging-1"));
        SetWorkstationName({});
    };
    leave("Backup_2557_001", "");         // this process, still running
    leave("Backup_2557_002", "ward-b");   // another workstation's
    leave("Backup_2557_003", QString());  // an older build's, without a mark
    vxtest::PromptScript script;
    script.dialog(press("2557", chosen)).message("1", {"boss", "bosspw"}).box("Ok");
    OpenBackupDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The new backup takes 004, and all three leftovers keep what they held.
    QCOMPARE(listing(chosen), QStringList({"Backup_2557_001", "Backup_2557_002", "Backup_2557_003",
                                           "Backup_2557_004"}));
    QCOMPARE(listing(chosen + "/Backup_2557_001"), QStringList({".owner", ".staging-1"}));
    QCOMPARE(listing(chosen + "/Backup_2557_002"), QStringList({".owner", ".staging-1"}));
    QCOMPARE(listing(chosen + "/Backup_2557_003"), QStringList({".staging-1"}));
}

// While a backup and a restore work, their folder names this process and
// workstation, and only this clerk may enter it, however the folder that holds
// it is shared: what a crash leaves, the next start can attribute.
void BackupTest::workFoldersNameTheirOwnerAndArePrivate() {
    const QString year = folder_->file("2557");
    // 02770 makes both folders setgid and group-writable, yet work folders inside must still come
    // out 0700.
    for (const QString& shared : {backups_, year})
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 02770) == 0);
    QStringList seen;
    // At the "marked" step each .staging-* or .restore-* folder is recorded as its first nine
    // characters, octal mode, whether its name ends with .part-<OwnerTag> and whether its .owner
    // holds OwnerTag.
    SetWorkFolderStepObserver([&](const QString& step) {
        if (step != "marked") return;
        for (const QString& parent : {backups_ + "/Backup_2557_001", year}) {
            const QFileInfoList made =
                QDir(parent).entryInfoList({".staging-*", ".restore-*"}, QDir::Dirs | QDir::Hidden);
            for (const QFileInfo& folder : made) {
                QFile mark(folder.filePath() + "/.owner");
                mark.open(QIODevice::ReadOnly);
                seen << QString("%1 %2 %3 %4")
                            .arg(folder.fileName().left(9))
                            .arg(QString::number(modeOf(folder.filePath()), 8))
                            .arg(folder.fileName().endsWith(".part-" + OwnerTag()))
                            .arg(QString::fromUtf8(mark.readAll()) == OwnerTag());
            }
        }
    });
    const QString backup = backupYear(true);
    vxtest::PromptScript script;
    script.dialog(press("2557", backup)).message("1", {"boss", "bosspw"}).box("Ok").box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    // Cleared before the checks, so no later test is observed.
    SetWorkFolderStepObserver({});
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // One staging folder from the backup and one restore folder, each mode 700, named and marked
    // with this owner.
    QCOMPARE(seen, QStringList({".staging- 700 1 1", ".restore- 700 1 1"}));
}

// Under the agency edition the backup only shows a message about the server, and nothing is made
// in backups_.
void BackupTest::agencyBackupPointsToTheServer() {
    state().EditionCode = "ZRN44A";
    vxtest::PromptScript script;
    script.dialog(press("2557", backups_)).box("Ok");
    OpenBackupDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.last().text.startsWith("ฐานข้อมูลของปีที่ให้บริการอยู่บนเครื่องแม่ข่าย"));
    QVERIFY(script.last().text.contains("สำรองข้อมูลที่เครื่องแม่ข่าย"));
    QVERIFY(QDir(backups_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

int main(int argc, char** argv) {
    // Exactly six arguments with the flag first mean the killed-backup child; anything else runs
    // the tests.
    if (argc == 6 && std::strcmp(argv[1], kKilledBackupArgument) == 0)
        return runKilledBackup(argc, argv);
    QApplication app(argc, argv);
    BackupTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backup.moc"
