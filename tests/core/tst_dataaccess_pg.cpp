/*
 * Runs the data-access checks against a PostgreSQL test server, with a local datatest::PgYear
 * building kPatientSchema there for each test. initTestCase skips the whole suite when no server
 * is configured, but fails it under CI so that a missing server is not taken as a pass. Besides
 * the shared datatest::patient checks, it covers what only a server shows: a row held by another
 * session, a refused or unreachable login reported in the program's language, and PostgreSQL's
 * duplicate-key text. As in the SQLite suite, init runs before every test function and data row.
 */
#include "core/data/dataaccess.h"
#include "core/ui/msgbox.h"
#include "datatestkit.h"
#include "support/promptscript.h"

#include <QTest>

using namespace vx;
using datatest::peek;
using datatest::peekOne;
using datatest::patient::writeNew;

namespace {

// The same Patient shape in PostgreSQL types: Amount is numeric(19,4) and AdmitDate is a
// timestamp. There is no Loose table and no Level column. The seeded row sets only the key, so
// every other column starts NULL.
const QStringList kPatientSchema{
    "CREATE TABLE Patient (IDCardNumber varchar(13) PRIMARY KEY, FullName varchar(60), BirthDate "
    "date, "
    "AdmitDate timestamp, Amount numeric(19,4), Visits integer, Small smallint, Flag boolean, Note "
    "text, "
    "Point real)",
    "INSERT INTO Patient (IDCardNumber) VALUES ('1000000000001')"};

}  // namespace

class DataAccessPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void readingGivesEmptyTextOrZeroForNull_data();
    void readingGivesEmptyTextOrZeroForNull();
    void writingConvertsByColumnType_data();
    void writingConvertsByColumnType();
    void hostileValuesRoundTripThroughEveryHelper();
    void textKeepsToItsColumn();
    void fieldTextLength_data();
    void fieldTextLength();
    void loadCurrentRowAndDeletes();
    void repeatedKeyIsToldFirst();
    void heldRowIsErrorNumber3260_data();
    void heldRowIsErrorNumber3260();
    void views();
    void testDataConnectionEndsWhenTheServerRefuses();
    void unreachableServerIsToldInTheCurrentLanguage_data();
    void unreachableServerIsToldInTheCurrentLanguage();
    void dialectExpressions();
};

// QSKIP inside initTestCase skips every test function in the suite, so nothing below runs without
// a server.
void DataAccessPgTest::initTestCase() {
    if (vxtest::pgAvailable()) return;
    if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
    QSKIP("no PostgreSQL test server (VEXMIR_PG_PORT unset)");
}

// No data row here turns BuddhistEra off, so every date input in this suite is read as a
// Buddhist-era year.
void DataAccessPgTest::init() {
    InitMessages();
    InitGlobals(kEditionAgency, QDir::tempPath());
    state().BuddhistEra = true;
}

// These are the same null-reading rules as on SQLite, with timestamp standing in for date-time.
// There is no memo row.
void DataAccessPgTest::readingGivesEmptyTextOrZeroForNull_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("text") << "FullName" << QVariant(QString(""));
    QTest::newRow("date") << "BirthDate" << QVariant(QString(""));
    QTest::newRow("timestamp") << "AdmitDate" << QVariant(QString(""));
    QTest::newRow("amount") << "Amount" << QVariant(0);
    QTest::newRow("integer") << "Visits" << QVariant(0);
    QTest::newRow("boolean") << "Flag" << QVariant(0);
}

void DataAccessPgTest::readingGivesEmptyTextOrZeroForNull() {
    QFETCH(QString, column);
    QFETCH(QVariant, expected);
    datatest::PgYear year(kPatientSchema);
    datatest::patient::checkNullReadsAs(column, expected);
}

// Only the value stored on the server is checked here. Dates come back from the driver as dates
// and timestamps, so stored holds QDate and QDateTime values, and both sides are compared through
// toString.
void DataAccessPgTest::writingConvertsByColumnType_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored");  // invalid: Null
    QTest::newRow("empty number") << "Visits" << QVariant("") << QVariant();
    QTest::newRow("no number") << "Visits" << QVariant("abc") << QVariant(0);
    QTest::newRow("amount rounds") << "Amount" << QVariant(12.345) << QVariant(12.35);
    QTest::newRow("31 Feb") << "BirthDate" << QVariant("31/02/2567") << QVariant();
    QTest::newRow("short date BE")
        << "BirthDate" << QVariant("15/03/2567") << QVariant(QDate(2024, 3, 15));
    QTest::newRow("date and time") << "AdmitDate" << QVariant("15/03/2567 10:30")
                                   << QVariant(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    QTest::newRow("1 is false") << "Flag" << QVariant(1) << QVariant(false);
    QTest::newRow("-1 is true") << "Flag" << QVariant(-1) << QVariant(true);
    // As on SQLite, empty text is stored as NULL.
    QTest::newRow("empty text") << "FullName" << QVariant("") << QVariant();
    QTest::newRow("thai text") << "FullName" << QVariant("นางสาว ทดสอบ")
                               << QVariant("นางสาว ทดสอบ");
}

