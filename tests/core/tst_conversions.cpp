/*
 * Checks the date, amount and hospital code helpers with data-driven Qt tests. Dates are read and
 * written under either the Gregorian or the Buddhist era, chosen through the shared state, where
 * Buddhist years run 543 ahead (2005 shows as 2548). useEra sets that flag and the today date, and
 * init resets them to Gregorian and kToday before every test function. Amounts are checked both as
 * whole satang, where sums stay exact, and as rounded doubles. Hospital code lookups run against a
 * throwaway SQLite file registered under the data connection name and built fresh for each data
 * row.
 */
#include "core/state/sharedstate.h"
#include "core/values/amounts.h"
#include "core/values/dateconversions.h"
#include "core/values/datereading.h"
#include "core/values/hospitalcodes.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;

namespace {

const QDate kToday(2024, 6, 15);  // shown as 2567 in the Buddhist era

// today defaults to kToday; parseDateText passes its own to show that a today on a month's 31st
// has no effect on reading.
void useEra(bool buddhist, const QDate& today = kToday) {
    state().BuddhistEra = buddhist;
    state().Today = today;
}

QString eraName(bool buddhist) {
    return buddhist ? "BE" : "CE";
}

// A year database file opened as the data connection for one test.
class YearDatabase {
public:
    // Registers a SQLite connection under kDataConnection with its file inside the temporary
    // directory. The helpers under test find their table through that name, and each instance
    // starts from an empty file.
    YearDatabase() {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kDataConnection);
        db.setDatabaseName(dir_.filePath("year.db"));
        db.open();
    }
    // The connection is closed and removed before dir_ is destroyed, since members go after the
    // destructor body. Removing it also lets the next instance add the same name again.
    ~YearDatabase() {
        QSqlDatabase::database(kDataConnection, false).close();
        QSqlDatabase::removeDatabase(kDataConnection);
    }
    // Passing false keeps database() from reopening the connection if it is closed.
    QSqlDatabase db() const { return QSqlDatabase::database(kDataConnection, false); }

private:
    // Deletes the directory, and year.db with it, when the object is destroyed.
    QTemporaryDir dir_;
};

}  // namespace

class ConversionsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function, so every function starts on the Gregorian era
    // with today at kToday.
    void init() { useEra(false); }

    void firstDayOfMonth_data();
    void firstDayOfMonth();
    void dateToText_data();
    void dateToText();
    void parseDateText_data();
    void parseDateText();
    void readShortDate_data();
    void readShortDate();
    void convertDateText_data();
    void convertDateText();
    void toDateOrEmpty_data();
    void toDateOrEmpty();
    void toShortDateText_data();
    void toShortDateText();
    void dateForReport_data();
    void dateForReport();
    void valuesForSql_data();
    void valuesForSql();
    void roundAmount_data();
    void roundAmount();
    void amountsAddUpInSatang();
    void formatAmount_data();
    void formatAmount();
    void hospitalCodes_data();
    void hospitalCodes();
    void hospitalCodeLookupWithoutYearReportsTheFailure();
};

// Each era runs the same value rows, showing that a QDateTime or QDate gives the same result on
// both; only text depends on the era. The first day keeps the time of day, a bare date gets
// midnight, and anything that is not a date gives a null QDateTime. Text is read in the era set,
// so 17/03/2548 under the Buddhist era is 2005 (2548-543).
void ConversionsTest::firstDayOfMonth_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDateTime>("expected");
    for (bool be : {false, true}) {
        const QString era = eraName(be);
        QTest::addRow("%s keeps the time", qPrintable(era))
            << be << QVariant(QDateTime(QDate(2005, 3, 17), QTime(10, 30)))
            << QDateTime(QDate(2005, 3, 1), QTime(10, 30));
        QTest::addRow("%s date", qPrintable(era))
            << be << QVariant(QDate(2004, 2, 29)) << QDateTime(QDate(2004, 2, 1), QTime(0, 0));
        QTest::addRow("%s not a date", qPrintable(era)) << be << QVariant("soon") << QDateTime();
        QTest::addRow("%s null", qPrintable(era)) << be << QVariant() << QDateTime();
    }
    QTest::newRow("BE text") << true << QVariant("17/03/2548")
                             << QDateTime(QDate(2005, 3, 1), QTime(0, 0));
    QTest::newRow("CE text") << false << QVariant("31/12/2005 23:59")
                             << QDateTime(QDate(2005, 12, 1), QTime(23, 59));
}

