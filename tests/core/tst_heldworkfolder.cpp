// A job's work folder is its clerk's alone and is reached through its held
// descriptor: a name swapped in the shared folder meanwhile, a link or a FIFO
// put in a file's place, leads neither the job nor SQLite anywhere else.

#include "core/data/connections.h"
#include "core/data/heldpathvfs.h"
#include "core/files/heldworkfolder.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Swaps the names a and b in one step, as a racing clerk would.
bool exchange(const QString& a, const QString& b) {
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

// The only work folder in parent, by its shown name.
QString onlyWorkFolder(const QString& parent, const QString& prefix) {
    const QStringList names = QDir(parent).entryList({prefix + QStringLiteral("-*")},
                                                     QDir::Dirs | QDir::Hidden | QDir::System);
    return names.size() == 1 ? QDir(parent).filePath(names.first()) : QString();
}

}  // namespace

class TestHeldWorkFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { vx::InstallHeldPathVfs(); }

    void madePrivateMarkedAndRemoved() {
        QTemporaryDir shared;
        vx::HeldWorkFolder folder = vx::HeldWorkFolder::make(shared.path(), QStringLiteral("job"));
        QVERIFY(folder.isValid());
        const QString shown = onlyWorkFolder(shared.path(), QStringLiteral("job"));
        QCOMPARE(folder.shownPath(), shown);
        QCOMPARE(modeOf(shown) & 07777, mode_t(0700));
        QVERIFY(QFile::exists(shown + QStringLiteral("/.owner")));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("a.txt")), "mine"));
        QCOMPARE(readFile(shown + QStringLiteral("/a.txt")), QByteArray("mine"));
        QVERIFY(folder.remove());
        QVERIFY(
            QDir(shared.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // The folder's name exchanged for a link to an outside folder: writes,
    // SQLite's files and the removal stay in the held folder; the outside
    // folder and its canary are whole.
    void aSwappedNameLeadsNothingOutside() {
        QTemporaryDir shared;
        QTemporaryDir outside;
        const QString canary = outside.filePath(QStringLiteral("ZRN_Data.mdb"));
        QVERIFY(writeFile(canary, "canary"));
        vx::HeldWorkFolder folder = vx::HeldWorkFolder::make(shared.path(), QStringLiteral("job"));
        QVERIFY(folder.isValid());
        const QString shown = folder.shownPath();
        const QString link = shared.filePath(QStringLiteral("planted"));
        QVERIFY(QFile::link(outside.path(), link));
        QVERIFY(exchange(shown, link));

        QVERIFY(writeFile(folder.filePath(QStringLiteral("ZRN_Data.mdb")), "job's"));
        QCOMPARE(readFile(canary), QByteArray("canary"));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("source.mdb")), QByteArray()));
        {
            const QSqlDatabase db = vx::OpenSqliteConnection(
                QStringLiteral("held"), folder.filePath(QStringLiteral("source.mdb")), {});
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
            QVERIFY2(q.exec(QStringLiteral("VACUUM INTO '%1'")
                                .arg(folder.filePath(QStringLiteral("copy.mdb")))),
                     qPrintable(q.lastError().text()));
        }
        vx::CloseConnection(QStringLiteral("held"));
        QVERIFY(QFile::exists(link + QStringLiteral("/copy.mdb")));
        QVERIFY(!QFile::exists(outside.filePath(QStringLiteral("copy.mdb"))));
        QVERIFY(!QFile::exists(outside.filePath(QStringLiteral("source.mdb"))));

        folder.remove();
        QCOMPARE(readFile(canary), QByteArray("canary"));
        QVERIFY(QFileInfo(shown).isSymLink());
        QVERIFY(!QFile::exists(link));
    }

    // A link or a FIFO in a database's place under a held folder is refused
    // by SQLite's opening itself, not followed or waited on.
    void sqliteRefusesWhatIsNoFileThere_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("link") << false;
        QTest::newRow("fifo") << true;
    }
    void sqliteRefusesWhatIsNoFileThere() {
        QFETCH(bool, fifo);
        QTemporaryDir shared;
        QTemporaryDir outside;
        const QString canary = outside.filePath(QStringLiteral("private.mdb"));
        QVERIFY(writeFile(canary, "canary"));
        vx::HeldWorkFolder folder = vx::HeldWorkFolder::make(shared.path(), QStringLiteral("job"));
        const QString planted = folder.shownPath() + QStringLiteral("/year.mdb");
        if (fifo)
            QCOMPARE(::mkfifo(native(planted).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(canary, planted));
        sqlite3* db = nullptr;
        const int opened =
            sqlite3_open_v2(native(folder.filePath(QStringLiteral("year.mdb"))).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const int written = opened == SQLITE_OK
                                ? sqlite3_exec(db, "CREATE TABLE t (x)", nullptr, nullptr, nullptr)
                                : opened;
        sqlite3_close(db);
        QVERIFY(written != SQLITE_OK);
        QCOMPARE(readFile(canary), QByteArray("canary"));
    }

    // A result goes out with the mode of the file it replaces, renamed in
    // from the held folder.
    void placedFileTakesTheReplacedFilesMode() {
        QTemporaryDir shared;
        const QString target = shared.filePath(QStringLiteral("month.zip"));
        QVERIFY(writeFile(target, "old"));
        QCOMPARE(::chmod(native(target).constData(), 0664), 0);
        vx::HeldWorkFolder folder = vx::HeldWorkFolder::make(shared.path(), QStringLiteral("job"));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("new.zip")), "new"));
        const vx::FolderHandle targetFolder = vx::OpenSharedFolder(shared.path(), false);
        QString problem;
        QVERIFY2(folder.placeFile(QStringLiteral("new.zip"), targetFolder.fd(),
                                  QStringLiteral("month.zip"), false, &problem),
                 qPrintable(problem));
        QCOMPARE(readFile(target), QByteArray("new"));
        QCOMPARE(modeOf(target) & 07777, mode_t(0664));
        QVERIFY(!folder.placeFile(QStringLiteral("missing.zip"), targetFolder.fd(),
                                  QStringLiteral("month.zip"), false, &problem));
        QCOMPARE(readFile(target), QByteArray("new"));
    }

    void stickyKeptOnAFolderOfWorkFolders() {
        QTemporaryDir shared;
        const vx::FolderHandle held = vx::OpenSharedFolder(shared.path(), false);
        vx::KeepFolderSticky(held.fd());
        QVERIFY(modeOf(shared.path()) & S_ISVTX);
    }
};

QTEST_GUILESS_MAIN(TestHeldWorkFolder)
#include "tst_heldworkfolder.moc"
