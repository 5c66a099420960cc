/*
 * Tests that UpgradeYearDatabase turns a year file in the older layout into the same structure as
 * a freshly made current year file, and that it keeps the file's rows. init builds two files in a
 * fresh program folder for each test: oldFile_ in the 2547 folder from the old fixture, and
 * newFile_ in the 2557 folder in the current layout, which serves as the reference structure. The
 * tests compare structure dumps, row contents and file hashes to show the upgrade is complete,
 * repeatable without change, and all-or-nothing when it fails. They also cover ObjectExists on
 * both layouts, its box for an unknown object kind, and a restore of an old backup that upgrades
 * the restored file.
 */
#include "core/files/filewait.h"
#include "core/state/sharedstate.h"
#include "support/promptscript.h"
#include "support/testenv.h"
#include "yearadmintest.h"
#include "yeardata/schema/schema.h"
#include "years/yearadmin/frmbackup.h"
#include "years/yearadmin/yearadmin.h"
#include "years/yearadmin/yearupgrade.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace vx;
using yeartest::Db;

namespace {

const QStringList kLockedCodes = {"39.95", "21.87", "85.5", "41.0", "64.5", "69.92",
                                  "23.2",  "23.3",  "23.4", "23.5", "23.6", "23.7"};

// A year file in the layout before 2548, made from the fixture's definition,
// with a few rows in the tables the upgrade touches.
bool makeOldYear(const QString& path) {
    QFile fixture(vxtest::fixturesFolder() + "/yearadmin/year_before_2548.sql");
    // Returns false before any file is made if the fixture can't be read, so init's QVERIFY stops
    // the test early.
    if (!fixture.open(QIODevice::ReadOnly)) return false;
    // A fresh program folder may not have the year's folder yet, so it is created before Db makes
    // the file inside it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Db year(path);
    // Statements are split on a semicolon followed by a newline, so a semicolon inside a line
    // never splits one; the pieces run in the fixture's order.
    for (QString statement : QString::fromUtf8(fixture.readAll()).split(";\n")) {
        statement = statement.trimmed();
        while (statement.startsWith("--")) statement = statement.section('\n', 1).trimmed();
        if (!statement.isEmpty() && !year.exec(statement)) return false;
    }
    // Row inserts fold into ok instead of returning early, so each one is tried and any single
    // failure still fails init.
    bool ok = true;
    // Three ICD10 rows with only code and name; upgradedRowsAndCodes expects all three to get the
    // default flags after the upgrade.
    for (const char* code : {"A00", "E11", "V01"})
        ok &= year.exec("INSERT INTO ICD10 VALUES (?, 'x')", {QString(code)});
    // After the upgrade, 23.7, 39.95 and 85.5 are expected locked, while 23.8 and 99.99 stay
    // unlocked.
    for (const char* code : {"39.95", "85.5", "23.7", "99.99", "23.8"})
        ok &= year.exec("INSERT INTO ICD9CM VALUES (?, 'x')", {QString(code)});
    ok &= year.exec("INSERT INTO ChronicDisease VALUES ('7', 'hypertension')");
    // Two March admissions totalling 1500.5 + 99.5 = 1600.0, the figures v_Inpatient is expected
    // to give for month 3.
    ok &= year.exec(
        "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, AN, OutDate, HospitalType, GrandTotal, Deleted) VALUES "
        "(1, 'M1', 'M1', '1100000000001', 'AN1', '2004-03-05', 'MAIN', 1500.5, 0), "
        "(2, 'M1', 'M1', '1100000000002', 'AN2', '2004-03-09', 'MAIN', 99.5, 0)");
    // Transaction 1 has E11 as diagnosis number 0 and A00 as number 1; v_Top10DiagnosisInpatient
    // is expected to list only E11.
    ok &= year.exec(
        "INSERT INTO InpatientDiagnosisDtl (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES "
        "(1, 'M1', 'M1', '1100000000001', 0, 'E11'), (1, 'M1', 'M1', '1100000000001', 1, 'A00')");
    // The restore test's script supplies boss and bosspw, these words in lower case, to one of its
    // prompts.
    ok &= year.exec("INSERT INTO Users (UserName, Password) VALUES ('BOSS', 'BOSSPW')");
    ok &= year.exec("INSERT INTO UserPrivilege (UserName, Form65) VALUES ('BOSS', 3)");
    return ok;
}

}  // namespace

class UpgradeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void oldYearBecomesCurrentLayout();
    void upgradedRowsAndCodes();
    void savedQueriesAnswerOnUpgradedData();
    void runningTwiceChangesNothing();
    void failureLeavesFileAsItWas_data();
    void failureLeavesFileAsItWas();
    void objectExists_data();
    void objectExists();
    void invalidObjectKindIsReported();
    void restoreOfOldBackupUpgradesIt();

private:
    // Made anew in each init, so every test starts from its own folder and files.
    std::unique_ptr<vxtest::TestProgramFolder> folder_;
    QString oldFile_;
    QString newFile_;
};

void UpgradeTest::init() {
    folder_ = std::make_unique<vxtest::TestProgramFolder>();
    oldFile_ = folder_->file("2547/ZRN_Data.mdb");
    newFile_ = folder_->file("2557/ZRN_Data.mdb");
    QVERIFY(makeOldYear(oldFile_));
    QVERIFY(yeartest::makeYearFile(newFile_));
}

void UpgradeTest::cleanup() {
    // Drops the system connection a test may have registered before the folder is released.
    QSqlDatabase::removeDatabase(kSystemConnection);
    folder_.reset();
}

void UpgradeTest::oldYearBecomesCurrentLayout() {
    // Checks first that the layouts differ, so equality after the upgrade shows the upgrade
    // changed the structure.
    QVERIFY(yeartest::structureDump(oldFile_) != yeartest::structureDump(newFile_));
    QString error;
    QVERIFY2(UpgradeYearDatabase(oldFile_, &error), qPrintable(error));
    QCOMPARE(yeartest::structureDump(oldFile_), yeartest::structureDump(newFile_));
    Db year(oldFile_);
    QCOMPARE(year.value("PRAGMA integrity_check").toString(), QString("ok"));
    // table_info's first column is the column id, so ICD10 must have exactly five columns, ids 0
    // to 4.
    QCOMPARE(year.column("SELECT name FROM sqlite_master WHERE type = 'view'").size(), 15);
    QCOMPARE(year.column("PRAGMA table_info(ICD10)"), QStringList({"0", "1", "2", "3", "4"}));
    // The file is stamped with the current layout number; the failure tests use a higher number to
    // stand for a newer program's file.
    QCOMPARE(year.value("PRAGMA user_version").toInt(), schema::kYearLayout);
    // Rebuilt tables keep their names as the schema spells them.
    QCOMPARE(year.column("SELECT name FROM sqlite_master WHERE lower(name) IN "
                         "('inpatienthdr', 'icd9cm') ORDER BY name"),
             QStringList({"ICD9CM", "InpatientHdr"}));
}

