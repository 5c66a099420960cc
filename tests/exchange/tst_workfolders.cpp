// What a killed export, package delivery or opening of an exchange file leaves
// in the shared work folder, what the next start removes of it, and how the
// export's two copies go into place, also while another workstation sends the
// same month.

#include "app/mainwindow/frmmain.h"
#include "app/startup.h"
#include "core/files/heldworkfolder.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "exchange/export/monthdelivery.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "exchangesites.h"
#include "support/clerks.h"
#include "support/promptscript.h"
#include "support/restart.h"
#include "support/waits.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLockFile>
#include <QSysInfo>
#include <QTest>
#include <QTextStream>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <zip.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

using namespace vx;
using namespace exchangetest;

namespace {

const QString kSent = "การส่งข้อมูลไปยังโรงพยาบาลหลักเรียบร้อยแล้ว";

// The tag of a process of this workstation that has ended, as a killed run
// leaves it.
QString endedProcessTag() {
    QProcess shell;
    shell.start("sh", {"-c", "echo $$"});
    shell.waitForFinished(vxtest::kHangMs);
    return QString::fromLatin1(shell.readAllStandardOutput()).trimmed() + "@" + WorkstationId();
}

// The tag of a process of this machine's boot whose process id names a
// process that runs (the first of the system): after a restart (judged in
// RunRestarted) it is one the restart ended.
QString beforeRestartTag() {
    return "1@" + WorkstationId();
}

// The tag of a process of a machine installed from the same disk image,
// running now: this host name and machine id, another boot.
QString sameImageTag() {
    return "1@" + vxtest::AnotherBootOfThisMachine();
}

// Another machine of this machine's host name, as one installed from the same
// disk image is.
QString sameHostNameElsewhere() {
    return vxtest::SameHostNameOtherMachine();
}

// Adds folder entries, and a file in the last of them, to the zip.
bool addFolderEntries(const QString& zip, const QStringList& folders, const QString& file) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(zip).constData(), 0, &error);
    if (!archive) return false;
    for (const QString& folder : folders)
        zip_dir_add(archive, folder.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    static const char kText[] = "inner";
    zip_source_t* source = zip_source_buffer(archive, kText, sizeof kText - 1, 0);
    zip_file_add(archive, file.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    return zip_close(archive) == 0;
}

void writeFile(const QString& path, const QByteArray& bytes = "data") {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A work folder as a run left it, marked with owner (empty: no mark at all).
void workFolder(const QString& path, const QString& owner) {
    writeFile(path + "/N1_03_2567.mdb", "patients");
    if (!owner.isEmpty()) writeFile(path + "/.owner", owner.toUtf8());
}

QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// The work folder as a kill at this moment would leave it, copied to target,
// with this process's tag made that of the ended process `ended`.
void copyAsAKillLeavesIt(const QString& from, const QString& target, const QString& ended) {
    QDir().mkpath(target);
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName().replace(OwnerTag(), ended);
        if (entry.isDir()) {
            copyAsAKillLeavesIt(entry.filePath(), target + "/" + name, ended);
            continue;
        }
        QFile f(entry.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        writeFile(target + "/" + name, f.readAll().replace(OwnerTag().toUtf8(), ended.toUtf8()));
    }
}

QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

ExportRequest networkExport(const QString& outputFolder) {
    ExportRequest r;
    r.month = QDate(2024, 3, 1);
    r.outputFolder = outputFolder;
    return r;
}

const char* const kExportingArgument = "--exporting-workstation";

// A workstation of network hospital N1 sending March again and again, as
// fast as it can, on a process of its own: the test program started again
// with the program folder, the workstation's name, the chosen folder and the
// number of exports. It tells each export's outcome on a line.
int runExportingWorkstation(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    SetWorkstationName(args[3]);
    activateInstallation(kEditionNetwork, args[2], "N1");
    QStringList told;
    Prompt::setHandler([&](const PromptRequest& request) {
        told << request.text;
        PromptAnswer answer;
        answer.button = "Ok";
        return answer;
    });
    QTextStream out(stdout);
    for (int i = 0; i < args[5].toInt(); ++i) {
        told.clear();
        const ExportOutcome outcome = RunMonthlyExport(networkExport(args[4]));
        RemoveTransferFiles(outcome.databasePath);
        out << (outcome.sent ? QString("sent") : "not sent: " + told.join(" | ").replace('\n', ' '))
            << Qt::endl;
    }
    return 0;
}

}  // namespace

class WorkFoldersTest : public QObject {
    Q_OBJECT
private slots:
    // Temp sits in the program folder, which other workstations may share: the
    // start removes only the work of this host's ended processes.
    void startRemovesOnlyWorkOfEndedProcessesOfThisHost() {
        QTemporaryDir program;
        vxtest::copyBuiltProgramFiles(program.path());
        const QString temp = program.filePath("Temp");
        const QString ended = endedProcessTag();
        workFolder(temp + "/export-killed", ended);
        workFolder(temp + "/package-killed", ended);
        workFolder(temp + "/open-killed", ended);
        workFolder(temp + "/export-running", OwnerTag());
        workFolder(temp + "/open-elsewhere", ended.section('@', 0, 0) + "@another-workstation");
        workFolder(temp + "/export-twin", ended.section('@', 0, 0) + "@" + sameHostNameElsewhere());
        workFolder(temp + "/export-same-image", sameImageTag());
        workFolder(temp + "/export-unmarked", QString());
        workFolder(temp + "/mine-killed", ended);
        // A clerk's FIFO or link as the mark holds no start and names no owner.
        workFolder(temp + "/export-fifo", QString());
        QVERIFY(::mkfifo(QFile::encodeName(temp + "/export-fifo/.owner").constData(), 0660) == 0);
        workFolder(temp + "/export-linked", QString());
        writeFile(temp + "/ended-mark", ended.toUtf8());
        QVERIFY(QFile::link(temp + "/ended-mark", temp + "/export-linked/.owner"));
        // Killed while a folder was made or removed under its transit name.
        QVERIFY(QDir().mkpath(temp + "/open-made.part-" + ended));
        QVERIFY(QDir().mkpath(temp + "/package-made.part-" + sameImageTag()));
        workFolder(temp + "/export-marked.part-" + ended, ended);
        workFolder(temp + "/package-unmarked.part-" + ended, QString());
        workFolder(temp + "/export-live.part-" + OwnerTag(), OwnerTag());
        workFolder(temp + "/open-other.part-" + ended.section('@', 0, 0) + "@another-workstation",
                   QString());
        writeFile(temp + "/TempRpt.mdb");
        writeFile(temp + "/TempRpt0.mdb");
        writeFile(temp + "/notes.txt");
        {
            vxtest::PromptScript script;
            RunningProgram started = StartProgram(kEditionMain, program.path());
            QVERIFY(started.window);
            QVERIFY2(script.finished(), qPrintable(script.report()));
        }
        QCOMPARE(
            listing(temp),
            QStringList({"TempRpt.mdb", "TempRpt0.mdb", "ended-mark", "export-fifo",
                         "export-linked", "export-live.part-" + OwnerTag(), "export-running",
                         "export-same-image", "export-twin", "export-unmarked", "mine-killed",
                         "notes.txt", "open-elsewhere",
                         "open-other.part-" + ended.section('@', 0, 0) + "@another-workstation",
                         "package-made.part-" + sameImageTag()}));
        QCOMPARE(listing(temp + "/open-elsewhere"), QStringList({".owner", "N1_03_2567.mdb"}));
    }

    void startRemovesYearWorkOfEndedProcesses_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("restarted");  // the start after a power cut
        QTest::addColumn<bool>("stays");
        const QString ended = endedProcessTag();
        const QString elsewhere = ended.section('@', 0, 0) + "@another-workstation";
        const QString twin = ended.section('@', 0, 0) + "@" + sameHostNameElsewhere();
        // New Database beside the years, Restore in the year's folder, a
        // compressed Backup in its numbered folder, a network start package in Temp.
        for (const QString folder :
             {".newyear-2567-0123456789ab", "2567/.restore-0123456789ab",
              "Backup_2567_001/.staging-0123456789ab", "Temp/package-0123456789ab"}) {
            const auto row = [&](const char* whose, const QString& name, const QString& owner,
                                 bool restarted, bool stays) {
                QTest::addRow("%s, %s", qPrintable(folder), whose)
                    << name << owner << restarted << stays;
            };
            row("ended process", folder, ended, false, false);
            row("ended process, killed under its transit name", folder + ".part-" + ended, "",
                false, false);
            row("process before a restart", folder, beforeRestartTag(), true, false);
            row("process before a restart, under its transit name",
                folder + ".part-" + beforeRestartTag(), "", true, false);
            row("live process", folder, OwnerTag(), false, true);
            row("another workstation's", folder, elsewhere, false, true);
            row("another workstation's transit name", folder + ".part-" + elsewhere, "", false,
                true);
            row("another machine of this host name", folder, twin, false, true);
            row("a machine of the same disk image, running", folder, sameImageTag(), false, true);
            row("a machine of the same disk image, running, under its transit name",
                folder + ".part-" + sameImageTag(), "", false, true);
            row("another workstation's, after a restart", folder, elsewhere, true, true);
        }
    }

    // What New Database, Restore, a compressed Backup and the network start
    // package left when their process ended goes at the next start, also
    // after a power cut; the work of a program still running, here, elsewhere
    // or on a machine installed from the same disk image, stays.
    void startRemovesYearWorkOfEndedProcesses() {
        QFETCH(QString, folder);
        QFETCH(QString, owner);
        QFETCH(bool, restarted);
        QFETCH(bool, stays);
        if (restarted && !vxtest::CanRestart()) QSKIP("a restart needs a time namespace: root");
        QTemporaryDir program;
        vxtest::copyBuiltProgramFiles(program.path());
        const QString left = program.filePath(folder);
        workFolder(left, owner);
        writeFile(QFileInfo(left).path() + "/notes.txt");
        const auto start = [&] {
            vxtest::PromptScript script;
            RunningProgram started = StartProgram(kEditionMain, program.path());
            QVERIFY(started.window);
            QVERIFY2(script.finished(), qPrintable(script.report()));
        };
        if (restarted)
            QVERIFY(vxtest::RunRestarted(start));
        else
            start();
        QCOMPARE(QFileInfo::exists(left), stays);
        QVERIFY(QFileInfo::exists(QFileInfo(left).path() + "/notes.txt"));
    }

    void aKilledClerksLeftoverWaitsForThatClerk_data() {
        QTest::addColumn<std::optional<vxtest::Clerk>>("starting");  // none: root
        QTest::addColumn<bool>("removed");
        QTest::newRow("the other clerk's start") << std::optional(vxtest::clerkB(022)) << false;
        QTest::newRow("the same clerk's next start") << std::optional(vxtest::clerkA(022)) << true;
        QTest::newRow("a start as root") << std::optional<vxtest::Clerk>() << true;
    }

    // A clerk's program killed while it took a zip apart (folders in it) in
    // its work folder, in a sticky Temp as the README sets it up: the folder
    // is that clerk's alone, so another clerk's start steps around it without
    // a word, and that clerk's next start on the machine, or root's, removes
    // all of it.
    void aKilledClerksLeftoverWaitsForThatClerk() {
        QFETCH(std::optional<vxtest::Clerk>, starting);
        QFETCH(bool, removed);
        if (!vxtest::CanRunAsClerks()) QSKIP("only root may run as a clerk");
        QTemporaryDir dir;
        const QString temp = dir.filePath("Temp");
        const QString zip = dir.filePath("N1_03_2567.zip");
        QVERIFY(QDir().mkpath(temp));
        writeFile(dir.filePath("N1_03_2567.mdb"), "patients");
        QVERIFY(RunZipTool(kZipAdd, true, zip, dir.filePath("N1_03_2567.mdb")));
        QVERIFY(addFolderEntries(zip, {"sub/", "sub/inner/"}, "sub/inner/N1.txt"));
        vxtest::ShareWithClerks(dir.path(), true);
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 03775) == 0);
        QVERIFY(vxtest::RunForkedAsClerk(vxtest::clerkA(022), [&] {
            state().AppFolder = dir.path();
            const QString work = MakeWorkSubfolder("open");
            return !work.isEmpty() && RunZipTool(kZipExtract, true, zip, work);  // then killed
        }));
        QCOMPARE(listing(temp).size(), 1);
        const QString left = temp + "/" + listing(temp).first();
        QVERIFY(QFileInfo::exists(left + "/sub/inner/N1.txt"));
        const QFile::Permissions othersMay = QFile::ReadGroup | QFile::WriteGroup |
                                             QFile::ExeGroup | QFile::ReadOther |
                                             QFile::WriteOther | QFile::ExeOther;
        QVERIFY(!(QFileInfo(left).permissions() & othersMay));
        const auto start = [&] { return RemoveAbandonedWorkFolders(temp) == (removed ? 1 : 0); };
        QVERIFY(starting ? vxtest::RunForkedAsClerk(*starting, start) : start());
        QCOMPARE(listing(temp), removed ? QStringList() : QStringList{QFileInfo(left).fileName()});
        if (!removed) QVERIFY(QFileInfo::exists(left + "/sub/inner/N1.txt"));
    }

    // A work folder in use names this host and process until it is removed.
    void workFolderIsMarkedWhileInUse() {
        QTemporaryDir work;
        const QString folder = MakeWorkSubfolder("export", work.path());
        QVERIFY(!folder.isEmpty());
        QVERIFY(!IsAbandonedHere(OwnerTag(), MarkTime()));
        QCOMPARE(RemoveAbandonedWorkFolders(work.path()), 0);
        QVERIFY(QFileInfo::exists(folder));
        RemoveTransferFiles(folder + "/N1_03_2567.mdb");
        QVERIFY(!QFileInfo::exists(folder));
    }

    void aKillAtAnyStepLeavesWorkTheNextStartRemoves_data() {
        QTest::addColumn<bool>("restarted");
        QTest::newRow("killed, then the next start") << false;
        QTest::newRow("power cut, then the next start after the restart") << true;
    }

    // A kill at any step of making a work folder, using it, removing it, or
    // of a start removing an ended run's folder, leaves only what the next
    // start removes: at every moment the folder names its owner, by its mark
    // or by its transit name. After a restart the process ids of the boot
    // before name nothing: the next start removes all of it, though a process
    // of that id (here this very test) runs.
    void aKillAtAnyStepLeavesWorkTheNextStartRemoves() {
        QFETCH(bool, restarted);
        if (restarted && !vxtest::CanRestart()) QSKIP("a restart needs a time namespace: root");
        QTemporaryDir work;
        QTemporaryDir snapshots;
        const QString ended = restarted ? OwnerTag() : endedProcessTag();
        QStringList steps;
        SetWorkFolderStepObserver([&](const QString& step) {
            steps << step;
            copyAsAKillLeavesIt(work.path(), snapshots.filePath(QString::number(steps.size())),
                                ended);
        });
        const QString folder = MakeWorkSubfolder("export", work.path());
        QVERIFY(!folder.isEmpty());
        QCOMPARE(listing(folder), QStringList({".owner"}));
        workFolder(folder, QString());
        writeFile(folder + "/sub/N1_03_2567.mdb-journal");
        QVERIFY(RemoveWorkFolder(folder));
        workFolder(work.filePath("open-0123456789ab"), endedProcessTag());
        writeFile(work.filePath("open-0123456789ab/sub/deeper.txt"));
        QCOMPARE(RemoveAbandonedWorkFolders(work.path()), 1);
        SetWorkFolderStepObserver({});
        QCOMPARE(listing(work.path()), QStringList());
        const auto nextStarts = [&] {
            for (int step = 1; step <= steps.size(); ++step) {
                const QString left = snapshots.filePath(QString::number(step));
                RemoveAbandonedWorkFolders(left);
                QVERIFY2(listing(left).isEmpty(), qPrintable(QString("after step %1 (%2): %3")
                                                                 .arg(step)
                                                                 .arg(steps.at(step - 1))
                                                                 .arg(listing(left).join(", "))));
            }
        };
        if (restarted)
            QVERIFY(vxtest::RunRestarted(nextStarts));
        else
            nextStarts();
        QCOMPARE(steps, QStringList({"made", "marked", "renamed", "renamed", "emptied", "unmarked",
                                     "removed", "renamed", "emptied", "unmarked", "removed"}));
    }

    // An export killed while it worked, and once more between putting its two
    // copies in place: the next start removes its work folder, and the next
    // export removes the stale temporary copy and puts both copies in place.
    void nextStartAndExportAfterAKilledExport() {
        Site n(kEditionNetwork, "N1", "SUB");
        n.visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
        QTemporaryDir output;
        const QString sentData = n.file("SentData");
        const QString ended = endedProcessTag();
        // Killed while filling its working database.
        workFolder(n.file("Temp/export-0123456789ab"), ended);
        // Killed between the renames: the output folder got the new copy,
        // SentData holds only the temporary one (and an older file sent before).
        writeFile(output.filePath("N1_03_2567.zip"), "the copy that reached its place");
        writeFile(sentData + "/N1_03_2567.zip", "sent last month");
        writeFile(sentData + "/N1_03_2567.zip.part-" + ended, "torn");
        const QString elsewhere = sentData + "/N1_02_2567.zip.part-1@another-workstation";
        writeFile(elsewhere, "another workstation's copy in progress");

        QCOMPARE(RemoveAbandonedWorkFolders(n.file("Temp")), 1);
        QCOMPARE(listing(n.file("Temp")), QStringList());

        vxtest::PromptScript script;
        script.box();
        const ExportOutcome outcome = RunMonthlyExport(networkExport(output.path()));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(outcome.sent);
        QCOMPARE(script.last().text, kSent);
        QCOMPARE(listing(output.path()), QStringList({"N1_03_2567.zip"}));
        QCOMPARE(listing(sentData),
                 QStringList({"N1_02_2567.zip.part-1@another-workstation", "N1_03_2567.zip"}));
        QCOMPARE(digest(output.filePath("N1_03_2567.zip")), digest(sentData + "/N1_03_2567.zip"));
        QVERIFY(infoZipAccepts(sentData + "/N1_03_2567.zip"));
        RemoveTransferFiles(outcome.databasePath);
        QCOMPARE(listing(n.file("Temp")), QStringList());
    }

    void copiesAKilledExportLeftBeside_data() {
        // %1: an ended process's tag, %2: that of a process still running here
        // (one a restart ends), %3: that of a process of a machine installed
        // from the same disk image, running now
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("restarted");  // the next export after a power cut
        QTest::addColumn<bool>("removed");
        const auto row = [](const char* whose, const char* name, bool restarted, bool removed) {
            QTest::addRow("%s%s", whose, restarted ? ", then a restart" : "")
                << QString::fromLatin1(name) << restarted << removed;
        };
        row("a staged copy", "N1_03_2567.zip.part-%1", false, true);
        row("a staged copy being written", ".N1_03_2567.zip.part-%1.part-3k9x1q", false, true);
        row("a kept copy", "N1_03_2567.zip.kept-%1", false, true);
        row("a kept copy being written", ".N1_03_2567.zip.kept-%1.part-3k9x1q", false, true);
        row("another workstation's copy being written",
            ".N1_03_2567.zip.part-1@another-workstation.part-3k9x1q", false, false);
        for (const bool restarted : {false, true}) {
            row("a running export's staged copy", "N1_03_2567.zip.part-%2", restarted, restarted);
            row("a running export's copy being written", ".N1_03_2567.zip.part-%2.part-3k9x1q",
                restarted, restarted);
            row("a running export's kept copy", "N1_03_2567.zip.kept-%2", restarted, restarted);
        }
        row("the same disk image's running export's staged copy", "N1_03_2567.zip.part-%3", false,
            false);
        row("the same disk image's running export's copy being written",
            ".N1_03_2567.zip.part-%3.part-3k9x1q", false, false);
        row("the same disk image's running export's kept copy", "N1_03_2567.zip.kept-%3", false,
            false);
    }

    // What an export killed while it wrote or kept a copy leaves beside the
    // month's file, in the chosen folder and in SentData: the next export
    // into that folder removes it when its process has ended on this
    // workstation, and leaves another workstation's or a running one's.
    void copiesAKilledExportLeftBeside() {
        QFETCH(QString, name);
        QFETCH(bool, restarted);
        QFETCH(bool, removed);
        if (restarted && !vxtest::CanRestart()) QSKIP("a restart needs a time namespace: root");
        Site n(kEditionNetwork, "N1", "SUB");
        n.visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
        QTemporaryDir output;
        const QString left = QString(name)
                                 .replace("%1", endedProcessTag())
                                 .replace("%2", beforeRestartTag())
                                 .replace("%3", sameImageTag());
        for (const QString& folder : {output.path(), n.file("SentData")})
            writeFile(folder + "/" + left, "torn");
        const auto nextExport = [&] {
            vxtest::PromptScript script;
            script.box();
            const ExportOutcome outcome = RunMonthlyExport(networkExport(output.path()));
            RemoveTransferFiles(outcome.databasePath);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QVERIFY(outcome.sent);
        };
        if (restarted)
            QVERIFY(vxtest::RunRestarted(nextExport));
        else
            nextExport();
        const QStringList expected =
            removed ? QStringList{"N1_03_2567.zip"} : QStringList{left, "N1_03_2567.zip"};
        for (const QString& folder : {output.path(), n.file("SentData")}) {
            QStringList found = listing(folder);
            found.sort();
            QStringList wanted = expected;
            wanted.sort();
            QCOMPARE(found, wanted);
        }
    }

    // A machine of the same disk image, running now, sends March again over
    // the files sent long before this machine's boot. The file sent before,
    // kept aside as a copy of the twin's export, counts from when it was
    // kept: this machine's exports, looking into the folders meanwhile, leave
    // it, and the twin's export is sent.
    void aSameImageExportsKeptCopyCountsFromItsKeeping() {
        Site n(kEditionNetwork, "N1", "SUB");
        n.visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
        QTemporaryDir output;
        const QStringList folders = {output.path(), n.file("SentData")};
        const auto inodeOf = [](const QString& path) {
            struct stat info {};
            ::lstat(QFile::encodeName(path).constData(), &info);
            return info.st_ino;
        };
        QList<ino_t> sentBefore;
        // Held open, the files sent before keep their numbers: no copy made
        // meanwhile takes one of them once they are replaced.
        std::vector<std::unique_ptr<QFile>> held;
        for (const QString& folder : folders) {
            writeFile(folder + "/N1_03_2567.zip", "sent long ago");
            auto& sent = held.emplace_back(std::make_unique<QFile>(folder + "/N1_03_2567.zip"));
            QVERIFY(sent->open(QIODevice::ReadWrite));
            QVERIFY(sent->setFileTime(QDateTime::fromSecsSinceEpoch(978307200),
                                      QFileDevice::FileModificationTime));
            sentBefore << inodeOf(sent->fileName());
        }
        const QString here = WorkstationId();
        QStringList seen;  // at each keeping, the kept copies this machine's look leaves
        {
            const vxtest::Restarted twin;
            const QString there = WorkstationId();
            const QString twinsKept = "N1_03_2567.zip.kept-" + OwnerTag();
            SetExportStepObserver([&](const QString& step) {
                if (step != "kept") return;
                SetWorkstationName(here);
                QStringList kept;
                for (const QString& folder : folders) {
                    RemoveAbandonedStagedCopies(folder);
                    for (const QString& name : listing(folder).filter(".kept-"))
                        kept << (name == twinsKept ? "the twin's" : name) +
                                    (sentBefore.contains(inodeOf(folder + "/" + name))
                                         ? ", a second name"
                                         : ", a copy");
                }
                seen << kept.join("; ");
                SetWorkstationName(there);
            });
            vxtest::PromptScript script;
            script.box();
            const ExportOutcome outcome = RunMonthlyExport(networkExport(output.path()));
            SetExportStepObserver({});
            RemoveTransferFiles(outcome.databasePath);
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QVERIFY(outcome.sent);
        }
        QCOMPARE(seen,
                 QStringList({"the twin's, a copy", "the twin's, a copy; the twin's, a copy"}));
    }

    void aSameImageRemovalsTransitNameCountsFromTheRename_data() {
        QTest::addColumn<bool>("held");  // held by its descriptor from its making
        QTest::newRow("a work folder") << false;
        QTest::newRow("a held work folder") << true;
    }

    // A machine of the same disk image, running now, removes its work folder,
    // last changed long before this machine's boot: under its transit name
    // the folder counts from the rename, so this machine's start meanwhile
    // leaves it to its removal.
    void aSameImageRemovalsTransitNameCountsFromTheRename() {
        QFETCH(bool, held);
        QTemporaryDir work;
        const QString here = WorkstationId();
        const vxtest::Restarted twin;
        const QString there = WorkstationId();
        HeldWorkFolder heldFolder;
        QString folder = work.filePath("export-0123456789ab");
        if (held) {
            heldFolder = HeldWorkFolder::make(work.path(), "export");
            QVERIFY(heldFolder.isValid());
            folder = heldFolder.shownPath();
        } else {
            QVERIFY(MakeMarkedFolder(work.path(), QFileInfo(folder).fileName()));
        }
        const struct timespec longAgo[2] = {{978307200, 0}, {978307200, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), longAgo, 0) == 0);
        QStringList seen;
        SetWorkFolderStepObserver([&](const QString& step) {
            if (step != "renamed") return;
            SetWorkstationName(here);
            RemoveAbandonedWorkFolders(work.path());
            seen << listing(work.path());
            SetWorkstationName(there);
        });
        const bool removed = held ? heldFolder.remove() : RemoveWorkFolder(folder);
        SetWorkFolderStepObserver({});
        QVERIFY(removed);
        QCOMPARE(seen, QStringList{QFileInfo(folder).fileName() + ".part-" + OwnerTag()});
    }

    // Two exports of one month at once put their copies under one name: an
    // export that takes its copy back (its month could not be marked sent)
    // removes its own copy, never the other's that replaced it meanwhile.
    void aCopyTakenBackLeavesAnotherExportsCopy() {
        QTemporaryDir folder;
        writeFile(folder.filePath("mine.zip"), "this export");
        writeFile(folder.filePath("theirs.zip"), "the other workstation's export");
        const QString target = folder.filePath("N1_03_2567.zip");
        PlacedCopy mine;
        QVERIFY(PlaceCopy(StageCopy(folder.filePath("mine.zip"), target), target, nullptr, &mine));
        QVERIFY(CopyWholeFile(folder.filePath("theirs.zip"), target));
        RemovePlacedCopy(mine);
        QCOMPARE(digest(target), digest(folder.filePath("theirs.zip")));

        QVERIFY(PlaceCopy(StageCopy(folder.filePath("mine.zip"), target), target, nullptr, &mine));
        RemovePlacedCopy(mine);
        QVERIFY(!QFileInfo::exists(target));
    }

    // Two workstations sending the same month into the same folder at once:
    // every export is sent whole, or, filled before the other's file was put
    // in place, sent nowhere and its clerk told to send again; each copy is
    // one of them whole, and neither leaves anything behind in Temp or beside
    // its copies.
    void twoWorkstationsSendTheSameMonthAtOnce() {
        Site n(kEditionNetwork, "N1", "SUB");
        for (int number = 1; number <= 20; ++number)
            n.visit(number, "N1", "2222222222222", "2024-03-05 10:00:00");
        QTemporaryDir output;
        constexpr int kRounds = 6;
        const QString overtaken =
            "not sent: การส่งข้อมูลไปยังโรงพยาบาลหลักไม่สมบูรณ์ เครื่องอื่นได้ส่งข้อมูลเดือนนี้ "
            "(N1_03_2567.zip) ระหว่างที่เครื่องนี้กำลังเตรียมไฟล์ ไฟล์ของเครื่องนี้เก่ากว่าจึงไม่ได้ส่ง "
            "กรุณาส่งข้อมูลเดือนนี้ใหม่อีกครั้ง";
        std::vector<std::unique_ptr<QProcess>> workstations;
        for (const char* name : {"ward-a", "ward-b"}) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(
                QCoreApplication::applicationFilePath(),
                {kExportingArgument, n.path(), name, output.path(), QString::number(kRounds)});
            QVERIFY(process->waitForStarted(vxtest::kHangMs));
            workstations.push_back(std::move(process));
        }
        for (auto& process : workstations) {
            QVERIFY(process->waitForFinished(vxtest::kHangMs));
            const QStringList told =
                QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(told.size(), kRounds);
            for (const QString& outcome : told)
                QVERIFY2(outcome == "sent" || outcome == overtaken, qPrintable(outcome));
        }
        const QString sentData = n.file("SentData");
        QCOMPARE(listing(output.path()), QStringList({"N1_03_2567.zip"}));
        QCOMPARE(listing(sentData), QStringList({"N1_03_2567.zip"}));
        QCOMPARE(listing(n.file("Temp")), QStringList());
        for (const QString& zip :
             {output.filePath("N1_03_2567.zip"), sentData + "/N1_03_2567.zip"}) {
            QVERIFY(infoZipAccepts(zip));
            const std::optional<ExtractedTransfer> opened =
                ExtractTransferFile(zip, n.file("Temp"));
            QVERIFY(opened);
            {
                FileDb sent(opened->databasePath);
                QCOMPARE(sent.count("OutpatientHdr2"), 20);
            }
            RemoveTransferFiles(opened->databasePath);
        }
    }

    void aPlaceHoldingALinkOrFifo_data() {
        QTest::addColumn<bool>("inSentData");  // else in the chosen folder
        QTest::addColumn<bool>("link");        // else a FIFO
        for (const bool inSentData : {false, true})
            for (const bool link : {true, false})
                QTest::addRow("%s in %s", link ? "a link" : "a FIFO",
                              inSentData ? "SentData" : "the chosen folder")
                    << inSentData << link;
    }

    // A link or a FIFO where the month's file goes is told as what it is,
    // before anything is put in place: the month is not sent, neither place
    // gets a copy, and what stands there stays as it was.
    void aPlaceHoldingALinkOrFifo() {
        QFETCH(bool, inSentData);
        QFETCH(bool, link);
        Site n(kEditionNetwork, "N1", "SUB");
        n.visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
        QTemporaryDir output;
        QTemporaryDir outside;
        writeFile(outside.filePath("elsewhere.zip"), "outside");
        const QString folder = inSentData ? n.file("SentData") : output.path();
        const QString target = folder + "/N1_03_2567.zip";
        if (link)
            QVERIFY(QFile::link(outside.filePath("elsewhere.zip"), target));
        else
            QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0660) == 0);
        vxtest::PromptScript script;
        script.box();
        const ExportOutcome outcome = RunMonthlyExport(networkExport(output.path()));
        RemoveTransferFiles(outcome.databasePath);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!outcome.sent);
        QCOMPARE(script.last().icon, QString("critical"));
        const QString told = script.last().text;
        QVERIFY2(told.contains(link ? target + " is a symbolic link to " +
                                          outside.filePath("elsewhere.zip")
                                    : target + " is a FIFO, not a plain file"),
                 qPrintable(told));
        // Nothing beside what stands there (a FIFO is listed by none).
        for (const QString& place : {output.path(), n.file("SentData")})
            QCOMPARE(listing(place),
                     place == folder && link ? QStringList{"N1_03_2567.zip"} : QStringList());
        struct stat there {};
        QVERIFY(::lstat(QFile::encodeName(target).constData(), &there) == 0);
        QVERIFY(link ? S_ISLNK(there.st_mode) : S_ISFIFO(there.st_mode));
        QCOMPARE(digest(outside.filePath("elsewhere.zip")),
                 QCryptographicHash::hash("outside", QCryptographicHash::Sha256));
        QCOMPARE(listing(n.file("Temp")), QStringList());
    }

    void workFolderThatCannotBeWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("on a read-only file system") << "read-only";
        QTest::newRow("a file where the folder belongs") << "file";
    }

    // No work folder can be made: the export says so clearly and writes
    // nothing anywhere.
    void workFolderThatCannotBeWritten() {
        QFETCH(QString, kind);
        Site n(kEditionNetwork, "N1", "SUB");
        n.visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
        QTemporaryDir output;
        QVERIFY(QDir(n.file("Temp")).removeRecursively());
        // Files of /proc cannot be made, not even by the superuser.
        if (kind == "read-only") QVERIFY(QFile::link("/proc", n.file("Temp")));
        if (kind == "file") writeFile(n.file("Temp"));
        vxtest::PromptScript script;
        script.box();
        const ExportOutcome outcome = RunMonthlyExport(networkExport(output.path()));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!outcome.sent);
        QCOMPARE(outcome.databasePath, QString());
        QCOMPARE(script.last().icon, QString("critical"));
        QVERIFY2(script.last().text.contains("ไม่สามารถเขียนไฟล์ในโฟลเดอร์ทำงาน"),
                 qPrintable(script.last().text));
        QCOMPARE(listing(output.path()), QStringList());
        QCOMPARE(listing(n.file("SentData")), QStringList());
    }
};

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], kExportingArgument) == 0)
        return runExportingWorkstation(argc, argv);
    QApplication app(argc, argv);
    WorkFoldersTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workfolders.moc"
