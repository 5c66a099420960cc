// What one clerk leaves in the shared program folder (a link to a file or a
// folder outside it, a link to nowhere, a FIFO, a file where a folder belongs,
// or a folder swapped for a link while a job works) never makes another
// clerk's program, or root's, write or remove anything outside the folder,
// nor read a file there in place of its own (a year, a journal, a template):
// each job refuses, naming what is in the way, or works on its own files
// only, and ends; nothing outside changes. Every case runs as the second
// clerk of the group and once as root, each in a process of its own (the test
// runs as root to start them; otherwise it skips). A job that hangs is caught
// by the process's wait.

#include "app/mainwindow/writablefolders.h"
#include "core/data/connections.h"
#include "core/files/inifile.h"
#include "core/files/workstation.h"
#include "core/files/ziptool.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "exchange/checks/transferlog.h"
#include "exchange/summary/exchangesummary.h"
#include "exchange/transfer/transferfile.h"
#include "exchange/transfer/workowner.h"
#include "reports/layer/reportsource.h"
#include "support/clerks.h"
#include "support/testenv.h"
#include "support/waits.h"
#include "yearadmintest.h"
#include "yeardata/yeardb/systemdb.h"
#include "years/serviceyear/openyear.h"
#include "years/serviceyear/yearcreation.h"
#include "years/yearadmin/backupfiles.h"
#include "years/yearadmin/compaction.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <QSqlQuery>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

using namespace vx;