// With the flag left on by init, '15/03/2567' must land on the server as 2024-03-15, and
// '31/02/2567' as NULL.
void DataAccessPgTest::writingConvertsByColumnType() {
    QFETCH(QString, column);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    datatest::PgYear year(kPatientSchema);
    writeNew("2", column, input);
    const QVariant inServer =
        peekOne(DataConnection(), "SELECT " + column + " FROM Patient WHERE IDCardNumber = '2'");
    if (!stored.isValid()) {
        QVERIFY2(inServer.isNull(), qPrintable(inServer.toString()));
    } else {
        QCOMPARE(inServer.toString(), stored.toString());
    }
}

void DataAccessPgTest::textKeepsToItsColumn() {
    datatest::PgYear year(kPatientSchema);
    datatest::patient::checkTextKeepsToItsColumn();
}

void DataAccessPgTest::hostileValuesRoundTripThroughEveryHelper() {
    datatest::PgYear year(kPatientSchema);
    datatest::patient::checkHostileValuesRoundTrip();
}

// For the types both suites share, the widths match: numeric(19,4) reports 14 like CURRENCY, and
// timestamp reports 10 like DATETIME.
void DataAccessPgTest::fieldTextLength_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::newRow("13-character text") << "IDCardNumber" << 13;
    QTest::newRow("amount") << "Amount" << 14;
    QTest::newRow("integer") << "Visits" << 10;
    QTest::newRow("small integer") << "Small" << 5;
    QTest::newRow("date") << "BirthDate" << 10;
    QTest::newRow("timestamp") << "AdmitDate" << 10;
    QTest::newRow("memo") << "Note" << kMemoTextLength;
    QTest::newRow("no field") << "" << 0;
}

void DataAccessPgTest::fieldTextLength() {
    QFETCH(QString, field);
    QFETCH(int, length);
    datatest::PgYear year(kPatientSchema);
    datatest::patient::checkFieldTextLength(field, length);
}

// With no matching row, CurrentRow becomes one empty string for each of the two selected columns.
// On a match the NULL Amount reads as 0.
void DataAccessPgTest::loadCurrentRowAndDeletes() {
    datatest::PgYear year(kPatientSchema);
    QVERIFY(!LoadCurrentRow("SELECT IDCardNumber, Amount FROM Patient WHERE IDCardNumber = ?",
                            {"none"}));
    QCOMPARE(state().CurrentRow, QVariantList({QString(), QString()}));
    QVERIFY(LoadCurrentRow("SELECT IDCardNumber, Amount FROM Patient WHERE IDCardNumber = ?",
                           {"1000000000001"}));
    QCOMPARE(state().CurrentRow, QVariantList({QString("1000000000001"), 0}));
    // Adding row '2' gives DeleteAllRows two rows to remove, and the count afterwards must be 0.
    writeNew("2", "Visits", 1);
    Recordset all;
    OpenRecordset(DataConnection(), all, "SELECT * FROM Patient");
    DeleteAllRows(all);
    QCOMPARE(peekOne(DataConnection(), "SELECT count(*) FROM Patient").toInt(), 0);
}

void DataAccessPgTest::heldRowIsErrorNumber3260_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("locking read")
        << "SELECT * FROM Patient WHERE IDCardNumber = ? FOR UPDATE NOWAIT";
    // PostgreSQL blocks a plain UPDATE on a held row instead of failing at once. This row passes
    // only if the data layer ends that wait with Locked.
    QTest::newRow("update after a short wait")
        << "UPDATE Patient SET Visits = 2 WHERE IDCardNumber = ?";
}

// Another session takes row locks on every Patient row with SELECT ... FOR UPDATE. Then, inside a
// write transaction, the statement must fail with DataErrorNumber::Locked. Once the other session
// releases, the same statement runs and the transaction commits.
void DataAccessPgTest::heldRowIsErrorNumber3260() {
    QFETCH(QString, statement);
    datatest::PgYear year(kPatientSchema);
    datatest::OtherUser other;
    other.holdWith({"SELECT * FROM Patient FOR UPDATE"});
    BeginWriteTransaction(DataConnection());
    try {
        ExecuteSql(DataConnection(), statement, {"1000000000001"});
        QFAIL("a held row was written");
    } catch (const DataError& error) {
        QCOMPARE(error.number(), DataErrorNumber::Locked);
    }
    other.release();
    // The transaction is still usable: the failed statement alone was undone.
    ExecuteSql(DataConnection(), statement, {"1000000000001"});
    CommitWriteTransaction(DataConnection());
}

