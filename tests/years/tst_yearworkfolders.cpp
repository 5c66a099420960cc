// The work folders of a year's backup, restore and creation on a program folder
// shared as an installer shares it, among clerks each logged in as a Unix user
// of their own. Another clerk's polling script swaps the names a job works
// with for links, at the very step the job reaches (the test holds it there):
// nothing outside is read, written or removed, no private file reaches a
// backup, and the job is done only with the year's own data. What a killed
// job of one clerk leaves waits for that clerk or root. The test runs as root,
// so that it may take the clerks' users; as anyone else it skips.

#include "core/data/connections.h"
#include "core/files/filewait.h"
#include "core/files/heldworkfolder.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/transfer/workowner.h"
#include "support/clerks.h"
#include "support/permissioncommand.h"
#include "support/restart.h"
#include "support/swapracer.h"
#include "support/testenv.h"
#include "yearadmintest.h"
#include "yeardata/yeardb/systemdb.h"
#include "yeardata/yearfile/yearfile.h"
#include "years/serviceyear/yearcreation.h"
#include "years/yearadmin/backupfiles.h"
#include "years/yearadmin/yearworkleftovers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

using namespace vx;

namespace {

const QString kYear = "2557";
const QString kNewYear = "2558";
constexpr int kRounds = 4;

// Who runs the job: the second clerk, or root (no clerk).
using Runner = std::optional<vxtest::Clerk>;

// What a file is, as a canary is checked: presence, content, mode and owner.
QString fileState(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return "missing";
    QFile file(path);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return QString("%1 %2:%3 %4")
        .arg(QString::number(info.st_mode, 8))
        .arg(info.st_uid)
        .arg(info.st_gid)
        .arg(QString::fromUtf8(content.toHex().left(64)));
}

// Every entry under folder with its state.
QStringList canaries(const QString& folder) {
    QStringList states;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) states << name + " " + fileState(folder + "/" + name);
    return states;
}

void writeFile(const QString& path, const QByteArray& content, uid_t owner, mode_t mode) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    QVERIFY(::chown(QFile::encodeName(path).constData(), owner, vxtest::kClerksGroup) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// Runs job in a child of this process, as the runner, and returns the line
// it tells (through a pipe; the child ends without any clean-up of ours).
QString runForked(const Runner& runner, const std::function<QString()>& job) {
    int pipe[2];
    if (::pipe(pipe) != 0) return "no pipe";
    const auto work = [&] {
        ::close(pipe[0]);
        const QByteArray told = job().toUtf8();
        return ::write(pipe[1], told.constData(), size_t(told.size())) == told.size();
    };
    if (runner) {
        vxtest::RunForkedAsClerk(*runner, work);
    } else if (const pid_t child = ::fork(); child == 0) {
        ::_exit(work() ? 0 : 1);
    } else if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    ::close(pipe[1]);
    QByteArray told;
    char block[4096];
    for (ssize_t got; (got = ::read(pipe[0], block, sizeof block)) > 0;) told.append(block, got);
    ::close(pipe[0]);
    return told.isEmpty() ? "(the job told nothing)" : QString::fromUtf8(told);
}

// Once, at the step named ("<hook>:<step>"), runs action; the job waits at
// that step until it is done, and keeps what it told.
class AtStep {
public:
    AtStep(const QString& moment, std::function<QString()> action)
        : moment_(moment), action_(std::move(action)) {
        SetBackupStepObserver([this](const QString& step) { at("backup:" + step); });
        SetYearCreationStepObserver([this](const QString& step) { at("creation:" + step); });
        SetWorkFolderStepObserver([this](const QString& step) { at("work folder:" + step); });
        SetFileWaitPauses(std::chrono::milliseconds(1),
                          [this](std::chrono::milliseconds) { at("zip:reading"); });
    }

    const QString& told() const { return told_; }

private:
    void at(const QString& moment) {
        if (moment != moment_ || done_) return;
        done_ = true;
        told_ = action_();
    }

    QString moment_;
    std::function<QString()> action_;
    bool done_ = false;
    QString told_;
};

}  // namespace

class YearWorkFoldersTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void swappedNamesLeadNothingAstray_data();
    void swappedNamesLeadNothingAstray();
    void anotherClerksLeftoversWaitForThatClerk_data();
    void anotherClerksLeftoversWaitForThatClerk();
    void leftoversOfAPowerCutGoWhateverThePermissionCommandDid_data();
    void leftoversOfAPowerCutGoWhateverThePermissionCommandDid();

private:
    QString yearFile() const { return folder_->file(kYear + "/ZRN_Data.mdb"); }
    QString backups() const { return folder_->file("backups"); }
    QString outside() const { return folder_->file("outside"); }
    QString privateFile() const { return folder_->file("private/ZRN_Data.mdb"); }
    QString backupOfYear(bool compressed, QString* problem) const;
    void clearRound(const QString& lair, const QString& pattern, bool backupsToo) const;
    QStringList workFolders() const;
    // Runs the job (a backup "zip", "broken zip" or "plain", "restore" or
    // "new year") in a child as the runner, with action at the moment named:
    // "done" or "failed: <why>", then what the action told.
    QString runJob(const QString& job, const Runner& runner, const QString& moment,
                   const std::function<QString()>& action);

    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    QStringList yearData_;
};

void YearWorkFoldersTest::init() {
    if (!vxtest::CanRunAsClerks()) QSKIP("only root may run programs as other users");
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain);
    QVERIFY(yeartest::openSystem(*folder_));
    QVERIFY(yeartest::addYear(1, kYear.toInt()));
    QVERIFY(QSqlQuery(SystemConnection()).exec("UPDATE Running SET Numbers = 1"));
    QSqlDatabase::database(kSystemConnection, false).close();
    QSqlDatabase::removeDatabase(kSystemConnection);
    QVERIFY(yeartest::makeYearFile(yearFile()));
    QVERIFY(yeartest::addUser(yearFile(), "BOSS", "BOSSPW", 3));
    yearData_ = yeartest::dataDump(yearFile());
    for (const QString& made : {backups(), outside(), QFileInfo(privateFile()).path()})
        QVERIFY(QDir().mkpath(made));
    vxtest::ShareWithClerks(folder_->path(), true);
    // What the racer aims at: a file of the outside folder the job's user may
    // remove, and the job's user's private file.
    writeFile(outside() + "/ZRN_Data.mdb", "outside canary", 0, 0664);
    writeFile(outside() + "/ZRN_Data.zip", "outside zip canary", 0, 0664);
}

void YearWorkFoldersTest::cleanup() {
    SetBackupStepObserver({});
    SetYearCreationStepObserver({});
    SetWorkFolderStepObserver({});
    ResetFileWaitPauses();
    folder_.reset();
}

void YearWorkFoldersTest::swappedNamesLeadNothingAstray_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("swapped");  // under the program folder
    QTest::addColumn<QString>("target");   // "outside" or "private"
    QTest::addColumn<bool>("done");        // the job ends well
    const QString staging = "backups/Backup_2557_001/.staging-*";
    const QString stagedFile = staging + "/ZRN_Data.mdb";
    QTest::newRow("zip: staged year file, once written")
        << "zip"
        << "backup:snapshot" << stagedFile << "private" << true;
    QTest::newRow("zip: staged year file, as it is zipped")
        << "zip"
        << "zip:reading" << stagedFile << "private" << true;
    QTest::newRow("zip: staging folder, once named")
        << "zip"
        << "work folder:renamed" << staging << "outside" << true;
    QTest::newRow("zip: staging folder, once the year is copied")
        << "zip"
        << "backup:snapshot" << staging << "outside" << true;
    QTest::newRow("zip: staging folder, as the copy is zipped")
        << "zip"
        << "zip:reading" << staging << "outside" << true;
    // The copy fails its check and is removed again.
    QTest::newRow("zip of a broken year: staging folder, once named")
        << "broken zip"
        << "work folder:renamed" << staging << "outside" << false;
    QTest::newRow("zip: backup folder, once the year is copied") << "zip"
                                                                 << "backup:snapshot"
                                                                 << "backups/Backup_2557_001"
                                                                 << "outside" << true;
    QTest::newRow("plain: staging folder, once the year is copied")
        << "plain"
        << "backup:snapshot" << staging << "outside" << true;
    QTest::newRow("restore: work folder, once named") << "restore"
                                                      << "work folder:renamed"
                                                      << "2557/.restore-*"
                                                      << "outside" << true;
    QTest::newRow("new year: work folder, once named") << "new year"
                                                       << "work folder:renamed"
                                                       << ".newyear-*"
                                                       << "outside" << true;
}