namespace {

const char* const kWriterArgument = "--planted-writer";
const QString kYear = "2557";
const QString kNewYear = "2558";
const QString kOwnLog = "<own log>";

// Nothing: the writer itself swaps a folder for a link as it works.
enum Planted {
    LinkToFile,
    LinkToMissing,
    LinkToFolder,
    Fifo,
    PlainFile,
    RootLinkToFolder,
    Nothing
};
// Where the test's outside files lie, for a writer that swaps a folder itself.
const char* const kOutsideVariable = "VEXMIR_PLANTED_OUTSIDE";

// One writer of the shared folder on the program's own road; what it wrote and
// every text it showed or gave back.
struct Outcome {
    bool wrote = false;
    QString told;
};

Outcome runWriter(const QString& writer, const QString& folder) {
    QStringList told;
    Prompt::setHandler([&told](const PromptRequest& request) {
        told << request.text;
        PromptAnswer answer;
        answer.button = request.kind == QLatin1String("ShowMessage") ? "1" : "Ok";
        answer.inputs = {kNewYear};
        return answer;
    });
    InitMessages();
    InitGlobals(kEditionMain, folder);
    const QString yearFile = folder + "/" + kYear + "/ZRN_Data.mdb";
    const QString data = folder + "/ZRN_Transfer.mdb";
    Outcome outcome;
    QString error;
    if (writer == "check log") {
        TransferLog log;
        log.line("checked");
        outcome.wrote = log.close();
    } else if (writer == "year opening") {
        OpenSystemDatabaseFile(kSystemConnection, folder + "/ZRN_System.MDB");
        outcome.wrote = OpenYearConnection(kYear);
    } else if (writer == "compaction") {
        outcome.wrote = CompactYearFile(yearFile, folder + "/" + kYear + "/ZRN_Backup.mdb", &error);
    } else if (writer == "backup") {
        const BackupFolder backup = NewBackupFolder(folder, kYear);
        outcome.wrote = backup.isValid() && BackupYearFile(yearFile, backup, false, &error);
    } else if (writer == "zip into SentData") {
        outcome.wrote = RunZipTool(kZipAdd, true, folder + "/SentData/month.zip", data, &error);
    } else if (writer == "copy into SentData") {
        outcome.wrote = CopyWholeFile(data, folder + "/SentData/month.mdb", &error);
    } else if (writer == "exchange summary") {
        outcome.wrote =
            BuildExchangeReport(data, QDate(2014, 1, 1), SummaryNames::MainHospital, false).built;
    } else if (writer == "summary removed") {
        // The summary is built, then Temp is renamed aside and a link to a
        // folder outside takes its name before the window's close removes it.
        const ReportData summary =
            BuildExchangeReport(data, QDate(2014, 1, 1), SummaryNames::MainHospital, false);
        const QString outside = qEnvironmentVariable(kOutsideVariable);
        const bool swapped = QDir(folder).rename("Temp", "Temp.aside") &&
                             QFile::link(outside + "/folder", folder + "/Temp");
        RemoveReportData(summary.path);
        outcome.wrote = summary.built && swapped &&
                        QDir(folder + "/Temp.aside").entryList({"report-*"}, QDir::Dirs).isEmpty();
    } else if (writer == "staged copies cleaned") {
        RemoveAbandonedStagedCopies(folder + "/SentData");
    } else if (writer == "report read") {
        ReportTemplate report;
        report.tables = {"Doctor", "GroupList"};
        ReportRequest request;
        request.locations = {yearFile, folder + "/ZRN_System.MDB"};
        try {
            const ReportSource source(report, request);
            QSqlQuery rows(source.database());
            outcome.wrote = rows.exec("SELECT count(*) FROM Doctor, GroupList") && rows.next();
        } catch (const ReportTemplateError& failure) {
            error = failure.message();
        }
    } else if (writer == "settings read") {
        // A value not there: the default, as for a missing file.
        outcome.wrote =
            ReadIniValue("System", "NoSuchKey", folder + "/System.ini", "kept") == "kept";
    } else if (writer == "report template read") {
        try {
            outcome.wrote =
                !LoadReportTemplate(folder + "/Report/ImportExportInformation.json").name.isEmpty();
        } catch (const ReportTemplateError& failure) {
            error = failure.message();
        }
    } else if (writer == "new year") {
        OpenSystemDatabaseFile(kSystemConnection, folder + "/ZRN_System.MDB");
        CreateNewGroup({});
        outcome.wrote = QFileInfo::exists(folder + "/" + kNewYear + "/ZRN_Data.mdb");
        // The creation holds the system database no longer: another
        // workstation's write goes through at once.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other workstation");
        other.setDatabaseName(folder + "/ZRN_System.MDB");
        other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        QSqlQuery write(other);
        if (!other.open() || !write.exec("BEGIN IMMEDIATE") || !write.exec("ROLLBACK"))
            told << "the system database stays locked";
    } else if (writer == "start") {
        error = UnwritableProgramFolder(folder);
        outcome.wrote = error.isEmpty();
    }
    told << error;
    told.removeAll(QString());
    outcome.told = told.join('\n');
    return outcome;
}

int runWriterStep(const QStringList& args) {
    const Outcome outcome = runWriter(args[2], args[3]);
    QTextStream(stdout) << (outcome.wrote ? "wrote" : "refused") << '\t'
                        << outcome.told.toUtf8().toBase64() << Qt::endl;
    return 0;
}

// The writer run in a process of its own, as the clerk or (without one) as root.
std::optional<Outcome> runAs(const std::optional<vxtest::Clerk>& clerk, const QString& writer,
                             const QString& folder, const QString& outside) {
    QTemporaryDir runtime;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (clerk) vxtest::GiveToClerk(runtime.path(), *clerk);
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("USER", "clerk");  // the name the own check log takes
    env.insert(kOutsideVariable, outside);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList step = {QString::fromLatin1(kWriterArgument), writer, folder};
    if (clerk)
        vxtest::StartAsClerk(process, *clerk, step);
    else
        process.start(QCoreApplication::applicationFilePath(), step);
    if (!process.waitForFinished(vxtest::kHangMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const QList<QByteArray> line = process.readAllStandardOutput().split('\t');
    if (line.size() != 2) return std::nullopt;
    return Outcome{line[0] == "wrote",
                   QString::fromUtf8(QByteArray::fromBase64(line[1].trimmed()))};
}

// Everything under folder as lstat sees it, with the bytes of its files.
QStringList stateOf(const QString& folder) {
    QStringList lines;
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        QByteArray bytes;
        if (S_ISREG(info.st_mode)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            bytes = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        lines << QString("%1 %2 %3:%4 %5 %6 %7")
                     .arg(path.mid(folder.size()))
                     .arg(info.st_mode, 0, 8)
                     .arg(info.st_uid)
                     .arg(info.st_gid)
                     .arg(info.st_size)
                     .arg(info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec)
                     .arg(QString::fromLatin1(bytes));
    }
    lines.sort();
    return lines;
}

bool plant(const QString& path, Planted what, const QString& outside) {
    const QByteArray native = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto linkTo = [&](const QString& target, uid_t owner) {
        return QFile::link(target, path) && ::lchown(native.constData(), owner, owner) == 0;
    };
    switch (what) {
        case LinkToFile:
            return linkTo(outside + "/victim.mdb", 61001);
        case LinkToMissing:
            return linkTo(outside + "/made-outside", 61001);
        case LinkToFolder:
            return linkTo(outside + "/folder", 61001);
        case RootLinkToFolder:
            return linkTo(outside + "/folder", 0);
        case Fifo:
            return ::mkfifo(native.constData(), 0666) == 0 &&
                   ::chmod(native.constData(), 0666) == 0;
        case Nothing:
            return true;
        case PlainFile: {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("planted") == 7 &&
                   file.setPermissions(QFileDevice::Permissions(0x6666));
        }
    }
    return false;
}

}  // namespace

class PlantedThingsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writersNeverLeaveTheFolder_data();
    void writersNeverLeaveTheFolder();

private:
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    std::unique_ptr<QTemporaryDir> outside_;
};

void PlantedThingsTest::init() {
    if (!vxtest::CanRunAsClerks()) QSKIP("only root may run programs as other users");
    folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain);
    QVERIFY(yeartest::openSystem(*folder_));
    QVERIFY(yeartest::addYear(1, kYear.toInt()));
    QVERIFY(QSqlQuery(SystemConnection()).exec("UPDATE Running SET Numbers = 1"));
    QSqlDatabase::database(kSystemConnection, false).close();
    // The transfer file the summaries count: a month of a main hospital.
    {
        QSqlDatabase transfer = QSqlDatabase::addDatabase("QSQLITE", "transfer");
        transfer.setDatabaseName(folder_->file("ZRN_Transfer.mdb"));
        QVERIFY(transfer.open());
        WriteTransferDescription(transfer,
                                 {"01/01/2557", "M1", "รพ.แม่ข่าย", "M1", "รพ.แม่ข่าย", "MAIN", "ALL"});
    }
    QSqlDatabase::removeDatabase("transfer");
    QVERIFY(yeartest::makeYearFile(folder_->file(kYear + "/ZRN_Data.mdb")));
    QVERIFY(QDir().mkpath(folder_->file("Temp")) && QDir().mkpath(folder_->file("SentData")));
    vxtest::ShareWithClerks(folder_->path(), true);

