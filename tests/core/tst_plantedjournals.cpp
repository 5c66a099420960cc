// A journal a clerk writes beside a database may record, as the
// super-journal of a commit over two files, any name, and a file a clerk
// leaves at a journal's name may end as such a journal does. The engine's
// recovery would open the file named, read it whole and remove it, or, where
// the name is missing, take the commit as complete and roll nothing back.
// The program looks for a super-journal only in the database's own folder,
// under a name the engine gives one, reads nothing elsewhere beyond the last
// bytes of a journal a super-journal there lists, and begins each save's
// journal as a new file: the file another clerk's journal names stays whole
// and in place, and the database is never left half-written.

#include "app/mainwindow/frmmain.h"
#include "app/startup.h"
#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/heldpathvfs.h"
#include "core/data/sqlexec.h"
#include "core/state/sharedstate.h"
#include "support/clerks.h"
#include "support/permissioncommand.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTest>

#include <sqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {

const QByteArray kCanaryText = "a file no journal may name\n";
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

void appendBigEndian(QByteArray& bytes, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((value >> shift) & 0xff));
}

// What a journal ends with when it records super: the name, its length and
// checksum, and the magic.
QByteArray recordingOf(const QByteArray& super) {
    QByteArray trailer = super;
    appendBigEndian(trailer, quint32(super.size()));
    quint32 sum = 0;
    for (const char c : super) sum += quint32(int(c));
    appendBigEndian(trailer, sum);
    trailer.append(reinterpret_cast<const char*>(kJournalMagic), 8);
    return trailer;
}

// A hot journal for database, as the engine leaves one cut off in a commit:
// a header that rolls back no page and keeps the file's size, then, for a
// commit over two files, the name of its super-journal, the name's length and
// checksum and the magic.
QByteArray hotJournalRecording(const QString& database, const QByteArray& super) {
    QFile file(database);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray header = file.read(100);
    const quint32 pageSize = (quint8(header[16]) << 8 | quint8(header[17])) == 1
                                 ? 65536
                                 : quint8(header[16]) << 8 | quint8(header[17]);
    QByteArray journal(reinterpret_cast<const char*>(kJournalMagic), 8);
    const auto withSuper = [&journal, pageSize, &super] {
        if (super.isEmpty()) return journal;
        appendBigEndian(journal, 0x40000000 / pageSize + 1);
        return journal + recordingOf(super);
    };
    appendBigEndian(journal, 0);  // pages to roll back
    appendBigEndian(journal, 0);  // checksum seed
    appendBigEndian(journal, quint32(file.size() / pageSize));
    appendBigEndian(journal, 512);  // sector
    appendBigEndian(journal, pageSize);
    journal.append(512 - journal.size(), '\0');
    return withSuper();
}

// A file that is no journal (its first byte is 0, so the engine leaves it
// lying) but ends as a journal recording super does, well beyond what a save
// of the tests writes into its journal.
QByteArray endingAsAJournal(const QByteArray& super) {
    return QByteArray(1 << 20, '\0') + recordingOf(super);
}

bool writeFile(const QString& path, const QByteArray& content, mode_t mode, uid_t owner) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.flush() && ::chmod(QFile::encodeName(path).constData(), mode) == 0 &&
           ::chown(QFile::encodeName(path).constData(), owner, gid_t(-1)) == 0;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The year's file opened by a clerk's program as OpenYear does, and its
// first query: empty when it opened, else what the clerk was told.
QString openedAsClerk(const vxtest::Clerk& clerk, const QString& folder, const QString& year) {
    QTemporaryFile told;
    if (!told.open()) return "<no file for the answer>";
    ::chmod(QFile::encodeName(told.fileName()).constData(), 0666);
    vxtest::RunForkedAsClerk(clerk, [&] {
        state().AppFolder = folder;
        state().LanguageFlag = 0;
        QString refusal;
        try {
            const QSqlDatabase db = OpenSqliteConnection("PlantedYear", year);
            QSqlQuery(db).exec("SELECT count(*) FROM sqlite_master");
        } catch (const DataError& error) {
            refusal = error.description();
        }
        CloseConnection("PlantedYear");
        QFile answer(told.fileName());
        return answer.open(QIODevice::WriteOnly) && answer.write(refusal.toUtf8()) >= 0;
    });
    return QString::fromUtf8(told.readAll());
}

