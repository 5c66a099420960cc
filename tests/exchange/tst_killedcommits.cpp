// A commit over two files (the year and a file attached to it) killed at
// moments spread from its first write to its end. Whoever opens the year
// next, the program with other descriptor numbers or an administrator's
// sqlite3, and from the folder's own path or another one (renamed, another
// mount), finds it whole and holding what it held before or the whole
// result, and the attached file whole; no super-journal stays that no
// journal still records.

#include "app/mainwindow/frmmain.h"
#include "app/startup.h"
#include "core/data/connections.h"
#include "core/data/heldpathvfs.h"
#include "core/data/sqlexec.h"
#include "core/files/ziptool.h"
#include "exchange/merge/mainmerge.h"
#include "exchange/packages/chronicregisterpackage.h"
#include "exchangesites.h"
#include "support/promptscript.h"
#include "years/serviceyear/masterdata.h"

#include <QApplication>
#include <QDirIterator>
#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextStream>

#include <memory>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace vx;
using namespace exchangetest;

namespace {

const char* const kCommittingArgument = "--committing-workstation";
const QString kMerge = QStringLiteral("merge");
const QString kRegister = QStringLiteral("register package");
const QString kExport = QStringLiteral("central export");
const QString kNewYear = QStringLiteral("new year's master data");
// A commit over the system database and another file beside it, found at a start.
const QString kSystem = QStringLiteral("system database");

// ---- the workstation killed inside its commit ----

// Every write, removal and folder sync the engine makes, counted; the
// process kills itself before the one numbered killAt.
int operations = 0;
int killAt = 0;

void nextOperation() {
    if (++operations == killAt) ::kill(::getpid(), SIGKILL);
}

using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using UnlinkCall = int (*)(const char*);
using OpenDirectoryCall = int (*)(const char*, int*);
WriteCall engineWrite = nullptr;
PwriteCall enginePwrite = nullptr;
PwriteCall enginePwrite64 = nullptr;
UnlinkCall engineUnlink = nullptr;
OpenDirectoryCall engineOpenDirectory = nullptr;

ssize_t countedWrite(int fd, const void* data, size_t size) {
    nextOperation();
    return engineWrite(fd, data, size);
}
ssize_t countedPwrite(int fd, const void* data, size_t size, off_t at) {
    nextOperation();
    return enginePwrite(fd, data, size, at);
}
ssize_t countedPwrite64(int fd, const void* data, size_t size, off_t at) {
    nextOperation();
    return enginePwrite64(fd, data, size, at);
}
int countedUnlink(const char* path) {
    nextOperation();
    return engineUnlink(path);
}
int countedOpenDirectory(const char* path, int* fd) {
    nextOperation();
    return engineOpenDirectory(path, fd);
}

template <typename Call>
void count(sqlite3_vfs* vfs, const char* name, Call& original, Call counted) {
    original = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
    if (original) vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(counted));
}

void countEngineOperations() {
    InstallHeldPathVfs();
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    count(vfs, "write", engineWrite, countedWrite);
    count(vfs, "pwrite", enginePwrite, countedPwrite);
    count(vfs, "pwrite64", enginePwrite64, countedPwrite64);
    count(vfs, "unlink", engineUnlink, countedUnlink);
    count(vfs, "openDirectory", engineOpenDirectory, countedOpenDirectory);
}

int highestDescriptor() {
    int highest = 0;
    for (const QString& name :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::AllEntries))
        highest = std::max(highest, name.toInt());
    return highest;
}

