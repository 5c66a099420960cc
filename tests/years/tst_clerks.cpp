// Two clerks, each logged in as a Unix user of their own of one group, working
// on one shared program folder: every step a clerk takes runs in a process of
// its own under that clerk's user, group and umask (the test runs as root, so
// that they may take the clerk's user; as anyone else it skips).

#include "backupdialog.h"
#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/sqlexec.h"
#include "core/files/heldworkfolder.h"
#include "core/files/workstation.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "support/clerks.h"
#include "support/programworkstation.h"
#include "support/restart.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yearadmintest.h"
#include "yeardata/yeardb/systemdb.h"
#include "yeardata/yearfile/yearfileinuse.h"
#include "years/serviceyear/openyear.h"
#include "years/yearadmin/backupfiles.h"
#include "years/yearadmin/compaction.h"
#include "years/yearadmin/yearadmin.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <utility>

using namespace vx;
using vxtest::Clerk;
using vxtest::clerkA;
using vxtest::clerkB;
using vxtest::kClerksGroup;

namespace {

const char* const kClerkArgument = "--clerk-step";
const QString kYear = "2557";

const QString kNotWritableThai =
    QString::fromUtf8("เปิดปีการให้บริการนี้ไม่ได้ เพราะผู้ใช้นี้ไม่สามารถเขียนไฟล์ใน");
const QString kRestoreNotWritableThai =
    QString::fromUtf8("นำข้อมูลที่สำรองไว้มาใช้ไม่ได้ เพราะผู้ใช้นี้ไม่สามารถเขียนไฟล์ใน");
const QString kHospitalChoice = QString::fromUtf8("prompt\tDialog\t-1\tเลือกโรงพยาบาล");
const QString kOpenElsewhereThai = QString::fromUtf8("ปีที่ให้บริการนี้เปิดใช้อยู่ที่เครื่องอื่น หรือโดยผู้ใช้คนอื่น");
const QString kUnreadableMarkThai = QString::fromUtf8("ผู้ใช้นี้ไม่สามารถอ่านไฟล์แสดงการเปิดใช้ปี ");
const QString kTenMinutesThai = QString::fromUtf8("จนกว่าจะครบ 10 นาทีหลังจากไฟล์นี้เปลี่ยนแปลงครั้งล่าสุด");
const uid_t kNobody = 65534;

// One step of a clerk's work, the test program started again as that clerk:
// "save" opens the year as the program does and saves a row, "hold" opens it
// and keeps it open, "compact", "backup" and "restore <backup folder>" are the
// year administration's, "restore window <backup folder>" restores the year
// from that folder through the restore window. Each prompt is told as
// "told\t<text>" and answered Ok; the step ends with one line: "saved",
// "holding", "compacted", "backup\t<folder>", "restored", "closed" (the
// window), or "refused\t<why>".
class ClerkStep {
public:
    // restarted: the step runs in a boot that began when it started, as after
    // a power cut.
    ClerkStep(const Clerk& clerk, const QString& folder, const QString& workstation,
              const QStringList& step, bool restarted = false) {
        vxtest::GiveToClerk(runtime_.path(), clerk);
        if (restarted) vxtest::StartsAfterARestart(process_);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vxtest::StartAsClerk(
            process_, clerk,
            QStringList{QString::fromLatin1(kClerkArgument), folder, workstation} + step);
        process_.waitForStarted(vxtest::kHangMs);
    }
    ~ClerkStep() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(vxtest::kHangMs)) process_.kill();
    }

    // Lines told until the step's end (or, for "hold", until it holds); the
    // last says why when the step told no end.
    QStringList told() {
        QStringList lines;
        for (;;) {
            lines << vxtest::NextLine(process_, pending_);
            if (!lines.constLast().startsWith(QLatin1String("told\t"))) return lines;
        }
    }
    QString outcome() { return told().constLast(); }
    void kill() {
        process_.kill();
        process_.waitForFinished(vxtest::kHangMs);
    }

private:
    QTemporaryDir runtime_;
    QProcess process_;
    QByteArray pending_;
};

struct FileMode {
    mode_t mode = 0;
    gid_t group = 0;
};

FileMode modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return {info.st_mode & 07777, info.st_gid};
}

