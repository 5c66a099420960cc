// A hospital's workstations are machines that share the program folder, each
// running its own program: every test here runs programs as processes of their
// own on one folder, each as the machine it names.

#include "app/mainwindow/singleinstance.h"
#include "core/state/sharedstate.h"
#include "support/programworkstation.h"
#include "support/testenv.h"
#include "yeardata/schema/schema.h"
#include "years/yearadmintest.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace vx;
using vxtest::Machine;
using vxtest::ProgramWorkstation;
using yeartest::Db;

namespace {

const QString kStarted = "started";
const QString kAlreadyRunning = "prompt\tMessageBox\t-1\tAlready Running !";
const QString kLockQuestion = QString::fromUtf8(
    "prompt\tShowMessage\t2\tเรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถแก้ไขได้. ท่านต้องการทำอีกครั้งหรือไม่?");

QStringList locksIn(const QString& folder) {
    return QDir(folder).entryList({"*.lock"}, QDir::Files | QDir::Hidden);
}

}  // namespace

class WorkstationsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { folder_ = std::make_unique<vxtest::TestProgramFolder>(kEditionMain); }
    void cleanup() { folder_.reset(); }

    // Another instance is another program on the same machine, of the same
    // user, for the same folder: only that one is refused.
    void machinesShareTheFolderAndOneMachineRunsItOnce() {
        Machine a("ward-a");
        Machine b("ward-b");
        ProgramWorkstation onA(kEditionMain, folder(), a);
        QCOMPARE(onA.next(), kStarted);
        const QString work = onA.makeWorkFolder("export");
        QVERIFY(!work.isEmpty());
        ProgramWorkstation onB(kEditionMain, folder(), b);
        QCOMPARE(onB.next(), kStarted);

        ProgramWorkstation againOnA(kEditionMain, folder(), a);
        QCOMPARE(againOnA.next(), kAlreadyRunning);
        againOnA.answer("Ok");
        QCOMPARE(againOnA.next(), QString("ended"));

        // Another user of machine A: a program of his own, whose start leaves
        // the work of A's running program alone.
        QTemporaryDir otherUser;
        ProgramWorkstation otherUserOnA(kEditionMain, folder(), a, otherUser.path());
        QCOMPARE(otherUserOnA.next(), kStarted);
        QVERIFY(QFileInfo(work).isDir());

        QVERIFY(onA.running() && onB.running());
        QCOMPARE(locksIn(folder()), QStringList());
        QCOMPARE(locksIn(a.runtime.path()).size(), 1);
        QCOMPARE(locksIn(b.runtime.path()).size(), 1);
    }

    // A crash on one machine blocks no start anywhere: the other machines
    // start, and so does the crashed one, whose start clears its own work.
    void crashOnOneMachineBlocksNoStart() {
        Machine a("ward-a");
        Machine b("ward-b");
        Machine c("ward-c");
        ProgramWorkstation onA(kEditionMain, folder(), a);
        QCOMPARE(onA.next(), kStarted);
        const QString crashedWork = onA.makeWorkFolder("export");
        ProgramWorkstation onB(kEditionMain, folder(), b);
        QCOMPARE(onB.next(), kStarted);
        const QString liveWork = onB.makeWorkFolder("open");
        QVERIFY(!crashedWork.isEmpty() && !liveWork.isEmpty());

        onA.crash();
        QCOMPARE(locksIn(a.runtime.path()).size(), 1);  // left as the crash left it

        ProgramWorkstation onC(kEditionMain, folder(), c);
        QCOMPARE(onC.next(), kStarted);
        // Whether A's program still runs, only A can tell.
        QVERIFY(QFileInfo(crashedWork).isDir());
        QVERIFY(QFileInfo(liveWork).isDir());

        ProgramWorkstation againOnA(kEditionMain, folder(), a);
        QCOMPARE(againOnA.next(), kStarted);
        QVERIFY(!QFileInfo::exists(crashedWork));
        QVERIFY(QFileInfo(liveWork).isDir());
        QVERIFY(!onB.makeWorkFolder("package").isEmpty());
        QVERIFY(onB.running() && onC.running());
    }

    // Two machines starting at once on a system database of an older layout:
    // both meet the other's write, both are asked, and the file is brought to
    // this layout once (a second upgrade would add a column twice and fail).
    void twoStartsAtOnceUpgradeTheSystemDatabaseOnce() {
        const QString system = folder_->file("ZRN_System.MDB");
        {
            Db db(system);
            QVERIFY(db.exec("ALTER TABLE FormProperties DROP COLUMN TitleEnglish"));
            QVERIFY(db.exec("DROP TABLE SysPop"));
            QVERIFY(db.exec("PRAGMA user_version = 0"));
        }
        const int startingRows = Db(vxtest::builtTemplate("ZRN_SystemTemplate.MDB"))
                                     .value("SELECT count(*) FROM SysPop")
                                     .toInt();
        QVERIFY(startingRows > 0);

        Machine a("ward-a");
        Machine b("ward-b");
        auto otherWrite = std::make_unique<Db>(system);
        QVERIFY(otherWrite->exec("BEGIN IMMEDIATE"));
        ProgramWorkstation onA(kEditionMain, folder(), a);
        ProgramWorkstation onB(kEditionMain, folder(), b);
        // Each has found the older layout and now waits on the write.
        QCOMPARE(onA.next(), kLockQuestion);
        QCOMPARE(onB.next(), kLockQuestion);
        otherWrite.reset();
        onA.answer("6");
        onB.answer("6");
        for (ProgramWorkstation* program : {&onA, &onB}) {
            const QStringList told = program->startAnswering("6");
            QCOMPARE(told.last(), kStarted);
            for (const QString& line : told.mid(0, told.size() - 1)) QCOMPARE(line, kLockQuestion);
        }

        Db db(system);
        QCOMPARE(db.value("PRAGMA user_version").toInt(), schema::kSystemLayout);
        QCOMPARE(db.value("SELECT count(*) FROM pragma_table_info('FormProperties') "
                          "WHERE name = 'TitleEnglish'")
                     .toInt(),
                 1);
        QCOMPARE(db.value("SELECT count(*) FROM SysPop").toInt(), startingRows);
        QCOMPARE(db.value("PRAGMA integrity_check").toString(), QString("ok"));
    }

private:
    QString folder() const { return folder_->path(); }

    std::unique_ptr<vxtest::TestProgramFolder> folder_;
};

int main(int argc, char** argv) {
    if (vxtest::IsProgramWorkstation(argc, argv)) return vxtest::RunProgramWorkstation(argc, argv);
    QApplication app(argc, argv);
    WorkstationsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workstations.moc"