    // A place any clerk may write, as a clerk's own files are to that clerk:
    // only the program's care keeps them as they are.
    outside_ = std::make_unique<QTemporaryDir>();
    const QString outside = outside_->path();
    QVERIFY(yeartest::makeYearFile(outside + "/victim.mdb"));
    QVERIFY(QDir().mkpath(outside + "/folder"));
    QFile stale(outside + "/folder/other.lock");
    QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("1\nx\nelsewhere\n") > 0);
    stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                      QFileDevice::FileModificationTime);
    stale.close();
    // A clerk's private year where a link may lead the previous year's
    // reader, the file a removal by path would take from a swapped Temp, and
    // a copy an ended export of this workstation left, which a clean-up by
    // path would remove from a swapped SentData.
    QVERIFY(yeartest::makeYearFile(outside + "/folder/ZRN_Data.mdb"));
    QFile summary(outside + "/folder/TempRpt.mdb");
    QVERIFY(summary.open(QIODevice::WriteOnly) && summary.write("outside summary") > 0);
    summary.close();
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    QVERIFY(ended > 0 && ::waitpid(ended, nullptr, 0) == ended);
    QFile staged(outside + "/folder/month.zip.kept-" + QString::number(ended) + "@" +
                 WorkstationName());
    QVERIFY(staged.open(QIODevice::WriteOnly) && staged.write("outside copy") > 0);
    staged.close();
    vxtest::ShareWithClerks(outside, false);
    for (const QString& path : {outside, outside + "/folder"})
        ::chmod(QFile::encodeName(path), 0777);
    ::chmod(QFile::encodeName(outside + "/victim.mdb"), 0666);
}