// A mark no clerk may read, as an earlier version, a user outside the clerks'
// group or a root-squashed mount leaves: nobody's, of mode 0600, in a mark
// folder the clerks share, last changed minutes from now.
bool plantUnreadableMark(const QString& mark, int minutes) {
    const QByteArray folder = QFile::encodeName(QFileInfo(mark).absolutePath());
    QFile file(mark);
    const bool written = QDir().mkpath(QFileInfo(mark).absolutePath()) &&
                         file.open(QIODevice::WriteOnly) &&
                         file.write("4242\nvexmir\nward-b\n") > 0 && file.flush() &&
                         file.setFileTime(QDateTime::currentDateTime().addSecs(60 * minutes),
                                          QFileDevice::FileModificationTime);
    file.close();
    const QByteArray native = QFile::encodeName(mark);
    return written && ::chown(folder.constData(), 0, kClerksGroup) == 0 &&
           ::chmod(folder.constData(), 02775) == 0 &&
           ::chown(native.constData(), kNobody, kNobody) == 0 &&
           ::chmod(native.constData(), 0600) == 0;
}

QString saved(const QString& yearFile) {
    return yeartest::Db(yearFile)
        .column("SELECT DoctorCode FROM Doctor WHERE DoctorCode LIKE 'CLERK%' ORDER BY DoctorCode")
        .join(',');
}

// The clerk's side of ClerkStep.
int runClerkStep(const QStringList& args) {
    const QString folder = args[2];
    if (!args[3].isEmpty()) SetWorkstationName(args[3]);
    const QString step = args[4];
    QTextStream out(stdout);
    Prompt::setHandler([&out, &args](const PromptRequest& request) {
        PromptAnswer answer;
        if (request.kind == PromptKind::Dialog) {
            answer.drive = yeartest::press(kYear, args.value(5));
            return answer;
        }
        out << "told\t" << QString(request.text).replace('\n', ' ') << Qt::endl;
        answer.button = request.kind == QLatin1String("ShowMessage") ? "1" : "Ok";
        return answer;
    });
    InitMessages();
    InitGlobals(kEditionMain, folder);
    const QString yearFile = folder + "/" + kYear + "/ZRN_Data.mdb";
    const auto refused = [&out](const QString& why) {
        out << "refused\t" << QString(why).replace('\n', ' ') << Qt::endl;
        return 0;
    };
    if (step == "compact") {
        QString error;
        if (!CompactYearFile(yearFile, folder + "/" + kYear + "/ZRN_Backup.mdb", &error))
            return refused(error);
        out << "compacted" << Qt::endl;
        return 0;
    }
    if (step == "backup") {
        QString error;
        const BackupFolder backup = NewBackupFolder(folder, kYear);
        if (!backup.isValid() || !BackupYearFile(yearFile, backup, false, &error))
            return refused(error);
        out << "backup\t" << backup.path << Qt::endl;
        return 0;
    }
    if (step == "restore") {
        QString error;
        // Staged in the year folder, as the restore window does.
        const HeldWorkFolder staging =
            HeldWorkFolder::make(folder + "/" + kYear, QStringLiteral(".restore"), &error);
        const FolderHandle year = OpenSharedFolder(folder + "/" + kYear, false, &error);
        if (!staging.isValid() || !year.isValid() ||
            StageRestoreFile(args[5], staging, &error).isEmpty() ||
            !SwapInRestoredFile(staging, year.fd(), yearFile, &error))
            return refused(error);
        out << "restored" << Qt::endl;
        return 0;
    }
    OpenSystemDatabaseFile(kSystemConnection, folder + "/ZRN_System.MDB");
    if (step == "restore window") {
        OpenRestoreDialog(folder);
        out << "closed" << Qt::endl;
        return 0;
    }
    if (!OpenYearConnection(kYear)) return refused(QString());
    if (step == "hold") {
        out << "holding" << Qt::endl;
        QTextStream(stdin).readLine();
        return 0;
    }
    try {
        const QString code = "CLERK" + QString::number(::getuid());
        ExecuteSql(DataConnection(), "BEGIN IMMEDIATE");
        ExecuteSql(DataConnection(), "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES (?, ?)",
                   {code, code});
        ExecuteSql(DataConnection(), "COMMIT");
    } catch (const DataError& error) {
        return refused(error.description());
    }
    out << "saved" << Qt::endl;
    return 0;
}

}  // namespace

class ClerksTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void replacedYearFileStaysTheOtherClerks_data();
    void replacedYearFileStaysTheOtherClerks();
    void yearThisClerkCannotWriteIsToldAtItsOpening_data();
    void yearThisClerkCannotWriteIsToldAtItsOpening();
    void markInAnotherClerksFolder();
    void compactionWaitsForTheOtherClerksOpenYear_data();
    void compactionWaitsForTheOtherClerksOpenYear();
    void restoreRefusedWhileAnotherClerkHoldsTheYear();
    void unreadableMarkHoldsTheYearTenMinutes_data();
    void unreadableMarkHoldsTheYearTenMinutes();
    void firstStartLeavesTheWorkFoldersShared_data();
    void firstStartLeavesTheWorkFoldersShared();
    void yearLeftAtTheHospitalChoiceIsNotHeld();

private:
    // The program folder as an installer shares it, with one year in it.
    void installShared(bool setgid);
    QString folder() const { return folder_->path(); }
    QString yearFile() const { return folder_->file(kYear + "/ZRN_Data.mdb"); }

    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

void ClerksTest::init() {
    if (!vxtest::CanRunAsClerks()) QSKIP("only root may run programs as other users");
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain);
}

void ClerksTest::cleanup() {
    QSqlDatabase::removeDatabase(kSystemConnection);
    folder_.reset();
}

void ClerksTest::installShared(bool setgid) {
    QVERIFY(yeartest::openSystem(*folder_));
    QVERIFY(yeartest::addYear(1, kYear.toInt()));
    QSqlDatabase::database(kSystemConnection, false).close();
    QVERIFY(yeartest::makeYearFile(yearFile()));
    vxtest::ShareWithClerks(folder(), setgid);
}

void ClerksTest::replacedYearFileStaysTheOtherClerks_data() {
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("setgid");
    QTest::addColumn<int>("umask");
    for (const QString replacement : {"compact", "restore"}) {
        QTest::addRow("%s, setgid folder, umask 022", qPrintable(replacement))
            << replacement << true << 022;
        QTest::addRow("%s, plain folder, umask 002", qPrintable(replacement))
            << replacement << false << 002;
    }
}

// The clerk who compacted or restored the year and the other clerk both go on
// saving in it: the new file keeps the year file's mode and group.
void ClerksTest::replacedYearFileStaysTheOtherClerks() {
    QFETCH(QString, replacement);
    QFETCH(bool, setgid);
    QFETCH(int, umask);
    installShared(setgid);
    const FileMode before = modeOf(yearFile());
    QCOMPARE(before.group, kClerksGroup);
    const Clerk a = clerkA(mode_t(umask));
    if (replacement == "compact") {
        QCOMPARE(ClerkStep(a, folder(), {}, {"compact"}).outcome(), QString("compacted"));
    } else {
        const QString backup = ClerkStep(a, folder(), {}, {"backup"}).outcome();
        QVERIFY2(backup.startsWith("backup\t"), qPrintable(backup));
        QCOMPARE(modeOf(backup.mid(7)).group, kClerksGroup);
        QCOMPARE(ClerkStep(a, folder(), {}, {"restore", backup.mid(7)}).outcome(),
                 QString("restored"));
    }
    const FileMode after = modeOf(yearFile());
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.group, kClerksGroup);
    QCOMPARE(ClerkStep(clerkB(), folder(), {}, {"save"}).outcome(), QString("saved"));
    QCOMPARE(ClerkStep(a, folder(), {}, {"save"}).outcome(), QString("saved"));
    QCOMPARE(saved(yearFile()), QString("CLERK61001,CLERK61002"));
}

void ClerksTest::yearThisClerkCannotWriteIsToldAtItsOpening_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("words");  // the start of what the clerk is told
    struct StepEnd {
        const char* step;
        const char* end;
        QString words;
    };
    for (const auto& [step, end, words] :
         {StepEnd{"save", "refused\t", kNotWritableThai},
          StepEnd{"restore window", "closed", kRestoreNotWritableThai}}) {
        QTest::addRow("%s, year file", step)
            << kYear + "/ZRN_Data.mdb" << 0644 << step << end << words;
        QTest::addRow("%s, year folder", step) << kYear << 02755 << step << end << words;
    }
}

