#include "core/data/dataaccess.h"
#include "core/ui/msgbox.h"
#include "datatestkit.h"
#include "support/promptscript.h"

#include <QTest>

using namespace vx;
using datatest::peek;
using datatest::peekOne;

namespace {

const QStringList kPatientSchema{
    "CREATE TABLE Patient (IDCardNumber varchar(13) PRIMARY KEY, FullName varchar(60), BirthDate "
    "date, "
    "AdmitDate timestamp, Amount numeric(19,4), Visits integer, Small smallint, Flag boolean, Note "
    "text, "
    "Point real)",
    "INSERT INTO Patient (IDCardNumber) VALUES ('1000000000001')"};

const QString kHostile[] = {
    "O'Brien",     "say \"hi\"",   "100% sure_", "สมชาย ใจดี", "'; DROP TABLE Patient; --",
    "back\\slash", "x' OR '1'='1", "$1 $$ ?"};

void writeNewPatient(const QString& id, const QString& column, const QVariant& value) {
    Recordset patient;
    OpenRecordset(DataConnection(), patient, "SELECT * FROM Patient WHERE IDCardNumber = ?", {id});
    patient.addNew();
    SetFieldValue(patient, "IDCardNumber", id);
    if (!column.isEmpty()) SetFieldValue(patient, column, value);
    patient.update();
}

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
    void fieldTextLength_data();
    void fieldTextLength();
    void loadCurrentRowAndDeletes();
    void heldRowIsErrorNumber3260_data();
    void heldRowIsErrorNumber3260();
    void views();
    void testDataConnectionEndsWhenTheServerRefuses();
    void dialectExpressions();
};

void DataAccessPgTest::initTestCase() {
    if (vxtest::pgAvailable()) return;
    if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
    QSKIP("no PostgreSQL test server (VEXMIR_PG_PORT unset)");
}

void DataAccessPgTest::init() {
    InitMessages();
    InitGlobals(kEditionAgency, QDir::tempPath());
    state().BuddhistEra = true;
}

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
    Recordset patient;
    QCOMPARE(OpenRecordset(DataConnection(), patient, "SELECT * FROM Patient"), 1);
    const QVariant value = GetFieldValue(patient, column);
    QCOMPARE(value.metaType(), expected.metaType());
    QCOMPARE(value, expected);
}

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
    QTest::newRow("empty text") << "FullName" << QVariant("") << QVariant();
    QTest::newRow("thai text") << "FullName" << QVariant("นางสาว ทดสอบ")
                               << QVariant("นางสาว ทดสอบ");
}

void DataAccessPgTest::writingConvertsByColumnType() {
    QFETCH(QString, column);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    datatest::PgYear year(kPatientSchema);
    writeNewPatient("2", column, input);
    const QVariant inServer =
        peekOne(DataConnection(), "SELECT " + column + " FROM Patient WHERE IDCardNumber = '2'");
    if (!stored.isValid()) {
        QVERIFY2(inServer.isNull(), qPrintable(inServer.toString()));
    } else {
        QCOMPARE(inServer.toString(), stored.toString());
    }
}

void DataAccessPgTest::hostileValuesRoundTripThroughEveryHelper() {
    datatest::PgYear year(kPatientSchema);
    for (const QString& value : kHostile) {
        writeNewPatient(value.left(13), "FullName", value);
        QVERIFY2(RecordExists("Patient", "FullName", value), qPrintable(value));
        QVERIFY(RecordExists("Patient", "IDCardNumber", value.left(13), "FullName = ?", {value}));
        QVERIFY(!RecordExists("Patient", "FullName", value + "%"));
        QVERIFY(LoadCurrentRow("SELECT FullName FROM Patient WHERE IDCardNumber = ?",
                               {value.left(13)}));
        QCOMPARE(state().CurrentRow.value(0).toString(), value);
        Recordset patient;
        OpenRecordset(DataConnection(), patient, "SELECT * FROM Patient WHERE FullName = ?",
                      {value});
        QCOMPARE(patient.recordCount(), 1);
        SetFieldValue(patient, "Note", value + value);
        patient.update();
        QCOMPARE(peekOne(DataConnection(), "SELECT Note FROM Patient WHERE FullName = ?", {value})
                     .toString(),
                 value + value);
    }
    for (const QString& value : kHostile)
        DeleteQueryRows("SELECT * FROM Patient WHERE FullName = ?", {value});
    QCOMPARE(peekOne(DataConnection(), "SELECT count(*) FROM Patient").toInt(), 1);
}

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
    Recordset patient;
    OpenRecordset(DataConnection(), patient, "SELECT * FROM Patient WHERE 1=2");
    QCOMPARE(FieldTextLength(patient, field), length);
}

void DataAccessPgTest::loadCurrentRowAndDeletes() {
    datatest::PgYear year(kPatientSchema);
    QVERIFY(!LoadCurrentRow("SELECT IDCardNumber, Amount FROM Patient WHERE IDCardNumber = ?",
                            {"none"}));
    QCOMPARE(state().CurrentRow, QVariantList({QString(), QString()}));
    QVERIFY(LoadCurrentRow("SELECT IDCardNumber, Amount FROM Patient WHERE IDCardNumber = ?",
                           {"1000000000001"}));
    QCOMPARE(state().CurrentRow, QVariantList({QString("1000000000001"), 0}));
    writeNewPatient("2", "Visits", 1);
    Recordset all;
    OpenRecordset(DataConnection(), all, "SELECT * FROM Patient");
    DeleteAllRows(all);
    QCOMPARE(peekOne(DataConnection(), "SELECT count(*) FROM Patient").toInt(), 0);
}

void DataAccessPgTest::heldRowIsErrorNumber3260_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("locking read")
        << "SELECT * FROM Patient WHERE IDCardNumber = ? FOR UPDATE NOWAIT";
    QTest::newRow("update after a short wait")
        << "UPDATE Patient SET Visits = 2 WHERE IDCardNumber = ?";
}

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

void DataAccessPgTest::views() {
    datatest::PgYear year(kPatientSchema);
    vxtest::PromptScript script;
    script.box("Ok");
    QVERIFY(!ViewExists(DataConnection(), "vwNames"));
    QVERIFY(
        CreateView(DataConnection(), "vwNames", "SELECT FullName FROM Patient WHERE Visits > 0"));
    QVERIFY(ViewExists(DataConnection(), "VWNAMES"));
    QVERIFY(!CreateView(DataConnection(), "vwNames", "SELECT 1"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("vwNames"));
    QVERIFY2(script.last().text.startsWith("Unexpected error - -2147217900\r\n\r\n"),
             qPrintable(script.last().text));
}

void DataAccessPgTest::testDataConnectionEndsWhenTheServerRefuses() {
    datatest::PgYear year(kPatientSchema);
    int ended = 0;
    SetProgramEndAction([&ended] { ++ended; });
    vxtest::PromptScript script;
    QVERIFY(TestDataConnection());
    script.message(kResultOk);
    DataConnection().setPassword("not the password");
    QVERIFY(!TestDataConnection());
    SetProgramEndAction({});
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(ended, 1);
    QVERIFY(!DataConnection().isOpen());
    QCOMPARE(script.last().boxKind, int(BoxOk));
    QVERIFY(!script.last().englishText.isEmpty());
    QCOMPARE(script.last().thaiText, script.last().englishText);
    DataConnection().setPassword(year.target().password);
}

void DataAccessPgTest::dialectExpressions() {
    datatest::PgYear year(kPatientSchema);
    datatest::checkDialectExpressions();
}

QTEST_MAIN(DataAccessPgTest)
#include "tst_dataaccess_pg.moc"