void ConversionsTest::firstDayOfMonth() {
    QFETCH(bool, buddhist);
    QFETCH(QVariant, value);
    QFETCH(QDateTime, expected);
    useEra(buddhist);
    QCOMPARE(FirstDayOfMonth(value), expected);
}

// The order letter picks day-first (d or D) or month-first (m or M); any other letter, or none,
// gives empty text. The year written follows the era, so 5 January 2005 becomes 05/01/2548 under
// the Buddhist era. A year below 1000 is zero-padded to four digits, and text input is read first,
// so 5/1/2548 comes back padded.
void ConversionsTest::dateToText_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("expected");
    const QVariant jan5(QDate(2005, 1, 5));
    QTest::newRow("CE day first") << false << jan5 << "d"
                                  << "05/01/2005";
    QTest::newRow("CE month first") << false << jan5 << "M"
                                    << "01/05/2005";
    QTest::newRow("BE day first") << true << jan5 << "D"
                                  << "05/01/2548";
    QTest::newRow("BE month first") << true << jan5 << "m"
                                    << "01/05/2548";
    QTest::newRow("other order") << false << jan5 << "X"
                                 << "";
    QTest::newRow("empty order") << true << jan5 << ""
                                 << "";
    QTest::newRow("not a date") << false << QVariant("5 Jan") << "d"
                                << "";
    QTest::newRow("BE text") << true << QVariant("5/1/2548") << "d"
                             << "05/01/2548";
    QTest::newRow("year padded") << false << QVariant(QDate(987, 7, 3)) << "d"
                                 << "03/07/0987";
}

void ConversionsTest::dateToText() {
    QFETCH(bool, buddhist);
    QFETCH(QVariant, value);
    QFETCH(QString, order);
    QFETCH(QString, expected);
    useEra(buddhist);
    QCOMPARE(DateToText(value, order), expected);
}

// Rows give the era, today, the text, its order letter and the date expected. On a Gregorian
// system 2548 still reads as 2005, on a Buddhist system 2005 stays 2005, and 3600 on a Buddhist
// system becomes 3057 (3600-543). A trailing time is allowed, but other trailing characters, an
// impossible day or month, or an unknown order letter give a null date.
void ConversionsTest::parseDateText_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("BE 19 years back") << true << kToday << "15/05/2548"
                                      << "D" << QDate(2005, 5, 15);
    QTest::newRow("BE single digits") << true << kToday << "5/12/2548"
                                      << "d" << QDate(2005, 12, 5);
    QTest::newRow("BE month first") << true << kToday << "12/5/2548"
                                    << "M" << QDate(2005, 12, 5);
    QTest::newRow("CE day first") << false << kToday << "15/05/2005"
                                  << "D" << QDate(2005, 5, 15);
    QTest::newRow("CE month first") << false << kToday << "05/15/2005"
                                    << "m" << QDate(2005, 5, 15);
    // Today on the 31st must not shift the day or the month.
    QTest::newRow("BE today 31 Jan") << true << QDate(2024, 1, 31) << "15/02/2548"
                                     << "D" << QDate(2005, 2, 15);
    QTest::newRow("CE today 31 Mar") << false << QDate(2024, 3, 31) << "30/04/2005"
                                     << "D" << QDate(2005, 4, 30);
    QTest::newRow("BE leap day") << true << QDate(2024, 3, 31) << "29/02/2547"
                                 << "D" << QDate(2004, 2, 29);
    // A Buddhist year is never moved by a further 543 years.
    QTest::newRow("BE year on CE system") << false << kToday << "15/05/2548"
                                          << "D" << QDate(2005, 5, 15);
    QTest::newRow("CE year on BE system") << true << kToday << "15/05/2005"
                                          << "D" << QDate(2005, 5, 15);
    QTest::newRow("BE year far ahead") << true << kToday << "15/05/3600"
                                       << "D" << QDate(3057, 5, 15);
    QTest::newRow("with a time") << true << kToday << "15/05/2548 10:30"
                                 << "D" << QDate(2005, 5, 15);
    QTest::newRow("day past month end") << true << kToday << "31/04/2548"
                                        << "D" << QDate();
    QTest::newRow("month 13") << false << kToday << "01/13/2005"
                              << "D" << QDate();
    QTest::newRow("not a date") << true << kToday << "hello"
                                << "D" << QDate();
    QTest::newRow("empty") << false << kToday << ""
                           << "D" << QDate();
    QTest::newRow("trailing junk") << false << kToday << "15/05/2005x"
                                   << "D" << QDate();
    QTest::newRow("other order") << false << kToday << "15/05/2005"
                                 << "Y" << QDate();
}

