/*
 * Checks that OtherDataFile reads Jet 4 and SQLite files written by other programs. Each Jet table
 * it reads must equal what the mdb-export tool prints for the same file, single values must
 * convert exactly, and damaged, foreign or missing files must raise a DataError that names the
 * path. Test Jet files are built from one fixture by patching its bytes in memory: column types,
 * null bits and text in madeFile, a password in the scrambled header in fileWithPassword, and
 * random bytes in scrambledPagesNeverCrashOrHang. Several tests end by checking that
 * OtherDataTempFolder holds no file, so the copy a Jet read makes must go when its OtherDataFile
 * goes.
 */
#include "core/data/dataerror.h"
#include "core/otherfiles/jetreader.h"
#include "core/otherfiles/otherdatafile.h"
#include "core/state/sharedstate.h"
#include "support/testenv.h"
#include "support/waits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>

using namespace vx;
using namespace Qt::StringLiterals;

namespace {

// Every Jet test starts from this one file; initTestCase fails the whole run when it cannot be
// read, so the helpers below can assume its full contents.
const QString kFixture = vxtest::fixturesFolder() + QStringLiteral("/jet/DateTestDatabase.mdb");
// A folder name with blanks, quotes and Thai letters: paths reach nothing as text.
const QString kAwkwardFolder = QStringLiteral("ข้อมูล ปี \"2557\" it's");
// Marks a Null cell on both sides of the comparison: mdb-export prints it through its -0 option,
// and the test prints it for a null QVariant. Null and empty text therefore stay apart.
const char kNullMark = '\x01';

// Returns an empty array when the fixture cannot be opened, which initTestCase turns into a
// failure before any test patches the bytes.
QByteArray fixtureBytes() {
    QFile file(kFixture);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Creates any missing folders first, because several tests write inside kAwkwardFolder in a fresh
// temporary directory. Returns true only when every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The fixture's table-definition and data pages, and the 25-byte column entries
// of its table definition (IDCol first).
constexpr int kPage = 4096;
// Page numbers, not byte offsets: multiply by kPage. Page 18 holds the table definition and page
// 20 the rows, as the fixture lays them out.
constexpr int kDefinitionPage = 18;
constexpr int kDataPage = 20;
// Byte offset of IDCol's entry inside the definition page. Column n's entry starts 25 bytes
// further on for each n, so TimeCol (n = 3) starts at 63 + 75 = 138.
constexpr int kFirstColumnEntry = 63;
constexpr int kColumnEntrySize = 25;

// A Jet 4 file made from the fixture by changing bytes the way Access would
// store other types: DateTimeCol becomes Currency (its eight bytes read as an
// amount of 19 digits), TimeCol Yes/No with one No, "Hello" becomes Thai
// "กข" (compressed Unicode switching to two-byte characters), and two values
// Null.
QByteArray madeFile() {
    QByteArray bytes = fixtureBytes();
    // Points at the first byte of IDCol's entry. The code below writes a type code into the first
    // byte of entry 1 (DateTimeCol) and entry 3 (TimeCol), so each of those columns is read as the
    // new type.
    char* definition = bytes.data() + kDefinitionPage * kPage + kFirstColumnEntry;
    definition[1 * kColumnEntrySize] = 0x05;  // Currency
    definition[3 * kColumnEntrySize] = 0x01;  // Yes/No
    const int page = kDataPage * kPage;
    // Reads the row's 16-bit little-endian entry in the page's row table at bytes 14 + 2*row,
    // keeps its low 13 bits as an offset within the page and steps back one byte. For example,
    // entry bytes 0x10, 0x8f give 0x8f10 & 0x1fff = 3856, so the byte changed is at page offset
    // 3855.
    const auto rowEnd = [&](int row) {
        return page +
               ((uchar(bytes[page + 14 + 2 * row]) | uchar(bytes[page + 15 + 2 * row]) << 8) &
                0x1fff) -
               1;
    };
    // Each line clears one bit of that byte; the trailing comment names the cell the bit belongs
    // to. For TimeCol, now Yes/No, the cleared bit is its value No.
    bytes[rowEnd(0)] = char(bytes[rowEnd(0)] & ~(1 << 3));  // TimeCol No
    bytes[rowEnd(1)] = char(bytes[rowEnd(1)] & ~(1 << 5));  // ShortTextCol Null
    bytes[rowEnd(2)] = char(bytes[rowEnd(2)] & ~(1 << 2));  // DateCol Null
    // Both patterns are seven bytes long, so each replace keeps every later offset in the page
    // where it was. The loop searches again from the page start after every replace and stops once
    // no match is left inside the data page.
    const QByteArray hello = QByteArrayLiteral("\xff\xfeHello");
    const QByteArray thai = QByteArrayLiteral("\xff\xfe\x00\x01\x0e\x02\x0e");
    for (qsizetype at = bytes.indexOf(hello, page); at >= 0 && at < page + kPage;
         at = bytes.indexOf(hello, page))
        bytes.replace(at, hello.size(), thai);
    return bytes;
}

// RC4, which scrambles the first page's header of every Jet file.
void rc4(char* data, int size, const QByteArray& key) {
    // The first loop builds the 256-entry permutation from the key; the second draws one keystream
    // byte per data byte and XORs it in. Running the function twice with the same key restores the
    // data, which fileWithPassword relies on.
    unsigned char box[256];
    for (int i = 0; i < 256; ++i) box[i] = uchar(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + box[i] + uchar(key[i % key.size()])) & 0xff;
        std::swap(box[i], box[j]);
    }
    for (int n = 0, i = 0, j = 0; n < size; ++n) {
        i = (i + 1) & 0xff;
        j = (j + box[i]) & 0xff;
        std::swap(box[i], box[j]);
        data[n] = char(uchar(data[n]) ^ box[(box[i] + box[j]) & 0xff]);
    }
}

// The fixture with a database password in its header (Jet 4: 40 bytes at 0x42
// inside the scrambled header), as a year file of the old platform carries it.
QByteArray fileWithPassword(const QString& password) {
    // Unscrambles the 128 header bytes from 0x18, writes the password there, then scrambles the
    // same bytes again with the same key, so the header reads back as the reader expects.
    QByteArray bytes = fixtureBytes();
    const QByteArray key = QByteArrayLiteral("\xc7\xda\x39\x6b");
    rc4(bytes.data() + 0x18, 128, key);
    // Two bytes per UTF-16 unit: a six-letter password fills 12 of the 40 bytes, and the rest stay
    // as the fixture had them. The replace swaps equal counts, so the file size does not change.
    const QByteArray ucs2(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    bytes.replace(0x42, ucs2.size(), ucs2);
    rc4(bytes.data() + 0x18, 128, key);
    return bytes;
}

// What mdb-export prints for the table: header and rows, Null as kNullMark.
QList<QStringList> mdbExport(const QString& path, const QString& table) {
    // The same format is used for dates (-D) and date-times (-T), so every date column prints with
    // a time. That is why the test adds 00:00:00 to its own bare dates.
    const QString dateFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");
    QProcess process;
    // -Q drops quoting, and the unit- and record-separator characters serve as cell and row
    // separators. Commas, quotes or line breaks inside text therefore cannot split a cell or a
    // row.
    process.start(
        QStringLiteral("mdb-export"),
        {QStringLiteral("-Q"), QStringLiteral("-d"), QStringLiteral("\x1f"), QStringLiteral("-R"),
         QStringLiteral("\x1e"), QStringLiteral("-0"), QString(QLatin1Char(kNullMark)),
         QStringLiteral("-D"), dateFormat, QStringLiteral("-T"), dateFormat, path, table});
    // A timeout or a failing exit gives no rows. The caller's size check of seven (a header plus
    // six rows) then fails with a clear count.
    if (!process.waitForFinished(vxtest::kHangMs) || process.exitCode() != 0) return {};
    QList<QStringList> rows;
    for (const QString& line :
         QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\x1e')))
        if (!line.isEmpty()) rows.append(line.split(QLatin1Char('\x1f')));
    return rows;
}

// mdb-export cannot print a date before 1900 or after 2700 (it prints day 0 of
// 1900); these are the fixture's own values, as its text columns name them.
const QMap<QString, QString> kDatesMdbExportCannotPrint = {
    {QStringLiteral("2/DateTimeCol"), QStringLiteral("9999-01-01")},
    {QStringLiteral("2/DateCol"), QStringLiteral("9999-01-01")},
    {QStringLiteral("2/TimeCol"), QStringLiteral("9999-01-01")},
    {QStringLiteral("3/DateTimeCol"), QStringLiteral("1898-01-01")},
    {QStringLiteral("3/DateCol"), QStringLiteral("1899-01-01")},
    {QStringLiteral("4/DateTimeCol"), QStringLiteral("0632-01-01")},
    {QStringLiteral("4/DateCol"), QStringLiteral("0633-01-01")},
    {QStringLiteral("4/TimeCol"), QStringLiteral("0634-01-01")},
};

// Decimal text without trailing zeros, so "12.3400" and "12.34" compare equal.
QString plainDecimal(QString text) {
    // Only text with a decimal point is trimmed: "12.3400" gives "12.34" and "10.0000" gives "10",
    // while "100" keeps its zeros.
    if (!text.contains(QLatin1Char('.'))) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// Returns the DataError the action throws. An action that throws nothing gives number 0, which the
// scrambled-page test counts as a good read. Exceptions of other types are not caught here.
DataError caught(const std::function<void()>& action) {
    try {
        action();
    } catch (const DataError& error) {
        return error;
    }
    return DataError(0, QStringLiteral("no error"));
}

// File names only; folders inside are not listed.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files);
}

}  // namespace

class TestOtherFiles : public QObject {
    Q_OBJECT

private slots:
    // Stops the run at once if either the fixture or mdb-export is missing, since the comparison
    // test needs both.
    void initTestCase() {
        QVERIFY(!fixtureBytes().isEmpty());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty(),
                 "mdb-export (Debian mdbtools) is needed to check the reader");
    }

    // Two inputs: the fixture as it is, and madeFile's patched copy with other types, Thai text
    // and Nulls.
    void jetTableEqualsWhatMdbExportPrints_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("real Jet 4 file") << fixtureBytes();
        QTest::newRow("Currency, Yes/No, Thai text and Null") << madeFile();
    }
    void jetTableEqualsWhatMdbExportPrints() {
        QFETCH(QByteArray, bytes);
        vxtest::TestProgramFolder program;
        QTemporaryDir dir;
        // The folder and the file name both hold Thai letters, blanks and quotes, so the path must
        // reach the reader and mdb-export unchanged.
        const QString path = dir.filePath(kAwkwardFolder + QStringLiteral("/ปี 2557.mdb"));
        QVERIFY(writeFile(path, bytes));
        const QList<QStringList> expected = mdbExport(path, QStringLiteral("DateTest"));
        // Seven lines: the header and the fixture's six rows.
        QCOMPARE(expected.size(), 7);

        OtherDataFile file(path);
        // The format is found from the bytes, not from the .mdb name.
        QCOMPARE(file.format(), OtherFileFormat::Jet4);
        QCOMPARE(file.tableNames(), QStringList{QStringLiteral("DateTest")});
        // Names compare without case; the copy keeps the file's own.
        file.requireTables({{QStringLiteral("datetest"), {QStringLiteral("shorttextcol")}}});
        // The field names come from the connection after requireTables. They must match
        // mdb-export's header exactly, so the copy keeps the file's own case although the table
        // and column were asked for in lower case.
        QSqlDatabase db = file.openConnection(QStringLiteral("otherfile"));
        QCOMPARE(db.record(QStringLiteral("DateTest")).count(), 6);
        QStringList header;
        for (int i = 0; i < 6; ++i)
            header.append(db.record(QStringLiteral("DateTest")).fieldName(i));
        QCOMPARE(header, expected.first());

        QSqlQuery query(db);
        // Ordering by rowid makes our rows line up one for one with the exported lines.
        QVERIFY(query.exec(QStringLiteral("SELECT * FROM DateTest ORDER BY rowid")));
        int row = 0;
        while (query.next()) {
            ++row;
            QVERIFY(row < expected.size());
            for (int column = 0; column < 6; ++column) {
                const QString name = header.at(column);
                const QVariant value = query.value(column);
                QString ours = value.isNull() ? QString(QLatin1Char(kNullMark)) : value.toString();
                QString theirs = expected.at(row).at(column);
                // The key is the row's IDCol value, a slash and the column name, for example
                // "2/DateCol", which is how kDatesMdbExportCannotPrint is keyed.
                const QString key = query.value(0).toString() + QLatin1Char('/') + name;
                // mdb-export's out-of-range placeholder is replaced by the value the fixture
                // really holds. Our value for such a cell is left bare, because the known value is
                // a bare date.
                if (theirs == QLatin1String("1900-01-00 00:00:00"))
                    theirs = kDatesMdbExportCannotPrint.value(key, theirs);
                else if (ours.size() == 10 && ours.at(4) == QLatin1Char('-'))
                    ours += QStringLiteral(" 00:00:00");  // midnight is stored as a date
                // Doubles are printed with four decimals and then trimmed on both sides, so 10.5
                // and "10.5000" compare equal.
                if (value.typeId() == QMetaType::Double) {
                    ours = plainDecimal(QString::number(value.toDouble(), 'f', 4));
                    theirs = plainDecimal(theirs);
                }
                QVERIFY2(ours == theirs, qPrintable(key + QStringLiteral(": ") + ours +
                                                    QStringLiteral(" <> ") + theirs));
            }
        }
        // Exactly six data rows: the loop guards against too many, and this line against too few.
        QCOMPARE(row, 6);
    }