void UpgradeTest::upgradedRowsAndCodes() {
    QString error;
    QVERIFY2(UpgradeYearDatabase(oldFile_, &error), qPrintable(error));
    Db year(oldFile_);
    // Only the three rows inserted before the upgrade exist, so a count of 3 means each got these
    // defaults.
    QCOMPARE(year.value("SELECT COUNT(*) FROM ICD10 WHERE IsChronicDisease = 0 AND IsLocked = 0 "
                        "AND ChronicDiseaseCode IS NULL")
                 .toInt(),
             3);
    QCOMPARE(year.column("SELECT ICD9Code FROM ICD9CM WHERE IsLocked = 1 ORDER BY ICD9Code"),
             QStringList({"23.7", "39.95", "85.5"}));
    QCOMPARE(year.column("SELECT ICD9Code FROM ICD9CM WHERE IsLocked = 0 ORDER BY ICD9Code"),
             QStringList({"23.8", "99.99"}));
    QVERIFY(year.value("SELECT Point IS NULL FROM ChronicDisease WHERE ChronicDiseaseCode = '7'")
                .toBool());
    QCOMPARE(year.value("SELECT COUNT(*) FROM InpatientDiagnosisDtl").toInt(), 2);
    QCOMPARE(year.value("SELECT AN FROM InpatientHdr WHERE TransactionNumber = 2").toString(),
             QString("AN2"));
    // The current key: the same admission number may now repeat, the transaction may not.
    QVERIFY(
        year.exec("INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, "
                  "SubHospitalCode, IDCardNumber, AN) VALUES (3, 'M1', 'M1', '1', 'AN1')"));
    QVERIFY(
        !year.exec("INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, "
                   "SubHospitalCode, IDCardNumber, AN) VALUES (3, 'M1', 'M1', '1', 'AN9')"));
}

void UpgradeTest::savedQueriesAnswerOnUpgradedData() {
    QString error;
    QVERIFY2(UpgradeYearDatabase(oldFile_, &error), qPrintable(error));
    Db year(oldFile_);
    QCOMPARE(year.value("SELECT NumberOfTransaction FROM v_Inpatient WHERE ForMonth = 3").toInt(),
             2);
    QCOMPARE(year.value("SELECT Total FROM v_Inpatient WHERE ForMonth = 3").toDouble(), 1600.0);
    QCOMPARE(year.column("SELECT DiagnosisCode FROM v_Top10DiagnosisInpatient"),
             QStringList{"E11"});
    // Each view, not only those checked above, must run without error on the upgraded data.
    for (const QString& view : year.column("SELECT name FROM sqlite_master WHERE type = 'view'")) {
        QSqlQuery q(year.db());
        QVERIFY2(q.exec("SELECT * FROM " + view), qPrintable(view));
    }
}

void UpgradeTest::runningTwiceChangesNothing() {
    QString error;
    // The second run must leave the file byte for byte the same, and a file already current must
    // not be touched either.
    QVERIFY2(UpgradeYearDatabase(oldFile_, &error), qPrintable(error));
    const QByteArray once = yeartest::fileHash(oldFile_);
    QVERIFY2(UpgradeYearDatabase(oldFile_, &error), qPrintable(error));
    QCOMPARE(yeartest::fileHash(oldFile_), once);
    const QByteArray current = yeartest::fileHash(newFile_);
    QVERIFY2(UpgradeYearDatabase(newFile_, &error), qPrintable(error));
    QCOMPARE(yeartest::fileHash(newFile_), current);
}

void UpgradeTest::failureLeavesFileAsItWas_data() {
    // Each row spoils the old file with a statement the old layout accepts but the upgrade must
    // reject.
    QTest::addColumn<QString>("spoil");
    // Transaction 1 again with another AN: valid under the old key, a duplicate under the new one.
    QTest::newRow("rows repeat the new key")
        << "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber, AN) VALUES (1, 'M1', 'M1', '1100000000001', 'AN7')";
    // IDCardNumber is left out.
    QTest::newRow("key column left empty")
        << "INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, SubHospitalCode, AN) "
           "VALUES (5, 'M1', 'M1', 'AN5')";
    QTest::newRow("column unknown to the current layout")
        << "ALTER TABLE ICD9CM ADD COLUMN Remark TEXT";
    QTest::newRow("a newer program's layout") << "PRAGMA user_version = 99";
}

void UpgradeTest::failureLeavesFileAsItWas() {
    QFETCH(QString, spoil);
    // The spoiling statement itself must succeed on the old file.
    QVERIFY(Db(oldFile_).exec(spoil));
    const QByteArray before = yeartest::fileHash(oldFile_);
    QString error;
    QVERIFY(!UpgradeYearDatabase(oldFile_, &error));
    QVERIFY(!error.isEmpty());
    // A failed upgrade leaves the file's bytes as they were and leaves no rollback journal beside
    // it.
    QCOMPARE(yeartest::fileHash(oldFile_), before);
    QVERIFY(!QFileInfo::exists(oldFile_ + "-journal"));
}

