/*
 * Checks the program-wide SharedState reached through state(): the start values for each edition,
 * the paired English and Thai messages, the five exchange slots, and the server and database
 * settings read from the settings file. Building a vxtest::TestProgramFolder is what sets the
 * start values here, since startValuesPerEdition reads them without calling InitGlobals. Every
 * test reads and writes the same shared object, so a value one test changes, such as LanguageFlag,
 * stays until the next InitGlobals.
 */
#include "core/state/sharedstate.h"
#include "support/testenv.h"

#include <QFile>
#include <QTest>

using namespace vx;

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class SharedStateTest : public QObject {
    Q_OBJECT
private slots:
    void startValuesPerEdition_data();
    void startValuesPerEdition();
    void messagePairs();
    void exchangeSlotsClearToEmptyText();
    void settingsComeFromTheSettingsFile();
    void freshStartForgetsThePreviousYear();
};

// One row per edition code: the two ACCESS editions share an .MDB template and have no database
// user, while the MSSQL7 edition uses an .mdf template and the user sa.
void SharedStateTest::startValuesPerEdition_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("dbUser");
    QTest::newRow("network") << "ZRN44HN"
                             << "ACCESS"
                             << "/ZRN_Data.MDB"
                             << "";
    QTest::newRow("main") << "ZRN44HM"
                          << "ACCESS"
                          << "/ZRN_Data.MDB"
                          << "";
    QTest::newRow("agency") << "ZRN44A"
                            << "MSSQL7"
                            << "/ZRN_Data.mdf"
                            << "sa";
}

// Every folder path is derived from folder.path(), so the program folder is the only location the
// state depends on; language flag 1 and era flag 0 are the same for every edition, and user and
// service year start empty.
void SharedStateTest::startValuesPerEdition() {
    QFETCH(QString, edition);
    QFETCH(QString, kind);
    QFETCH(QString, templateName);
    QFETCH(QString, dbUser);
    vxtest::TestProgramFolder folder(edition);
    const SharedState& s = state();
    QCOMPARE(s.EditionCode, edition);
    QCOMPARE(s.LanguageFlag, 1);
    QCOMPARE(s.CalendarEraFlag, 0);
    QCOMPARE(s.DatabaseKind, kind);
    QCOMPARE(s.TemplateDbFileName, templateName);
    QCOMPARE(s.DbUser, dbUser);
    QVERIFY(s.DbPassword.isEmpty());
    QVERIFY(s.SqlServerName.isEmpty());
    QCOMPARE(s.AppFolder, folder.path());
    QCOMPARE(s.DatabaseFolder, folder.path());
    QCOMPARE(s.IniFile, folder.path() + "/System.ini");
    QCOMPARE(s.ReportFolder, folder.path() + "/Report");
    QCOMPARE(s.SystemDbFileName, QString("/ZRN_System.MDB"));
    QCOMPARE(s.PeopleDataFile, folder.path() + "/PeopleData/hospdbon.txt");
    QCOMPARE(s.AmountFormat, QString("#0.00"));
    QCOMPARE(s.RoundingUnit, 0.01f);
    // Only the two ends of the ICD-10 filter are pinned, so clauses in between can change without
    // breaking this check.
    QVERIFY(s.Icd10Filter.startsWith(" and ICD10.IsLocked = 0 and ICD10Code not like 'V%'"));
    QVERIFY(s.Icd10Filter.endsWith("not like 'Y%' "));
    QCOMPARE(s.DatabasePassword, QString("plumkite"));
    // TodayText is compared through ShortDateText itself rather than a fixed string, so the test
    // does not depend on the date format.
    QCOMPARE(s.TodayText, ShortDateText(QDate::currentDate()));
    QVERIFY(s.CurrentUser.isEmpty());
    QVERIFY(s.CurrentServiceYear.isEmpty());
}