void ConversionsTest::parseDateText() {
    QFETCH(bool, buddhist);
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(QString, order);
    QFETCH(QDate, expected);
    useEra(buddhist, today);
    QCOMPARE(ParseDateText(text, order), expected);
}

// The pickers' reader takes the year exactly as in the era shown, where
// ParseDateText would guess the other era.
void ConversionsTest::readShortDate_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    // Surrounding spaces are trimmed and single digits are accepted. The year is taken literally
    // in the era shown: 2567 on a Buddhist system is 2024, 2024 there is 1481 (2024-543), and 2567
    // on a Gregorian system stays year 2567.
    QTest::newRow("BE") << true << " 5/1/2567 " << QDate(2024, 1, 5);
    QTest::newRow("CE") << false << "05/01/2024" << QDate(2024, 1, 5);
    QTest::newRow("BE year read as shown on CE") << false << "15/02/2567" << QDate(2567, 2, 15);
    QTest::newRow("CE year read as shown on BE") << true << "15/02/2024" << QDate(1481, 2, 15);
    // The yyyy-MM-dd stored form is read as Gregorian whatever the era. Neither form accepts a
    // time, and a day past the month end or a month and year alone gives a null date.
    QTest::newRow("stored form") << true << "2024-01-05" << QDate(2024, 1, 5);
    QTest::newRow("with a time") << false << "05/01/2024 10:30" << QDate();
    QTest::newRow("stored form with a time") << false << "2024-01-05 10:30" << QDate();
    QTest::newRow("day past month end") << false << "31/04/2024" << QDate();
    QTest::newRow("month and year") << false << "01/2024" << QDate();
    QTest::newRow("empty") << false << "" << QDate();
}

void ConversionsTest::readShortDate() {
    QFETCH(bool, buddhist);
    QFETCH(QString, text);
    useEra(buddhist);
    QTEST(ReadShortDate(text), "expected");
}

// Reads the text in the from order and writes it in the to order, always with a Gregorian year, so
// 01/05/2548 day-first becomes 05/01/2005 month-first. Output is zero-padded even when the order
// stays the same. Text that is not a date, or an unknown target order, gives empty text.
void ConversionsTest::convertDateText_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("BE d to m") << true << "01/05/2548"
                               << "d"
                               << "m"
                               << "05/01/2005";
    QTest::newRow("CE d to m") << false << "01/05/2005"
                               << "d"
                               << "m"
                               << "05/01/2005";
    QTest::newRow("BE m to d") << true << "05/01/2548"
                               << "m"
                               << "d"
                               << "01/05/2005";
    QTest::newRow("CE same order") << false << "1/5/2005"
                                   << "d"
                                   << "d"
                                   << "01/05/2005";
    QTest::newRow("BE year on CE system") << false << "01/05/2548"
                                          << "d"
                                          << "m"
                                          << "05/01/2005";
    QTest::newRow("BE not a date") << true << "xx/05/2548"
                                   << "d"
                                   << "m"
                                   << "";
    QTest::newRow("CE not a date") << false << ""
                                   << "d"
                                   << "m"
                                   << "";
    QTest::newRow("other order wanted") << true << "01/05/2548"
                                        << "d"
                                        << "q"
                                        << "";
}

void ConversionsTest::convertDateText() {
    QFETCH(bool, buddhist);
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    useEra(buddhist);
    QCOMPARE(ConvertDateText(text, from, to), expected);
}

