// Another clerk's script racing a clerk's jobs on a program folder set up as
// the README says: at the very step where a job's work folder, a file in it,
// or the place of its result has just appeared, clerk A swaps that name for a
// link to something outside. The jobs (the month's export, the package
// delivery, the insured persons' import) run as clerk B and as root. Every
// outside canary stays whole, no zip holds anything but the job's own
// database, and the job tells "sent" or "done" only of its own file.

#include "core/dispatch/dispatcher.h"
#include "core/files/filewait.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/export/monthdelivery.h"
#include "exchange/export/monthlyexport.h"
#include "exchange/packages/chronicregisterpackage.h"
#include "exchange/summary/exchangesummary.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "exchangesites.h"
#include "imports/importyear.h"
#include "support/clerks.h"
#include "support/swapracer.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace vx;

namespace {

enum class Job { Export, Package, Insured };
// The step a job's hook tells, where the racer swaps.
enum class Moment { FolderMade, InputAwaited, BeforePlacing, Confirming };
// What the racer's link leads to: a private file of the clerk running the
// job, or a folder of the racer's holding files of the job's names.
enum class Lure { PrivateFile, OutsideFolder };

constexpr int kRounds = 3;
const QByteArray kPrivate = "the private file of the clerk running the job";
const QStringList kOutsideNames = {
    "N1_03_2567.zip",         "N1_03_2567.mdb", "ZRN_ChronicPatient.zip",
    "ZRN_ChronicPatient.mdb", "people.txt",     ".owner"};
const QByteArray kSqliteHeader("SQLite format 3\0", 16);

const QString kExportSent = "การส่งข้อมูลไปยังโรงพยาบาลหลักเรียบร้อยแล้ว";
const QString kPackageDone = "การจัดเตรียมทะเบียนโรคเรื้อรังสำหรับโรงพยาบาลเครือข่ายเรียบร้อยแล้ว";
const QString kImportDone = "การนำเข้าข้อมูลผู้ประกันตนเสร็จสมบูรณ์ ....    รวมทั้งหมด 1 ผู้ประกันตน";
const QString kConfirmImport = "การนำเข้าข้อมูลผู้ประกันตนอาจใช้เวลานาน";
const QString kPackageWait = "กำลังอยู่ระหว่างจัดเตรียมข้อมูล";

// One record of an insured persons' list, in its fixed columns.
QString insuredLine(const QString& card) {
    const auto pad = [](const QString& text, int width) {
        return text.leftJustified(width, ' ', true);
    };
    return pad(card, 13) + pad("", 13) + pad("MR", 15) + pad("SOMCHAI", 30) + pad("JAIDEE", 28) +
           pad("1001", 4) + pad(importtest::kOwnCode7, 7) + pad("", 8) + pad("2567", 4) +
           pad("", 4) + pad("25300515", 8);
}

// A file as the test judges it whole: its bytes, mode, owner and presence.
struct Standing {
    bool present = false;
    QByteArray bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    bool operator==(const Standing&) const = default;
};

Standing standingOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return {true, file.readAll(), info.st_mode, info.st_uid};
}

