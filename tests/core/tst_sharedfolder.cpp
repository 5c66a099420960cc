// What the program makes or replaces in a shared folder takes the folder's
// group and the access the folder gives, whatever the umask.

#include "core/files/sharedfilewriter.h"
#include "core/files/sharedfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Root gives the folder a group of its own, as an installer would; anyone
// else keeps theirs.
constexpr gid_t kSharedGroup = 61000;

struct Mode {
    mode_t bits = 0;
    gid_t group = 0;
};

Mode modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return {info.st_mode & 07777, info.st_gid};
}

bool setMode(const QString& path, mode_t bits, gid_t group) {
    const QByteArray native = QFile::encodeName(path);
    return ::chown(native.constData(), uid_t(-1), group) == 0 &&
           ::chmod(native.constData(), bits) == 0;
}

bool makeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("data") == 4;
}

// Sets the umask for the length of a scope.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

}  // namespace

class SharedFolderTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        group_ = ::geteuid() == 0 ? kSharedGroup : ::getegid();
        shared_ = dir_.filePath("shared");
        QVERIFY(QDir().mkdir(shared_));
    }
    void cleanup() { QDir(shared_).removeRecursively(); }

    void newFoldersAndFilesTakeTheFoldersAccess_data();
    void newFoldersAndFilesTakeTheFoldersAccess();
    void replacementKeepsTheReplacedFilesModeAndGroup();

private:
    QTemporaryDir dir_;
    QString shared_;
    gid_t group_ = 0;
};

void SharedFolderTest::newFoldersAndFilesTakeTheFoldersAccess_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("newFileMode");
    QTest::newRow("setgid group folder, umask 022") << 02775 << 022 << 0664;
    QTest::newRow("group folder, umask 022") << 0775 << 022 << 0664;
    QTest::newRow("group folder, umask 002") << 0775 << 002 << 0664;
    QTest::newRow("private folder, umask 022") << 0755 << 022 << 0644;
    QTest::newRow("open folder, umask 077") << 0777 << 077 << 0666;
}

void SharedFolderTest::newFoldersAndFilesTakeTheFoldersAccess() {
    QFETCH(int, folderMode);
    QFETCH(int, umask);
    QFETCH(int, newFileMode);
    QVERIFY(setMode(shared_, mode_t(folderMode), group_));
    const Umask scope{mode_t(umask)};

    const QString nested = shared_ + "/Temp/export-1";
    QVERIFY(vx::MakeSharedFolder(nested));
    QVERIFY(vx::MakeSharedFolder(nested));  // there already
    for (const QString& folder : {shared_ + "/Temp", nested}) {
        QCOMPARE(modeOf(folder).bits, mode_t(folderMode));
        QCOMPARE(modeOf(folder).group, group_);
    }
    // As the engine makes its files: 0644 whatever the umask.
    const QString file = nested + "/made.mdb";
    QVERIFY(makeFile(file));
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    QVERIFY(vx::ShareNewFile(file));
    QCOMPARE(modeOf(file).bits, mode_t(newFileMode));
    QCOMPARE(modeOf(file).group, group_);
    QVERIFY(!vx::MakeSharedFolder(file + "/below"));
}

// Replaced through a rename or a SharedFileWriter, the file keeps the mode and group
// it had, narrower or wider than the folder's; with none to replace, it is
// shared as a new file of the folder.
void SharedFolderTest::replacementKeepsTheReplacedFilesModeAndGroup() {
    QVERIFY(setMode(shared_, 02775, group_));
    const Umask scope(022);
    const QString kept = shared_ + "/kept.txt";
    QVERIFY(makeFile(kept));
    QVERIFY(setMode(kept, 0640, group_));
    for (const QString& path : {kept, shared_ + "/new.txt"}) {
        vx::SharedFileWriter writer(path);
        QVERIFY(writer.open());
        QCOMPARE(writer.write(QByteArray("written")), qint64(7));
        QVERIFY(writer.commit());
        QCOMPARE(modeOf(path).bits, mode_t(path == kept ? 0640 : 0664));
        QCOMPARE(modeOf(path).group, group_);
        QCOMPARE(QDir(shared_).entryList(QDir::Files | QDir::Hidden).size(), path == kept ? 1 : 2);
    }

    const QString copy = dir_.filePath("copy.mdb");
    QVERIFY(makeFile(copy));
    QVERIFY(vx::ShareAsReplacement(copy, shared_ + "/absent.mdb"));
    QCOMPARE(modeOf(copy).bits, mode_t(0664));
    QCOMPARE(modeOf(copy).group, group_);
    QVERIFY(vx::ShareAsReplacement(copy, kept));
    QCOMPARE(modeOf(copy).bits, mode_t(0640));
    QFile::remove(copy);
}

QTEST_GUILESS_MAIN(SharedFolderTest)
#include "tst_sharedfolder.moc"