// A message pair holds an english and a thai text, also reachable by index ([0] English, [1] Thai,
// as the compared strings show); pick() returns the Thai text while LanguageFlag is 1 and the
// English one once it is 0.
void SharedStateTest::messagePairs() {
    vxtest::TestProgramFolder folder;
    const SharedState& s = state();
    QCOMPARE(s.MsgAskSave.english, QString("Do you wish to SAVE before continuing?"));
    QCOMPARE(s.MsgAskSave.thai, QString("คุณต้องการบันทึกข้อมูลก่อนทำงานต่อหรือไม่?"));
    QCOMPARE(s.MsgLocking[0], QString("Attempping to lock record . Please wait.........."));
    QCOMPARE(s.MsgLocked[1], QString("จองข้อมูลได้แล้วกำลังทำการบันทึก......"));
    QCOMPARE(s.MsgConfirmDelete.pick(), QString("คุณต้องการลบข้อมูลนี้หรือไม่?"));
    // s is a const reference to the same object, so writing through state() changes what
    // s.MsgIncompleteField.pick() returns next.
    state().LanguageFlag = 0;
    QCOMPARE(s.MsgIncompleteField.pick(),
             QString("Incomplete Field.  Please complete before proceeding."));
}

// Clearing turns every slot, whatever it held, into an empty QString rather than an invalid
// QVariant, which is why the type is checked as well as the text.
void SharedStateTest::exchangeSlotsClearToEmptyText() {
    vxtest::TestProgramFolder folder;
    ExchangeSlot(1) = QVariantList{1, 2};
    ExchangeSlot(5) = true;
    ClearExchangeSlots();
    for (int n = 1; n <= 5; ++n) {
        QCOMPARE(ExchangeSlot(n).typeId(), QMetaType::QString);
        QVERIFY(ExchangeSlot(n).toString().isEmpty());
    }
    // A slot number out of range reaches none of the five.
    for (int wrong : {0, 6, -1}) {
        // QTest fails the test unless each out-of-range number logs exactly this warning; the last
        // loop then checks that the stray assignment reached none of slots 1 to 5.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString("ExchangeSlot: no slot %1").arg(wrong)));
        ExchangeSlot(wrong) = "stray";
    }
    for (int n = 1; n <= 5; ++n) QCOMPARE(ExchangeSlot(n), QVariant(QString()));
}

// The settings file is written before InitGlobals runs again, so the values come from it:
// [Database] Password replaces the database password, and [Server] Name, User and Password fill
// the server name and login.
void SharedStateTest::settingsComeFromTheSettingsFile() {
    vxtest::TestProgramFolder folder(kEditionAgency);
    QFile file(SettingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "[Database]\nPassword=other\n[Server]\nName=db.local\nUser=clerk\nPassword=s3cret\n");
    file.close();
    InitGlobals(kEditionAgency, folder.path());
    QCOMPARE(state().DatabasePassword, QString("other"));
    QCOMPARE(state().SqlServerName, QString("db.local"));
    QCOMPARE(state().DbUser, QString("clerk"));
    QCOMPARE(state().DbPassword, QString("s3cret"));
    // Server settings mean nothing outside the agency edition.
    InitGlobals(kEditionMain, folder.path());
    QVERIFY(state().DbUser.isEmpty());
    QVERIFY(state().DbPassword.isEmpty());
}

// InitGlobals clears the session fields on a state already in use, and fills the message texts
// again at the same time.
void SharedStateTest::freshStartForgetsThePreviousYear() {
    vxtest::TestProgramFolder folder;
    state().CurrentUser = "ADMIN";
    state().CurrentServiceYear = "2557";
    InitGlobals(kEditionNetwork, folder.path());
    QVERIFY(state().CurrentUser.isEmpty());
    QVERIFY(state().CurrentServiceYear.isEmpty());
    QVERIFY(!state().MsgAskSave.english.isEmpty());
}

QTEST_MAIN(SharedStateTest)
#include "tst_sharedstate.moc"