// Accepts date-times, dropping the time, and the stored yyyy-MM-dd form with or without a T and a
// time. Month/year text gives the 1st of that month, so 3/2548 under the Buddhist era is 1 March
// 2005. In both eras, empty text, null, a bare number, 29 February of a common year or an hour of
// 25 give a null date. Surrounding spaces are trimmed, and a time with seconds is allowed.
void ConversionsTest::toDateOrEmpty_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDate>("expected");
    for (bool be : {false, true}) {
        // The Latin-1 bytes are held in a named QByteArray so the pointer passed to addRow stays
        // valid for the whole loop iteration.
        const QByteArray era = eraName(be).toLatin1();
        QTest::addRow("%s date-time drops the time", era.data())
            << be << QVariant(QDateTime(QDate(2005, 5, 12), QTime(13, 7))) << QDate(2005, 5, 12);
        QTest::addRow("%s stored form", era.data())
            << be << QVariant("2005-05-12") << QDate(2005, 5, 12);
        QTest::addRow("%s stored date-time", era.data())
            << be << QVariant("2005-05-12T13:07:09") << QDate(2005, 5, 12);
        QTest::addRow("%s month and year", era.data())
            << be << QVariant(be ? "3/2548" : "3/2005") << QDate(2005, 3, 1);
        QTest::addRow("%s empty", era.data()) << be << QVariant("") << QDate();
        QTest::addRow("%s null", era.data()) << be << QVariant() << QDate();
        QTest::addRow("%s number", era.data()) << be << QVariant(38484) << QDate();
        QTest::addRow("%s 29 Feb of a common year", era.data())
            << be << QVariant(be ? "29/02/2548" : "29/02/2005") << QDate();
        QTest::addRow("%s bad time", era.data())
            << be << QVariant(be ? "12/05/2548 25:00" : "12/05/2005 25:00") << QDate();
    }
    QTest::newRow("BE text") << true << QVariant(" 12/05/2548 ") << QDate(2005, 5, 12);
    QTest::newRow("CE text") << false << QVariant("12/05/2005 08:15:30") << QDate(2005, 5, 12);
}

void ConversionsTest::toDateOrEmpty() {
    QFETCH(bool, buddhist);
    QFETCH(QVariant, value);
    QFETCH(QDate, expected);
    useEra(buddhist);
    QCOMPARE(ToDateOrEmpty(value), expected);
}

// Gives dd/MM/yyyy in the era set and pads typed single digits. Text with no year gives empty
// text.
void ConversionsTest::toShortDateText_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    const QVariant may12(QDateTime(QDate(2005, 5, 12), QTime(13, 7, 9)));
    QTest::newRow("CE date-time") << false << may12 << "12/05/2005";
    QTest::newRow("BE date-time") << true << may12 << "12/05/2548";
    QTest::newRow("BE typed") << true << QVariant("2/5/2548") << "02/05/2548";
    QTest::newRow("CE typed") << false << QVariant("2/5/2005") << "02/05/2005";
    QTest::newRow("not a date") << true << QVariant("2/5") << "";
    QTest::newRow("empty") << false << QVariant("") << "";
}

void ConversionsTest::toShortDateText() {
    QFETCH(bool, buddhist);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    useEra(buddhist);
    QCOMPARE(ToShortDateText(value), expected);
}

// The format's yyyy, mm and dd are filled whatever their case. The year is Gregorian even under
// the Buddhist era, so typed 12/05/2548 becomes 2005,05,12.
void ConversionsTest::dateForReport_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const QVariant may12(QDateTime(QDate(2005, 5, 12), QTime(13, 7, 9)));
    for (bool be : {false, true}) {
        const QByteArray era = eraName(be).toLatin1();
        QTest::addRow("%s formula", era.data()) << be << may12 << "yyyy,mm,dd"
                                                << "2005,05,12";
        QTest::addRow("%s formula upper case", era.data()) << be << may12 << "YYYY,MM,DD"
                                                           << "2005,05,12";
        QTest::addRow("%s month first", era.data()) << be << may12 << "mm/dd/yyyy"
                                                    << "05/12/2005";
        QTest::addRow("%s not a date", era.data()) << be << QVariant("x") << "mm/dd/yyyy"
                                                   << "";
    }
    QTest::newRow("BE typed") << true << QVariant("12/05/2548") << "yyyy,mm,dd"
                              << "2005,05,12";
}

void ConversionsTest::dateForReport() {
    QFETCH(bool, buddhist);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    useEra(buddhist);
    QCOMPARE(DateForReport(value, format), expected);
}