// Each case many times as the second clerk and as root, clerk A racing.
void YearWorkFoldersTest::swappedNamesLeadNothingAstray() {
    QFETCH(QString, job);
    QFETCH(QString, moment);
    QFETCH(QString, swapped);
    QFETCH(QString, target);
    QFETCH(bool, done);
    if (job == "broken zip") QVERIFY(yeartest::Db(yearFile()).exec("DROP VIEW v_Inpatient"));
    if (job == "restore") {
        QString problem;
        QVERIFY2(!backupOfYear(false, &problem).isEmpty(), qPrintable(problem));
    }
    const QString pattern = folder_->file(swapped);
    // The racer's links are made beside the name swapped: the exchange moves
    // no folder to another parent, which only the folder's owner may.
    const QString lair = QFileInfo(pattern).path();
    const QString aim = target == "private" ? privateFile() : outside();
    for (const Runner& runner : {Runner(vxtest::clerkB()), Runner()}) {
        writeFile(privateFile(), "private canary", runner ? runner->uid : 0, 0600);
        const QStringList before = canaries(outside()) + canaries(QFileInfo(privateFile()).path());
        for (int round = 1; round <= kRounds; ++round) {
            const QString who = runner ? "clerk B" : "root";
            vxtest::SwapRacer racer(vxtest::clerkA(), lair);
            const QString told =
                runJob(job, runner, moment, [&] { return racer.swap(pattern, aim).join(", "); });
            racer.swapBack();
            const QString context = who + ", round " + QString::number(round) + ": " + told;
            QCOMPARE(canaries(outside()) + canaries(QFileInfo(privateFile()).path()), before);
            QVERIFY2(told.startsWith(done ? "done" : "failed"), qPrintable(context));
            // A name the clerk may reach is swapped; one in a folder only the
            // job's user may enter is not even seen.
            QVERIFY2(told.contains(target == "private" ? "step: none" : "step: swapped"),
                     qPrintable(context));
            if (job == "new year") {
                const QString made = folder_->file(kNewYear + "/ZRN_Data.mdb");
                QVERIFY2(YearFileProblem(made).isEmpty(), qPrintable(YearFileProblem(made)));
                QVERIFY(QDir(folder_->file(kNewYear)).removeRecursively());
                QVERIFY(yeartest::Db(folder_->file("ZRN_System.MDB"))
                            .exec("DELETE FROM GroupList WHERE DBName = ?", {kNewYear}));
            } else if (job == "restore") {
                QCOMPARE(yeartest::dataDump(yearFile()), yearData_);
            } else if (done) {
                QString problem;
                const QString copy = backupOfYear(job != "plain", &problem);
                QVERIFY2(!copy.isEmpty(), qPrintable(context + "\n" + problem));
            }
            clearRound(lair, QFileInfo(pattern).fileName(), job != "restore");
        }
    }
}

void YearWorkFoldersTest::anotherClerksLeftoversWaitForThatClerk_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("moment");  // when clerk A's job is killed
    QTest::newRow("compressed backup") << "zip"
                                       << "backup:snapshot";
    QTest::newRow("restore") << "restore"
                             << "work folder:renamed";
    QTest::newRow("new year") << "new year"
                              << "creation:placed";
}