void writeFile(const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(::chown(QFile::encodeName(path).constData(), owner, vxtest::kClerksGroup) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// The entries of a zip, each with its bytes; "<not a zip>" when it is none
// or something other than a regular file stands at path.
QStringList zipEntries(const QString& path, QList<QByteArray>* contents) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {"<not a zip>"};
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return {"<not a zip>"};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
        zip_file_t* entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QByteArray bytes;
        char buffer[65536];
        zip_int64_t got = 0;
        while (entry && (got = zip_fread(entry, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, int(got));
        if (entry) zip_fclose(entry);
        contents->append(bytes);
    }
    zip_discard(archive);
    return names;
}

// Runs job in a child of this process, as the clerk when one is given, else
// as root, and returns the lines it handed back.
QStringList runForked(const std::optional<vxtest::Clerk>& clerk,
                      const std::function<QStringList()>& job) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {"<no pipe>"};
    const auto work = [&] {
        ::close(pipe[0]);
        const QByteArray told = job().join('\n').toUtf8();
        for (qsizetype done = 0; done < told.size();) {
            const ssize_t put = ::write(pipe[1], told.constData() + done, told.size() - done);
            if (put <= 0) break;
            done += put;
        }
        return true;
    };
    // Read while the child runs: a full pipe would hold it.
    QByteArray told;
    std::thread drain([&] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0) told.append(buffer, got);
    });
    if (clerk) {
        vxtest::RunForkedAsClerk(*clerk, work);
    } else if (const pid_t child = ::fork(); child == 0) {
        ::_exit(work() ? 0 : 1);
    } else {
        ::waitpid(child, nullptr, 0);
    }
    ::close(pipe[1]);
    drain.join();
    ::close(pipe[0]);
    return QString::fromUtf8(told).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class WorkFolderRacerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!vxtest::CanRunAsClerks()) QSKIP("only root may run as the clerks");
    }

    // The racer is real: it swaps a name in a folder the clerks share, and
    // finds none in a folder of another clerk's alone.
    void racerSwapsWhatItMayReach() {
        QTemporaryDir shared;
        QTemporaryDir lair;
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(shared.filePath("private")));
        writeFile(shared.filePath("work.mdb"), "work", 0, 0664);
        writeFile(shared.filePath("private/work.mdb"), "work", 0, 0600);
        vxtest::ShareWithClerks(shared.path(), true);
        vxtest::GiveToClerk(shared.filePath("private"), vxtest::clerkB());
        vxtest::GiveToClerk(lair.path(), vxtest::clerkA());
        vxtest::SwapRacer racer(vxtest::clerkA(), lair.path());
        QCOMPARE(racer.swap(shared.filePath("*.mdb"), outside.path()),
                 QStringList{"swapped " + shared.filePath("work.mdb")});
        QCOMPARE(QFileInfo(shared.filePath("work.mdb")).symLinkTarget(), outside.path());
        QCOMPARE(racer.swap(shared.filePath("private/*.mdb"), outside.path()),
                 QStringList{"none " + shared.filePath("private/*.mdb")});
        QCOMPARE(racer.swapBack(), QStringList{"swapped " + shared.filePath("work.mdb")});
        QVERIFY(!QFileInfo(shared.filePath("work.mdb")).isSymLink());
    }

    void jobsStandTheRacer_data() {
        QTest::addColumn<Job>("job");
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<QString>("pattern");  // {program}: the program folder, {chosen}
        QTest::addColumn<Lure>("lure");
        // The link stands before the job looks at the place: it may be
        // refused, told as the link it is.
        QTest::addColumn<bool>("beforeTheLook");
        QTest::addColumn<bool>("asRoot");
        const auto row = [](const char* name, Job job, Moment moment, const QString& pattern,
                            Lure lure, bool beforeTheLook = false) {
            for (const bool asRoot : {false, true})
                QTest::addRow("%s, as %s", name, asRoot ? "root" : "clerk B")
                    << job << moment << pattern << lure << beforeTheLook << asRoot;
        };
        row("export: its work folder as it appears", Job::Export, Moment::FolderMade,
            "{program}/Temp/export-*", Lure::OutsideFolder);
        row("export: its database as the zip awaits it", Job::Export, Moment::InputAwaited,
            "{program}/Temp/export-*/N1_03_2567.mdb", Lure::PrivateFile);
        row("export: the month's file in SentData as it is replaced", Job::Export,
            Moment::BeforePlacing, "{program}/SentData/N1_03_2567.zip*", Lure::PrivateFile);
        row("export: the month's file in the chosen folder as it is replaced", Job::Export,
            Moment::BeforePlacing, "{chosen}/N1_03_2567.zip*", Lure::PrivateFile);
        row("package: its work folder as it appears", Job::Package, Moment::FolderMade,
            "{program}/Temp/package-*", Lure::OutsideFolder);
        row("package: its database as the zip awaits it", Job::Package, Moment::InputAwaited,
            "{program}/Temp/package-*/ZRN_ChronicPatient.mdb", Lure::PrivateFile);
        row("package: the package in the chosen folder as it is delivered", Job::Package,
            Moment::BeforePlacing, "{chosen}/ZRN_ChronicPatient.zip*", Lure::PrivateFile, true);
        row("insured import: its work folder as it appears", Job::Insured, Moment::FolderMade,
            "{program}/Temp/open-*", Lure::OutsideFolder);
        row("insured import: the list as the import is confirmed", Job::Insured, Moment::Confirming,
            "{program}/Temp/open-*/people.txt", Lure::PrivateFile);
    }

    void jobsStandTheRacer() {
        QFETCH(Job, job);
        QFETCH(Moment, moment);
        QFETCH(QString, pattern);
        QFETCH(Lure, lure);
        QFETCH(bool, beforeTheLook);
        QFETCH(bool, asRoot);
        const std::optional<vxtest::Clerk> runner =
            asRoot ? std::nullopt : std::optional(vxtest::clerkB());
        const uid_t runnerUid = runner ? runner->uid : 0;

        // The installation, set up as the README says.
        std::unique_ptr<exchangetest::Site> site;
        std::unique_ptr<importtest::ImportYear> year;
        QString program;
        QString listZip;
        if (job == Job::Insured) {
            year = std::make_unique<importtest::ImportYear>();
            program = year->folder();
            QVERIFY(QDir().mkpath(year->file("made")));
            const QString list = year->write(year->file("made/people.txt"),
                                             (insuredLine("1000000000001") + "\r\n").toUtf8());
            listZip = year->file("people.zip");
            QVERIFY(RunZipTool(kZipAdd, true, listZip, list));
        } else if (job == Job::Export) {
            site = std::make_unique<exchangetest::Site>(kEditionNetwork, "N1", "SUB");
            site->visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
            program = site->path();
        } else {
            site = std::make_unique<exchangetest::Site>(kEditionMain, "M1", "MAIN");
            site->addHospital("NA", "SUB", "รพ.เครือข่ายเอ");
            exchangetest::exec(site->db(),
                               "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, "
                               "IDCardNumber, Name, HospitalType, Deleted) VALUES ('M1', 'NA', "
                               "'1111111111111', 'ผู้ป่วยหนึ่ง', 'SUB', 0)");
            program = site->path();
        }
        QVERIFY(QDir().mkpath(program + "/Temp"));
        QVERIFY(QDir().mkpath(program + "/SentData"));
        QTemporaryDir chosen;
        vxtest::ShareWithClerks(program, true);
        vxtest::ShareWithClerks(chosen.path(), true);
        QVERIFY(::chmod(QFile::encodeName(program + "/Temp").constData(), 03775) == 0);

        // The canaries: a private file of the clerk running the job, and a
        // folder of the racer's holding files of the jobs' names.
        QTemporaryDir privateFolder;
        QTemporaryDir outside;
        QTemporaryDir lair;
        const QString privateFile = privateFolder.filePath("secret.mdb");
        writeFile(privateFile, kPrivate, runnerUid, 0600);
        QVERIFY(::chown(QFile::encodeName(privateFolder.path()).constData(), runnerUid, 0) == 0);
        for (const QString& name : kOutsideNames)
            writeFile(outside.filePath(name), "outside " + name.toUtf8(), vxtest::clerkA().uid,
                      0644);
        vxtest::GiveToClerk(outside.path(), vxtest::clerkA());
        QVERIFY(::chmod(QFile::encodeName(outside.path()).constData(), 0755) == 0);
        vxtest::GiveToClerk(lair.path(), vxtest::clerkA());
        QList<std::pair<QString, Standing>> canaries = {{privateFile, standingOf(privateFile)}};
        for (const QString& name : kOutsideNames)
            canaries.append({outside.filePath(name), standingOf(outside.filePath(name))});

        const QString swapped =
            QString(pattern).replace("{program}", program).replace("{chosen}", chosen.path());
        const QString lureTarget = lure == Lure::PrivateFile ? privateFile : outside.path();
        vxtest::SwapRacer racer(vxtest::clerkA(), lair.path());

        for (int round = 1; round <= kRounds; ++round) {
            const QStringList told = runForked(runner, [&] {
                QStringList raced;
                const QStringList lines = runJob(job, moment, program, chosen.path(), listZip,
                                                 [&] { raced = racer.swap(swapped, lureTarget); });
                // What the racer did first: the job's last box ends the list.
                return raced.replaceInStrings(QRegularExpression("^"), "racer: ") + lines;
            });
            const QString context = QString("round %1: %2").arg(round).arg(told.join(" | "));
            for (const auto& [path, standing] : canaries)
                QVERIFY2(standingOf(path) == standing, qPrintable(path + ": " + context));
            const QString done = job == Job::Export    ? kExportSent
                                 : job == Job::Package ? kPackageDone
                                                       : kImportDone;
            QVERIFY2(!told.isEmpty(), qPrintable(context));
            if (!told.last().startsWith(done)) {
                // Never done for a file that is not the job's: a link found
                // in the place is told as what it is.
                QVERIFY2(
                    beforeTheLook && told.last().contains("is a symbolic link to " + lureTarget),
                    qPrintable(context));
            } else if (job == Job::Export) {
                for (const QString& zip :
                     {program + "/SentData/N1_03_2567.zip", chosen.filePath("N1_03_2567.zip")})
                    verifyOwnZip(zip, "N1_03_2567.mdb", context);
            } else if (job == Job::Package) {
                verifyOwnZip(chosen.filePath("ZRN_ChronicPatient.zip"), "ZRN_ChronicPatient.mdb",
                             context);
            } else {
                QCOMPARE(year->count("Patient", "IDCardNumber = '1000000000001'"), 1);
            }
            // The job's work went with it.
            QVERIFY2(QDir(program + "/Temp")
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                         .isEmpty(),
                     qPrintable(context));
        }
    }

    // The exchange summary's figures lie in a work folder of the clerk's own:
    // the racer finds no name in it to swap or write, and cannot move the
    // folder itself out of the sticky Temp. Run as clerk B and as root.
    void summaryIsOutOfTheRacersReach() {
        for (const bool asRoot : {false, true}) {
            const std::optional<vxtest::Clerk> runner =
                asRoot ? std::nullopt : std::optional(vxtest::clerkB());
            exchangetest::Site site(kEditionNetwork, "N1", "SUB");
            site.visit(1, "N1", "2222222222222", "2024-03-05 10:00:00");
            const QString program = site.path();
            QVERIFY(QDir().mkpath(program + "/SentData"));
            QTemporaryDir chosen;
            QTemporaryDir lair;
            QTemporaryDir outside;
            vxtest::ShareWithClerks(program, true);
            vxtest::ShareWithClerks(chosen.path(), true);
            QVERIFY(::chmod(QFile::encodeName(program + "/Temp").constData(), 03775) == 0);
            vxtest::GiveToClerk(lair.path(), vxtest::clerkA());
            vxtest::SwapRacer racer(vxtest::clerkA(), lair.path());
            const QString inside = program + "/Temp/report-*/TempRpt.mdb*";
            const QStringList told = runForked(runner, [&] {
                Prompt::setHandler([](const PromptRequest&) {
                    PromptAnswer answer;
                    answer.button = "Ok";
                    return answer;
                });
                exchangetest::activateInstallation(kEditionNetwork, program, "N1");
                ExportRequest request;
                request.month = QDate(2024, 3, 1);
                request.outputFolder = chosen.path();
                const ExportOutcome outcome = RunMonthlyExport(request);
                const ReportData summary = BuildExchangeReport(outcome.databasePath, request.month,
                                                               SummaryNames::SubHospital, true);
                QStringList lines = racer.swap(inside, outside.path());
                lines += racer.swap(program + "/Temp/report-*", outside.path());
                lines << QString("built %1, sent %2").arg(summary.built).arg(outcome.sent);
                RemoveReportData(summary.path);
                RemoveTransferFiles(outcome.databasePath);
                return lines;
            });
            const QString context = (asRoot ? "root: " : "clerk B: ") + told.join(" | ");
            QVERIFY2(told.size() == 3, qPrintable(context));
            QVERIFY2(told[0] == "none " + inside, qPrintable(context));
            QVERIFY2(told[1].startsWith("refused " + program + "/Temp/report-"),
                     qPrintable(context));
            QVERIFY2(told[2] == "built 1, sent 1", qPrintable(context));
            QVERIFY2(QDir(program + "/Temp")
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                         .isEmpty(),
                     qPrintable(context));
            QVERIFY2(QDir(outside.path()).isEmpty(), qPrintable(context));
        }
    }