// A program folder shared with the clerks, with a year in it (a copy of the
// template), its folders setgid where asked and the year's folder sticky
// where asked.
struct SharedYear {
    explicit SharedYear(bool setgid = true, bool sticky = false) {
        made =
            QDir(folder).mkdir("2569") && QFile::copy(vxtest::builtTemplate("ZRN_Data.MDB"), year);
        vxtest::ShareWithClerks(folder, setgid);
        if (sticky)
            made = made && ::chmod(QFile::encodeName(folder + "/2569").constData(), 03770) == 0;
    }
    QTemporaryDir program;
    const QString folder = QFileInfo(program.path()).canonicalFilePath();
    const QString year = folder + "/2569/ZRN_Data.mdb";
    bool made = false;
};

// The year's integrity, its tables and the rows of the bulk table a save of
// the tests writes, as an administrator reads them.
QStringList yearContent(const QString& year) {
    QStringList content;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "YearContent");
        db.setDatabaseName(year);
        if (!db.open()) return {"<cannot open> " + db.lastError().text()};
        QSqlQuery q(db);
        if (!q.exec("PRAGMA integrity_check")) content << q.lastError().text();
        while (q.next()) content << q.value(0).toString();
        if (!q.exec("SELECT name FROM sqlite_master ORDER BY name"))
            content << q.lastError().text();
        while (q.next()) content << q.value(0).toString();
        if (q.exec("SELECT count(*), sum(length(Line)) FROM Bulk") && q.next())
            content << "Bulk " + q.value(0).toString() + " " + q.value(1).toString();
    }
    QSqlDatabase::removeDatabase("YearContent");
    return content;
}

// How the tests' save ends.
enum class Ending { Failing, Committing, KilledInCommit };

// The engine's writes, counted once the commit begins: the process kills
// itself before the eighth, amid its writing of the year.
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);
int writesInCommit = -1;
PwriteCall enginePwrite = nullptr;
PwriteCall enginePwrite64 = nullptr;
WriteCall engineWrite = nullptr;

void countWrite() {
    if (writesInCommit >= 0 && ++writesInCommit == 8) ::kill(::getpid(), SIGKILL);
}
ssize_t countedPwrite(int fd, const void* data, size_t size, off_t at) {
    countWrite();
    return enginePwrite(fd, data, size, at);
}
ssize_t countedPwrite64(int fd, const void* data, size_t size, off_t at) {
    countWrite();
    return enginePwrite64(fd, data, size, at);
}
ssize_t countedWrite(int fd, const void* data, size_t size) {
    countWrite();
    return engineWrite(fd, data, size);
}

template <typename Call>
void count(sqlite3_vfs* vfs, const char* name, Call& original, Call counted) {
    original = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
    if (original) vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(counted));
}

void killAmidTheCommit() {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    count(vfs, "pwrite", enginePwrite, countedPwrite);
    count(vfs, "pwrite64", enginePwrite64, countedPwrite64);
    count(vfs, "write", engineWrite, countedWrite);
    writesInCommit = 0;
}

