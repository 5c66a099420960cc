// Another clerk's script racing a clerk's jobs on a program folder set up as
// the README says: at the very step where a job's work folder, a file in it,
// or the place of its result has just appeared, clerk A swaps that name for a
// link to something outside.

#include "support/clerks.h"
#include "support/swapracer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(::chown(QFile::encodeName(path).constData(), owner, vxtest::kClerksGroup) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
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
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WorkFolderRacerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workfolderracer.moc"