// DateForSql gives yyyy-MM-dd text, and DateTimeForSql adds HH:mm:ss, with midnight for a bare
// date. Non-dates give a null string-typed QVariant, built from the metatype alone, so the null
// can be told apart from an empty string.
void ConversionsTest::valuesForSql_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QVariant>("dateTime");
    const QVariant none(QMetaType::fromType<QString>());
    const QVariant moment(QDateTime(QDate(2005, 5, 12), QTime(13, 7, 9)));
    for (bool be : {false, true}) {
        const QByteArray era = eraName(be).toLatin1();
        QTest::addRow("%s date-time", era.data())
            << be << moment << QVariant("2005-05-12") << QVariant("2005-05-12 13:07:09");
        QTest::addRow("%s date", era.data())
            << be << QVariant(QDate(2005, 5, 12)) << QVariant("2005-05-12")
            << QVariant("2005-05-12 00:00:00");
        QTest::addRow("%s not a date", era.data()) << be << QVariant("n/a") << none << none;
    }
    QTest::newRow("BE typed") << true << QVariant("12/05/2548 13:07:09") << QVariant("2005-05-12")
                              << QVariant("2005-05-12 13:07:09");
}

void ConversionsTest::valuesForSql() {
    QFETCH(bool, buddhist);
    QFETCH(QVariant, value);
    QFETCH(QVariant, date);
    QFETCH(QVariant, dateTime);
    useEra(buddhist);
    const QVariant dateValue = DateForSql(value);
    const QVariant dateTimeValue = DateTimeForSql(value);
    // A QVariant holding a null QString compares equal to one holding an empty QString, so
    // nullness is checked separately before the value.
    QCOMPARE(dateValue.isNull(), date.isNull());
    QCOMPARE(dateValue, date);
    QCOMPARE(dateTimeValue.isNull(), dateTime.isNull());
    QCOMPARE(dateTimeValue, dateTime);
    // For text values, DateTextForSql on the first ten characters, read day-first, must give the
    // same date. 12/05/2548 13:07:09 is cut to 12/05/2548 and gives 2005-05-12, while n/a stays
    // null.
    if (value.typeId() == QMetaType::QString)
        QCOMPARE(DateTextForSql(value.toString().left(10), "d"), date);
}

// AmountSatang returns whole hundredths rounded half away from zero. 1,234.567 gives 123457, but
// 12,34 gives 1200, and the leading number of 12.345 baht gives 1235. Text with no number, empty
// text and null all give 0. The double 2.675 is stored just under 2.675, yet the expected 268
// follows the written decimal. -0.004 rounds to 0.
void ConversionsTest::roundAmount_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("satang");
    QTest::newRow("text with separators") << QVariant("1,234.567") << qint64(123457);
    QTest::newRow("empty text") << QVariant("") << qint64(0);
    QTest::newRow("null") << QVariant() << qint64(0);
    QTest::newRow("half up") << QVariant(1.005) << qint64(101);
    QTest::newRow("half away from zero") << QVariant(-1.005) << qint64(-101);
    QTest::newRow("binary half") << QVariant(2.675) << qint64(268);
    QTest::newRow("text half") << QVariant("0.125") << qint64(13);
    QTest::newRow("leading number of junk") << QVariant("12.345 baht") << qint64(1235);
    QTest::newRow("no number") << QVariant("abc") << qint64(0);
    QTest::newRow("misplaced separator") << QVariant("12,34") << qint64(1200);
    QTest::newRow("integer") << QVariant(42) << qint64(4200);
    QTest::newRow("tiny negative") << QVariant(-0.004) << qint64(0);
    QTest::newRow("large") << QVariant(98765432.105) << qint64(9876543211);
}

void ConversionsTest::roundAmount() {
    QFETCH(QVariant, value);
    QFETCH(qint64, satang);
    QCOMPARE(AmountSatang(value), satang);
    // RoundAmount must be exactly the satang count divided by 100, so both helpers agree on every
    // row.
    QCOMPARE(RoundAmount(value), static_cast<double>(satang) / 100.0);
}