// A large save by the clerk's program into the year: thirty thousand rows,
// more than its cache holds, so that it writes into the year before its
// commit where nothing holds the year. Empty when it was saved, else what
// the clerk was told, if anything.
QString savedAsClerk(const vxtest::Clerk& clerk, const QString& folder, const QString& year,
                     Ending ending) {
    QTemporaryFile told;
    if (!told.open()) return "<no file for the answer>";
    ::chmod(QFile::encodeName(told.fileName()).constData(), 0666);
    const bool saved = vxtest::RunForkedAsClerk(clerk, [&] {
        state().AppFolder = folder;
        state().LanguageFlag = 0;
        SqliteOpenOptions options;
        options.busyTimeoutMs = 200;
        QString failure;
        try {
            const QSqlDatabase db = OpenSqliteConnection("Saving", year, options);
            BeginWriteTransaction(db);
            try {
                ExecuteSql(db, "CREATE TABLE Bulk (ID INTEGER PRIMARY KEY, Line TEXT UNIQUE)");
                ExecuteSql(
                    db,
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 30000) INSERT INTO Bulk SELECT i, printf('%0200d', i) FROM n");
                if (ending == Ending::Failing)
                    ExecuteSql(db, "INSERT INTO Bulk VALUES (1, 'again')");
                if (ending == Ending::KilledInCommit) killAmidTheCommit();
                CommitWriteTransaction(db);
            } catch (const DataError& error) {
                failure = error.description();
                RollbackWriteTransaction(db);
            }
        } catch (const DataError& error) {
            failure = error.description();
        }
        CloseConnection("Saving");
        QFile answer(told.fileName());
        answer.open(QIODevice::WriteOnly);
        answer.write(failure.toUtf8());
        return failure.isEmpty();
    });
    return saved ? QString() : "<not saved> " + QString::fromUtf8(told.readAll());
}

// Another workstation reading the year: it holds the year's read lock for as
// long as it lives.
class ReadingYear {
public:
    explicit ReadingYear(const QString& year) {
        if (sqlite3_open_v2(QFile::encodeName(year).constData(), &db_, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK)
            return;
        reading_ = sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                                nullptr) == SQLITE_OK;
    }
    ~ReadingYear() { sqlite3_close(db_); }
    ReadingYear(const ReadingYear&) = delete;
    ReadingYear& operator=(const ReadingYear&) = delete;
    bool reading() const { return reading_; }

private:
    sqlite3* db_ = nullptr;
    bool reading_ = false;
};

}  // namespace

class PlantedJournalsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(InstallHeldPathVfs()); }

    void journalBesideAYear_data() {
        // %c: the canary's folder, %p: the program folder, %a: the program
        // folder by another path
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("canaryName");
        QTest::addColumn<QString>("link");     // in the year folder, to the canary's folder
        QTest::addColumn<bool>("superThere");  // one of the recorded name in the year folder
        QTest::addRow("a file elsewhere") << "%c/canary"
                                          << "canary"
                                          << "" << false;
        QTest::addRow("through a link in a middle folder") << "%p/2569/via/canary"
                                                           << "canary"
                                                           << "via" << false;
        QTest::addRow("an engine's name elsewhere") << "%c/ZRN_Data.mdb-mj0123459AB"
                                                    << "ZRN_Data.mdb-mj0123459AB"
                                                    << "" << false;
        QTest::addRow("the year's folder by another path, listing a file elsewhere")
            << "%a/2569/ZRN_Data.mdb-mj0123459AB"
            << "canary"
            << "" << true;
    }

    // Clerk A plants the journal (and a super-journal listing clerk B's
    // private file); clerk B, whose private file it names, opens the year.
    // Nothing was cut off: the year opens as it stands.
    void journalBesideAYear() {
        QFETCH(QString, recorded);
        QFETCH(QString, canaryName);
        QFETCH(QString, link);
        QFETCH(bool, superThere);
        if (!vxtest::CanRunAsClerks()) QSKIP("clerks are other users: root only");
        const SharedYear shared;
        QVERIFY(shared.made);
        const QString& folder = shared.folder;
        const QString& year = shared.year;
        QTemporaryDir elsewhere;
        QTemporaryDir paths;
        const QString canaries = QFileInfo(elsewhere.path()).canonicalFilePath();
        QVERIFY(::chmod(QFile::encodeName(paths.path()).constData(), 0755) == 0);
        const QString another = paths.filePath("program");
        QVERIFY(QFile::link(folder, another));
        vxtest::GiveToClerk(canaries, vxtest::clerkB());
        const QString canary = canaries + "/" + canaryName;
        QVERIFY(writeFile(canary, kCanaryText, 0600, vxtest::clerkB().uid));
        if (!link.isEmpty()) QVERIFY(QFile::link(canaries, folder + "/2569/" + link));
        const QString named =
            QString(recorded).replace("%c", canaries).replace("%p", folder).replace("%a", another);
        const QString super = year + "-mj0123459AB";
        if (superThere)
            QVERIFY(writeFile(super, QFile::encodeName(canary) + '\0', 0660, vxtest::clerkA().uid));
        const QString journal = year + "-journal";
        QVERIFY(writeFile(journal, hotJournalRecording(year, QFile::encodeName(named)), 0660,
                          vxtest::clerkA().uid));
        const QByteArray yearBefore = bytesOf(year);

        QCOMPARE(openedAsClerk(vxtest::clerkB(), folder, year), QString());
        QCOMPARE(bytesOf(canary), kCanaryText);
        QCOMPARE(bytesOf(year), yearBefore);
        QVERIFY(!QFile::exists(journal));
        QVERIFY(!QFile::exists(super));
    }

    void journalTheClerkCannotUse_data() {
        QTest::addColumn<int>("journalMode");
        QTest::addColumn<bool>("superLeft");   // a super-journal of clerk A's beside it
        QTest::addColumn<bool>("sticky");      // the year folder: no clerk removes another's
        QTest::addColumn<QString>("named");    // the file the clerk is told of
        QTest::addColumn<bool>("ownJournal");  // the journal is clerk B's, else clerk A's
        QTest::addRow("a journal the clerk may only read")
            << 0644 << false << false << "-journal" << false;
        QTest::addRow("a journal the clerk may not read")
            << 0600 << false << false << "-journal" << false;
        QTest::addRow("a journal the clerk may not remove")
            << 0666 << false << true << "-journal" << false;
        QTest::addRow("a super-journal the clerk may not remove")
            << 0660 << true << true << "-mj0123459AB" << true;
    }

    // A journal left by a cut-off save, met by clerk B: what holds the year
    // back is named.
    void journalTheClerkCannotUse() {
        QFETCH(int, journalMode);
        QFETCH(bool, superLeft);
        QFETCH(bool, sticky);
        QFETCH(QString, named);
        QFETCH(bool, ownJournal);
        if (!vxtest::CanRunAsClerks()) QSKIP("clerks are other users: root only");
        const SharedYear shared(true, sticky);
        QVERIFY(shared.made);
        const QString& folder = shared.folder;
        const QString& year = shared.year;
        const QByteArray super = superLeft ? QFile::encodeName(year + "-mj0123459AB") : "";
        // It lists the journal, as the engine writes one; an empty one counts as none.
        if (superLeft)
            QVERIFY(writeFile(year + "-mj0123459AB", QFile::encodeName(year + "-journal") + '\0',
                              0644, vxtest::clerkA().uid));
        QVERIFY(writeFile(year + "-journal", hotJournalRecording(year, super), mode_t(journalMode),
                          (ownJournal ? vxtest::clerkB() : vxtest::clerkA()).uid));
        const QString told = openedAsClerk(vxtest::clerkB(), folder, year);
        QVERIFY2(told.contains(year + named), qPrintable(told));
        QVERIFY2(!told.contains("outside the database's own folder"), qPrintable(told));
    }

    // A leftover journal beside an empty year, in a folder where the clerk
    // may not remove another's file: the engine tries to remove it at each
    // reading and lets the failure pass. It is no cause of a later failure
    // that has nothing to do with it.
    void removalTheEngineLetsPassIsNoCause() {
        if (!vxtest::CanRunAsClerks()) QSKIP("clerks are other users: root only");
        QTemporaryDir program;
        const QString folder = QFileInfo(program.path()).canonicalFilePath();
        QVERIFY(QDir(folder).mkdir("2569"));
        const QString year = folder + "/2569/ZRN_Data.mdb";
        QVERIFY(writeFile(year, {}, 0660, vxtest::clerkB().uid));
        vxtest::ShareWithClerks(folder, true);
        QVERIFY(::chmod(QFile::encodeName(folder + "/2569").constData(), 03770) == 0);
        const QString journal = year + "-journal";
        QVERIFY(writeFile(journal, hotJournalRecording(vxtest::builtTemplate("ZRN_Data.MDB"), {}),
                          0666, vxtest::clerkA().uid));
        QTemporaryFile told;
        QVERIFY(told.open());
        ::chmod(QFile::encodeName(told.fileName()).constData(), 0666);
        QVERIFY(vxtest::RunForkedAsClerk(vxtest::clerkB(), [&] {
            state().AppFolder = folder;
            QString failure;
            try {
                const QSqlDatabase db = OpenSqliteConnection("EmptyYear", year);
                ExecuteSql(db, "SELECT count(*) FROM sqlite_master");
                ExecuteSql(db, "ATTACH DATABASE ? AS gone", {folder + "/no such folder/x.mdb"});
            } catch (const DataError& error) {
                failure = error.description();
            }
            CloseConnection("EmptyYear");
            QFile answer(told.fileName());
            return answer.open(QIODevice::WriteOnly) && answer.write(failure.toUtf8()) >= 0;
        }));
        const QString failure = QString::fromUtf8(told.readAll());
        QVERIFY2(failure.contains("no such folder") && !failure.contains(journal),
                 qPrintable(failure));
        QVERIFY(QFile::exists(journal));
    }

    // Clerk A's save cut off in its commit, in a program folder whose
    // folders lost the setgid bit: A's journal takes A's own group, and clerk
    // B may not roll it back. B is told so, naming the journal, and the year
    // stays as the cut left it; the administrator then does as told and runs
    // the permission command, and the year opens whole for B.
    void cutOffSaveTheClerkMayNotRollBack() {
        if (!vxtest::CanRunAsClerks()) QSKIP("clerks are other users: root only");
        const SharedYear shared(false);
        QVERIFY(shared.made);
        const QString& folder = shared.folder;
        const QString& year = shared.year;
        const QStringList before = yearContent(year);
        QVERIFY(!savedAsClerk(vxtest::clerkA(), folder, year, Ending::KilledInCommit).isEmpty());
        const QString journal = year + "-journal";
        const QByteArray yearLeft = bytesOf(year);
        const QByteArray journalLeft = bytesOf(journal);

        const QString told = openedAsClerk(vxtest::clerkB(), folder, year);
        QVERIFY2(told.contains(journal), qPrintable(told));
        QCOMPARE(bytesOf(year), yearLeft);
        QCOMPARE(bytesOf(journal), journalLeft);

        QVERIFY(vxtest::RunPermissionCommand(folder));
        QCOMPARE(openedAsClerk(vxtest::clerkB(), folder, year), QString());
        QCOMPARE(yearContent(year), before);
        QVERIFY(!QFile::exists(journal));
    }

    // A file clerk A left at the year's journal name, in a year folder with
    // the sticky bit, where clerk B may not remove it: B's save is refused
    // before it writes anything, naming the file, which stays as A left it.
    void fileAtTheJournalsNameTheClerkMayNotRemove() {
        if (!vxtest::CanRunAsClerks()) QSKIP("clerks are other users: root only");
        const SharedYear shared(true, true);
        QVERIFY(shared.made);
        const QString& folder = shared.folder;
        const QString& year = shared.year;
        const QString journal = year + "-journal";
        const QByteArray left = endingAsAJournal(QFile::encodeName(year + "-mj0123459AB"));
        QVERIFY(writeFile(journal, left, 0666, vxtest::clerkA().uid));
        const QStringList before = yearContent(year);

        const QString told = savedAsClerk(vxtest::clerkB(), folder, year, Ending::Committing);
        QVERIFY2(told.contains(journal) && told.contains("could not be removed"), qPrintable(told));
        QCOMPARE(bytesOf(journal), left);
        QCOMPARE(yearContent(year), before);
    }

    // Root starts the program, as the administrator does to clean up: the
    // journal beside the system database names root's own private file,
    // which stays; the start goes on with the system database as it stands.
    void journalBesideTheSystemDatabaseAtAStart() {
        vxtest::TestProgramFolder program(kEditionMain);
        QTemporaryDir elsewhere;
        QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700) == 0);
        const QString canary = elsewhere.filePath("canary");
        QVERIFY(writeFile(canary, kCanaryText, 0600, ::getuid()));
        const QString system = QFileInfo(program.file("ZRN_System.MDB")).canonicalFilePath();
        const QString journal = system + "-journal";
        QVERIFY(writeFile(journal, hotJournalRecording(system, QFile::encodeName(canary)), 0660,
                          ::getuid()));
        {
            vxtest::PromptScript script;
            const RunningProgram started = StartProgram(kEditionMain, program.path());
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QVERIFY(started.window);
            QVERIFY(SystemConnection().isOpen());
        }
        CloseConnection(kSystemConnection);
        QCOMPARE(bytesOf(canary), kCanaryText);
        QVERIFY(!QFile::exists(journal));
    }

    void fileAtTheJournalsName_data() {
        QTest::addColumn<QString>("save");
        QTest::addColumn<bool>("canaryRecorded");  // else a missing name of the engine's
        for (const char* save :
             {"fails", "meets a reader at its commit", "is killed in its commit"})
            for (const bool canary : {true, false})
                QTest::addRow("a save that %s, the file recording %s", save,
                              canary ? "a canary elsewhere" : "a missing super-journal")
                    << QString(save) << canary;
    }

    // Clerk A leaves at the year's journal name a file that is no journal
    // (its first byte is 0) but ends as one recording a super-journal: clerk
    // B's private file elsewhere, which lists a file beside it as a
    // super-journal does, or a missing name of the engine's in the year's
    // folder. Clerk B's large save, which writes into the year before its
    // commit, then fails, meets a reader at its commit, or is cut off in its
    // commit and the year opened next by clerk A. B's file stays whole and in
    // place, and the year holds what it held before (or, cut off, all of it).
    void fileAtTheJournalsName() {
        QFETCH(QString, save);
        QFETCH(bool, canaryRecorded);
        if (!vxtest::CanRunAsClerks()) QSKIP("clerks are other users: root only");
        const SharedYear shared;
        QVERIFY(shared.made);
        const QString& folder = shared.folder;
        const QString& year = shared.year;
        QTemporaryDir elsewhere;
        const QString canaries = QFileInfo(elsewhere.path()).canonicalFilePath();
        vxtest::GiveToClerk(canaries, vxtest::clerkB());
        const QString canary = canaries + "/canary";
        const QByteArray listing = QFile::encodeName(canaries + "/listed-journal") + '\0';
        QVERIFY(writeFile(canary, listing, 0600, vxtest::clerkB().uid));
        const QByteArray recorded =
            canaryRecorded ? QFile::encodeName(canary) : QFile::encodeName(year + "-mj0123459AB");
        QVERIFY(
            writeFile(year + "-journal", endingAsAJournal(recorded), 0660, vxtest::clerkA().uid));
        const QStringList before = yearContent(year);

        if (save == "fails") {
            QVERIFY(!savedAsClerk(vxtest::clerkB(), folder, year, Ending::Failing).isEmpty());
        } else if (save == "meets a reader at its commit") {
            const ReadingYear reader(year);
            QVERIFY(reader.reading());
            QVERIFY(!savedAsClerk(vxtest::clerkB(), folder, year, Ending::Committing).isEmpty());
        } else {
            QVERIFY(
                !savedAsClerk(vxtest::clerkB(), folder, year, Ending::KilledInCommit).isEmpty());
            QCOMPARE(openedAsClerk(vxtest::clerkA(), folder, year), QString());
        }
        QCOMPARE(bytesOf(canary), listing);
        const QStringList now = yearContent(year);
        const bool saved = now.value(0) == "ok" && now.contains("Bulk 30000 6000000");
        QVERIFY2(now == before || (save == "is killed in its commit" && saved),
                 qPrintable(now.join(" | ").left(2000)));
    }
};

int main(int argc, char** argv) {
    vxtest::TakeClerkFromArguments(argc, argv);
    QApplication app(argc, argv);
    PlantedJournalsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plantedjournals.moc"
