// The network hospital's installation as the build lays it out: a program
// folder of its own with every template but the year's, so that its first
// File > New Database offers the main hospital's start package.

#include "core/state/sharedstate.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "years/serviceyear/firstrun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;

class NetworkInstallTest : public QObject {
    Q_OBJECT
private slots:
    void folderHoldsEveryTemplateButTheYears() {
        const QDir network(vxtest::builtNetworkFolder());
        for (const char* name : {"vexmir", "ZRN_System.MDB", "ZRN_Transfer.mdb", "TempRpt.mdb",
                                 "System.ini", "Report/ImportExportInformation.json"})
            QVERIFY2(network.exists(name), name);
        QCOMPARE(network.entryList({"zrn_data.*"}, QDir::Files), QStringList());
        QCOMPARE(network.entryList({"vexmir-*"}, QDir::Files), QStringList());
        // The main hospital's and the agency's program folder keeps the year template.
        QVERIFY(QDir(vxtest::builtMainFolder()).exists("ZRN_Data.MDB"));
    }

    void firstNewDatabaseOffersTheStartPackage() {
        QTemporaryDir installed;
        vxtest::copyBuiltNetworkFiles(installed.path());
        InitMessages();
        InitGlobals(kEditionNetwork, installed.path());
        state().LanguageFlag = 1;
        vxtest::PromptScript script;
        script.box("Cancel");
        QVERIFY(!FirstRunImport());
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY2(script.last().text.startsWith("สำหรับครั้งแรกจะต้องนำข้อมูลหลักจากโรงพยาบาลหลัก"),
                 qPrintable(script.last().text));
        QCOMPARE(QDir(installed.path()).entryList({"zrn_data.*"}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(NetworkInstallTest)
#include "tst_networkinstall.moc"