// The job of kind on the installation in folder with input (a zip), each box
// answered OK. Says "fds" and its highest descriptor when the job begins,
// then "done" and the count of operations once the job has committed.
int runCommittingWorkstation(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString kind = args[2];
    const QString folder = args[3];
    const QString input = args[4];
    killAt = args[5].toInt();
    QTextStream out(stdout);
    const auto done = [&out] { out << "done " << operations << Qt::endl; };
    activateInstallation(kind == kRegister ? kEditionNetwork : kEditionMain, folder,
                         kind == kRegister ? "NA" : "M1");
    SetFileWaitPauses(std::chrono::milliseconds(1));
    Prompt::setHandler([](const PromptRequest& r) {
        PromptAnswer answer;
        answer.button = r.kind == PromptKind::MessageBox ? QString("Ok") : QString("1");
        return answer;
    });
    countEngineOperations();
    out << "fds " << highestDescriptor() << Qt::endl;
    operations = 0;
    bool finished = false;
    if (kind == kMerge) {
        // What the merge does after its commit (its log) is no part of it.
        SetMergeStepObserver([&](const QString& step) {
            if (step != "committed") return;
            done();
            ::_exit(0);
        });
        const auto opened = OpenNetworkTransferFile(input);
        finished = opened && MergeNetworkFile(*opened);
    } else if (kind == kRegister) {
        finished = UpdateChronicRegisterFromPackage(input);
    } else if (kind == kNewYear) {
        finished = CopyMasterDataIntoFile("2568", input);
    } else if (kind == kSystem) {
        const QSqlDatabase db = SystemConnection();
        AttachSqliteFile(db, input, "other");
        BeginWriteTransaction(db);
        ExecuteSql(db, "UPDATE other.Notes SET Note = Note || ' again'");
        ExecuteSql(db, "INSERT INTO GroupList (ID, GroupName, DBName) VALUES (7, ?, ?)",
                   {"2025-01-01", "2568"});
        CommitWriteTransaction(db);
        finished = true;
    } else {
        ExportRequest r;
        r.scope = TransferScope::All;
        r.month = QDate(2024, 3, 1);
        r.outputFolder = input;
        finished = RunMonthlyExport(r).sent;
    }
    if (finished) done();
    return finished ? 0 : 1;
}

// ---- the test's side ----

QStringList tablesOf(const QSqlDatabase& db) {
    QStringList tables;
    QSqlQuery q(db);
    q.exec("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (q.next()) tables << q.value(0).toString();
    return tables;
}

// Every row of every table of the file.
QStringList contentOf(const QSqlDatabase& db) {
    return everyRow(db, tablesOf(db));
}

QStringList contentOf(const QString& file) {
    const FileDb db(file);
    return contentOf(db.db());
}

// What an administrator's sqlite3 says of the file's integrity; opening it,
// it rolls back a transaction a killed process left.
QString sqliteShellCheck(const QString& file) {
    QProcess shell;
    shell.start("sqlite3", {"-batch", file, "PRAGMA integrity_check"});
    if (!shell.waitForFinished(vxtest::kHangMs)) return "<hung>";
    return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError())
        .trimmed();
}

bool copyFolder(const QString& from, const QString& to) {
    return QProcess::execute("cp", {"-a", from + "/.", to}) == 0;
}