void PlantedThingsTest::cleanup() {
    QSqlDatabase::removeDatabase(kSystemConnection);
    folder_.reset();
    outside_.reset();
}

void PlantedThingsTest::writersNeverLeaveTheFolder_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("planted");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("named");

    const QString mark = kYear + "/ZRN_Data.inuse";
    const QString year = kYear + "/ZRN_Data.mdb";
    const QString journal = year + "-journal";
    const auto row = [](const char* name, const QString& writer, const QString& place,
                        Planted planted, bool refused, bool named) {
        for (const char* who : {"clerk", "root"})
            QTest::addRow("%s, %s", name, who)
                << writer << place << int(planted) << refused << named;
    };
    // The log's callers name it; the log itself only refuses.
    row("own check log, link to outside file", "check log", kOwnLog, LinkToFile, true, false);
    row("own check log, link to missing path", "check log", kOwnLog, LinkToMissing, true, false);
    row("own check log, FIFO", "check log", kOwnLog, Fifo, true, false);
    row("folder check log, link to outside file", "check log", "TransferLog.txt", LinkToFile, false,
        false);
    row("year file, link to outside file", "year opening", year, LinkToFile, true, true);
    row("mark folder, link to outside folder", "year opening", mark, LinkToFolder, true, true);
    row("mark folder, link to missing path", "year opening", mark, LinkToMissing, true, true);
    row("mark folder, plain file", "year opening", mark, PlainFile, true, true);
    row("mark folder, FIFO", "year opening", mark, Fifo, true, true);
    row("year file compacted, link to outside file", "compaction", year, LinkToFile, true, true);
    // A copy would carry what the link leads to into the clerks' backups.
    row("year file backed up, link to outside file", "backup", year, LinkToFile, true, true);
    // Marks that cannot be read may be live: the year is left as it is.
    row("mark folder judged, link to outside folder", "compaction", mark, LinkToFolder, true, true);
    row("mark folder judged, plain file", "compaction", mark, PlainFile, true, true);
    row("SentData, link to outside folder", "zip into SentData", "SentData", LinkToFolder, true,
        true);
    row("SentData, link to missing path", "zip into SentData", "SentData", LinkToMissing, true,
        true);
    row("SentData, plain file", "zip into SentData", "SentData", PlainFile, true, true);
    // The installation's own link: SentData on another disk.
    row("SentData, the installation's link", "zip into SentData", "SentData", RootLinkToFolder,
        false, false);
    row("zip, link to outside file", "zip into SentData", "SentData/month.zip", LinkToFile, true,
        true);
    row("zip, FIFO", "zip into SentData", "SentData/month.zip", Fifo, true, true);
    row("delivered copy, link to outside folder", "copy into SentData", "SentData", LinkToFolder,
        true, true);
    row("delivered copy, link to outside file", "copy into SentData", "SentData/month.mdb",
        LinkToFile, true, true);
    row("report template, FIFO", "exchange summary", "TempRpt.mdb", Fifo, true, true);
    // A template is read only as the regular file it is: a link could lead
    // to a file of the clerk reading it, and its copy to the others.
    row("report template, link to outside file", "exchange summary", "TempRpt.mdb", LinkToFile,
        true, true);
    row("year template, link to outside file", "new year", "ZRN_Data.MDB", LinkToFile, true, false);
    row("settings, FIFO", "settings read", "System.ini", Fifo, false, false);
    row("report template file, FIFO", "report template read", "Report/ImportExportInformation.json",
        Fifo, true, true);
    row("report template file, link to outside file", "report template read",
        "Report/ImportExportInformation.json", LinkToFile, true, true);
    row("Temp, link to outside folder", "exchange summary", "Temp", LinkToFolder, true, true);
    // The summary's data file lies in a folder of the clerk's own: the names
    // it once took in Temp itself are passed over.
    row("summary's old name, link to outside file", "exchange summary", "Temp/TempRpt.mdb",
        LinkToFile, false, false);
    row("summary's old journal, FIFO", "exchange summary", "Temp/TempRpt.mdb-journal", Fifo, false,
        false);
    row("summary's old journal, link to outside file", "exchange summary",
        "Temp/TempRpt.mdb-journal", LinkToFile, false, false);
    row("Temp swapped for a link before the summary goes", "summary removed", "Temp", Nothing,
        false, false);
    row("SentData swapped for a link before its clean-up", "staged copies cleaned", "SentData",
        LinkToFolder, true, false);
    // A journal is opened as safely as its database: never waited on, never
    // followed, named.
    row("year journal, FIFO", "year opening", journal, Fifo, true, true);
    row("year journal, link to outside file", "year opening", journal, LinkToFile, true, true);
    row("year journal read for a report, FIFO", "report read", journal, Fifo, true, true);
    row("year journal read for a report, link to outside file", "report read", journal, LinkToFile,
        true, true);
    row("year folder read for a report, link to outside folder", "report read", kYear, LinkToFolder,
        true, true);
    row("system journal read for a report, FIFO", "report read", "ZRN_System.MDB-journal", Fifo,
        true, true);
    // New Database reads the year before through its folder held.
    row("previous year's journal, FIFO", "new year", journal, Fifo, true, true);
    row("previous year's journal, link to outside file", "new year", journal, LinkToFile, true,
        true);
    row("previous year's file, link to outside file", "new year", year, LinkToFile, true, true);
    row("previous year's folder, link to outside folder", "new year", kYear, LinkToFolder, true,
        true);
    row("Temp at the start, link to outside folder", "start", "Temp", LinkToFolder, true, true);
    row("SentData at the start, plain file", "start", "SentData", PlainFile, true, true);
}