// The clerk hears it when the year opens, or before a restore into it begins
// in the restore's own words, in the clerk's language with the path, and the
// year stays as it was: no save ever meets the engine's "readonly database".
void ClerksTest::yearThisClerkCannotWriteIsToldAtItsOpening() {
    QFETCH(QString, path);
    QFETCH(int, mode);
    QFETCH(QString, step);
    QFETCH(QString, end);
    QFETCH(QString, words);
    installShared(true);
    const QString backup = ClerkStep(clerkA(), folder(), {}, {"backup"}).outcome();
    QVERIFY2(backup.startsWith("backup\t"), qPrintable(backup));
    QVERIFY(::chown(QFile::encodeName(folder_->file(path)).constData(), clerkA().uid,
                    clerkA().ownGroup()) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder_->file(path)).constData(), mode_t(mode)) == 0);
    const QByteArray hash = yeartest::fileHash(yearFile());
    const QStringList before =
        QDir(folder_->file(kYear)).entryList(QDir::AllEntries | QDir::Hidden);

    const QStringList told = ClerkStep(clerkB(), folder(), {}, {step, backup.mid(7)}).told();
    QCOMPARE(told.size(), 2);
    QVERIFY2(told[0].startsWith("told\t" + words), qPrintable(told[0]));
    QVERIFY(told[0].contains(folder_->file(path) + " "));
    QCOMPARE(told[1], end);
    QCOMPARE(yeartest::fileHash(yearFile()), hash);
    QCOMPARE(QDir(folder_->file(kYear)).entryList(QDir::AllEntries | QDir::Hidden), before);
    QCOMPARE(ClerkStep(clerkA(), folder(), {}, {"save"}).outcome(), QString("saved"));
}

// A mark folder left by another clerk that this one may not write in: an
// empty one is made anew, one holding a mark refuses the open with a word.
void ClerksTest::markInAnotherClerksFolder() {
    installShared(true);
    const QString marks = YearFileMarkerFolder(yearFile());
    const QByteArray native = QFile::encodeName(marks);
    QVERIFY(QDir().mkdir(marks));
    QVERIFY(::chown(native.constData(), clerkA().uid, clerkA().ownGroup()) == 0);
    QVERIFY(::chmod(native.constData(), 0755) == 0);
    QCOMPARE(ClerkStep(clerkB(), folder(), {}, {"save"}).outcome(), QString("saved"));
    QVERIFY(!QFileInfo::exists(marks));

    ClerkStep holder(clerkA(), folder(), {}, {"hold"});
    QCOMPARE(holder.outcome(), QString("holding"));
    QCOMPARE(modeOf(marks).group, kClerksGroup);
    QVERIFY(::chmod(native.constData(), 0755) == 0);
    const QStringList told = ClerkStep(clerkB(), folder(), {}, {"save"}).told();
    QCOMPARE(told.size(), 2);
    QVERIFY2(told[0].startsWith("told\t" + kNotWritableThai), qPrintable(told[0]));
    QVERIFY(told[0].contains(marks + " "));
    QCOMPARE(told[1], QString("refused\t"));
    QCOMPARE(saved(yearFile()), QString("CLERK61002"));
}

void ClerksTest::compactionWaitsForTheOtherClerksOpenYear_data() {
    QTest::addColumn<QString>("holderMachine");
    QTest::addColumn<int>("markMinutes");         // the dead mark's time, from now
    QTest::addColumn<QString>("judgingMachine");  // the compaction's after the kill
    QTest::addColumn<bool>("restarted");          // its boot began after the kill
    QTest::addColumn<bool>("countsAfterKill");
    const QString anotherBoot = vxtest::AnotherBootOfThisMachine();
    QTest::newRow("same machine") << QString() << 0 << QString() << false << false;
    QTest::newRow("same machine, restarted since")
        << QString() << -1 << anotherBoot << true << false;
    QTest::newRow("other machine, refreshed a minute ago")
        << "ward-b" << -1 << QString() << false << true;
    QTest::newRow("other machine, silent eleven minutes")
        << "ward-b" << -11 << QString() << false << false;
    QTest::newRow("other machine, clock an hour ahead")
        << "ward-b" << 60 << QString() << false << true;
    QTest::newRow("other machine of this host name")
        << vxtest::SameHostNameOtherMachine() << -1 << QString() << false << true;
    // Installed from the same disk image: this host name and machine id under
    // another boot, its mark refreshed since this boot began.
    QTest::newRow("machine of the same disk image, refreshed a minute ago")
        << QString() << -1 << anotherBoot << false << true;
    QTest::newRow("machine of the same disk image, silent eleven minutes")
        << QString() << -11 << anotherBoot << false << false;
}

