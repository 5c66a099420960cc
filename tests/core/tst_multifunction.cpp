/*
 * Tests MultiFunction, which formats or checks a QVariant according to a keyword, for example
 * grouping a number into currency text or reading a typed date. Each data function adds rows of
 * keyword, input and expected result, and checkRow compares the result's type, value and string
 * form. Before each test, init sets Common Era and a fixed today of 15 June 2024, so results never
 * depend on the real clock or on an earlier row. Rows that carry an era column set BuddhistEra
 * themselves through checkRowInEra. Unknown keywords are tested under a PromptScript because they
 * raise a message box.
 */
#include "core/state/sharedstate.h"
#include "core/values/multifunction.h"
#include "support/promptscript.h"

#include <QTest>

using namespace vx;

namespace {

// A value of no type at all, as a database null reaches the formatter.
const QVariant kNull;

}  // namespace

class MultiFunctionTest : public QObject {
    Q_OBJECT
private slots:
    // The era is reset each time because checkRowInEra leaves BuddhistEra at the last row's value.
    void init() {
        state().BuddhistEra = false;
        state().Today = QDate(2024, 6, 15);
    }

    void textKeywords_data();
    void textKeywords();
    void numberKeywords_data();
    void numberKeywords();
    void dateKeywords_data();
    void dateKeywords();
    void timeKeywords_data();
    void timeKeywords();
    void testKeywords_data();
    void testKeywords();
    void keywordsMatchInAnyCase_data();
    void keywordsMatchInAnyCase();
    void unknownKeywordShowsTheMessage();
};

namespace {

// These are the three columns checkRow fetches, and QFETCH fails unless each data function adds
// them with these names and types.
void addColumns() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
}

// The era column comes first, so rows of these tests start with the bool.
void addColumnsWithEra() {
    QTest::addColumn<bool>("buddhist");
    addColumns();
}

// Checks the current data row: keyword applied to value gives expected.
void checkRow() {
    QFETCH(QString, keyword);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    const QVariant result = MultiFunction(keyword, value);
    // Types must match exactly; for example INTEGER must give the double 13.0, not the text "13".
    QCOMPARE(result.typeId(), expected.typeId());
    QCOMPARE(result, expected);
    // What a field shows after it is left.
    QCOMPARE(result.toString(), expected.toString());
}

// The era stays as set here until the next init.
void checkRowInEra() {
    QFETCH(bool, buddhist);
    state().BuddhistEra = buddhist;
    checkRow();
}

}  // namespace

// TRIMCAPS trims both ends and upper-cases Latin letters beside Thai ones; TRIM and UPPER each do
// one of those steps. NONE returns the value with its type unchanged, while TRIM turns a number or
// null into text.
void MultiFunctionTest::textKeywords_data() {
    addColumns();
    QTest::newRow("TRIMCAPS") << "TRIMCAPS" << QVariant("  ab cd  ") << QVariant("AB CD");
    QTest::newRow("TRIMCAPS Thai") << "TRIMCAPS" << QVariant(" นาย a ") << QVariant("นาย A");
    QTest::newRow("TRIM keeps case") << "TRIM" << QVariant("  ab Cd  ") << QVariant("ab Cd");
    QTest::newRow("TRIM number") << "TRIM" << QVariant(12.5) << QVariant("12.5");
    QTest::newRow("TRIM null") << "TRIM" << kNull << QVariant("");
    QTest::newRow("UPPER keeps blanks") << "UPPER" << QVariant(" ab ") << QVariant(" AB ");
    QTest::newRow("NONE text") << "NONE" << QVariant(" x ") << QVariant(" x ");
    QTest::newRow("NONE number") << "NONE" << QVariant(7) << QVariant(7);
}

void MultiFunctionTest::textKeywords() {
    checkRow();
}