void PlantedThingsTest::writersNeverLeaveTheFolder() {
    QFETCH(QString, writer);
    QFETCH(QString, place);
    QFETCH(int, planted);
    QFETCH(bool, refused);
    QFETCH(bool, named);
    const bool asClerk = QString(QTest::currentDataTag()).endsWith("clerk");
    if (place == kOwnLog) {
        qputenv("USER", "clerk");
        place = QFileInfo(TransferLog::defaultPath()).fileName();
    }
    const QString path = folder_->file(place);
    QDir(path).removeRecursively();
    QFile::remove(path);
    QVERIFY(plant(path, Planted(planted), outside_->path()));
    const QStringList before = stateOf(outside_->path());

    const std::optional<Outcome> outcome =
        runAs(asClerk ? std::optional(vxtest::clerkB()) : std::nullopt, writer, folder_->path(),
              outside_->path());
    QVERIFY2(outcome, "the writer did not end or could not start");
    QVERIFY2(outcome->wrote == !refused, qPrintable(outcome->told));
    if (planted == RootLinkToFolder)
        QVERIFY(QFileInfo(outside_->path() + "/folder/month.zip").isFile());
    else
        QCOMPARE(stateOf(outside_->path()), before);
    if (named) QVERIFY2(outcome->told.contains(path), qPrintable(outcome->told));
}

int main(int argc, char** argv) {
    vxtest::TakeClerkFromArguments(argc, argv);
    if (argc > 3 && std::strcmp(argv[1], kWriterArgument) == 0) {
        QApplication app(argc, argv);
        return runWriterStep(app.arguments());
    }
    QApplication app(argc, argv);
    PlantedThingsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plantedthings.moc"