// On PostgreSQL only the shared view check runs; there are no follow-up checks after it.
void DataAccessPgTest::views() {
    datatest::PgYear year(kPatientSchema);
    vxtest::PromptScript script;
    datatest::patient::checkViews(script);
}

// language selects the program's language, 1 and 0 matching the Thai and English row names.
// wrongPort uses port 1 so that nothing answers; otherwise the real server is reached with a user
// and password it refuses. said is a fragment the description must contain.
void DataAccessPgTest::unreachableServerIsToldInTheCurrentLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("wrongPort");
    QTest::addColumn<QString>("said");
    QTest::newRow("Thai, login refused") << 1 << false << "ติดต่อเครื่องแม่ข่ายฐานข้อมูล";
    QTest::newRow("English, nothing listening") << 0 << true << "could not be reached";
}

// The clerk learns which server, port, user and settings file to check, in
// the language of the program, not the driver's English.
void DataAccessPgTest::unreachableServerIsToldInTheCurrentLanguage() {
    QFETCH(int, language);
    QFETCH(bool, wrongPort);
    QFETCH(QString, said);
    state().LanguageFlag = language;
    const vxtest::PgServer pg = vxtest::pgServer();
    PgTarget target;
    target.host = pg.host;
    target.port = wrongPort ? 1 : pg.port;
    target.user = "clerk_of_nowhere";
    target.password = "wrong";
    target.database = pg.database;
    QString text;
    try {
        // Only the exception's text is kept. If no exception is thrown, text stays empty and the
        // first QVERIFY2 fails.
        OpenPgConnection("unreachable", target);
    } catch (const DataError& error) {
        text = error.description();
    }
    QVERIFY2(text.contains(said), qPrintable(text));
    // The port is looked for in decimal form, so the wrongPort row searches for '1'.
    for (const QString& part :
         {target.host, QString::number(target.port), target.user, SettingsFilePath()})
        QVERIFY2(text.contains(part), qPrintable(part));
    // A failed open must not leave the 'unreachable' connection name registered with QSqlDatabase.
    QVERIFY(!QSqlDatabase::contains("unreachable"));
}

// The first test succeeds without a box. After the password is changed, TestDataConnection must
// show one OK box with the same text in both language slots, answered with kResultOk. It must also
// run the end action once, close the connection and return false.
void DataAccessPgTest::testDataConnectionEndsWhenTheServerRefuses() {
    datatest::PgYear year(kPatientSchema);
    int ended = 0;
    SetProgramEndAction([&ended] { ++ended; });
    vxtest::PromptScript script;
    QVERIFY(TestDataConnection());
    script.message(kResultOk);
    // QSqlDatabase applies a new password only on the next open, so this check relies on
    // TestDataConnection connecting again instead of reusing the open session.
    DataConnection().setPassword("not the password");
    QVERIFY(!TestDataConnection());
    SetProgramEndAction({});
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(ended, 1);
    QVERIFY(!DataConnection().isOpen());
    QCOMPARE(script.last().boxKind, int(BoxOk));
    QVERIFY(!script.last().englishText.isEmpty());
    QCOMPARE(script.last().thaiText, script.last().englishText);
    // The real password from year.target() is put back so the connection settings are correct
    // again before the year is destroyed.
    DataConnection().setPassword(year.target().password);
}

void DataAccessPgTest::dialectExpressions() {
    datatest::PgYear year(kPatientSchema);
    datatest::checkDialectExpressions();
}

// On PostgreSQL the expected messages do not name the table, and the driver's text is matched by
// the fragment 'duplicate key value'.
void DataAccessPgTest::repeatedKeyIsToldFirst() {
    datatest::PgYear year(kPatientSchema);
    datatest::patient::checkRepeatedKeyIsToldFirst(
        "มีข้อมูลที่รหัสซ้ำกับข้อมูลที่มีอยู่แล้ว จึงบันทึกข้อมูลนี้ไม่ได้ "
        "กรุณาตรวจสอบว่าข้อมูลนี้ไม่ได้ถูกบันทึกหรือนำเข้าไว้แล้ว",
        "A row with the same key is stored already, so this one cannot be stored. Check that "
        "these data were not saved or imported before.",
        "duplicate key value");
}

QTEST_MAIN(DataAccessPgTest)
#include "tst_dataaccess_pg.moc"
