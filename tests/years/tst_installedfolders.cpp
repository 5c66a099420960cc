// The build's program folders are installations: the main hospital's and the
// network hospital's each list their own service years in their system
// database and keep their own settings, whatever later builds write beside them.

#include "app/mainwindow/frmmain.h"
#include "core/data/connections.h"
#include "support/promptscript.h"
#include "support/waits.h"
#include "yearadmintest.h"
#include "yearroad.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using yeartest::Db;

namespace {

const QString kSettingsEdit = "\n[Sterilize]\nICD10=Z309\n";

bool runBuildCommand(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(vxtest::kHangMs) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool replaceFile(const QString& source, const QString& target) {
    QFile::remove(target);
    return QFile::copy(source, target);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool appendText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The main hospital's program folder and the network hospital's installation,
// laid out and rebuilt by the very commands the build runs.
class BuiltFolders {
public:
    QString main() const { return dir_.filePath("bin"); }
    QString network() const { return dir_.filePath("bin-network"); }

    // What every build does: the templates written anew beside the executables
    // and copied into the network hospital's folder, then each folder's own
    // files made where missing.
    void build() const {
        QVERIFY(QDir().mkpath(network()));
        QVERIFY(runBuildCommand(VEXMIR_MKTEMPLATES, {main()}));
        for (const char* name : {"ZRN_SystemTemplate.MDB", "ZRN_Transfer.mdb", "TempRpt.mdb"})
            QVERIFY(replaceFile(main() + "/" + name, network() + "/" + name));
        for (const QString& folder : {main(), network()})
            QVERIFY(runBuildCommand(
                VEXMIR_CMAKE, {"-DFOLDER=" + folder, "-DSETTINGS=" VEXMIR_SETTINGS_TEMPLATE, "-P",
                               VEXMIR_PROGRAM_FOLDER_SCRIPT}));
    }

private:
    QTemporaryDir dir_;
};

// Starts the edition's program in folder and runs File > New Database for year.
void createYear(const QString& edition, const QString& folder, const QString& year) {
    vxtest::PromptScript script;
    {
        FrmMain window(edition, folder);
        window.Start();
        yearroad::createYear(script, window, year);
    }
    CloseConnection(kSystemConnection);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Starts the edition's program in folder and ends it; nothing may be asked.
void startAndEnd(const QString& edition, const QString& folder) {
    vxtest::PromptScript script;
    {
        FrmMain window(edition, folder);
        window.Start();
        QVERIFY(SystemConnection().isOpen());
    }
    CloseConnection(kSystemConnection);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

QStringList listedYears(const QString& folder) {
    return Db(folder + "/ZRN_System.MDB").column("SELECT DBName FROM GroupList ORDER BY ID");
}

}  // namespace

class InstalledFoldersTest : public QObject {
    Q_OBJECT
private slots:
    void rebuildKeepsEachFoldersYearsAndSettings();
    void olderSystemDatabaseGainsWhatItLacksAtStart_data();
    void olderSystemDatabaseGainsWhatItLacksAtStart();
};

void InstalledFoldersTest::rebuildKeepsEachFoldersYearsAndSettings() {
    BuiltFolders folders;
    folders.build();
    // The network hospital's year template, as its first run takes it from the
    // main hospital's start package.
    QVERIFY(replaceFile(folders.main() + "/ZRN_Data.MDB", folders.network() + "/ZRN_Data.MDB"));
    createYear(kEditionNetwork, folders.network(), "2567");
    // The main hospital's year, made later: its system database is the newer.
    createYear(kEditionMain, folders.main(), "2570");
    for (const QString& folder : {folders.main(), folders.network()})
        QVERIFY(appendText(folder + "/System.ini", kSettingsEdit));
    const QByteArray settings = readBytes(folders.main() + "/System.ini");
    // A template left behind by the build before is written anew.
    QVERIFY(Db(folders.main() + "/ZRN_Data.MDB").exec("CREATE TABLE Stale (x)"));

    folders.build();

    QCOMPARE(listedYears(folders.main()), QStringList{"2570"});
    QCOMPARE(listedYears(folders.network()), QStringList{"2567"});
    for (const QString& folder : {folders.main(), folders.network()})
        QCOMPARE(readBytes(folder + "/System.ini"), settings);
    QVERIFY(settings.endsWith(kSettingsEdit.toUtf8()));
    QCOMPARE(Db(folders.main() + "/ZRN_Data.MDB")
                 .value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Stale'")
                 .toInt(),
             0);
}

void InstalledFoldersTest::olderSystemDatabaseGainsWhatItLacksAtStart_data() {
    QTest::addColumn<QString>("olderLayout");
    QTest::addColumn<QString>("gained");  // counts what arrives
    QTest::addColumn<QString>("kept");    // reads the rows that were there
    QTest::newRow("table") << "DROP TABLE SysPop"
                           << "SELECT COUNT(*) FROM SysPop WHERE PopName = 'Security'"
                           << "SELECT group_concat(ID || GroupName || DBName) FROM GroupList";
    QTest::newRow("column")
        << "ALTER TABLE FormProperties DROP COLUMN TitleEnglish"
        << "SELECT COUNT(*) FROM pragma_table_info('FormProperties') WHERE name = 'TitleEnglish'"
        << "SELECT group_concat(ID || Name || FldName || TitleThai) FROM "
           "(SELECT * FROM FormProperties ORDER BY ID)";
}

void InstalledFoldersTest::olderSystemDatabaseGainsWhatItLacksAtStart() {
    QFETCH(QString, olderLayout);
    QFETCH(QString, gained);
    QFETCH(QString, kept);
    BuiltFolders folders;
    folders.build();
    createYear(kEditionMain, folders.main(), "2570");
    const QString system = folders.main() + "/ZRN_System.MDB";
    QVERIFY(Db(system).exec(olderLayout));
    QVERIFY(Db(system).exec("PRAGMA user_version = 0"));  // made by a build before layouts
    QCOMPARE(Db(system).value(gained).toInt(), 0);
    const QString rows = Db(system).value(kept).toString();
    QVERIFY(!rows.isEmpty());

    startAndEnd(kEditionMain, folders.main());

    QVERIFY(Db(system).value(gained).toInt() > 0);
    QCOMPARE(Db(system).value(kept).toString(), rows);
    QCOMPARE(listedYears(folders.main()), QStringList{"2570"});
}

QTEST_MAIN(InstalledFoldersTest)
#include "tst_installedfolders.moc"