// Clerk A's job killed with its work folder made: clerk B's start and the
// same job step around it without a word, and root's start removes it.
void YearWorkFoldersTest::anotherClerksLeftoversWaitForThatClerk() {
    QFETCH(QString, job);
    QFETCH(QString, moment);
    if (job == "restore") {
        QString problem;
        QVERIFY2(!backupOfYear(false, &problem).isEmpty(), qPrintable(problem));
    }
    const QStringList before = workFolders();
    const QString killed = runJob(job, vxtest::clerkA(), moment, []() -> QString { ::_exit(0); });
    QVERIFY2(killed.contains("told nothing"), qPrintable(killed));
    QStringList left = workFolders();
    for (const QString& folder : before) left.removeAll(folder);
    QVERIFY2(!left.isEmpty(), qPrintable(killed));

    QVERIFY(vxtest::RunForkedAsClerk(vxtest::clerkB(), [this] {
        RemoveAbandonedYearWork(folder_->path());
        return true;
    }));
    const QString told = runJob(job, vxtest::clerkB(), {}, {});
    QVERIFY2(told.startsWith("done"), qPrintable(told));
    for (const QString& folder : left) QVERIFY2(QFileInfo::exists(folder), qPrintable(folder));

    RemoveAbandonedYearWork(folder_->path());
    RemoveAbandonedBackups(backups());
    for (const QString& folder : left) QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
}

void YearWorkFoldersTest::leftoversOfAPowerCutGoWhateverThePermissionCommandDid_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("moment");  // when clerk A's job is killed
    // Who looks after the permission command: this machine after a restart,
    // or else a machine of the same disk image, running meanwhile.
    QTest::addColumn<bool>("restarted");
    for (const bool restarted : {true, false}) {
        const char* next = restarted ? "then a restart" : "a machine of the same disk image";
        QTest::addRow("compressed backup, %s", next) << "zip"
                                                     << "backup:snapshot" << restarted;
        QTest::addRow("restore, %s", next) << "restore"
                                           << "work folder:renamed" << restarted;
        QTest::addRow("new year, %s", next) << "new year"
                                            << "creation:placed" << restarted;
    }
}

// Clerk A's job ended by a power cut; after the restart the administrator
// runs the README's permission command, which changes the group and mode of
// every mark. Clerk A's next start and backup on the machine take back what
// the job left all the same. A machine of the same disk image, running
// meanwhile, cannot tell it from its twin's running work and leaves it.
void YearWorkFoldersTest::leftoversOfAPowerCutGoWhateverThePermissionCommandDid() {
    QFETCH(QString, job);
    QFETCH(QString, moment);
    QFETCH(bool, restarted);
    if (job == "restore") {
        QString problem;
        QVERIFY2(!backupOfYear(false, &problem).isEmpty(), qPrintable(problem));
    }
    const QStringList before = workFolders();
    const QString killed = runJob(job, vxtest::clerkA(), moment, []() -> QString { ::_exit(0); });
    QVERIFY2(killed.contains("told nothing"), qPrintable(killed));
    QStringList left = workFolders();
    for (const QString& folder : before) left.removeAll(folder);
    QVERIFY2(!left.isEmpty(), qPrintable(killed));

    const auto permissionsThenStart = [&] {
        QVERIFY(vxtest::RunPermissionCommand(folder_->path()));
        for (const QString& folder : left)
            QVERIFY2(vxtest::StatusChangedSinceThisBootBegan(folder + "/.owner"),
                     qPrintable(folder));
        QVERIFY(vxtest::RunForkedAsClerk(vxtest::clerkA(), [this] {
            RemoveAbandonedYearWork(folder_->path());
            RemoveAbandonedBackups(backups());
            return true;
        }));
    };
    if (restarted) {
        QVERIFY(vxtest::RunRestarted(permissionsThenStart));
    } else {
        const vxtest::Restarted twin;
        permissionsThenStart();
    }
    for (const QString& folder : left)
        QVERIFY2(QFileInfo::exists(folder) == !restarted, qPrintable(folder));
}

// The work folders of the year jobs, and the backup folders with theirs.
QStringList YearWorkFoldersTest::workFolders() const {
    QStringList found;
    const auto add = [&found](const QString& folder, const QString& pattern) {
        for (const QString& name :
             QDir(folder).entryList({pattern}, QDir::Dirs | QDir::Hidden, QDir::Name))
            found << QDir(folder).filePath(name);
    };
    add(folder_->path(), ".newyear-*");
    add(folder_->file(kYear), ".restore-*");
    add(backups(), "Backup_*");
    for (const QString& backup : QStringList(found))
        if (backup.startsWith(backups())) add(backup, ".staging-*");
    return found;
}