// NUMBERIC yields grouped whole-number text, rounding halves away from zero (-5.5 gives "-6"), and
// "0" when there are no digits. INTEGER and REAL return doubles, and the CURRENCY keywords return
// grouped text with 2, 3 or 4 decimals.
void MultiFunctionTest::numberKeywords_data() {
    addColumns();
    // A null QString, used both as blank input and as the blank result of INTEGER2.
    const QVariant empty{QString()};
    QTest::newRow("NUMBERIC rounds") << "NUMBERIC" << QVariant(1234.5) << QVariant("1,235");
    QTest::newRow("NUMBERIC separators") << "NUMBERIC" << QVariant("1,234") << QVariant("1,234");
    QTest::newRow("NUMBERIC no digits") << "NUMBERIC" << QVariant("abc") << QVariant("0");
    QTest::newRow("NUMBERIC negative half") << "NUMBERIC" << QVariant(-5.5) << QVariant("-6");
    QTest::newRow("NUMBERIC empty") << "NUMBERIC" << empty << QVariant("0");
    QTest::newRow("NUMBERIC leading number") << "NUMBERIC" << QVariant("12 pcs") << QVariant("12");
    // INTEGER rounds to a double, and reads grouped text such as "1,000.4" as 1000.0.
    QTest::newRow("INTEGER") << "INTEGER" << QVariant(12.7) << QVariant(13.0);
    QTest::newRow("INTEGER text") << "INTEGER" << QVariant("1,000.4") << QVariant(1000.0);
    QTest::newRow("INTEGER empty") << "INTEGER" << empty << QVariant(0.0);
    QTest::newRow("INTEGER small negative") << "INTEGER" << QVariant(-0.4) << QVariant(0.0);
    QTest::newRow("INTEGER negative zero text") << "INTEGER" << QVariant("-0 kg") << QVariant(0.0);
    // INTEGER2 blanks a value that rounds to zero, so 0.4 gives an empty string instead of 0.0.
    QTest::newRow("INTEGER2 zero") << "INTEGER2" << QVariant(0.4) << empty;
    QTest::newRow("INTEGER2 seven") << "INTEGER2" << QVariant(7) << QVariant(7.0);
    QTest::newRow("INTEGER2 empty") << "INTEGER2" << empty << empty;
    QTest::newRow("REAL") << "REAL" << QVariant("1,234.567") << QVariant(1234.57);
    // Expected to be 1.01, although the double nearest 1.005 lies slightly below the halfway
    // point.
    QTest::newRow("REAL half") << "REAL" << QVariant(1.005) << QVariant(1.01);
    QTest::newRow("REAL empty") << "REAL" << empty << QVariant(0.0);
    QTest::newRow("CURRENCY") << "CURRENCY" << QVariant(1234.567) << QVariant("1,234.57");
    QTest::newRow("CURRENCY empty") << "CURRENCY" << empty << QVariant("0.00");
    QTest::newRow("CURRENCY text") << "CURRENCY" << QVariant("1,000") << QVariant("1,000.00");
    QTest::newRow("CURRENCY negative") << "CURRENCY" << QVariant(-5) << QVariant("-5.00");
    QTest::newRow("CURRENCY3") << "CURRENCY3" << QVariant(2) << QVariant("2.000");
    QTest::newRow("CURRENCY3 rounds")
        << "CURRENCY3" << QVariant("1234.5675") << QVariant("1,234.568");
    QTest::newRow("CURRENCY3 empty") << "CURRENCY3" << empty << QVariant("0.000");
    QTest::newRow("CURRENCY4") << "CURRENCY4" << QVariant(1234.5) << QVariant("1,234.5000");
    // PERCENT gives 0.0 outside 0 to 100, yet 100.004 is kept as 100.0 after rounding to two
    // places.
    QTest::newRow("PERCENT above 100") << "PERCENT" << QVariant(150) << QVariant(0.0);
    QTest::newRow("PERCENT negative") << "PERCENT" << QVariant(-3) << QVariant(0.0);
    QTest::newRow("PERCENT") << "PERCENT" << QVariant(12.3) << QVariant(12.3);
    QTest::newRow("PERCENT 100") << "PERCENT" << QVariant("100") << QVariant(100.0);
    QTest::newRow("PERCENT just above") << "PERCENT" << QVariant(100.004) << QVariant(100.0);
    // Rounding to two places: "33.335" gives 33.34.
    QTest::newRow("PERCENT rounded") << "PERCENT" << QVariant("33.335") << QVariant(33.34);
}

void MultiFunctionTest::numberKeywords() {
    checkRow();
}

