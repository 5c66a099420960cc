// A disk that fails under an export while it puts the month's copies in
// place: a folder whose flush fails, a file sent before that cannot be put
// back, a copy that cannot be taken back. The export never counts a copy whose
// place did not last, and tells what stays where. Each case runs in a child
// process whose calls on the folders fail from the step named on.

#include "core/data/sqlexec.h"
#include "core/files/heldworkfolder.h"
#include "exchange/export/monthdelivery.h"
#include "exchange/transfer/outgoingcopy.h"
#include "exchange/transfer/workowner.h"
#include "support/restart.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vx;

namespace {

const QString kMonth = "N1_03_2567.zip";

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// A folder on another disk than the test's Temp, where there is one (the
// copy is then written beside its place, not renamed in from Temp).
std::optional<QString> otherDiskFolder(const QString& temp) {
    struct stat here {};
    struct stat there {};
    if (::stat("/dev/shm", &there) != 0 || !S_ISDIR(there.st_mode) ||
        ::stat(QFile::encodeName(temp).constData(), &here) != 0 || here.st_dev == there.st_dev)
        return std::nullopt;
    return QStringLiteral("/dev/shm");
}

}  // namespace

class PlacingFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void aCopyWhoseFolderSyncFailsIsNotPlaced_data() {
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("renamed in from the work folder") << false;
        QTest::newRow("written beside its place on another disk") << true;
    }

    // The copy is renamed into its place, then the folder's flush fails: the
    // new name may not outlast a power cut, so the copy does not count as
    // placed, and the export puts the file sent before back in its place.
    void aCopyWhoseFolderSyncFailsIsNotPlaced() {
        QFETCH(bool, otherDisk);
        QTemporaryDir base;
        const QString temp = base.filePath("Temp");
        QVERIFY(QDir().mkpath(temp));
        std::optional<QTemporaryDir> elsewhere;
        QString out = base.filePath("out");
        if (otherDisk) {
            const std::optional<QString> disk = otherDiskFolder(temp);
            if (!disk) QSKIP("no folder on another disk (/dev/shm) here");
            elsewhere.emplace(*disk + "/placing-XXXXXX");
            out = elsewhere->path();
        } else {
            QVERIFY(QDir().mkpath(out));
        }
        writeFile(out + "/" + kMonth, "sent before");
        const QString told = base.filePath("told");
        QVERIFY(vxtest::RunForked([&] {
            auto db = QSqlDatabase::addDatabase("QSQLITE", "placing");
            db.setDatabaseName(":memory:");
            HeldWorkFolder work = HeldWorkFolder::make(temp, "export");
            if (!db.open() || !work.isValid()) return false;
            writeFile(work.filePath(kMonth), "this export");
            QString reason;
            MonthDelivery delivery(db, work, {out + "/" + kMonth});
            delivery.look();
            if (!delivery.stage(kMonth, &reason)) return false;
            for (const int fd : vxtest::DescriptorsOn(out))
                if (!vxtest::FailSyscallsOn("fsync", fd)) return false;
            const bool placed = delivery.place(&reason);
            writeFile(told, reason.toUtf8());
            return !placed;
        }));
        const QString reason = QString::fromUtf8(contents(told));
        QVERIFY2(reason.contains("did not confirm") || reason.contains("ไม่ยืนยัน"),
                 qPrintable(reason));
        QVERIFY2(reason.contains(kMonth), qPrintable(reason));
        QCOMPARE(listing(out), QStringList{kMonth});
        QCOMPARE(contents(out + "/" + kMonth), QByteArray("sent before"));
        QCOMPARE(listing(temp), QStringList());
    }

    void aCopyThatCannotBeTakenBackIsTold_data() {
        QTest::addColumn<bool>("sentBefore");  // the chosen folder held the month's file
        QTest::addColumn<QString>("failing");  // what fails in the chosen folder
        QTest::addColumn<QStringList>("left");
        QTest::newRow("the file sent before cannot be put back")
            << true << "rename" << QStringList{kMonth, kMonth + ".kept-"};
        QTest::newRow("the copy cannot be removed") << false << "unlink" << QStringList{kMonth};
    }

    // The copy for the chosen folder is in place, then the one for SentData
    // cannot be placed, and the first cannot be taken back: the clerk is told
    // that the chosen folder holds this export's file, not sent, and where the
    // file sent before waits. SentData keeps the file it held.
    void aCopyThatCannotBeTakenBackIsTold() {
        QFETCH(bool, sentBefore);
        QFETCH(QString, failing);
        QFETCH(QStringList, left);
        QTemporaryDir base;
        const QString temp = base.filePath("Temp");
        const QString out = base.filePath("out");
        const QString sent = base.filePath("SentData");
        for (const QString& folder : {temp, out, sent}) QVERIFY(QDir().mkpath(folder));
        if (sentBefore) writeFile(out + "/" + kMonth, "sent before");
        writeFile(sent + "/" + kMonth, "sent before to SentData");
        const QString told = base.filePath("told");
        QVERIFY(vxtest::RunForked([&] {
            auto db = QSqlDatabase::addDatabase("QSQLITE", "placing");
            db.setDatabaseName(":memory:");
            HeldWorkFolder work = HeldWorkFolder::make(temp, "export");
            if (!db.open() || !work.isValid()) return false;
            writeFile(work.filePath(kMonth), "this export");
            QString reason;
            MonthDelivery delivery(db, work, {out + "/" + kMonth, sent + "/" + kMonth});
            delivery.look();
            if (!delivery.stage(kMonth, &reason)) return false;
            bool failed = false;
            SetExportStepObserver([&](const QString& step) {
                if (step != "placed" || failed) return;
                failed = true;
                // No copy is renamed from now on; in the chosen folder, the
                // step named fails too.
                bool set = vxtest::FailSyscallsOn("rename", -1);
                for (const int fd : vxtest::DescriptorsOn(out))
                    set = vxtest::FailSyscallsOn(failing, fd) && set;
                if (!set) ::_exit(2);
            });
            const bool placed = delivery.place(&reason);
            writeFile(told, reason.toUtf8());
            return failed && !placed;
        }));
        const QString reason = QString::fromUtf8(contents(told));
        QVERIFY2(reason.contains(QDir::toNativeSeparators(out + "/" + kMonth)), qPrintable(reason));
        QVERIFY2(reason.contains("does not count as sent") || reason.contains("ไม่นับว่าส่งแล้ว"),
                 qPrintable(reason));
        QStringList found = listing(out);
        if (found.size() == 2) found[1] = found[1].left(kMonth.size() + 6);
        QCOMPARE(found, left);
        QCOMPARE(contents(out + "/" + kMonth), QByteArray("this export"));
        if (sentBefore) {
            const QString kept = out + "/" + listing(out).at(1);
            QCOMPARE(contents(kept), QByteArray("sent before"));
            QVERIFY2(reason.contains(QDir::toNativeSeparators(kept)), qPrintable(reason));
        }
        QCOMPARE(listing(sent), QStringList{kMonth});
        QCOMPARE(contents(sent + "/" + kMonth), QByteArray("sent before to SentData"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PlacingFaultsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placingfaults.moc"
