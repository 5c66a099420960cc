// The installation's own link (SentData on another disk) is followed, a
// clerk's is not; a clerk who swaps the two names without pause, as fast as
// the system lets them, never leads a writer into the clerk's folder. Runs as
// the second clerk of the group and as root (the test runs as root to take
// the clerks; otherwise it skips).

#include "core/files/sharedpath.h"
#include "support/clerks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace vx;

namespace {

constexpr int kWrites = 3000;

// What a canary is: its bytes, mode and owner, read without following a link.
QString canaryState(const QString& folder) {
    QStringList lines;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = folder + '/' + name;
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(name)
                     .arg(info.st_mode, 0, 8)
                     .arg(info.st_uid)
                     .arg(QString::fromLatin1(file.readAll().toHex()));
    }
    return lines.join('\n');
}

// Flags the racer's process and the test share across the fork.
struct RaceFlags {
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
};

// The writer's program: opens SentData and makes a file in it, again and again.
bool writeMany(const QString& programFolder) {
    for (int i = 0; i < kWrites; ++i) {
        const FolderHandle sent =
            OpenFolderOfProgram(programFolder, programFolder + "/SentData", false);
        if (!sent.isValid()) continue;
        const QByteArray name = "copy-" + QByteArray::number(i);
        const int fd = ::openat(sent.fd(), name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
        if (fd < 0) return false;
        ::close(fd);
    }
    return true;
}

}  // namespace

class InstallationLinkTest : public QObject {
    Q_OBJECT
private slots:
    void swappedLinksLeadNoWriterOut_data();
    void swappedLinksLeadNoWriterOut();
};

void InstallationLinkTest::swappedLinksLeadNoWriterOut_data() {
    QTest::addColumn<bool>("asClerk");
    QTest::newRow("second clerk") << true;
    QTest::newRow("root") << false;
}

void InstallationLinkTest::swappedLinksLeadNoWriterOut() {
    QFETCH(bool, asClerk);
    if (!vxtest::CanRunAsClerks()) QSKIP("only root may run programs as other users");
    QTemporaryDir root;
    const QString program = root.filePath("program");
    const QString sent = root.filePath("sent");
    const QString canary = root.filePath("canary");
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(sent) && QDir().mkpath(canary));
    QFile kept(canary + "/kept.txt");
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("canary") == 6);
    kept.close();
    for (const QString& folder : {program, sent, canary}) vxtest::ShareWithClerks(folder, true);
    // Open to every writer: only the program's care keeps it as it is.
    QVERIFY(::chmod(QFile::encodeName(canary).constData(), 0777) == 0);
    const QString before = canaryState(canary);
    QVERIFY(QFile::link(sent, program + "/SentData"));
    const QByteArray folder = QFile::encodeName(program);
    const QByteArray canaryPath = QFile::encodeName(canary);
    QVERIFY(vxtest::RunForkedAsClerk(vxtest::clerkA(), [&] {
        return ::symlink(canaryPath.constData(), (folder + "/Mine").constData()) == 0;
    }));

    auto* flags = static_cast<RaceFlags*>(::mmap(nullptr, sizeof(RaceFlags), PROT_READ | PROT_WRITE,
                                                 MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    QVERIFY(flags != MAP_FAILED);
    new (flags) RaceFlags;
    std::thread racer([&] {
        vxtest::RunForkedAsClerk(vxtest::clerkA(), [&] {
            const int at = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            while (!flags->stop)
                if (::renameat2(at, "SentData", at, "Mine", RENAME_EXCHANGE) == 0) ++flags->swaps;
            return true;
        });
    });
    while (flags->swaps == 0) std::this_thread::yield();
    const bool written =
        asClerk ? vxtest::RunForkedAsClerk(vxtest::clerkB(), [&] { return writeMany(program); })
                : writeMany(program);
    flags->stop = true;
    racer.join();
    const long swaps = flags->swaps;
    ::munmap(flags, sizeof(RaceFlags));

    QVERIFY(written);
    QVERIFY(swaps > 0);
    QCOMPARE(canaryState(canary), before);
}

QTEST_GUILESS_MAIN(InstallationLinkTest)
#include "tst_installationlink.moc"
