// Every file SQLite opens is opened as safely as a job's own: a FIFO, a link
// or a socket where a database or its journal belongs is refused at once,
// named for what it is, with no lock kept, and the file outside stays as it
// was; once the name is free again the database works, whole. This holds for
// a file reached through a held folder, for one of the program folder given
// by its path, for one elsewhere, for a file attached to a connection, and
// for a thing planted while a connection is open (a year file flipped between
// two saves).

#include "core/data/connections.h"
#include "core/data/dataerror.h"
#include "core/data/heldpathvfs.h"
#include "core/data/sqlexec.h"
#include "core/files/sharedpath.h"
#include "core/state/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

using namespace vx;

namespace {

enum class Thing { Fifo, Link, Socket };
enum class Place { Journal, Database, AttachedJournal };
// How the connection reaches the file.
enum class Road { HeldFolder, ProgramFolderPath, PathElsewhere };

const QString kConnection = QStringLiteral("SafeOpens");
const QString kOther = QStringLiteral("SafeOpensOther");
const QByteArray kOutside = "the bytes of a clerk's private file";

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A socket bound at path: nothing a database could be.
bool bindSocket(const QString& path, int* fd) {
    *fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = native(path);
    if (*fd < 0 || size_t(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return ::bind(*fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A database of one table holding the row 1, written by the engine.
bool makeDatabase(const QString& path) {
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kOther);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        made = db.open() && q.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")) &&
               q.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    }
    QSqlDatabase::removeDatabase(kOther);
    return made;
}

// The rows of the table, read on a connection of the test's own once the
// planted thing is gone; "<locked>" when the file's write lock cannot be had
// at once.
QString rowsAndLock(const QString& path) {
    QString rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kOther);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            rows = QStringLiteral("<locked>");
        } else {
            q.exec(QStringLiteral("SELECT group_concat(x) FROM (SELECT x FROM t ORDER BY x)"));
            rows = q.next() ? q.value(0).toString() : QStringLiteral("<none>");
            q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    QSqlDatabase::removeDatabase(kOther);
    return rows;
}

}  // namespace

class SafeOpensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(InstallHeldPathVfs()); }

    void cleanup() {
        CloseConnection(kConnection);
        state().AppFolder.clear();
    }

    void plantedThingIsRefusedAndNamed_data() {
        QTest::addColumn<Thing>("thing");
        QTest::addColumn<Place>("place");
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("readOnly");
        // Planted while the connection is open, between two of its saves.
        QTest::addColumn<bool>("meanwhile");
        const struct {
            const char* name;
            Thing thing;
        } things[] = {{"FIFO", Thing::Fifo}, {"link", Thing::Link}, {"socket", Thing::Socket}};
        const struct {
            const char* name;
            Road road;
        } roads[] = {{"held folder", Road::HeldFolder},
                     {"program folder path", Road::ProgramFolderPath},
                     {"path elsewhere", Road::PathElsewhere}};
        for (const auto& thing : things)
            for (const auto& road : roads) {
                for (const bool readOnly : {false, true})
                    QTest::addRow("journal %s, %s, %s", thing.name, road.name,
                                  readOnly ? "read" : "save")
                        << thing.thing << Place::Journal << road.road << readOnly << false;
                QTest::addRow("journal %s planted between saves, %s", thing.name, road.name)
                    << thing.thing << Place::Journal << road.road << false << true;
                QTest::addRow("attached file's journal %s, %s", thing.name, road.name)
                    << thing.thing << Place::AttachedJournal << road.road << true << false;
                // A link the clerk chose elsewhere is the clerk's own file.
                if (road.road != Road::PathElsewhere || thing.thing != Thing::Link)
                    QTest::addRow("database %s, %s", thing.name, road.name)
                        << thing.thing << Place::Database << road.road << false << false;
            }
    }

    void plantedThingIsRefusedAndNamed() {
        QFETCH(Thing, thing);
        QFETCH(Place, place);
        QFETCH(Road, road);
        QFETCH(bool, readOnly);
        QFETCH(bool, meanwhile);
        QTemporaryDir program;
        QTemporaryDir elsewhere;
        QTemporaryDir outside;
        const QString folder = road == Road::PathElsewhere ? elsewhere.path() : program.path();
        state().AppFolder = program.path();
        const QString database = folder + QStringLiteral("/data.mdb");
        const QString attached = folder + QStringLiteral("/other.mdb");
        QVERIFY(makeDatabase(database));
        QVERIFY(makeDatabase(attached));
        const QString outsideFile = outside.filePath(QStringLiteral("private.mdb"));
        QVERIFY(writeFile(outsideFile, kOutside));

        const QString target = place == Place::Database          ? database
                               : place == Place::AttachedJournal ? attached + "-journal"
                                                                 : database + "-journal";
        QString aside;
        int socket = -1;
        const auto plant = [&] {
            if (place == Place::Database) {
                aside = database + QStringLiteral(".aside");
                QVERIFY(QFile::rename(database, aside));
            }
            switch (thing) {
                case Thing::Fifo:
                    QVERIFY(::mkfifo(native(target).constData(), 0666) == 0);
                    break;
                case Thing::Link:
                    QVERIFY(QFile::link(outsideFile, target));
                    break;
                case Thing::Socket:
                    QVERIFY(bindSocket(target, &socket));
                    break;
            }
        };
        const auto takeAway = [&] {
            QVERIFY(::unlink(native(target).constData()) == 0);
            if (socket >= 0) ::close(socket);
            if (!aside.isEmpty()) QVERIFY(QFile::rename(aside, database));
        };

        std::optional<FolderHandle> held;
        QString opened = database;
        if (road == Road::HeldFolder) {
            held = OpenSharedFolder(folder, false);
            QVERIFY(held->isValid());
            opened = PathThroughFolder(held->fd(), QStringLiteral("data.mdb"));
        }
        SqliteOpenOptions options;
        options.readOnly = readOnly;
        options.busyTimeoutMs = 0;
        const QString statement = readOnly ? QStringLiteral("SELECT count(*) FROM t")
                                           : QStringLiteral("INSERT INTO t VALUES (2)");
        const auto work = [&] {
            if (!QSqlDatabase::contains(kConnection))
                OpenSqliteConnection(kConnection, opened, options);
            const QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            if (place == Place::AttachedJournal) {
                AttachSqliteFile(db, attached, QStringLiteral("other"));
                ExecuteSql(db, QStringLiteral("SELECT count(*) FROM other.t"));
                return;
            }
            ExecuteSql(db, statement);
        };

        if (meanwhile) work();
        plant();
        std::optional<DataError> refused;
        try {
            work();
        } catch (const DataError& error) {
            refused = error;
        }
        QVERIFY2(refused, "the planted thing was used");
        const QString shown = QDir::toNativeSeparators(target);
        // A caller that hands a path through its own held folder tells it by
        // the folder's name.
        const QString told = ShownWithFolderName(
            refused->messageText() + QLatin1Char('\n') + refused->description(), folder);
        const QString expected = thing == Thing::Fifo   ? shown + " is a FIFO"
                                 : thing == Thing::Link ? shown + " is a symbolic link to " +
                                                              QDir::toNativeSeparators(outsideFile)
                                                        : shown + " is a socket";
        QVERIFY2(told.contains(expected), qPrintable(told));
        QVERIFY2(!told.contains("/proc/self/fd"), qPrintable(told));
        QCOMPARE(readFile(outsideFile), kOutside);

        // Nothing of the refusal stays: no lock, and the file works once
        // the name is free.
        CloseConnection(kConnection);
        takeAway();
        QCOMPARE(rowsAndLock(database), meanwhile ? QString("1,2") : QString("1"));
        work();
        CloseConnection(kConnection);
        const bool saved = !readOnly && place != Place::AttachedJournal;
        QCOMPARE(rowsAndLock(database),
                 saved ? (meanwhile ? QString("1,2,2") : QString("1,2")) : QString("1"));
        QCOMPARE(rowsAndLock(attached), QString("1"));
        QCOMPARE(readFile(outsideFile), kOutside);
    }

    // A clerk renames the folder a connection holds and makes another at its
    // name: the journal stays beside the database the connection holds, and
    // nothing goes into the other folder.
    void renamedHeldFolderKeepsItsJournal() {
        QTemporaryDir program;
        const QString folder = program.filePath(QStringLiteral("2567"));
        const QString moved = program.filePath(QStringLiteral("moved"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(makeDatabase(folder + QStringLiteral("/data.mdb")));
        FolderHandle held = OpenSharedFolder(folder, false);
        QVERIFY(held.isValid());
        SqliteOpenOptions options;
        options.busyTimeoutMs = 0;
        OpenSqliteConnection(kConnection, PathThroughFolder(held.fd(), QStringLiteral("data.mdb")),
                             options);
        const QSqlDatabase db = QSqlDatabase::database(kConnection, false);
        ExecuteSql(db, QStringLiteral("INSERT INTO t VALUES (2)"));

        QVERIFY(QFile::rename(folder, moved));
        QVERIFY(QDir().mkdir(folder));
        ExecuteSql(db, QStringLiteral("BEGIN IMMEDIATE"));
        ExecuteSql(db, QStringLiteral("INSERT INTO t VALUES (3)"));
        QVERIFY(QFile::exists(moved + QStringLiteral("/data.mdb-journal")));
        ExecuteSql(db, QStringLiteral("COMMIT"));
        CloseConnection(kConnection);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList());
        QCOMPARE(rowsAndLock(moved + QStringLiteral("/data.mdb")), QString("1,2,3"));
    }
};

QTEST_GUILESS_MAIN(SafeOpensTest)
#include "tst_safeopens.moc"
