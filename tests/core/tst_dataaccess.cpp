/*
 * Exercises the data-access layer against a SQLite database that each test builds from
 * kPatientSchema through a local datatest::SqliteYear, reaching it through DataConnection().
 * Values go in through writeNew, SetFieldValue and recordset updates. They are checked two ways:
 * raw, with peek and peekOne, and converted, with OpenRecordset, GetFieldValue, LoadCurrentRow and
 * FieldTextLength. Failures surface as DataError exceptions carrying a DataErrorNumber. init runs
 * before every test function and data row, so each starts with fresh messages and globals and with
 * BuddhistEra on. The shared datatest::patient checks called here also run in the PostgreSQL
 * suite, holding both backends to the same reading and writing rules.
 */
#include "core/data/dataaccess.h"
#include "core/data/sqldialect.h"
#include "core/ui/msgbox.h"
#include "datatestkit.h"
#include "support/promptscript.h"

#include <QTest>

using namespace vx;
using datatest::peek;
using datatest::peekOne;
using datatest::patient::writeNew;

namespace {

// Patient has one column of each type the converters treat differently. Loose has no primary key,
// so an update has to find its row by the values it was read with. The seeded row sets only the
// key, leaving FullName and every other column NULL for the null-reading and LoadCurrentRow
// checks.
const QStringList kPatientSchema{
    "CREATE TABLE Patient (IDCardNumber VARCHAR(13) PRIMARY KEY, FullName VARCHAR(60), BirthDate "
    "DATE, "
    "AdmitDate DATETIME, Amount CURRENCY, Visits INTEGER, Small SMALLINT, Flag BOOLEAN, Level "
    "TINYINT, "
    "Note TEXT, Point REAL)",
    "CREATE TABLE Loose (Code VARCHAR(5), Name VARCHAR(20))",
    "INSERT INTO Patient (IDCardNumber, FullName) VALUES ('1000000000001', NULL)"};

}  // namespace

class DataAccessTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readingGivesEmptyTextOrZeroForNull_data();
    void readingGivesEmptyTextOrZeroForNull();
    void writingConvertsByColumnType_data();
    void writingConvertsByColumnType();
    void loadCurrentRowWithoutRowGivesEmptyTexts();
    void hostileValuesRoundTripThroughEveryHelper();
    void textKeepsToItsColumn();
    void fieldTextLength_data();
    void fieldTextLength();
    void columnFactsProviderComesFirst();
    void updateWritesOnlyTheRowByItsKey();
    void deleteAllRows();
    void missingFieldOrRowIsAnError();
    void repeatedKeyIsToldFirst();
    void damagedFileGivesErrorNumber3000_data();
    void damagedFileGivesErrorNumber3000();
    void views();
    void testDataConnectionEndsWhenTheYearIsGone();
    void dialectFragmentsRun();
};

// Because this runs before each data row, a row that sets BuddhistEra false cannot carry that into
// the next row.
void DataAccessTest::init() {
    InitMessages();
    InitGlobals(kEditionNetwork, QDir::tempPath());
    state().BuddhistEra = true;
}

// Every column named here is NULL in the seeded row. Text, date, date-time and memo columns are
// expected to read as an empty string, and amount, integer and boolean columns as 0.
void DataAccessTest::readingGivesEmptyTextOrZeroForNull_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("text") << "FullName" << QVariant(QString(""));
    QTest::newRow("date") << "BirthDate" << QVariant(QString(""));
    QTest::newRow("date-time") << "AdmitDate" << QVariant(QString(""));
    QTest::newRow("amount") << "Amount" << QVariant(0);
    QTest::newRow("integer") << "Visits" << QVariant(0);
    QTest::newRow("boolean") << "Flag" << QVariant(0);
    QTest::newRow("memo") << "Note" << QVariant(QString(""));
}