void UpgradeTest::objectExists_data() {
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    // oldFile picks the file to ask; kind and name go to ObjectExists; exists is its expected
    // answer, whatever the name's letter case.
    QTest::newRow("old file lacks v_Inpatient") << true << "Queries"
                                                << "v_Inpatient" << false;
    QTest::newRow("current file has it") << false << "Queries"
                                         << "V_INPATIENT" << true;
    QTest::newRow("a table is no query") << false << "Queries"
                                         << "ICD10" << false;
    QTest::newRow("tables") << true << "Tables"
                            << "icd10" << true;
    QTest::newRow("forms never") << false << "Forms"
                                 << "v_Inpatient" << false;
}

void UpgradeTest::objectExists() {
    QFETCH(bool, oldFile);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, exists);
    vxtest::PromptScript script;
    QCOMPARE(ObjectExists(oldFile ? oldFile_ : newFile_, kind, name), exists);
    // A year file that doesn't exist gives false and must not be created by the lookup.
    QVERIFY(!ObjectExists(folder_->file("2550/ZRN_Data.mdb"), kind, name));
    QVERIFY(!QFileInfo::exists(folder_->file("2550/ZRN_Data.mdb")));
    // Nothing is scripted in this test, so finished() holds only if no prompt was shown.
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void UpgradeTest::invalidObjectKindIsReported() {
    vxtest::PromptScript script;
    script.box("Ok");
    QVERIFY(!ObjectExists(newFile_, "Pages", "x"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("ObjectExists20"));
    QCOMPARE(script.last().text,
             QString("Object Name \"Pages\" is an invalid argument to function ObjectExists!"));
    QCOMPARE(script.last().icon, QString("critical"));
}

void UpgradeTest::restoreOfOldBackupUpgradesIt() {
    // Shortens file-wait pauses to 1 ms for this test.
    SetFileWaitPauses(std::chrono::milliseconds(1));
    QVERIFY(yeartest::openSystem(*folder_));
    QVERIFY(yeartest::addYear(1, 2547));
    const QString backup = folder_->file("old copies");
    QDir().mkpath(backup);
    // Moving the old file into a backup folder empties the 2547 folder, so the restore has to
    // bring the file back.
    QVERIFY(QFile::rename(oldFile_, backup + "/ZRN_Data.mdb"));
    vxtest::PromptScript script;
    // The restore dialog picks year 2547 and the backup folder and presses OK; then come a box, a
    // message answered "1" with the two credentials, and a final box whose text is checked below.
    script
        .dialog([&](QDialog* d) {
            auto* years = d->findChild<QComboBox*>("editGroupList");
            years->setCurrentIndex(years->findText("2547"));
            qobject_cast<FrmBackup*>(d)->setChosenFolder(backup);
            d->findChild<QPushButton*>("btnOk")->click();
        })
        .box("Ok")
        .message("1", {"boss", "bosspw"})
        .box("Ok");
    OpenRestoreDialog(folder_->path() + "/");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("นำข้อมูลที่สำรองไว้ขึ้นมาใช้เรียบร้อยแล้ว"));
    // The restored file ends in the current layout with both admissions kept.
    QCOMPARE(yeartest::structureDump(oldFile_), yeartest::structureDump(newFile_));
    QCOMPARE(Db(oldFile_).value("SELECT COUNT(*) FROM InpatientHdr").toInt(), 2);
    // The backup copy itself stays in the old layout, since it still lacks v_Inpatient.
    QVERIFY(!ObjectExists(backup + "/ZRN_Data.mdb", "Queries", "v_Inpatient"));
}

QTEST_MAIN(UpgradeTest)
#include "tst_upgrade.moc"
