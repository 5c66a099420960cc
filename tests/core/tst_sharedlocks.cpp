/*
 * Checks how a mount table decides whether file locks on a program folder stay on this machine.
 * Each data row writes a table and asks LocalOnlyLockOption for the option of the mount holding
 * the folder: the option that keeps locks local, or an empty string when locks reach the server or
 * the folder is on a local disk. A second case runs WarnWhenLocksStayLocal against one cifs share
 * mounted nobrl and lets a PromptScript answer its warning.
 */
#include "core/files/sharedlocks.h"
#include "core/ui/msgbox.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;

class SharedLocksTest : public QObject {
    Q_OBJECT
private slots:
    void optionThatKeepsLocksLocal_data();
    void optionThatKeepsLocksLocal();
    void warnsOnlyForTheShareWithoutLocks();

private:
    QString writeTable(const QByteArray& lines);
    QTemporaryDir dir_;
};

// Every call truncates the same file, so the table holds only the root ext4 line and the lines
// given. An empty string comes back if the file cannot be opened.
QString SharedLocksTest::writeTable(const QByteArray& lines) {
    const QString path = dir_.filePath(QStringLiteral("mounts"));
    QFile table(path);
    if (!table.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    table.write("/dev/vda / ext4 rw,relatime 0 0\n");
    table.write(lines);
    return path;
}

void SharedLocksTest::optionThatKeepsLocksLocal_data() {
    QTest::addColumn<QByteArray>("mounts");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("option");

    // The table rows write this folder's space as \040, as mount tables escape it, so a row
    // matches only once the name is unescaped.
    const QString folder = QStringLiteral("/srv/vexmir share/prog");
    QTest::newRow("local disk") << QByteArray() << folder << QString();
    QTest::newRow("cifs with byte-range locks")
        << QByteArray("//fs/v /srv/vexmir\\040share cifs rw,vers=3.0,cache=strict 0 0\n") << folder
        << QString();
    QTest::newRow("cifs nobrl")
        << QByteArray("//fs/v /srv/vexmir\\040share cifs rw,vers=3.0,nobrl,cache=strict 0 0\n")
        << folder << QStringLiteral("nobrl");
    QTest::newRow("nfs4 with locks")
        << QByteArray("fs:/v /srv/vexmir\\040share nfs4 rw,vers=4.2,local_lock=none 0 0\n")
        << folder << QString();
    QTest::newRow("nfs nolock") << QByteArray(
                                       "fs:/v /srv/vexmir\\040share nfs rw,vers=3,nolock 0 0\n")
                                << folder << QStringLiteral("nolock");
    QTest::newRow("nfs local posix locks")
        << QByteArray("fs:/v /srv/vexmir\\040share nfs rw,local_lock=posix 0 0\n") << folder
        << QStringLiteral("local_lock=posix");
    // /srv/vexmir is a string prefix of the folder but not a folder above it, so its nobrl must
    // not apply.
    QTest::newRow("a folder of the same prefix is another mount")
        << QByteArray("//fs/v /srv/vexmir cifs rw,nobrl 0 0\n") << folder << QString();
    // Both mounts cover the folder; the deeper ext4 mount is the one that holds it, so no option
    // is expected.
    QTest::newRow("the innermost mount shows")
        << QByteArray(
               "//fs/v /srv/vexmir\\040share cifs rw,nobrl 0 0\n"
               "/dev/sdb1 /srv/vexmir\\040share/prog ext4 rw 0 0\n")
        << folder << QString();
}

void SharedLocksTest::optionThatKeepsLocksLocal() {
    QFETCH(QByteArray, mounts);
    QFETCH(QString, folder);
    QFETCH(QString, option);
    QCOMPARE(LocalOnlyLockOption(folder, writeTable(mounts)), option);
}

void SharedLocksTest::warnsOnlyForTheShareWithoutLocks() {
    const QString table = writeTable("//fs/v /srv/prog cifs rw,nobrl 0 0\n");
    vxtest::PromptScript script;
    // The script holds a single message answered OK. Only /srv/prog lies on the nobrl share, so
    // only the first call is expected to warn.
    script.message(kResultOk);
    WarnWhenLocksStayLocal(QStringLiteral("/srv/prog"), table);
    WarnWhenLocksStayLocal(QStringLiteral("/srv/other"), table);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(script.texts().value(0).contains(QStringLiteral("nobrl")));
    QVERIFY(script.last().thaiText.startsWith(QStringLiteral("โฟลเดอร์โปรแกรม /srv/prog")));
}

QTEST_MAIN(SharedLocksTest)
#include "tst_sharedlocks.moc"
