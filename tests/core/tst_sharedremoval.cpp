// A folder removed from the shared program folder, while another clerk puts
// links in place of what is in it or of the folder itself: nothing outside
// the folder is followed, emptied or removed.

#include "core/files/sharedremoval.h"
#include "support/clerks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace vx;

namespace {

enum class Swap { None, SubFolderForLink, FolderForLink, InnerFolderWhileEmptied };
enum class Remover { Root, SecondClerk };

bool writeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("keep") == 4;
}

QStringList everythingIn(const QString& folder) {
    QStringList found;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        found << entry.fileName();
        if (entry.isDir() && !entry.isSymLink())
            for (const QString& inner : everythingIn(entry.filePath()))
                found << entry.fileName() + "/" + inner;
    }
    return found;
}

// Makes levels nested folders "d" in folder, the last holding a file, and
// gives back the path of the folder at the level asked for (0: folder).
QString makeDeepTree(const QString& folder, int levels, int asked = 0) {
    QString found = folder;
    int at = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= levels && at >= 0; ++level) {
        const int next = ::mkdirat(at, "d", 0770) == 0
                             ? ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(at);
        at = next;
        if (level <= asked) found += "/d";
    }
    if (at < 0) return QString();
    const int file = ::openat(at, "bottom", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    ::close(at);
    if (file < 0) return QString();
    ::close(file);
    return found;
}

bool runForked(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool exchange(const QString& one, const QString& other) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(one).constData(), AT_FDCWD,
                       QFile::encodeName(other).constData(), RENAME_EXCHANGE) == 0;
}

}  // namespace

class SharedRemovalTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetSharedRemovalListedHook({}); }
    void swapWhileRemovingNeverLeavesTheFolder_data();
    void swapWhileRemovingNeverLeavesTheFolder();
    void keptEntriesStay();
    void forgedDeepTreeGoesWhole_data();
    void forgedDeepTreeGoesWhole();
    void deepTreeMovedAwayStopsTheWalk();
};

void SharedRemovalTest::swapWhileRemovingNeverLeavesTheFolder_data() {
    QTest::addColumn<Remover>("remover");
    QTest::addColumn<Swap>("swap");
    QTest::addColumn<QStringList>("left");
    for (const auto& [remover, who] :
         {std::pair{Remover::SecondClerk, "second clerk"}, std::pair{Remover::Root, "root"}}) {
        const auto row = [&](const char* what, Swap swap, const QStringList& left) {
            QTest::addRow("%s, %s", who, what) << remover << swap << left;
        };
        // What is left in the shared folder: the bait link, or the folder
        // swapped out under its name (emptied where it was held already).
        row("links planted before", Swap::None, {"bait"});
        row("a sub-folder swapped for a link", Swap::SubFolderForLink,
            {"bait", "bait/inner", "bait/inner/N1.mdb", "bait/second.mdb"});
        row("the folder swapped for a link", Swap::FolderForLink, {"bait"});
        row("a sub-folder swapped while it is emptied", Swap::InnerFolderWhileEmptied, {"bait"});
    }
}

// The swap is made when the remover has read a folder's listing and removes
// nothing yet: the moment a walk by names would follow the new link.
void SharedRemovalTest::swapWhileRemovingNeverLeavesTheFolder() {
    QFETCH(Remover, remover);
    QFETCH(Swap, swap);
    QFETCH(QStringList, left);
    if (remover == Remover::SecondClerk && !vxtest::CanRunAsClerks())
        QSKIP("only root may run as a clerk");
    QTemporaryDir dir;
    const QString shared = dir.filePath("shared");
    const QString outside = dir.filePath("outside");
    const QString work = shared + "/export-0123";
    QVERIFY(writeFile(outside + "/patients.mdb"));
    QVERIFY(writeFile(outside + "/deeper/visits.mdb"));
    QVERIFY(writeFile(work + "/big/N1_03_2567.mdb"));
    QVERIFY(writeFile(work + "/sub/inner/N1.mdb"));
    QVERIFY(writeFile(work + "/sub/second.mdb"));
    QVERIFY(QFile::link(outside, work + "/to-outside"));
    QVERIFY(QFile::link(outside + "/patients.mdb", work + "/to-outside-file"));
    QVERIFY(::mkfifo(QFile::encodeName(work + "/fifo").constData(), 0660) == 0);
    QVERIFY(QFile::link(outside, shared + "/bait"));
    // Both clerks may write everything, outside included: only the removal's
    // own care keeps it there.
    vxtest::ShareWithClerks(dir.path(), true);
    const QStringList outsideBefore = everythingIn(outside);

    SetSharedRemovalListedHook([&](const QString& folder) {
        const QString name = QFileInfo(folder).fileName();
        if (swap == Swap::SubFolderForLink && name.startsWith("export-0123"))
            exchange(folder + "/sub", shared + "/bait");
        if (swap == Swap::FolderForLink && name.startsWith("export-0123"))
            exchange(folder, shared + "/bait");
        if (swap == Swap::InnerFolderWhileEmptied && name == "sub")
            exchange(folder, shared + "/bait");
    });
    const auto remove = [&] { return RemoveSharedFolder(work); };
    const bool removed =
        remover == Remover::Root ? remove() : vxtest::RunForkedAsClerk(vxtest::clerkB(), remove);

    QCOMPARE(everythingIn(outside), outsideBefore);
    QVERIFY(removed);
    QCOMPARE(everythingIn(shared), left);
}