// While the other clerk has the year open, the compaction is refused; once
// that program is killed, a mark of this machine stops counting at once, also
// after a restart (a power cut), one of another machine, a machine of the
// same disk image included, once it is ten minutes without a refresh.
void ClerksTest::compactionWaitsForTheOtherClerksOpenYear() {
    QFETCH(QString, holderMachine);
    QFETCH(int, markMinutes);
    QFETCH(QString, judgingMachine);
    QFETCH(bool, restarted);
    QFETCH(bool, countsAfterKill);
    if (restarted && !vxtest::CanRestart()) QSKIP("a restart needs a time namespace: root");
    installShared(true);
    const QByteArray hash = yeartest::fileHash(yearFile());
    ClerkStep holder(clerkB(), folder(), holderMachine, {"hold"});
    QCOMPARE(holder.outcome(), QString("holding"));
    const QString refused = "refused\t" + kOpenElsewhereThai;
    QCOMPARE(ClerkStep(clerkA(), folder(), {}, {"compact"}).outcome(), refused);
    QCOMPARE(yeartest::fileHash(yearFile()), hash);

    holder.kill();
    const QDir marks(YearFileMarkerFolder(yearFile()));
    const QFileInfoList left = marks.entryInfoList(QDir::Files);
    QCOMPARE(left.size(), 1);
    QFile mark(left[0].filePath());
    QVERIFY(mark.open(QIODevice::ReadWrite));
    QVERIFY(mark.setFileTime(QDateTime::currentDateTime().addSecs(60 * markMinutes),
                             QFileDevice::FileModificationTime));
    mark.close();
    QCOMPARE(ClerkStep(clerkA(), folder(), judgingMachine, {"compact"}, restarted).outcome(),
             countsAfterKill ? refused : QString("compacted"));
    QCOMPARE(QFileInfo::exists(left[0].filePath()), countsAfterKill);
    QCOMPARE(ClerkStep(clerkB(), folder(), {}, {"save"}).outcome(), QString("saved"));
}

// The restore's last look finds the other clerk's mark on this very machine
// and says so, as the compaction does; the year stays as it was.
void ClerksTest::restoreRefusedWhileAnotherClerkHoldsTheYear() {
    installShared(true);
    const QString backup = ClerkStep(clerkA(), folder(), {}, {"backup"}).outcome();
    QVERIFY2(backup.startsWith("backup\t"), qPrintable(backup));
    const QByteArray hash = yeartest::fileHash(yearFile());
    ClerkStep holder(clerkB(), folder(), {}, {"hold"});
    QCOMPARE(holder.outcome(), QString("holding"));
    QCOMPARE(ClerkStep(clerkA(), folder(), {}, {"restore", backup.mid(7)}).outcome(),
             "refused\t" + kOpenElsewhereThai);
    QCOMPARE(yeartest::fileHash(yearFile()), hash);
}

void ClerksTest::unreadableMarkHoldsTheYearTenMinutes_data() {
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<int>("markMinutes");  // the mark's last change, from now
    QTest::addColumn<bool>("counts");
    for (const QString replacement : {"compact", "restore"}) {
        QTest::addRow("%s, changed just now", qPrintable(replacement)) << replacement << 0 << true;
        QTest::addRow("%s, unchanged eleven minutes", qPrintable(replacement))
            << replacement << -11 << false;
    }
}

// A mark this clerk may not read may be that of a workstation with the year
// open: it holds the year until ten minutes after its last change, and the
// clerk is told which mark could not be read. It stays either way, left to
// those who can read it.
void ClerksTest::unreadableMarkHoldsTheYearTenMinutes() {
    QFETCH(QString, replacement);
    QFETCH(int, markMinutes);
    QFETCH(bool, counts);
    installShared(true);
    QStringList step = {replacement};
    if (replacement == "restore") {
        const QString backup = ClerkStep(clerkA(), folder(), {}, {"backup"}).outcome();
        QVERIFY2(backup.startsWith("backup\t"), qPrintable(backup));
        step << backup.mid(7);
    }
    const QString mark = YearFileMarkerFolder(yearFile()) + "/other.lock";
    QVERIFY(plantUnreadableMark(mark, markMinutes));
    const QByteArray hash = yeartest::fileHash(yearFile());

    const QString outcome = ClerkStep(clerkA(), folder(), {}, step).outcome();
    if (counts) {
        QVERIFY2(outcome.startsWith("refused\t" + kUnreadableMarkThai + mark + " "),
                 qPrintable(outcome));
        QVERIFY2(outcome.contains(kTenMinutesThai), qPrintable(outcome));
        QCOMPARE(yeartest::fileHash(yearFile()), hash);
    } else {
        QCOMPARE(outcome, replacement == "compact" ? QString("compacted") : QString("restored"));
    }
    QVERIFY(QFileInfo(mark).isFile());
}