// Every date row runs in both eras, with the same day written with year 2005 in CE and 2548 in BE,
// 543 apart.
void MultiFunctionTest::dateKeywords_data() {
    addColumnsWithEra();
    const QVariant empty{QString()};
    const QVariant march17(QDateTime(QDate(2005, 3, 17), QTime(10, 30)));
    for (bool be : {false, true}) {
        const QByteArray era = be ? "BE" : "CE";
        const QString year = be ? "2548" : "2005";
        // DATE and TEDATE get identical rows, so they must behave alike.
        for (const char* keyword : {"DATE", "TEDATE"}) {
            QTest::addRow("%s %s date-time", era.data(), keyword)
                << be << keyword << march17 << QVariant("17/03/" + year);
            QTest::addRow("%s %s typed", era.data(), keyword)
                << be << keyword << QVariant("7/3/" + year) << QVariant("07/03/" + year);
            QTest::addRow("%s %s not a date", era.data(), keyword)
                << be << keyword << QVariant("7/3") << empty;
            // 31 April does not exist and gives an empty result instead of rolling over.
            QTest::addRow("%s %s impossible day", era.data(), keyword)
                << be << keyword << QVariant("31/04/" + year) << empty;
            QTest::addRow("%s %s null", era.data(), keyword) << be << keyword << kNull << empty;
        }
        // MONTH keeps only the zero-padded month and the year, as in "03/2005".
        QTest::addRow("%s MONTH of a March date", era.data())
            << be << "MONTH" << march17 << QVariant("03/" + year);
        QTest::addRow("%s MONTH of month and year", era.data())
            << be << "MONTH" << QVariant("3/" + year) << QVariant("03/" + year);
        QTest::addRow("%s MONTH of a typed date", era.data())
            << be << "MONTH" << QVariant("31/03/" + year) << QVariant("03/" + year);
        // Month 13 is rejected with an empty result.
        QTest::addRow("%s MONTH not a date", era.data())
            << be << "MONTH" << QVariant("13/" + year) << empty;
    }
    // A year typed in the other era is read as that era's, never shifted twice.
    QTest::newRow("BE DATE of a CE year")
        << true << "DATE" << QVariant("7/3/2005") << QVariant("07/03/2548");
    QTest::newRow("CE DATE of a BE year")
        << false << "DATE" << QVariant("7/3/2548") << QVariant("07/03/2005");
}

void MultiFunctionTest::dateKeywords() {
    checkRowInEra();
}

// TIME gives "HH:mm:ss" text from a time, a date-time, a date (as midnight) or loosely typed text,
// and is empty for an hour like 25. HOURMIN gives a rounded two-digit hour, with "00" for empty
// input.
void MultiFunctionTest::timeKeywords_data() {
    addColumns();
    QTest::newRow("TIME of a time") << "TIME" << QVariant(QTime(13, 5)) << QVariant("13:05:00");
    QTest::newRow("TIME of a date-time")
        << "TIME" << QVariant(QDateTime(QDate(2005, 5, 12), QTime(7, 8, 9)))
        << QVariant("07:08:09");
    QTest::newRow("TIME of a short text") << "TIME" << QVariant("13:5") << QVariant("13:05:00");
    QTest::newRow("TIME of a typed time") << "TIME" << QVariant("9:05") << QVariant("09:05:00");
    QTest::newRow("TIME of a date")
        << "TIME" << QVariant(QDate(2005, 5, 12)) << QVariant("00:00:00");
    // The blank result is a null QString, so its type is still text.
    QTest::newRow("TIME not a time") << "TIME" << QVariant("25:00") << QVariant(QString());
    QTest::newRow("HOURMIN 7") << "HOURMIN" << QVariant(7) << QVariant("07");
    QTest::newRow("HOURMIN 12") << "HOURMIN" << QVariant(12) << QVariant("12");
    QTest::newRow("HOURMIN text") << "HOURMIN" << QVariant("9 hrs") << QVariant("09");
    QTest::newRow("HOURMIN empty") << "HOURMIN" << QVariant("") << QVariant("00");
    QTest::newRow("HOURMIN rounds") << "HOURMIN" << QVariant(7.5) << QVariant("08");
}

void MultiFunctionTest::timeKeywords() {
    checkRow();
}