void DataAccessTest::readingGivesEmptyTextOrZeroForNull() {
    QFETCH(QString, column);
    QFETCH(QVariant, expected);
    datatest::SqliteYear year(kPatientSchema);
    datatest::patient::checkNullReadsAs(column, expected);
}

// stored is what raw SQL finds after writeNew, with an invalid QVariant meaning NULL. readBack is
// what GetFieldValue returns for the same row. A row can therefore show NULL in the file while
// empty text or 0 comes back. For example, '15/03/2567' with buddhistEra true is stored as
// 2024-03-15: 2567 − 2024 = 543 years earlier.
void DataAccessTest::writingConvertsByColumnType_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("buddhistEra");
    QTest::addColumn<QVariant>("stored");  // invalid: Null
    QTest::addColumn<QVariant>("readBack");
    QTest::newRow("empty number") << "Visits" << QVariant("") << true << QVariant() << QVariant(0);
    QTest::newRow("no number") << "Visits" << QVariant("abc") << true << QVariant(0) << QVariant(0);
    QTest::newRow("number text") << "Visits" << QVariant(" 12 ") << true << QVariant(12)
                                 << QVariant(12);
    QTest::newRow("amount rounds")
        << "Amount" << QVariant(12.345) << true << QVariant(12.35) << QVariant(12.35);
    QTest::newRow("amount grouped text")
        << "Amount" << QVariant("1,234.567") << true << QVariant(1234.57) << QVariant(1234.57);
    // Rounding to two places goes away from zero at the half, so -0.125 becomes -0.13 and not
    // -0.12.
    QTest::newRow("amount negative half")
        << "Amount" << QVariant(-0.125) << true << QVariant(-0.13) << QVariant(-0.13);
    // There is no 31 February, so the value is stored as NULL and reads back as empty text instead
    // of rolling over into March.
    QTest::newRow("31 Feb") << "BirthDate" << QVariant("31/02/2567") << true << QVariant()
                            << QVariant("");
    QTest::newRow("short date BE") << "BirthDate" << QVariant("15/03/2567") << true
                                   << QVariant("2024-03-15") << QVariant(QDate(2024, 3, 15));
    QTest::newRow("short date AD") << "BirthDate" << QVariant("15/03/2024") << false
                                   << QVariant("2024-03-15") << QVariant(QDate(2024, 3, 15));
    // Even with the Buddhist-era setting off, a year of 2548 is taken as Buddhist and stored as
    // 2005.
    QTest::newRow("Buddhist year on a Gregorian system")
        << "BirthDate" << QVariant("15/03/2548") << false << QVariant("2005-03-15")
        << QVariant(QDate(2005, 3, 15));
    QTest::newRow("date value") << "BirthDate" << QVariant(QDate(2024, 2, 29)) << true
                                << QVariant("2024-02-29") << QVariant(QDate(2024, 2, 29));
    QTest::newRow("no date") << "BirthDate" << QVariant("soon") << true << QVariant()
                             << QVariant("");
    QTest::newRow("date and time")
        << "AdmitDate" << QVariant("15/03/2567 10:30") << true << QVariant("2024-03-15 10:30:00")
        << QVariant(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    // For boolean columns only -1 and true store 1. Both 1 and the text 'yes' store 0.
    QTest::newRow("1 is false") << "Flag" << QVariant(1) << true << QVariant(0) << QVariant(false);
    QTest::newRow("-1 is true") << "Flag" << QVariant(-1) << true << QVariant(1) << QVariant(true);
    QTest::newRow("true") << "Flag" << QVariant(true) << true << QVariant(1) << QVariant(true);
    QTest::newRow("text is false")
        << "Flag" << QVariant("yes") << true << QVariant(0) << QVariant(false);
    // Empty text is stored as NULL, yet it reads back as an empty string.
    QTest::newRow("empty text") << "FullName" << QVariant("") << true << QVariant() << QVariant("");
    QTest::newRow("number as text")
        << "FullName" << QVariant(42) << true << QVariant("42") << QVariant("42");
    QTest::newRow("thai text") << "FullName" << QVariant("นางสาว ทดสอบ") << true
                               << QVariant("นางสาว ทดสอบ") << QVariant("นางสาว ทดสอบ");
}