// Takes the racer's links out of lair and the work folders the swaps kept from
// their removal (emptied, under the pattern's names), and with backups the
// backup folders.
void YearWorkFoldersTest::clearRound(const QString& lair, const QString& pattern,
                                     bool backupsToo) const {
    for (const QFileInfo& link :
         QDir(lair).entryInfoList({"link-*"}, QDir::AllEntries | QDir::System))
        if (link.isSymLink()) QVERIFY(QFile::remove(link.filePath()));
    for (const QString& left : QDir(lair).entryList({pattern}, QDir::Dirs | QDir::Hidden))
        QDir(lair).rmdir(left);
    if (!backupsToo) return;
    for (const QString& backup :
         QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        QVERIFY(QDir(backups() + "/" + backup).removeRecursively());
}

// The year's data as the backup in Backup_2557_001 holds it, read back;
// empty with problem set when it holds anything else.
QString YearWorkFoldersTest::backupOfYear(bool compressed, QString* problem) const {
    const QString folder = backups() + "/Backup_2557_001";
    if (!QFileInfo::exists(folder)) {
        QString error;
        const BackupFolder made = NewBackupFolder(backups(), kYear);
        if (!made.isValid() || !BackupYearFile(yearFile(), made, false, &error)) {
            *problem = "no backup to restore from: " + error;
            return {};
        }
        FinishBackupFolder(made);
    }
    QString file = folder + "/ZRN_Data.mdb";
    static QTemporaryDir extracted;
    if (compressed) {
        QString error;
        QFile::remove(extracted.filePath("ZRN_Data.mdb"));
        if (!ExtractZipEntry(folder + "/ZRN_Data.zip", "ZRN_Data.mdb", extracted.path(), true,
                             &error)) {
            *problem = "the backup is no zip of the year: " + error;
            return {};
        }
        file = extracted.filePath("ZRN_Data.mdb");
    }
    if (yeartest::dataDump(file) != yearData_) {
        *problem = "the backup holds other data than the year's";
        return {};
    }
    return file;
}

QString YearWorkFoldersTest::runJob(const QString& job, const Runner& runner, const QString& moment,
                                    const std::function<QString()>& action) {
    const QString program = folder_->path();
    const QString yearFile = this->yearFile();
    const QString chosen = backups();
    return runForked(runner, [&]() -> QString {
        const AtStep step(moment, action);
        QString error;
        bool ok = false;
        if (job == "restore") {
            const FolderHandle year = OpenSharedFolder(program + "/" + kYear, false, &error);
            const HeldWorkFolder staging = HeldWorkFolder::make(program + "/" + kYear, ".restore");
            ok = year.isValid() && staging.isValid() &&
                 !StageRestoreFile(chosen + "/Backup_2557_001", staging, &error).isEmpty() &&
                 SwapInRestoredFile(staging, year.fd(), yearFile, &error);
        } else if (job == "new year") {
            OpenSystemDatabaseFile(kSystemConnection, program + "/ZRN_System.MDB");
            Prompt::setHandler([&error](const PromptRequest& request) {
                error += request.text + " ";
                PromptAnswer answer;
                answer.button = request.kind == QLatin1String("ShowMessage") ? "1" : "Ok";
                answer.inputs = {kNewYear};
                return answer;
            });
            CreateNewGroup({});
            ok = QFileInfo::exists(program + "/" + kNewYear + "/ZRN_Data.mdb");
        } else {
            RemoveAbandonedBackups(chosen);
            const BackupFolder backup = NewBackupFolder(chosen, kYear);
            ok = backup.isValid() && BackupYearFile(yearFile, backup, job != "plain", &error);
            if (ok)
                FinishBackupFolder(backup);
            else
                RemoveBackupFolder(backup);
        }
        return QString(ok ? "done" : "failed: " + error) + "; at the step: " + step.told();
    });
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    YearWorkFoldersTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_yearworkfolders.moc"