// A work folder's mark is kept while everything else goes, links not followed.
void SharedRemovalTest::keptEntriesStay() {
    QTemporaryDir dir;
    const QString work = dir.filePath("work");
    QVERIFY(writeFile(work + "/.owner"));
    QVERIFY(writeFile(work + "/sub/file"));
    QVERIFY(writeFile(dir.filePath("outside/file")));
    QVERIFY(QFile::link(dir.filePath("outside"), work + "/link"));
    QVERIFY(EmptySharedFolder(work, {".owner"}));
    QCOMPARE(everythingIn(work), QStringList{".owner"});
    QCOMPARE(everythingIn(dir.filePath("outside")), QStringList{"file"});
}

void SharedRemovalTest::forgedDeepTreeGoesWhole_data() {
    QTest::addColumn<Remover>("remover");
    QTest::newRow("second clerk") << Remover::SecondClerk;
    QTest::newRow("root") << Remover::Root;
}

// A clerk may leave a tree deeper than any descriptor limit among a work
// folder's leftovers; whoever removes it next takes it whole.
void SharedRemovalTest::forgedDeepTreeGoesWhole() {
    QFETCH(Remover, remover);
    if (remover == Remover::SecondClerk && !vxtest::CanRunAsClerks())
        QSKIP("only root may run as a clerk");
    QTemporaryDir dir;
    const QString work = dir.filePath("shared/export-0123");
    QVERIFY(QDir().mkpath(work));
    vxtest::ShareWithClerks(dir.filePath("shared"), true);
    // Forged by the first clerk, in the group's folder.
    const auto forge = [&] {
        return !makeDeepTree(work, 5000).isEmpty() && writeFile(work + "/N1_03_2567.mdb");
    };
    QVERIFY(vxtest::CanRunAsClerks() ? vxtest::RunForkedAsClerk(vxtest::clerkA(), forge) : forge());
    // In a process of its own with the descriptors a session commonly has,
    // far fewer than the tree's levels.
    const auto remove = [&] {
        const rlimit common{1024, 1024};
        return ::setrlimit(RLIMIT_NOFILE, &common) == 0 && RemoveSharedFolder(work);
    };
    QVERIFY(remover == Remover::Root ? runForked(remove)
                                     : vxtest::RunForkedAsClerk(vxtest::clerkB(), remove));
    QCOMPARE(everythingIn(dir.filePath("shared")), QStringList());
}

// Deep in a tree the walk finds each folder above again by "..": once a
// folder on the way has been moved out, ".." is another folder, and the walk
// stops there rather than remove what that folder holds.
void SharedRemovalTest::deepTreeMovedAwayStopsTheWalk() {
    QTemporaryDir dir;
    const QString work = dir.filePath("shared/export-0123");
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(outside));
    const QString above = makeDeepTree(work, 200, 150);
    QVERIFY(!above.isEmpty());
    QStringList victims;
    for (int i = 0; i < 10; ++i) victims << QStringLiteral("victim-%1.mdb").arg(i);
    for (const QString& victim : victims)
        QVERIFY(writeFile(above + "/" + victim) && writeFile(outside + "/" + victim));
    const QStringList outsideBefore = everythingIn(outside);
    // The removal works under its own name for the folder: the level is
    // told by the folder's path below it.
    const QString below = QString("/d").repeated(151);
    SetSharedRemovalListedHook([&](const QString& folder) {
        if (folder.endsWith(below) && !folder.endsWith("/d" + below))
            QVERIFY(QDir().rename(folder, outside + "/d"));
    });
    QVERIFY(!RemoveSharedFolder(work));
    // The moved folder was held already and is emptied where it went.
    QCOMPARE(everythingIn(outside), QStringList{"d"} + outsideBefore);
}

QTEST_GUILESS_MAIN(SharedRemovalTest)
#include "tst_sharedremoval.moc"