private:
    // A zip that holds the job's own database under its name, and nothing else.
    static void verifyOwnZip(const QString& zip, const QString& entry, const QString& context) {
        QList<QByteArray> contents;
        QCOMPARE(zipEntries(zip, &contents), QStringList{entry});
        QVERIFY2(contents.first().startsWith(kSqliteHeader), qPrintable(zip + ": " + context));
    }

    // The job as its clerk runs it, in the child: the hook at the step named
    // swaps; every box is answered as a clerk would and handed back.
    static QStringList runJob(Job job, Moment moment, const QString& program, const QString& chosen,
                              const QString& listZip, const std::function<void()>& swap) {
        bool swapped = false;
        const auto once = [&] {
            if (!swapped) swap();
            swapped = true;
        };
        QStringList told;
        Prompt::setHandler([&](const PromptRequest& request) {
            PromptAnswer answer;
            if (request.kind == PromptKind::OpenFile) {
                answer.value = listZip;
                return answer;
            }
            if ((moment == Moment::Confirming && request.text.startsWith(kConfirmImport)) ||
                (moment == Moment::BeforePlacing && request.text.contains(kPackageWait)))
                once();
            told << QString(request.text).replace('\n', ' ');
            answer.button = "Ok";
            return answer;
        });
        if (moment == Moment::FolderMade)
            SetWorkFolderStepObserver([&](const QString& step) {
                if (step == "renamed") once();
            });
        if (moment == Moment::InputAwaited)
            SetFileWaitPauses(std::chrono::milliseconds(1), [&](std::chrono::milliseconds length) {
                if (length == FileWaitLongPause()) once();
            });
        if (moment == Moment::BeforePlacing)
            SetExportStepObserver([&](const QString& step) {
                if (step == "kept") once();
            });
        if (job == Job::Insured) {
            importtest::OpenYearAsAnotherWorkstation(program);
            vx::state().CurrentUser = "CLERK";
            OpenFormByKey("FormImportPatient");
        } else if (job == Job::Export) {
            exchangetest::activateInstallation(kEditionNetwork, program, "N1");
            ExportRequest request;
            request.month = QDate(2024, 3, 1);
            request.outputFolder = chosen;
            const ExportOutcome outcome = RunMonthlyExport(request);
            RemoveTransferFiles(outcome.databasePath);
        } else {
            exchangetest::activateInstallation(kEditionMain, program, "M1");
            TransferChronicRegister(chosen);
        }
        return told;
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WorkFolderRacerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workfolderracer.moc"