// The era flag is set before writeNew so that date conversion uses it. The new row's key is '2',
// which keeps it apart from the seeded row.
void DataAccessTest::writingConvertsByColumnType() {
    QFETCH(QString, column);
    QFETCH(QVariant, input);
    QFETCH(bool, buddhistEra);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, readBack);
    state().BuddhistEra = buddhistEra;
    datatest::SqliteYear year(kPatientSchema);
    writeNew("2", column, input);

    const QVariant inFile =
        peekOne(DataConnection(), "SELECT " + column + " FROM Patient WHERE IDCardNumber = '2'");
    // The stored value is compared as text, so each data row only gives its printed form, such as
    // '2024-03-15 10:30:00'.
    if (!stored.isValid()) {
        QVERIFY2(inFile.isNull(), qPrintable(inFile.toString()));
    } else {
        QVERIFY(!inFile.isNull());
        QCOMPARE(inFile.toString(), stored.toString());
    }
    Recordset patient;
    OpenRecordset(DataConnection(), patient, "SELECT * FROM Patient WHERE IDCardNumber = ?", {"2"});
    QCOMPARE(GetFieldValue(patient, column), readBack);
}

// LoadCurrentRow fills state().CurrentRow. With no matching row it returns false and replaces the
// old {1, 2} with one empty string per selected column, three here. On a match, the NULL Amount
// becomes 0 and the NULL BirthDate an empty string, the same rules GetFieldValue follows.
void DataAccessTest::loadCurrentRowWithoutRowGivesEmptyTexts() {
    datatest::SqliteYear year(kPatientSchema);
    state().CurrentRow = {1, 2};
    QVERIFY(!LoadCurrentRow(
        "SELECT IDCardNumber, Amount, BirthDate FROM Patient WHERE IDCardNumber = ?", {"none"}));
    QCOMPARE(state().CurrentRow, QVariantList({QString(), QString(), QString()}));

    QVERIFY(
        LoadCurrentRow("SELECT IDCardNumber, Amount, BirthDate FROM Patient WHERE IDCardNumber = ?",
                       {"1000000000001"}));
    QCOMPARE(state().CurrentRow, QVariantList({QString("1000000000001"), 0, QString()}));
}

void DataAccessTest::textKeepsToItsColumn() {
    datatest::SqliteYear year(kPatientSchema);
    datatest::patient::checkTextKeepsToItsColumn();
}

void DataAccessTest::hostileValuesRoundTripThroughEveryHelper() {
    datatest::SqliteYear year(kPatientSchema);
    datatest::patient::checkHostileValuesRoundTrip();
}

// Numeric, date and boolean columns get fixed widths whatever their SQL declaration, and DATETIME
// gets the same 10 as DATE. Memo columns report kMemoTextLength, VARCHAR columns their declared
// size, and an empty field name gives 0.
void DataAccessTest::fieldTextLength_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("length");
    QTest::newRow("13-character text") << "IDCardNumber" << 13;
    QTest::newRow("60-character text") << "FullName" << 60;
    QTest::newRow("currency") << "Amount" << 14;
    QTest::newRow("integer") << "Visits" << 10;
    QTest::newRow("small integer") << "Small" << 5;
    QTest::newRow("date") << "BirthDate" << 10;
    QTest::newRow("date-time") << "AdmitDate" << 10;
    QTest::newRow("byte") << "Level" << 3;
    QTest::newRow("memo") << "Note" << kMemoTextLength;
    QTest::newRow("single") << "Point" << 14;
    QTest::newRow("boolean") << "Flag" << 14;
    QTest::newRow("no field") << "" << 0;
}

