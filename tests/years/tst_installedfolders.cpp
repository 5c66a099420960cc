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
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace vx;
using yeartest::Db;

namespace {

// What a clerk adds to each folder's settings.
const QString kMainSettingsEdit = "\n[Sterilize]\nICD10=Z309\n";
const QString kNetworkSettingsEdit = "\n[Sterilize]\nICD10=Z308\n";

bool runBuildCommand(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool done = process.waitForFinished(vxtest::kHangMs) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done) qWarning("%s", process.readAll().constData());
    return done;
}

bool replaceFile(const QString& source, const QString& target) {
    QFile::remove(target);
    return QFile::copy(source, target);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool appendText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The main hospital's program folder and the network hospital's installation,
// laid out and laid out again by the build's own rules (src/templates.cmake
// and the script it runs) in a build tree of the test's own, configured with
// the arguments the build gives the tests' copy of the folders.
class BuiltFolders {
public:
    QString main() const { return dir_.filePath("bin"); }
    QString network() const { return dir_.filePath("bin-network"); }

    // What every build does. Each build after the first is one after the
    // programs changed: the template writer is new, so the templates are
    // written anew.
    bool build() {
        if (!writeTemplateWriter()) return false;
        if (!configured_ && !runBuildCommand(VEXMIR_CMAKE, configureArguments())) return false;
        configured_ = true;
        return runBuildCommand(VEXMIR_CMAKE, {"--build", dir_.path()});
    }

private:
    QString templateWriter() const { return dir_.filePath("programs/mktemplates"); }

    // The build's template writer, behind a name of this tree's own.
    bool writeTemplateWriter() const {
        const QString script = "#!/bin/sh\nexec '" VEXMIR_MKTEMPLATES "' \"$@\"\n";
        return QDir().mkpath(QFileInfo(templateWriter()).path()) &&
               writeBytes(templateWriter(), script.toUtf8()) &&
               QFile::setPermissions(templateWriter(),
                                     QFile::permissions(templateWriter()) | QFile::ExeOwner);
    }

    QStringList configureArguments() const {
        QStringList arguments =
            QString::fromUtf8(readBytes(VEXMIR_TEST_FOLDERS_ARGS)).split('\n', Qt::SkipEmptyParts);
        return arguments << "-B" << dir_.path() << "-DVEXMIR_MKTEMPLATES=" + templateWriter();
    }

    QTemporaryDir dir_;
    bool configured_ = false;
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
    void buildsAtOnceOnOneFolderAllSucceed();
};

void InstalledFoldersTest::rebuildKeepsEachFoldersYearsAndSettings() {
    BuiltFolders folders;
    QVERIFY(folders.build());
    // The network hospital's year template, as its first run takes it from the
    // main hospital's start package, which holds what the main hospital added.
    const QString package = folders.network() + "/ZRN_Data.MDB";
    QVERIFY(replaceFile(folders.main() + "/ZRN_Data.MDB", package));
    QVERIFY(Db(package).exec("CREATE TABLE FromMainHospital (x)"));
    const QByteArray packageBytes = readBytes(package);
    createYear(kEditionNetwork, folders.network(), "2567");
    // The main hospital's year, made later: its system database is the newer.
    createYear(kEditionMain, folders.main(), "2570");
    QVERIFY(appendText(folders.main() + "/System.ini", kMainSettingsEdit));
    QVERIFY(appendText(folders.network() + "/System.ini", kNetworkSettingsEdit));
    const QByteArray mainSettings = readBytes(folders.main() + "/System.ini");
    const QByteArray networkSettings = readBytes(folders.network() + "/System.ini");
    // Templates left behind by the build before are written anew.
    QVERIFY(Db(folders.main() + "/ZRN_Data.MDB").exec("CREATE TABLE Stale (x)"));
    QVERIFY(Db(folders.network() + "/ZRN_Transfer.mdb").exec("CREATE TABLE Stale (x)"));

    QVERIFY(folders.build());

    QCOMPARE(listedYears(folders.main()), QStringList{"2570"});
    QCOMPARE(listedYears(folders.network()), QStringList{"2567"});
    QCOMPARE(readBytes(folders.main() + "/System.ini"), mainSettings);
    QCOMPARE(readBytes(folders.network() + "/System.ini"), networkSettings);
    QVERIFY(networkSettings.endsWith(kNetworkSettingsEdit.toUtf8()));
    QCOMPARE(readBytes(package), packageBytes);
    for (const QString& stale :
         {folders.main() + "/ZRN_Data.MDB", folders.network() + "/ZRN_Transfer.mdb"})
        QCOMPARE(Db(stale).value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Stale'").toInt(),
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
    QVERIFY(folders.build());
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

// Two builds at once on one fresh folder (scripts/run.sh and scripts/test.sh
// started side by side) make its own files together: each succeeds, and the
// files are whole.
void InstalledFoldersTest::buildsAtOnceOnOneFolderAllSucceed() {
    const int builds = 8;
    QTemporaryDir folder;
    // A template large enough that the runs' copies overlap.
    QByteArray systemTemplate(4'000'000, '\0');
    for (int i = 0; i < systemTemplate.size(); ++i) systemTemplate[i] = char(i % 251);
    QVERIFY(writeBytes(folder.filePath("ZRN_SystemTemplate.MDB"), systemTemplate));
    for (int round = 0; round < 10; ++round) {
        QFile::remove(folder.filePath("ZRN_System.MDB"));
        QFile::remove(folder.filePath("System.ini"));
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < builds; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessChannelMode(QProcess::MergedChannels);
            runs.back()->start(VEXMIR_CMAKE,
                               {"-DFOLDER=" + folder.path(), "-DSETTINGS=" VEXMIR_SETTINGS_TEMPLATE,
                                "-P", VEXMIR_PROGRAM_FOLDER_SCRIPT});
        }
        for (const auto& run : runs) {
            QVERIFY(run->waitForFinished(vxtest::kHangMs));
            QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0,
                     run->readAll().constData());
        }
        QCOMPARE(readBytes(folder.filePath("ZRN_System.MDB")), systemTemplate);
        QCOMPARE(readBytes(folder.filePath("System.ini")), readBytes(VEXMIR_SETTINGS_TEMPLATE));
        QCOMPARE(QDir(folder.path()).entryList({"*.part"}, QDir::Files), QStringList());
    }
}

QTEST_MAIN(InstalledFoldersTest)
#include "tst_installedfolders.moc"