    void passwordFileIsReadAsAnyOther() {
        vxtest::TestProgramFolder program;
        // Uses the program's own database password when one is configured, so the header carries
        // what a real year file would; otherwise it uses a fixed one.
        const QString password =
            state().DatabasePassword.isEmpty() ? u"Vx2557"_s : state().DatabasePassword;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ZRN_Data.mdb"_s);
        const QByteArray bytes = fileWithPassword(password);
        // Makes sure the header really changed. Otherwise the two files below would be identical
        // and the comparison would prove nothing.
        QVERIFY(bytes.mid(0x42, 40) != fixtureBytes().mid(0x42, 40));
        QVERIFY(writeFile(path, bytes));
        const QString plainPath = dir.filePath(u"plain.mdb"_s);
        QVERIFY(writeFile(plainPath, fixtureBytes()));
        // The password guards the file in Access only: the pages are not scrambled
        // by it, so the file reads as the same file without one.
        const auto allRows = [](const QString& filePath) {
            OtherDataFile file(filePath);
            file.requireTables({{u"DateTest"_s, {}}});
            QSqlQuery query(file.openConnection(u"otherfile"_s));
            QStringList rows;
            query.exec(u"SELECT * FROM DateTest ORDER BY rowid"_s);
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values.append(query.value(i).toString());
                rows.append(values.join(QLatin1Char('|')));
            }
            return rows;
        };
        const QStringList rows = allRows(path);
        QCOMPARE(rows.size(), 6);
        // Same rows in the same order as the fixture without a password.
        QCOMPARE(rows, allRows(plainPath));
    }

    void madeFileShowsEachTypeAsStored() {
        vxtest::TestProgramFolder program;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("made.mdb"));
        QVERIFY(writeFile(path, madeFile()));
        OtherDataFile file(path);
        file.requireTables({{QStringLiteral("DateTest"), {}}});
        QSqlQuery query(file.openConnection(QStringLiteral("otherfile")));
        // Gives the first column of the first row, or an invalid QVariant when the query fails or
        // returns nothing, so a failure compares unequal instead of crashing.
        const auto one = [&](const QString& sql) {
            return query.exec(sql) && query.next() ? query.value(0) : QVariant();
        };
        // Both text columns held "Hello" in one row, and the byte replace turned each into the
        // two-byte Thai form.
        QCOMPARE(one(u"SELECT count(*) FROM DateTest WHERE ShortTextCol = 'กข'"_s).toInt(), 1);
        QCOMPARE(one(u"SELECT count(*) FROM DateTest WHERE LongTextCol = 'กข'"_s).toInt(), 1);
        // Yes/No values read as 1 and 0, concatenated over the six rows: five Yes and the one No
        // that madeFile cleared.
        QCOMPARE(one(u"SELECT group_concat(TimeCol, '') FROM DateTest"_s).toString(), u"101111"_s);
        QCOMPARE(one(u"SELECT count(*) FROM DateTest WHERE ShortTextCol IS NULL"_s).toInt(), 1);
        QCOMPARE(one(u"SELECT count(*) FROM DateTest WHERE DateCol IS NULL"_s).toInt(), 1);
        // Nineteen digits: kept as exact text, never a double that would lose four.
        QCOMPARE(one(u"SELECT DateTimeCol FROM DateTest WHERE IDCol = 1"_s).toString(),
                 u"467635324505921.9456"_s);
        // The eight bytes, read as a signed integer, can be negative; the text still carries all
        // four decimals.
        QCOMPARE(one(u"SELECT DateTimeCol FROM DateTest WHERE IDCol = 3"_s).toString(),
                 u"-457375726531562.7008"_s);
    }

    // Expected texts for the two converters: dates count days from 1899-12-30 with the fraction of
    // a day as the time, and currency is a count of ten-thousandths.
    void valuesConvertExactly_data() {
        QTest::addColumn<QByteArray>("ours");
        QTest::addColumn<QByteArray>("expected");
        // 44532 whole days from 1899-12-30 is 2021-12-02; at exactly midnight only the date is
        // printed.
        QTest::newRow("date at midnight") << JetDateTimeText(44532.0) << QByteArray("2021-12-02");
        QTest::newRow("noon") << JetDateTimeText(44532.5) << QByteArray("2021-12-02 12:00:00");
        // The time rounds to the nearest second: 0.6 s becomes 00:00:01, while 0.4 s drops to
        // midnight and prints as a bare date.
        QTest::newRow("just under a second rounds up")
            << JetDateTimeText(44532.0 + 0.6 / 86400) << QByteArray("2021-12-02 00:00:01");
        QTest::newRow("just over midnight rounds down")
            << JetDateTimeText(44532.0 + 0.4 / 86400) << QByteArray("2021-12-02");
        // 86399.6 s rounds to 86400 s, a full day, so the result is the next day's midnight, shown
        // as a bare date.
        QTest::newRow("last half second rolls to the next day")
            << JetDateTimeText(44532.0 + 86399.6 / 86400) << QByteArray("2021-12-03");
        // 599.7 s rounds to 600 s, exactly ten minutes.
        QTest::newRow("minute boundary")
            << JetDateTimeText(44532.0 + 599.7 / 86400) << QByteArray("2021-12-02 00:10:00");
        // The whole part -1 gives 1899-12-29 and the quarter day counts forward from that midnight
        // to 06:00. It does not count back to 18:00.
        QTest::newRow("before 1899-12-30 the time still counts forward")
            << JetDateTimeText(-1.25) << QByteArray("1899-12-29 06:00:00");
        QTest::newRow("last day Access knows")
            << JetDateTimeText(2958465.0) << QByteArray("9999-12-31");
        // One day past 9999-12-31 gives an empty array, not a date.
        QTest::newRow("beyond year 9999") << JetDateTimeText(2958466.0) << QByteArray();
        // 123400 ten-thousandths is 12.3400; all four decimals are kept.
        QTest::newRow("currency") << JetCurrencyText(123400) << QByteArray("12.3400");
        QTest::newRow("small negative currency") << JetCurrencyText(-1) << QByteArray("-0.0001");
        // The lowest 64-bit value must print without overflowing when its sign is taken off.
        QTest::newRow("lowest currency") << JetCurrencyText(std::numeric_limits<qint64>::min())
                                         << QByteArray("-922337203685477.5808");
    }
    void valuesConvertExactly() {
        QFETCH(QByteArray, ours);
        QFETCH(QByteArray, expected);
        QCOMPARE(ours, expected);
    }

    // Each row gives the missing table or column to ask for, the DataError number expected, and
    // the quoted names the description must hold.
    void missingTableOrColumnIsNamedAndNothingIsWritten_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("table") << u"ICD10"_s << QStringList() << 3078 << QStringList{u"'ICD10'"_s};
        // The column asked for as "datetest" is named with the file's own spelling 'DateTest',
        // beside the missing 'IsLocked'.
        QTest::newRow("column") << u"datetest"_s << QStringList{u"IDCol"_s, u"IsLocked"_s} << 3265
                                << QStringList{u"'IsLocked'"_s, u"'DateTest'"_s};
    }
    void missingTableOrColumnIsNamedAndNothingIsWritten() {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(int, number);
        QFETCH(QStringList, named);
        vxtest::TestProgramFolder program;
        QTemporaryDir dir;
        const QString jetPath = dir.filePath(QStringLiteral("file.mdb"));
        QVERIFY(writeFile(jetPath, fixtureBytes()));
        // A SQLite file with the same table but only IDCol, so both readers must refuse the same
        // request in the same way.
        const QString sqlitePath = dir.filePath(QStringLiteral("file.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"maker"_s);
            db.setDatabaseName(sqlitePath);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"CREATE TABLE DateTest (IDCol INTEGER)"_s));
            db.close();
        }
        // removeDatabase runs only after the scope has dropped every handle to the connection.
        QSqlDatabase::removeDatabase(u"maker"_s);
        for (const QString& path : {jetPath, sqlitePath}) {
            OtherDataFile file(path);
            // Asking for the good table first proves nothing is copied before the check.
            const DataError error = caught([&] {
                file.requireTables({{u"DateTest"_s, {}}, {table, columns}});
            });
            QCOMPARE(error.number(), number);
            for (const QString& name : named)
                QVERIFY2(error.description().contains(name), qPrintable(error.description()));
            // The description also names the file's path.
            QVERIFY(error.description().contains(path));
            // A refusal leaves no copy behind in the temporary folder.
            QCOMPARE(filesIn(OtherDataTempFolder()), QStringList());
        }
    }

    void filesItCannotReadAreRefusedClearly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("number");
        const QByteArray jet = fixtureBytes();
        // Keeps the first page, then 20 pages of zeros where the catalog and tables would be.
        QByteArray headerOnly = jet.left(kPage);
        headerOnly.append(QByteArray(20 * kPage, '\0'));
        QByteArray wrongEngine = jet;
        // Changes the header byte at 0x14, the one the row name ties to another engine version.
        wrongEngine[0x14] = 2;
        // Files that are not Jet 4 at all are expected to give one number; files that start as Jet
        // 4 but are cut or blanked give the other.
        QTest::newRow("zero bytes") << QByteArray() << 3343;
        QTest::newRow("text named .mdb") << QByteArray("ID,Name\n1,Somchai\n") << 3343;
        QTest::newRow("Access 2007 engine") << wrongEngine << 3343;
        // 100000 bytes is 24 whole pages and part of a 25th.
        QTest::newRow("cut inside a page") << jet.left(100000) << 3000;
        QTest::newRow("cut before the catalog") << jet.left(10 * kPage) << 3000;
        QTest::newRow("cut before the table's rows") << jet.left(kDataPage * kPage) << 3000;
        QTest::newRow("pages blanked") << headerOnly << 3000;
        // A valid SQLite header over junk: the format is recognized, so the refusal must come from
        // reading the pages.
        QTest::newRow("SQLite header on junk")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x') << 3000;
    }
    void filesItCannotReadAreRefusedClearly() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, number);
        vxtest::TestProgramFolder program;
        QTemporaryDir dir;
        // The damaged file sits under the awkward folder so the path in the message can be
        // checked.
        const QString path = dir.filePath(kAwkwardFolder + QStringLiteral("/damaged.mdb"));
        QVERIFY(writeFile(path, bytes));
        const DataError error = caught([&] {
            OtherDataFile file(path);
            file.requireTables({{u"DateTest"_s, {}}});
        });
        QCOMPARE(error.number(), number);
        QVERIFY2(error.description().contains(path), qPrintable(error.description()));
        QCOMPARE(filesIn(OtherDataTempFolder()), QStringList());
    }

    void scrambledPagesNeverCrashOrHang() {
        // Bytes changed at random in the catalog, the table definition and the
        // data pages: each file reads or is refused as damaged.
        vxtest::TestProgramFolder program;
        QTemporaryDir dir;
        const QByteArray jet = fixtureBytes();
        const QString path = dir.filePath(u"scrambled.mdb"_s);
        // Fixed seeds make every case reproducible, and the seed is printed on failure.
        for (quint32 seed = 0; seed < 150; ++seed) {
            QRandomGenerator random(seed);
            QByteArray bytes = jet;
            // Every third seed changes bytes in pages 2 to 17; the others change pages 18 to 20,
            // covering the table definition and the rows.
            const bool catalog = seed % 3 == 0;
            const int first = (catalog ? 2 : kDefinitionPage) * kPage;
            const int last = (catalog ? kDefinitionPage : kDataPage + 1) * kPage;
            // Between 1 and 40 bytes change, each to any value from 0 to 255.
            for (int i = 0, n = 1 + random.bounded(40); i < n; ++i)
                bytes[first + random.bounded(last - first)] = char(random.bounded(256));
            QVERIFY(writeFile(path, bytes));
            const DataError error = caught([&] {
                OtherDataFile file(path);
                file.requireTables({{u"DateTest"_s, {}}});
            });
            // Either the file reads, or the error names the path. A crash or hang fails the whole
            // run.
            QVERIFY2(error.number() == 0 || error.description().contains(path),
                     qPrintable(QString::number(seed)));
        }
        // Checked once after all 150 files: neither a read nor a refusal leaves a copy behind.
        QCOMPARE(filesIn(OtherDataTempFolder()), QStringList());
    }

    // The file the clerk chose is named: a copy taken out of a zip into Temp
    // is the program's own, and the clerk never chose it.
    void missingFileIsNamed_data() {
        // An empty chosen name means the path itself is the file the user chose.
        QTest::addColumn<QString>("chosen");
        QTest::newRow("the file itself") << QString();
        QTest::newRow("a zip's content") << u"/home/clerk/ZRN_ImportFromOther.zip"_s;
    }
    void missingFileIsNamed() {
        QFETCH(QString, chosen);
        // The folder does not exist, so the constructor alone throws; requireTables is never
        // reached.
        const QString path = u"/no/such/folder/ปี 2557.mdb"_s;
        const DataError error = caught([&] { OtherDataFile file(path, chosen); });
        QCOMPARE(error.number(), DataErrorNumber::FileNotFound);
        const QString named = chosen.isEmpty() ? path : chosen;
        QVERIFY2(error.description().contains("'" + named + "'"), qPrintable(error.description()));
        // When another file was chosen, the path of the file actually opened does not appear in
        // the message.
        if (!chosen.isEmpty()) QVERIFY(!error.description().contains(path));
    }

    void sqliteFileIsReadInPlaceAndOnlyRead() {
        vxtest::TestProgramFolder program;
        QTemporaryDir dir;
        // A .mdb name over SQLite content, in the awkward folder.
        const QString path = dir.filePath(kAwkwardFolder + QStringLiteral("/TempHospital2557.mdb"));
        QDir().mkpath(QFileInfo(path).path());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"maker"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery make(db);
            QVERIFY(make.exec(u"CREATE TABLE ICD10 (ICD10Code TEXT, Description TEXT)"_s));
            QVERIFY(make.exec(u"INSERT INTO ICD10 VALUES ('A00', 'อหิวาตกโรค')"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"maker"_s);

        OtherDataFile file(path);
        // Identified as SQLite from its content, whatever the name says.
        QCOMPARE(file.format(), OtherFileFormat::Sqlite);
        // The table is found without regard to case; the names come back as the file stores them.
        QCOMPARE(file.columnNames(u"icd10"_s), (QStringList{u"ICD10Code"_s, u"Description"_s}));
        file.requireTables({{u"icd10"_s, {u"description"_s}}});
        // A SQLite file is read where it is: no copy is made.
        QCOMPARE(file.sqlitePath(), path);
        QSqlQuery query(file.openConnection(u"otherfile"_s));
        QVERIFY(query.exec(u"SELECT Description FROM ICD10"_s) && query.next());
        QCOMPARE(query.value(0).toString(), u"อหิวาตกโรค"_s);
        // The connection cannot change the file.
        QVERIFY(!query.exec(u"DELETE FROM ICD10"_s));

        // Attached read-only to another connection, by a bound name.
        QSqlDatabase main = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"main"_s);
        main.setDatabaseName(u":memory:"_s);
        QVERIFY(main.open());
        // Attaches the file to another open connection under the schema name "ref".
        file.attachTo(main, u"ref"_s);
        QSqlQuery attach(main);
        QVERIFY(attach.exec(u"SELECT count(*) FROM ref.ICD10"_s) && attach.next());
        QCOMPARE(attach.value(0).toInt(), 1);
        // Attached read-only, so the delete fails here too.
        QVERIFY(!attach.exec(u"DELETE FROM ref.ICD10"_s));
        // A name holding a semicolon and a second statement is refused with ProviderFailed.
        QCOMPARE(caught([&] { file.attachTo(main, u"x; DROP TABLE y"_s); }).number(),
                 DataErrorNumber::ProviderFailed);
        // Releases the last statement so the connection can close without an active query.
        attach.finish();
        main.close();
        QCOMPARE(filesIn(OtherDataTempFolder()), QStringList());
    }

    void jetCopyStaysInTempAndGoesWithTheFile() {
        vxtest::TestProgramFolder program;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DateTest.mdb"));
        QVERIFY(writeFile(path, fixtureBytes()));
        const QString temp = OtherDataTempFolder();
        // The temporary folder is Temp inside the program folder.
        QCOMPARE(temp, program.file(u"Temp"_s));
        const QString usersFile = QDir(temp).filePath(u"OtherData-keep.db"_s);
        // A file of the user's own with a similar name, which the reader's cleanup must leave
        // untouched.
        QVERIFY(writeFile(usersFile, "the user's own"));
        QString copy;
        QString copyFolder;
        {
            OtherDataFile file(path);
            file.requireTables({{u"DateTest"_s, {}}});
            // The second call, in another case, finds the table already copied and makes no second
            // copy.
            file.requireTables({{u"DATETEST"_s, {}}});  // already copied: nothing twice
            copy = file.sqlitePath();
            // In a work folder of the clerk's own under Temp, reached through
            // its descriptor.
            copyFolder = QFileInfo(QFileInfo(copy).path()).symLinkTarget();
            // The work folder sits directly inside Temp.
            QCOMPARE(QFileInfo(copyFolder).absolutePath(), QFileInfo(temp).absoluteFilePath());
            QVERIFY2(QFileInfo(copyFolder).fileName().startsWith(u"otherdata-"_s),
                     qPrintable(copyFolder));
            // In Qt's permission flags 0x0070 are the group bits and 0x0007 the other bits; both
            // must be clear, leaving only the owner.
            QCOMPARE(int(QFileInfo(copyFolder).permissions() & 0x0077), 0);
            QSqlQuery query(file.openConnection(u"otherfile"_s));
            QVERIFY(query.exec(u"SELECT count(*) FROM DateTest"_s) && query.next());
            QCOMPARE(query.value(0).toInt(), 6);
            // The copy is opened read-only as well.
            QVERIFY(!query.exec(u"DELETE FROM DateTest"_s));
        }
        // Destroying the OtherDataFile removes its work folder and its connection.
        QVERIFY(!QFileInfo::exists(copyFolder));
        QVERIFY(!QSqlDatabase::contains(u"otherfile"_s));
        // Only the user's file is left, with its content unchanged below.
        QCOMPARE(filesIn(temp), QStringList{u"OtherData-keep.db"_s});
        QFile file(usersFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's own"));
    }
};

QTEST_GUILESS_MAIN(TestOtherFiles)
#include "tst_otherfiles.moc"