void DataAccessTest::fieldTextLength() {
    QFETCH(QString, field);
    QFETCH(int, length);
    datatest::SqliteYear year(kPatientSchema);
    datatest::patient::checkFieldTextLength(field, length);
}

// A provider set with SetColumnFactsProvider is asked before the schema. It matches table and
// column without regard to case and claims Note as 200-character text, so FieldTextLength("NOTE")
// gives 200. For FullName the provider returns nullopt, so the declared 60 is used.
void DataAccessTest::columnFactsProviderComesFirst() {
    datatest::SqliteYear year(kPatientSchema);
    SetColumnFactsProvider(
        [](const QString& table, const QString& column) -> std::optional<ColumnFacts> {
            if (table.compare("patient", Qt::CaseInsensitive) == 0 &&
                column.compare("note", Qt::CaseInsensitive) == 0)
                return ColumnFacts{ColumnClass::Text, 200, true};
            return std::nullopt;
        });
    Recordset patient;
    // WHERE 1=2 opens the recordset with no rows, because only the column facts are needed.
    OpenRecordset(DataConnection(), patient, "SELECT * FROM Patient WHERE 1=2");
    const int note = FieldTextLength(patient, "NOTE");
    const int name = FieldTextLength(patient, "fullname");
    // The provider is cleared before the comparisons, because a failing QCOMPARE returns at once
    // and would otherwise leave it set for later tests.
    SetColumnFactsProvider({});
    QCOMPARE(note, 200);
    QCOMPARE(name, 60);
}

// Editing the last row by key order, '2', and calling update must write only that row, found by
// its primary key. The seeded row keeps its NULL name.
void DataAccessTest::updateWritesOnlyTheRowByItsKey() {
    datatest::SqliteYear year(kPatientSchema);
    writeNew("2", "FullName", "two");
    Recordset patient;
    OpenRecordset(DataConnection(), patient, "SELECT * FROM Patient ORDER BY IDCardNumber");
    patient.moveLast();
    SetFieldValue(patient, "FullName", "changed");
    patient.update();
    QCOMPARE(
        peek(DataConnection(), "SELECT IDCardNumber, FullName FROM Patient ORDER BY IDCardNumber"),
        (QList<QVariantList>{{"1000000000001", QVariant()}, {"2", "changed"}}));

    // A table without a key is updated by the values of the row as it was read.
    datatest::run(DataConnection(), "INSERT INTO Loose VALUES ('A', 'one'), ('B', NULL)");
    Recordset loose;
    OpenRecordset(DataConnection(), loose, "SELECT * FROM Loose WHERE Code = ?", {"B"});
    SetFieldValue(loose, "Name", "two");
    loose.update();
    // Row B's old Name was NULL, so the match has to treat NULL as equal to NULL. Row A, whose
    // Name differs, stays 'one'.
    QCOMPARE(peek(DataConnection(), "SELECT Code, Name FROM Loose ORDER BY Code"),
             (QList<QVariantList>{{"A", "one"}, {"B", "two"}}));
}

// DeleteAllRows on a recordset with no rows must simply return. On the two-row recordset it
// removes both rows and leaves it at eof, and it does not touch the seeded row that the query
// excluded.
void DataAccessTest::deleteAllRows() {
    datatest::SqliteYear year(kPatientSchema);
    Recordset none;
    OpenRecordset(DataConnection(), none, "SELECT * FROM Patient WHERE IDCardNumber = ?",
                  {"nobody"});
    DeleteAllRows(none);
    writeNew("2", "FullName", "two");
    writeNew("3", "FullName", "three");
    Recordset some;
    // OpenRecordset returns the number of rows it read: 2, the rows written as '2' and '3'.
    QCOMPARE(OpenRecordset(DataConnection(), some, "SELECT * FROM Patient WHERE IDCardNumber <> ?",
                           {"1000000000001"}),
             2);
    DeleteAllRows(some);
    QVERIFY(some.eof());
    QCOMPARE(peek(DataConnection(), "SELECT IDCardNumber FROM Patient"),
             (QList<QVariantList>{{"1000000000001"}}));
}