QString fileUnder(const QString& folder, const QString& name) {
    if (name.startsWith('/')) return folder + name;
    QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// An installation as the job finds it, and what the job takes in.
struct Setup {
    QTemporaryDir folder;
    QTemporaryDir inputs;
    QString input;  // the zip, the export's output folder or the new year's file
    QString written = "/" + kYear + "/ZRN_Data.mdb";  // in the folder
    // The file the job attaches: its name, or its path in the folder.
    QString attached;
    QStringList attachedContent;  // as it arrived; empty: only its integrity is checked
};

// The network hospital N1's March (visits, chronic services) sent to the
// main hospital, whose year holds N1's services under the file's numbers for
// other patients: the merge renumbers them and keeps its log in the year.
void setUpMerge(Setup& s) {
    {
        Site n(kEditionNetwork, "N1", "SUB");
        for (int i = 0; i < 30; ++i) {
            const QString card = QString::number(3100000000000LL + i);
            n.saveVisit(card, QDateTime(QDate(2024, 3, 1 + i % 28), QTime(9, 30)));
            n.saveChronicService(card, QDate(2024, 3, 1 + i % 28));
        }
        s.input = n.sendMonth(QDate(2024, 3, 1), s.inputs.path());
    }
    Site m(kEditionMain, "M1", "MAIN");
    m.addHospital("N1", "SUB", "รพ.ลูกข่ายหนึ่ง");
    for (int i = 0; i < 10; ++i)
        m.saveChronicService(QString::number(3900000000000LL + i), QDate(2024, 2, 1 + i), 30000,
                             "N1", "SUB");
    m.deactivate();
    QVERIFY(copyFolder(m.path(), s.folder.path()));
    s.attached = "N1_03_2567.mdb";
    const auto files = ExtractTransferFile(s.input, s.inputs.path());
    QVERIFY(files);
    s.attachedContent = contentOf(files->databasePath);
    RemoveTransferFiles(files->databasePath);
}

// The main hospital's register package, taken by its network hospital NA.
void setUpRegister(Setup& s) {
    {
        Site m(kEditionMain, "M1", "MAIN");
        m.addHospital("NA", "SUB", "รพ.เครือข่ายเอ");
        for (int i = 0; i < 20; ++i)
            m.saveChronicService(QString::number(3200000000000LL + i), QDate(2024, 2, 1 + i), 30000,
                                 "NA", "SUB");
        vxtest::PromptScript script;
        script.box().box();
        QVERIFY(TransferChronicRegister(s.inputs.path()));
    }
    Site n(kEditionNetwork, "NA", "SUB");
    for (int i = 0; i < 5; ++i)
        n.saveChronicService(QString::number(3300000000000LL + i), QDate(2024, 1, 1 + i));
    n.deactivate();
    QVERIFY(copyFolder(n.path(), s.folder.path()));
    s.input = s.folder.filePath("Temp/ZRN_ChronicPatient.zip");
    QVERIFY(QFile::copy(s.inputs.filePath("ZRN_ChronicPatient.zip"), s.input));
    s.attached = "ZRN_ChronicPatient.mdb";
    const QString unpacked = s.inputs.filePath("unpacked");
    QDir().mkpath(unpacked);
    QVERIFY(ExtractZipEntry(s.inputs.filePath("ZRN_ChronicPatient.zip"), s.attached, unpacked));
    s.attachedContent = contentOf(unpacked + "/" + s.attached);
}

// The main hospital's March of its own and its network hospital's, sent to
// the agency: the export marks what it sent with the sent file attached.
void setUpExport(Setup& s) {
    Site m(kEditionMain, "M1", "MAIN");
    m.addHospital("N1", "SUB", "รพ.ลูกข่ายหนึ่ง");
    for (int i = 0; i < 20; ++i) {
        const QString card = QString::number(3400000000000LL + i);
        m.saveVisit(card, QDateTime(QDate(2024, 3, 1 + i), QTime(10, 0)));
        m.saveChronicService(card, QDate(2024, 3, 1 + i));
    }
    m.deactivate();
    QVERIFY(copyFolder(m.path(), s.folder.path()));
    s.input = s.inputs.path();
}

// The year after 2567 being made: its file, the template's copy, takes the
// master data of 2567 (physicians, hospitals, users), which is attached.
void setUpNewYear(Setup& s) {
    Site m(kEditionMain, "M1", "MAIN");
    m.addHospital("N1", "SUB", "รพ.ลูกข่ายหนึ่ง");
    for (int i = 0; i < 30; ++i) m.doctor(QString("D%1").arg(i), QString("หมอ %1").arg(i));
    exec(SystemConnection(), "INSERT INTO GroupList (ID, GroupName, DBName) VALUES (1, ?, ?)",
         {"2024-01-01", kYear});
    m.deactivate();
    QVERIFY(copyFolder(m.path(), s.folder.path()));
    QVERIFY(QDir(s.folder.path()).mkdir("2568"));
    s.written = "/2568/ZRN_Data.mdb";
    s.input = s.folder.path() + s.written;
    QVERIFY(QFile::copy(s.folder.filePath("ZRN_Data.MDB"), s.input));
    s.attached = "/" + kYear + "/ZRN_Data.mdb";
    s.attachedContent = contentOf(s.folder.path() + s.attached);
}

// The main hospital's system database and a file of notes beside it, both
// written by one commit.
void setUpSystem(Setup& s) {
    Site m(kEditionMain, "M1", "MAIN");
    m.deactivate();
    QVERIFY(copyFolder(m.path(), s.folder.path()));
    s.written = "/ZRN_System.MDB";
    s.attached = "/Other.mdb";
    s.input = s.folder.path() + s.attached;
    const FileDb other(s.input);
    exec(other.db(), "CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Note TEXT)");
    exec(other.db(), "CREATE INDEX NotesByNote ON Notes (Note)");
    exec(other.db(),
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
         "INSERT INTO Notes SELECT i, printf('note %05d of the hospital', i) FROM n");
}

struct JobRun {
    bool killed = false;
    int highestDescriptor = 0;
    int operations = -1;  // counted to the commit, when it was not killed
    QString output;
};

JobRun runJob(const QString& kind, const QString& folder, const QString& input, int killAt) {
    QProcess job;
    job.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    job.start(QCoreApplication::applicationFilePath(),
              {kCommittingArgument, kind, folder, input, QString::number(killAt)});
    JobRun run;
    if (!job.waitForFinished(vxtest::kHangMs)) return run;
    run.output = QString::fromUtf8(job.readAllStandardOutput());
    run.killed = job.exitStatus() == QProcess::CrashExit;
    for (const QString& line : run.output.split('\n')) {
        if (line.startsWith("fds ")) run.highestDescriptor = line.mid(4).toInt();
        if (line.startsWith("done ")) run.operations = line.mid(5).toInt();
    }
    return run;
}

// Descriptors on /dev/null in every free number up to highest, for as long
// as it lives: what this process opens next has a number above them.
class DescriptorsTaken {
public:
    explicit DescriptorsTaken(int highest) {
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        for (; fd >= 0 && fd <= highest; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
            taken_.push_back(fd);
        if (fd >= 0) ::close(fd);
    }
    ~DescriptorsTaken() {
        for (const int fd : taken_) ::close(fd);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
    std::vector<int> taken_;
};

// The moments to kill the job at: each of the last operations, where its
// commit lies, and a spread over those before.
QList<int> killingMoments(int operations) {
    constexpr int kEach = 40;
    constexpr int kSpread = 6;
    QList<int> moments;
    const int each = std::min(operations, kEach);
    const int before = operations - each;
    for (int i = 0; i < kSpread && before > 0; ++i) moments << 1 + (before - 1) * i / kSpread;
    for (int k = before + 1; k <= operations; ++k) moments << k;
    return moments;
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The year opened through the program in the installation at folder: its
// integrity and content, or the error that refused it.
struct YearOpened {
    QString refusal;
    QString integrity;
    QStringList content;
};

// Its descriptors are numbered above every one the killed job held when it
// began.
YearOpened openYear(const QString& folder, const QString& year, int highestDescriptor) {
    const DescriptorsTaken taken(highestDescriptor + 1);
    state().AppFolder = folder;
    YearOpened opened;
    try {
        const QSqlDatabase db = OpenSqliteConnection("RecoveredYear", year);
        opened.integrity = value(db, "PRAGMA integrity_check");
        opened.content = contentOf(db);
    } catch (const DataError& error) {
        opened.refusal = error.description();
    }
    CloseConnection("RecoveredYear");
    state().AppFolder.clear();
    return opened;
}

// What the commit wrote of an installation: the year's content (the system
// database's years), and the other file's where the commit wrote it.
struct YearState {
    QString refusal;
    QString integrity;
    QStringList main;
    QStringList other;
    bool operator==(const YearState& state) const {
        return main == state.main && other == state.other;
    }
};

YearState stateOf(const QString& kind, const QString& folder, const Setup& setup) {
    YearState state;
    const FileDb main(folder + setup.written);
    state.main = kind == kSystem ? everyRow(main.db(), {"GroupList"}) : contentOf(main.db());
    if (kind != kSystem) return state;
    const FileDb other(folder + setup.attached);
    state.other = contentOf(other.db());
    return state;
}

// The job run whole on a copy of the installation: what it counted to its
// commit, and the year's content after it.
struct WholeRun {
    JobRun run;
    QStringList after;
    YearState state;
};

WholeRun runWhole(const QString& kind, const Setup& setup) {
    QTemporaryDir whole;
    if (!copyFolder(setup.folder.path(), whole.path())) return {};
    const QString input = QString(setup.input).replace(setup.folder.path(), whole.path());
    WholeRun result{runJob(kind, whole.path(), input, 0), {}, {}};
    result.after = contentOf(whole.path() + setup.written);
    result.state = stateOf(kind, whole.path(), setup);
    return result;
}

// The installation at folder opened by the program: its year, or for the
// system database a start, then the other file.
YearState openedThere(const QString& kind, const QString& folder, const Setup& setup,
                      int highestDescriptor) {
    if (kind != kSystem) {
        const YearOpened opened = openYear(folder, folder + setup.written, highestDescriptor);
        return {opened.refusal, opened.integrity, opened.content, {}};
    }
    YearState state;
    {
        const DescriptorsTaken taken(highestDescriptor + 1);
        vxtest::PromptScript script;
        const RunningProgram started = StartProgram(kEditionMain, folder);
        if (started.window && script.finished()) {
            state.integrity = value(SystemConnection(), "PRAGMA integrity_check");
            state.main = everyRow(SystemConnection(), {"GroupList"});
        } else {
            state.refusal = "the start: " + script.report();
        }
    }
    CloseConnection(kSystemConnection);
    const YearOpened other = openYear(folder, folder + setup.attached, highestDescriptor);
    state.refusal += other.refusal;
    if (other.integrity != "ok") state.integrity += ", the other file: " + other.integrity;
    state.other = other.content;
    return state;
}

// A copy of the installation whose job was killed before operation moment.
struct KilledCopy {
    QTemporaryDir dir;
    JobRun run;
};

std::unique_ptr<KilledCopy> runKilled(const QString& kind, const Setup& setup, int moment) {
    auto copy = std::make_unique<KilledCopy>();
    if (!copyFolder(setup.folder.path(), copy->dir.path())) return copy;
    const QString input = QString(setup.input).replace(setup.folder.path(), copy->dir.path());
    copy->run = runJob(kind, copy->dir.path(), input, moment);
    return copy;
}

void setUp(const QString& kind, Setup& setup) {
    if (kind == kMerge) setUpMerge(setup);
    if (kind == kRegister) setUpRegister(setup);
    if (kind == kExport) setUpExport(setup);
    if (kind == kNewYear) setUpNewYear(setup);
    if (kind == kSystem) setUpSystem(setup);
}

// ---- what a killed commit leaves ----

constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

quint32 bigEndian(const QByteArray& bytes, qsizetype at) {
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

QByteArray bigEndianBytes(quint32 value) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((value >> shift) & 0xff));
    return bytes;
}

// Where the super-journal name a journal's content records begins, and its
// length; -1 when it records none.
std::pair<qsizetype, qsizetype> superNameIn(const QByteArray& journal) {
    const qsizetype size = journal.size();
    if (size < 16 ||
        journal.right(8) != QByteArray(reinterpret_cast<const char*>(kJournalMagic), 8))
        return {-1, 0};
    const qsizetype length = bigEndian(journal, size - 16);
    if (length == 0 || length > size - 16) return {-1, 0};
    return {size - 16 - length, length};
}

QByteArray recordedSuper(const QString& journal) {
    const QByteArray bytes = bytesOf(journal);
    const auto [at, length] = superNameIn(bytes);
    return at < 0 ? QByteArray() : bytes.mid(at, length);
}

// A journal left as the engine takes it up: there, with a first byte.
bool isHot(const QString& journal) {
    QFile file(journal);
    char first = 0;
    return file.open(QIODevice::ReadOnly) && file.getChar(&first) && first != 0;
}

// The super-journals under folder that no journal beside them records.
QStringList unneededSuperJournals(const QString& folder) {
    static const QRegularExpression superName("-mj[0-9A-Fa-f]{6}9[0-9A-Fa-f]{2}$");
    QStringList unneeded;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString super = it.next();
        if (!superName.match(super).hasMatch()) continue;
        bool recorded = false;
        for (const QString& journal : QDir(QFileInfo(super).path()).entryList({"*-journal"}))
            recorded |=
                QFileInfo(recordedSuper(QFileInfo(super).path() + "/" + journal)).fileName() ==
                it.fileName();
        if (!recorded) unneeded << super.mid(folder.size());
    }
    return unneeded;
}

// The journal as a build that named a held folder by its descriptor left it:
// the super-journal it records, and the journals that super-journal lists
// beside it, named through /proc/self/fd/N/. False when it records none.
bool recordAsAnEarlierBuild(const QString& journal) {
    const QString folder = QFileInfo(journal).path();
    QByteArray bytes = bytesOf(journal);
    const auto [at, length] = superNameIn(bytes);
    if (at < 0) return false;
    const QByteArray recorded = bytes.mid(at, length);
    const QByteArray recordedFolder = recorded.left(recorded.lastIndexOf('/'));
    const QByteArray heldFolder = "/proc/self/fd/23";
    const QByteArray name = heldFolder + recorded.mid(recordedFolder.size());
    quint32 sum = 0;
    for (const char c : name) sum += quint32(int(c));
    bytes = bytes.left(at) + name + bigEndianBytes(quint32(name.size())) + bigEndianBytes(sum) +
            QByteArray(reinterpret_cast<const char*>(kJournalMagic), 8);
    const QString super = folder + "/" + QFile::decodeName(recorded.mid(recordedFolder.size() + 1));
    QByteArray listed;
    for (const QByteArray& entry : bytesOf(super).split('\0')) {
        if (entry.isEmpty()) continue;
        const bool beside = entry.left(entry.lastIndexOf('/')) == recordedFolder;
        listed += (beside ? heldFolder + entry.mid(recordedFolder.size()) : entry) + '\0';
    }
    QFile out(journal);
    QFile list(super);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() &&
           list.open(QIODevice::WriteOnly) && list.write(listed) == listed.size();
}

}  // namespace

class KilledCommitsTest : public QObject {
    Q_OBJECT
private slots:
    void killedCommitLeavesFilesWhole_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shellOpensFirst");
        for (const QString& kind : {kMerge, kRegister, kExport, kNewYear})
            for (const bool shell : {false, true})
                QTest::addRow("%s, opened next by %s", qPrintable(kind),
                              shell ? "sqlite3" : "the program")
                    << kind << shell;
    }

    void killedCommitLeavesFilesWhole() {
        QFETCH(QString, kind);
        QFETCH(bool, shellOpensFirst);
        Setup setup;
        setUp(kind, setup);
        if (QTest::currentTestFailed()) return;
        const QString yearFile = setup.written;
        const QStringList before = contentOf(setup.folder.path() + yearFile);

        // The whole job, counted, gives the year's whole result.
        const WholeRun complete = runWhole(kind, setup);
        const int operations = complete.run.operations;
        QVERIFY2(operations > 0, qPrintable(complete.run.output));
        const QStringList& after = complete.after;
        QVERIFY(after != before);

        int killed = 0;
        for (const int moment : killingMoments(operations)) {
            const QString at =
                QString("killed before operation %1 of %2: ").arg(moment).arg(operations);
            const std::unique_ptr<KilledCopy> copy = runKilled(kind, setup, moment);
            const QTemporaryDir& dir = copy->dir;
            const JobRun& run = copy->run;
            QVERIFY2(run.killed || run.operations >= 0, qPrintable(at + run.output));
            killed += run.killed ? 1 : 0;

            const QString year = dir.path() + yearFile;
            if (shellOpensFirst) QCOMPARE(sqliteShellCheck(year), QString("ok"));
            const YearOpened opened = openYear(dir.path(), year, run.highestDescriptor);
            QVERIFY2(opened.refusal.isEmpty(), qPrintable(at + opened.refusal));
            QVERIFY2(opened.integrity == "ok", qPrintable(at + opened.integrity));
            QVERIFY2(opened.content == before || opened.content == after,
                     qPrintable(at + "neither"));
            QCOMPARE(sqliteShellCheck(year), QString("ok"));
            QVERIFY2(unneededSuperJournals(dir.path()).isEmpty(),
                     qPrintable(at + unneededSuperJournals(dir.path()).join(", ")));

            const QString attached = fileUnder(dir.path(), setup.attached);
            if (attached.isEmpty()) continue;
            QCOMPARE(sqliteShellCheck(attached), QString("ok"));
            if (!setup.attachedContent.isEmpty())
                QVERIFY2(contentOf(attached) == setup.attachedContent, qPrintable(at));
        }
        QVERIFY(killed > 0);
    }

    void killedCommitOpenedByAnotherPath_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("earlierBuild");
        for (const QString& kind : {kMerge, kRegister, kExport, kNewYear, kSystem})
            QTest::addRow("%s", qPrintable(kind)) << kind << false;
        QTest::addRow("merge, its journal left by an earlier build") << kMerge << true;
    }

    // The installation reached after the kill by another path to the same
    // folder (renamed here, as a workstation that mounts it elsewhere sees
    // it): the journals record the commit's files under the path the killed
    // job had, or, left by an earlier build, through its descriptor. The
    // year, or at a start the system database, opens whole there with no
    // one's help, the commit's other file too, and nothing of the commit
    // stays that no journal needs.
    void killedCommitOpenedByAnotherPath() {
        QFETCH(QString, kind);
        QFETCH(bool, earlierBuild);
        Setup setup;
        setUp(kind, setup);
        if (QTest::currentTestFailed()) return;
        const YearState before = stateOf(kind, setup.folder.path(), setup);
        const WholeRun complete = runWhole(kind, setup);
        const int operations = complete.run.operations;
        QVERIFY2(operations > 0, qPrintable(complete.run.output));
        const YearState after = complete.state;
        QVERIFY(after.main != before.main);

        int rewritten = 0;
        for (const int moment : killingMoments(operations)) {
            const QString at =
                QString("killed before operation %1 of %2: ").arg(moment).arg(operations);
            const std::unique_ptr<KilledCopy> copy = runKilled(kind, setup, moment);
            const QTemporaryDir& dir = copy->dir;
            const JobRun& run = copy->run;
            QVERIFY2(run.killed || run.operations >= 0, qPrintable(at + run.output));
            if (earlierBuild && recordAsAnEarlierBuild(dir.path() + setup.written + "-journal"))
                ++rewritten;

            const QString moved = dir.path() + "-moved";
            QVERIFY(QDir().rename(dir.path(), moved));
            const auto renameBack = qScopeGuard([&] { QDir().rename(moved, dir.path()); });
            const YearState there = openedThere(kind, moved, setup, run.highestDescriptor);
            QVERIFY2(there.refusal.isEmpty(), qPrintable(at + there.refusal));
            QVERIFY2(there.integrity == "ok", qPrintable(at + there.integrity));
            QVERIFY2(there == before || there == after, qPrintable(at + "neither"));
            QVERIFY2(!isHot(moved + setup.written + "-journal"), qPrintable(at + "a hot journal"));
            const QString attached = fileUnder(moved, setup.attached);
            if (!attached.isEmpty()) {
                QVERIFY2(!isHot(attached + "-journal"), qPrintable(at + "the other's hot journal"));
                QCOMPARE(sqliteShellCheck(attached), QString("ok"));
                if (!setup.attachedContent.isEmpty())
                    QVERIFY2(contentOf(attached) == setup.attachedContent, qPrintable(at));
            }
            QVERIFY2(unneededSuperJournals(moved).isEmpty(),
                     qPrintable(at + unneededSuperJournals(moved).join(", ")));
        }
        if (earlierBuild) QVERIFY(rewritten > 0);
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == kCommittingArgument)
        return runCommittingWorkstation(argc, argv);
    QApplication app(argc, argv);
    KilledCommitsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedcommits.moc"