// Adding 0.1 ten times as doubles gives 0.9999999999999999, but ten AmountSatang(0.1) give exactly
// 100. Rounding the double sum 0.1+0.2, which is 0.30000000000000004, brings it back to 0.3.
void ConversionsTest::amountsAddUpInSatang() {
    qint64 total = 0;
    for (int i = 0; i < 10; ++i) total += AmountSatang(0.1);
    QCOMPARE(total, qint64(100));
    QCOMPARE(FormatSatang(AmountSatang(0.1) + AmountSatang(0.2)), QString("0.30"));
    QCOMPARE(RoundAmount(RoundAmount(0.1) + RoundAmount(0.2)), 0.3);
}

void ConversionsTest::formatAmount_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("negative") << QVariant(-5) << "-5.00";
    QTest::newRow("thousands") << QVariant(1234.5) << "1,234.50";
    QTest::newRow("zero") << QVariant(0) << "0.00";
    QTest::newRow("millions") << QVariant(1234567.891) << "1,234,567.89";
    QTest::newRow("half away") << QVariant(-2.675) << "-2.68";
    QTest::newRow("rounds to zero") << QVariant(-0.001) << "0.00";
    QTest::newRow("numeric text") << QVariant("1,234.5") << "1,234.50";
    QTest::newRow("text not a number") << QVariant("n/a") << "n/a";
    QTest::newRow("empty text") << QVariant("") << "";
}

void ConversionsTest::formatAmount() {
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatAmount(value), expected);
}

// The table built in hospitalCodes holds three rows: 123456789 with 1234567, an empty 9-digit key
// with 7654321, and 111111111 with a NULL 7-digit code. A found row whose other column is empty or
// NULL gives empty text, and a code with no row gives ProgrammerErr. An empty 9-digit code finds
// the row keyed by the empty string. Text with quotes finds no row and raises no SQL error.
void ConversionsTest::hospitalCodes_data() {
    QTest::addColumn<bool>("sevenToNine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7 to 9") << true << "1234567"
                            << "123456789";
    QTest::newRow("9 to 7") << false << "123456789"
                            << "1234567";
    QTest::newRow("7 to 9 empty column") << true << "7654321"
                                         << "";
    QTest::newRow("9 to 7 null column") << false << "111111111"
                                        << "";
    QTest::newRow("7 unknown") << true << "0000000"
                               << "ProgrammerErr";
    QTest::newRow("9 unknown") << false << "999999999"
                               << "ProgrammerErr";
    QTest::newRow("quote in code") << true << "' OR '1'='1"
                                   << "ProgrammerErr";
    QTest::newRow("empty 9-digit code") << false << ""
                                        << "7654321";
    QTest::newRow("empty 7-digit code") << true << ""
                                        << "ProgrammerErr";
}

void ConversionsTest::hospitalCodes() {
    QFETCH(bool, sevenToNine);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // Created per row, so each row gets a new empty file and the CREATE TABLE never meets an
    // earlier table.
    YearDatabase year;
    QSqlQuery q(year.db());
    QVERIFY(
        q.exec("CREATE TABLE HospitalCodeTrans (HospitalCode9Digit TEXT PRIMARY KEY, "
               "HospitalCode7Digit TEXT, Extra1 TEXT, Extra2 TEXT)"));
    QVERIFY(
        q.exec("INSERT INTO HospitalCodeTrans VALUES ('123456789','1234567','',''), "
               "('','7654321','',''), ('111111111',NULL,'','')"));
    QSqlError error;
    const QString result =
        sevenToNine ? HospitalCode7To9(code, &error) : HospitalCode9To7(code, &error);
    QCOMPARE(result, expected);
    // A lookup that finds nothing is not a database error: the error passed in stays invalid on
    // every row.
    QVERIFY(!error.isValid());
}

// With no YearDatabase alive, the data connection is not registered, so the lookup fails, returns
// ProgrammerErr and fills in the error. The second call shows the error argument can be left out.
void ConversionsTest::hospitalCodeLookupWithoutYearReportsTheFailure() {
    QSqlError error;
    QCOMPARE(HospitalCode7To9("1234567", &error), QString("ProgrammerErr"));
    QVERIFY(error.isValid());
    QCOMPARE(HospitalCode9To7("123456789"), QString("ProgrammerErr"));
}

QTEST_MAIN(ConversionsTest)
#include "tst_conversions.moc"