// An unknown field name gives ItemNotFound. Reading after the cursor has passed the last row gives
// NoCurrentRow. A query on an unknown table gives ProviderFailed.
void DataAccessTest::missingFieldOrRowIsAnError() {
    datatest::SqliteYear year(kPatientSchema);
    Recordset patient;
    OpenRecordset(DataConnection(), patient, "SELECT * FROM Patient");
    try {
        GetFieldValue(patient, "NoSuchField");
        QFAIL("a missing field was read");
    } catch (const DataError& error) {
        QCOMPARE(error.number(), DataErrorNumber::ItemNotFound);
    }
    // The table holds only the seeded row, so a single moveNext passes the end.
    patient.moveNext();
    try {
        GetFieldValue(patient, 0);
        QFAIL("a value was read past the last row");
    } catch (const DataError& error) {
        QCOMPARE(error.number(), DataErrorNumber::NoCurrentRow);
    }
    try {
        OpenRecordset(DataConnection(), patient, "SELECT * FROM Nowhere");
        QFAIL("a missing table was read");
    } catch (const DataError& error) {
        QCOMPARE(error.number(), DataErrorNumber::ProviderFailed);
    }
}

void DataAccessTest::damagedFileGivesErrorNumber3000_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("number");
    QTest::newRow("not a database") << "garbage file" << int(DataErrorNumber::Damaged);
    QTest::newRow("damaged pages") << "garbage pages" << int(DataErrorNumber::Damaged);
    QTest::newRow("missing") << "missing" << int(DataErrorNumber::FileNotFound);
}

// A real file is built and copied out, then either removed or overwritten, and opening the copy
// must raise the expected DataErrorNumber with a non-empty message. For a missing file, the
// description must quote the full path.
void DataAccessTest::damagedFileGivesErrorNumber3000() {
    QFETCH(QString, damage);
    QFETCH(int, number);
    QTemporaryDir keep;
    const QString path = keep.filePath("damaged.mdb");
    {
        datatest::SqliteYear year(kPatientSchema);
        // 300 rows of 200 characters come to at least 60,000 bytes of notes, so the file runs well
        // past byte 4096 and the 'garbage pages' case has pages left to overwrite.
        for (int i = 0; i < 300; ++i)
            writeNew(QString::number(i), "Note", QString(200, QChar('n')));
        // The copy is taken inside the block while the year still exists, because the year's path
        // is only reachable through it.
        QFile::copy(year.path(), path);
    }
    QFile file(path);
    if (damage == "missing") {
        file.remove();
    } else {
        QVERIFY(file.open(QIODevice::ReadWrite));
        // 'garbage file' overwrites from byte 0, and 'garbage pages' from 4096, keeping the first
        // 4096 bytes as they were. Either way every byte from there to the end becomes 0x5a.
        const qint64 from = damage == "garbage file" ? 0 : 4096;
        file.seek(from);
        file.write(QByteArray(int(file.size() - from), '\x5a'));
        file.close();
    }
    // Opening alone may not notice damage past the first pages. The query over max(Note) reads
    // every row, so the error may come from either call.
    try {
        OpenSqliteConnection(kDataConnection, path);
        LoadCurrentRow("SELECT count(*), max(Note) FROM Patient");
        CloseConnection(kDataConnection);
        QFAIL("a damaged file was read without an error");
    } catch (const DataError& error) {
        // The connection is closed before the comparisons, so a failing check does not leave
        // kDataConnection open on the damaged copy for the next data row.
        CloseConnection(kDataConnection);
        QCOMPARE(error.number(), number);
        QVERIFY(!error.messageText().isEmpty());
        if (damage == "missing")
            QCOMPARE(error.description(),
                     "ไม่พบไฟล์ '" + path + "' กรุณาตรวจสอบชื่อไฟล์และโฟลเดอร์ แล้วลองอีกครั้ง");
    }
}

