// A hot journal a clerk writes beside a database may record, as the
// super-journal of a commit over two files, any name. The engine's recovery
// would open that file, read it whole and remove it. The program follows the
// name only into the database's own folder: a journal that records a file
// elsewhere (another clerk's private file, a file through a link in a middle
// folder, the same folder reached by another path) holds the database back,
// with the journal and the path it records named, and the file it names
// stays whole and in place. Once the journal is removed the database opens.

#include "app/mainwindow/frmmain.h"
#include "app/startup.h"
#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/heldpathvfs.h"
#include "core/state/sharedstate.h"
#include "support/clerks.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vx;

namespace {

const QByteArray kCanaryText = "a file no journal may name\n";
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

void appendBigEndian(QByteArray& bytes, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((value >> shift) & 0xff));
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
        journal.append(super);
        appendBigEndian(journal, quint32(super.size()));
        quint32 sum = 0;
        for (const char c : super) sum += quint32(int(c));
        appendBigEndian(journal, sum);
        journal.append(reinterpret_cast<const char*>(kJournalMagic), 8);
        return journal;
    };
    appendBigEndian(journal, 0);  // pages to roll back
    appendBigEndian(journal, 0);  // checksum seed
    appendBigEndian(journal, quint32(file.size() / pageSize));
    appendBigEndian(journal, 512);  // sector
    appendBigEndian(journal, pageSize);
    journal.append(512 - journal.size(), '\0');
    return withSuper();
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

}  // namespace

class PlantedJournalsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(InstallHeldPathVfs()); }

    void journalBesideAYear_data() {
        QTest::addColumn<QString>("recorded");  // %c: the canary's folder, %p: the program folder
        QTest::addColumn<QString>("link");      // in the year folder, to the canary's folder
        QTest::addRow("a file elsewhere") << "%c/canary"
                                          << "";
        QTest::addRow("through a link in a middle folder") << "%p/2569/via/canary"
                                                           << "via";
        QTest::addRow("the year's folder by another path") << "%a/2569/canary-mj0123459AB"
                                                           << "";
    }

    // Clerk A plants the journal; clerk B, whose private file it names, opens
    // the year.
    void journalBesideAYear() {
        QFETCH(QString, recorded);
        QFETCH(QString, link);
        if (!vxtest::CanRunAsClerks()) QSKIP("clerks are other users: root only");
        QTemporaryDir program;
        QTemporaryDir elsewhere;
        QTemporaryDir paths;
        const QString folder = QFileInfo(program.path()).canonicalFilePath();
        const QString canaries = QFileInfo(elsewhere.path()).canonicalFilePath();
        QVERIFY(::chmod(QFile::encodeName(paths.path()).constData(), 0755) == 0);
        const QString another = paths.filePath("program");
        QVERIFY(QFile::link(folder, another));
        QVERIFY(QDir(folder).mkdir("2569"));
        const QString year = folder + "/2569/ZRN_Data.mdb";
        QVERIFY(QFile::copy(vxtest::builtTemplate("ZRN_Data.MDB"), year));
        vxtest::ShareWithClerks(folder, true);
        vxtest::GiveToClerk(canaries, vxtest::clerkB());
        const QString canary =
            recorded.contains("%a") ? folder + "/2569/canary-mj0123459AB" : canaries + "/canary";
        QVERIFY(writeFile(canary, kCanaryText, 0600, vxtest::clerkB().uid));
        if (!link.isEmpty()) QVERIFY(QFile::link(canaries, folder + "/2569/" + link));
        const QString named =
            QString(recorded).replace("%c", canaries).replace("%p", folder).replace("%a", another);
        const QString journal = year + "-journal";
        QVERIFY(writeFile(journal, hotJournalRecording(year, QFile::encodeName(named)), 0660,
                          vxtest::clerkA().uid));
        const QByteArray yearBefore = bytesOf(year);
        const QByteArray journalBefore = bytesOf(journal);

        const QString told = openedAsClerk(vxtest::clerkB(), folder, year);
        QCOMPARE(bytesOf(canary), kCanaryText);
        QVERIFY2(told.contains(journal) && told.contains(named), qPrintable(told));
        QCOMPARE(bytesOf(year), yearBefore);
        QCOMPARE(bytesOf(journal), journalBefore);

        QVERIFY(QFile::remove(journal));
        QCOMPARE(openedAsClerk(vxtest::clerkB(), folder, year), QString());
        QCOMPARE(bytesOf(canary), kCanaryText);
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
        QTemporaryDir program;
        const QString folder = QFileInfo(program.path()).canonicalFilePath();
        QVERIFY(QDir(folder).mkdir("2569"));
        const QString year = folder + "/2569/ZRN_Data.mdb";
        QVERIFY(QFile::copy(vxtest::builtTemplate("ZRN_Data.MDB"), year));
        vxtest::ShareWithClerks(folder, true);
        if (sticky) QVERIFY(::chmod(QFile::encodeName(folder + "/2569").constData(), 03770) == 0);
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

    // Root starts the program, as the administrator does to clean up: the
    // start tells the journal beside the system database, and root's own
    // private file stays.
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
            script.message("1");
            RunningProgram started = StartProgram(kEditionMain, program.path());
            QVERIFY2(script.finished(), qPrintable(script.report()));
            QVERIFY2(script.last().text.contains(journal) && script.last().text.contains(canary),
                     qPrintable(script.last().text));
            QVERIFY(!SystemConnection().isOpen());
        }
        CloseConnection(kSystemConnection);
        QCOMPARE(bytesOf(canary), kCanaryText);
        QVERIFY(QFile::exists(journal));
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