void ClerksTest::firstStartLeavesTheWorkFoldersShared_data() {
    QTest::addColumn<bool>("setgid");
    QTest::newRow("setgid folder") << true;
    QTest::newRow("plain folder") << false;
}

// The first clerk's start under Debian's default umask makes Temp and SentData;
// the second clerk's start finds them writable, and its job's work folder is
// its own alone.
void ClerksTest::firstStartLeavesTheWorkFoldersShared() {
    QFETCH(bool, setgid);
    installShared(setgid);
    vxtest::Machine machine("ward-a");
    QTemporaryDir runtimeA;
    QTemporaryDir runtimeB;
    vxtest::GiveToClerk(runtimeA.path(), clerkA());
    vxtest::GiveToClerk(runtimeB.path(), clerkB());
    {
        vxtest::ProgramWorkstation first(kEditionMain, folder(), machine, runtimeA.path(),
                                         clerkA(022));
        QCOMPARE(first.next(), QString("started"));
        first.quit();
    }
    const mode_t expected = 0775 | (setgid ? S_ISGID : 0);
    for (const QString work : {"Temp", "SentData"}) {
        const FileMode made = modeOf(folder_->file(work));
        QCOMPARE(made.group, kClerksGroup);
        // Temp holds only work folders: sticky, so no clerk moves another's.
        QCOMPARE(made.mode, expected | (work == "Temp" ? S_ISVTX : 0));
    }
    vxtest::ProgramWorkstation second(kEditionMain, folder(), machine, runtimeB.path(), clerkB());
    QCOMPARE(second.next(), QString("started"));
    const QString work = second.makeWorkFolder("export");
    QVERIFY(!work.isEmpty());
    // A job's own work folder is its clerk's alone.
    QCOMPARE(modeOf(work).mode, mode_t(0700));
    second.quit();
}

// A clerk opens the year and leaves the first-time hospital choice with
// Escape: the window then shows no year, and the program, running on, holds
// none, so the other clerk compacts and restores it meanwhile.
void ClerksTest::yearLeftAtTheHospitalChoiceIsNotHeld() {
    installShared(true);
    vxtest::Machine machine("ward-a");
    QTemporaryDir runtime;
    vxtest::GiveToClerk(runtime.path(), clerkA());
    vxtest::ProgramWorkstation program(kEditionMain, folder(), machine, runtime.path(), clerkA());
    QCOMPARE(program.next(), QString("started"));
    const QStringList told =
        program.openYearAnswering({"key Return", "1\tsupervisor\tSUPERVISOR", "key Escape"});
    QCOMPARE(told.size(), 4);
    QVERIFY2(told[0].startsWith("prompt\tDialog\t"), qPrintable(told[0]));
    QVERIFY2(told[1].startsWith("prompt\tShowMessage\t6\t"), qPrintable(told[1]));
    QCOMPARE(told[2], kHospitalChoice);
    QCOMPARE(told[3], QString("opened\t"));
    QVERIFY(program.running());

    QCOMPARE(ClerkStep(clerkB(), folder(), {}, {"compact"}).outcome(), QString("compacted"));
    const QString backup = ClerkStep(clerkB(), folder(), {}, {"backup"}).outcome();
    QVERIFY2(backup.startsWith("backup\t"), qPrintable(backup));
    QCOMPARE(ClerkStep(clerkB(), folder(), {}, {"restore", backup.mid(7)}).outcome(),
             QString("restored"));
    program.quit();
}

int main(int argc, char** argv) {
    vxtest::TakeClerkFromArguments(argc, argv);
    if (vxtest::IsProgramWorkstation(argc, argv)) return vxtest::RunProgramWorkstation(argc, argv);
    if (argc > 4 && std::strcmp(argv[1], kClerkArgument) == 0) {
        QApplication app(argc, argv);
        return runClerkStep(app.arguments());
    }
    QApplication app(argc, argv);
    ClerksTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clerks.moc"