void DataAccessTest::views() {
    datatest::SqliteYear year(kPatientSchema);
    vxtest::PromptScript script;
    datatest::patient::checkViews(script);
    // When checkViews has already recorded a failure, this return skips the follow-up checks that
    // depend on it.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(script.last().icon, QString("warning"));
    QCOMPARE(
        peekOne(DataConnection(), "SELECT count(*) FROM sqlite_master WHERE type = 'view'").toInt(),
        1);
}

// TestDataConnection first succeeds without showing any box. After the file is renamed away it
// must show one OK box, answered '1', whose text contains the path and is the same in both
// language slots. It must also run the program-end action once, close the connection and return
// false. The rename at the end puts the file back at year.path().
void DataAccessTest::testDataConnectionEndsWhenTheYearIsGone() {
    datatest::SqliteYear year(kPatientSchema);
    int ended = 0;
    SetProgramEndAction([&ended] { ++ended; });
    vxtest::PromptScript script;
    QVERIFY(TestDataConnection());
    QVERIFY(script.finished());

    script.message("1");
    QFile::rename(year.path(), year.path() + ".moved");
    QVERIFY(!TestDataConnection());
    // The end action captures the local ended by reference, so it is cleared here rather than left
    // to outlive this function.
    SetProgramEndAction({});
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(ended, 1);
    QVERIFY(!DataConnection().isOpen());
    const PromptRequest& shown = script.last();
    QCOMPARE(shown.boxKind, int(BoxOk));
    QCOMPARE(shown.caption, QString("MESSAGE"));
    QVERIFY(shown.englishText.contains(year.path()));
    QCOMPARE(shown.thaiText, shown.englishText);
    QFile::rename(year.path() + ".moved", year.path());
}

// The SqlDialect fragments are joined into one statement that must run on SQLite. concat treats
// both the NULL literal and the NULL FullName as empty, leaving 'a'. nullValue gives 'none'. The
// date literal compares greater than '2024-01-01', so the seeded row passes the filter. limit(1)
// closes the statement.
void DataAccessTest::dialectFragmentsRun() {
    datatest::SqliteYear year(kPatientSchema);
    const SqlDialect dialect(DataConnection());
    const QString sql = "SELECT " + dialect.concat({"'a'", "NULL", "FullName"}) + ", " +
                        dialect.nullValue("FullName", "'none'") + " FROM Patient WHERE " +
                        dialect.dateLiteral(QDate(2024, 1, 2)) + " > '2024-01-01'" +
                        dialect.limit(1);
    QCOMPARE(peek(DataConnection(), sql), (QList<QVariantList>{{"a", "none"}}));
    datatest::checkDialectExpressions();
}

// On SQLite the expected Thai and English duplicate-key messages name the Patient table. They are
// passed with the raw constraint text SQLite reports for the repeated IDCardNumber.
void DataAccessTest::repeatedKeyIsToldFirst() {
    datatest::SqliteYear year(kPatientSchema);
    datatest::patient::checkRepeatedKeyIsToldFirst(
        "ตาราง Patient มีข้อมูลที่รหัสซ้ำกับข้อมูลที่มีอยู่แล้ว จึงบันทึกข้อมูลนี้ไม่ได้ "
        "กรุณาตรวจสอบว่าข้อมูลนี้ไม่ได้ถูกบันทึกหรือนำเข้าไว้แล้ว",
        "Table Patient holds a row with the same key already, so this one cannot be stored. "
        "Check that these data were not saved or imported before.",
        "UNIQUE constraint failed: Patient.IDCardNumber");
}

QTEST_MAIN(DataAccessTest)
#include "tst_dataaccess.moc"