void MultiFunctionTest::testKeywords_data() {
    addColumnsWithEra();
    // All these keywords return a bool.
    const QVariant yes(true);
    const QVariant no(false);
    QTest::newRow("NOTBLANK text") << false << "NOTBLANK" << QVariant(" a ") << yes;
    QTest::newRow("NOTBLANK blanks") << false << "NOTBLANK" << QVariant("   ") << no;
    QTest::newRow("NOTBLANK null") << false << "NOTBLANK" << kNull << no;
    QTest::newRow("NONZERO number") << false << "NONZERO" << QVariant(0.001) << yes;
    QTest::newRow("NONZERO zero") << false << "NONZERO" << QVariant(0) << no;
    QTest::newRow("NONZERO zero text") << false << "NONZERO" << QVariant("0.00") << no;
    QTest::newRow("NONZERO numeric text") << false << "NONZERO" << QVariant("1,234") << yes;
    QTest::newRow("NONZERO not a number") << false << "NONZERO" << QVariant("abc") << no;
    QTest::newRow("NONZERO empty") << false << "NONZERO" << QVariant("") << no;
    QTest::newRow("TRUE") << false << "TRUE" << QVariant("anything") << yes;
    // TRUE ignores its input, even null.
    QTest::newRow("TRUE null") << false << "TRUE" << kNull << yes;
    for (bool be : {false, true}) {
        const QByteArray era = be ? "BE" : "CE";
        const QString year = be ? "2548" : "2005";
        // VALIDDATE treats null as valid but an empty string as invalid.
        QTest::addRow("%s VALIDDATE null", era.data()) << be << "VALIDDATE" << kNull << yes;
        QTest::addRow("%s VALIDDATE empty", era.data()) << be << "VALIDDATE" << QVariant("") << no;
        // 29 February of a leap year is valid in either era; 2004 CE and 2547 BE are the same
        // year.
        QTest::addRow("%s VALIDDATE typed", era.data())
            << be << "VALIDDATE" << QVariant("29/2/" + QString(be ? "2547" : "2004")) << yes;
        QTest::addRow("%s VALIDDATE 29 Feb common year", era.data())
            << be << "VALIDDATE" << QVariant("29/2/" + year) << no;
        QTest::addRow("%s VALIDDATE date", era.data())
            << be << "VALIDDATE" << QVariant(QDate(2005, 1, 1)) << yes;
        // A plain number is not taken as a date.
        QTest::addRow("%s VALIDDATE number", era.data())
            << be << "VALIDDATE" << QVariant(38000) << no;
    }
}

void MultiFunctionTest::testKeywords() {
    checkRowInEra();
}

// Keywords match whatever their letter case, but unknownKeywordShowsTheMessage shows that a
// surrounding blank makes a keyword unknown.
void MultiFunctionTest::keywordsMatchInAnyCase_data() {
    addColumns();
    QTest::newRow("TrimCaps") << "TrimCaps" << QVariant(" a ") << QVariant("A");
    QTest::newRow("Numberic") << "Numberic" << QVariant(1000) << QVariant("1,000");
    QTest::newRow("Currency") << "Currency" << QVariant(1) << QVariant("1.00");
    QTest::newRow("Date") << "Date" << QVariant("1/2/2005") << QVariant("01/02/2005");
    QTest::newRow("Month") << "Month" << QVariant("1/2/2005") << QVariant("02/2005");
    QTest::newRow("validdate") << "validdate" << QVariant("x") << QVariant(false);
}

void MultiFunctionTest::keywordsMatchInAnyCase() {
    checkRow();
}

// Each unknown keyword, including one with a leading blank and the empty one, returns an invalid
// QVariant and raises one message box with a single Ok button.
void MultiFunctionTest::unknownKeywordShowsTheMessage() {
    for (const QString keyword : {"Money", " TRIM", ""}) {
        // A fresh script per keyword means each call must use up exactly its own Ok box.
        vxtest::PromptScript script;
        script.box("Ok");
        const QVariant result = MultiFunction(keyword, QVariant("12"));
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!result.isValid());
        QCOMPARE(script.last().kind, PromptKind::MessageBox);
        // The text is compared exactly, including its trailing space.
        QCOMPARE(script.last().text, QString("No case in MultiFunction. "));
        QCOMPARE(script.last().buttons, QStringList{"Ok"});
    }
}

QTEST_MAIN(MultiFunctionTest)
#include "tst_multifunction.moc"
