/*
 * Tests the hospital-list import in two layers. The first covers the pure readers: the Thai text
 * decoder, the comma-separated record reader, and the hospital-list reader that strips apostrophes
 * and reports the line of a bad record. The second runs whole imports through the
 * FormUpdateMainHospital form against a year database built by HospitalYear. PromptScript answers
 * the file dialog and the closing message box, OpenFormByKey starts the job, and the checks then
 * read the shown prompts and the TempImportHospital rows. The year holds three hospital rows
 * before each import, so a count of 3 afterwards means the old list survived.
 */
#include "admin/hospitalyear.h"
#include "app/windowregistration.h"
#include "core/data/fieldconvert.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/files/thaitext.h"
#include "imports/hospitallist/hospitalcsv.h"
#include "imports/hospitallist/hospitallistimport.h"
#include "support/promptscript.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using hospitaltest::HospitalYear;

namespace {

// Fixture files sit in a hospitallist subfolder of the shared fixtures folder. A name with no file
// behind it still yields a path, which is how the missing-file case below is built.
QString fixture(const QString& name) {
    return vxtest::fixturesFolder() + "/hospitallist/" + name;
}

}  // namespace

class HospitalListTest : public QObject {
    Q_OBJECT
private slots:
    // Registers the program's windows once, so the later OpenFormByKey calls have forms to open.
    void initTestCase() { RegisterSystemWindows(); }

    void decodesUtf8AndWindows874_data();
    void decodesUtf8AndWindows874();
    void readsItemsByCsvRules_data();
    void readsItemsByCsvRules();
    void codesAndProvincesLoseTheirApostrophes_data();
    void codesAndProvincesLoseTheirApostrophes();
    void reportsTheLineOfABadRecord_data();
    void reportsTheLineOfABadRecord();

    void namesAndProvincesAreStoredAsTheListGivesThem_data();
    void namesAndProvincesAreStoredAsTheListGivesThem();
    void importReplacesTheListFromAFile_data();
    void importReplacesTheListFromAFile();
    void failedImportKeepsTheOldList_data();
    void failedImportKeepsTheOldList();
    void cancelledChoiceChangesNothing();
};

// Each row pairs raw bytes with the text DecodeThaiText must return. It covers UTF-8 with and
// without its byte-order mark, the same word in the Windows-874 code page, and code-page bytes
// that map to punctuation. A byte with no character in the code page must become U+FFFD rather
// than be dropped, and empty input must give an empty string.
void HospitalListTest::decodesUtf8AndWindows874_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString thai = "โรงพยาบาล";
    QTest::newRow("utf-8") << thai.toUtf8() << thai;
    QTest::newRow("utf-8 with its mark") << QByteArray("\xEF\xBB\xBF") + thai.toUtf8() << thai;
    QTest::newRow("windows-874") << QByteArray("\xE2\xC3\xA7\xBE\xC2\xD2\xBA\xD2\xC5") << thai;
    QTest::newRow("windows-874 euro and quotes")
        << QByteArray("\x80\x93x\x94") << QString::fromUtf8("€“x”");
    QTest::newRow("byte the code page lacks")
        << QByteArray("a\xDBz") << QString::fromUtf8("a\uFFFDz");
    QTest::newRow("empty") << QByteArray() << QString();
}

void HospitalListTest::decodesUtf8AndWindows874() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeThaiText(bytes), text);
}

void HospitalListTest::readsItemsByCsvRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("plain") << "a,b,c\n1,2,3" << QList<QStringList>{{"a", "b", "c"}, {"1", "2", "3"}}
                           << QList<int>{1, 2};
    QTest::newRow("quoted comma") << "\"x, y\",z\r\n"
                                  << QList<QStringList>{{"x, y", "z"}} << QList<int>{1};
    QTest::newRow("quotes inside quotes")
        << "\"say \"\"hi\"\"\",b" << QList<QStringList>{{"say \"hi\"", "b"}} << QList<int>{1};
    QTest::newRow("apostrophes kept")
        << "O'Neil,'quoted'" << QList<QStringList>{{"O'Neil", "'quoted'"}} << QList<int>{1};
    // Blanks outside quotes are trimmed and blanks inside quotes kept, so "  a " gives a but a
    // quoted "  b" keeps its two leading spaces.
    QTest::newRow("blanks around items")
        << "  a , \"  b\" ,c  " << QList<QStringList>{{"a", "  b", "c"}} << QList<int>{1};
    QTest::newRow("line break inside quotes, blank lines skipped")
        << "\"one\ntwo\",x\n\n\r\nlast,y" << QList<QStringList>{{"one\ntwo", "x"}, {"last", "y"}}
        << QList<int>{1, 5};
    // A line of only commas is a record of empty items, not a blank line: two commas give three
    // empty items.
    QTest::newRow("empty items") << ",,\n" << QList<QStringList>{{"", "", ""}} << QList<int>{1};
}

// problem.line stays 0 when reading succeeds, so it is checked before the records are compared.
void HospitalListTest::readsItemsByCsvRules() {
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    CsvProblem problem;
    const QList<CsvRecord> read = ReadCsvRecords(text, problem);
    QCOMPARE(problem.line, 0);
    QCOMPARE(read.size(), records.size());
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read.at(i).items, records.at(i));
        QCOMPARE(read.at(i).line, lines.at(i));
    }
}

// Spreadsheets mark codes as text with an apostrophe; a code kept with it
// would match no lookup. Names keep theirs, and double quotes stay as the
// comma-separated rules leave them.
void HospitalListTest::codesAndProvincesLoseTheirApostrophes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entry");
    // The header line yields no entry. Every apostrophe in the code and the province is dropped,
    // not only a leading one, while the name keeps all of its own. At this stage the province
    // still keeps its text after the digits.
    QTest::newRow("leading apostrophes") << "h1,h2,h3\n'110000014,'รพ. O'Neil',\"'10 กรุงเทพ\""
                                         << QStringList{"110000014", "'รพ. O'Neil'", "10 กรุงเทพ"};
    QTest::newRow("apostrophes inside")
        << "h1,h2,h3\n11'00'01,a,1'0" << QStringList{"110001", "a", "10"};
    // Doubled double quotes inside a quoted item become single ones, and a double quote left
    // inside a code is kept as a character.
    QTest::newRow("double quotes")
        << "h1,h2,h3\n\"110\"\"1\",\"ชื่อ \"\"ก\"\"\",10" << QStringList{"110\"1", "ชื่อ \"ก\"", "10"};
}

void HospitalListTest::codesAndProvincesLoseTheirApostrophes() {
    QFETCH(QString, text);
    QFETCH(QStringList, entry);
    CsvProblem problem;
    // The whole text goes in at once; the result is one entry per data record, or nothing if any
    // record is bad.
    const QList<HospitalListEntry> entries = ReadHospitalList(text, problem);
    QCOMPARE(problem.line, 0);
    QCOMPARE(entries.size(), 1);
    QCOMPARE((QStringList{entries[0].code, entries[0].name, entries[0].province}), entry);
}

void HospitalListTest::reportsTheLineOfABadRecord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::newRow("four items") << "h1,h2,h3\n1,a,10\n2,b,11,x\n3,c,12\n" << 3;
    QTest::newRow("two items") << "h1,h2,h3\n1,a,10\n\n2,b\n" << 4;
    QTest::newRow("quote left open") << "h1,h2,h3\n1,a,10\n2,\"b,11\n3,c,12\n" << 3;
    QTest::newRow("no code") << "h1,h2,h3\n,a,10\n" << 2;
    QTest::newRow("control character in a province's code") << "h1,h2,h3\n1,a,1\x02x\n" << 2;
    QTest::newRow("code beyond its column") << "h1,h2,h3\n1,a,10\n" + QString(200, 'C') + ",b,11\n"
                                            << 3;
    QTest::newRow("control character in a code") << QString("h1,h2,h3\n1\x01,a,10\n") << 2;
    QTest::newRow("name beyond its column")
        << "h1,h2,h3\n1," + QString("น").repeated(5000) + ",10\n"
        << 2;
    QTest::newRow("NUL in a code") << "h1,h2,h3\n1" + QString(QChar(0)) + ",a,10\n" << 2;
    QTest::newRow("NUL in a name") << "h1,h2,h3\n1,a" + QString(QChar(0)) + "b,10\n" << 2;
    QTest::newRow("a code twice once its apostrophe is gone")
        << "h1,h2,h3\n'1,a,10\n2,b,10\n1,c,11\n"
        << 4;
}

void HospitalListTest::reportsTheLineOfABadRecord() {
    QFETCH(QString, text);
    QFETCH(int, line);
    CsvProblem problem;
    // On any problem the reader returns no entries at all, so nothing partial can reach the
    // import.
    QVERIFY(ReadHospitalList(text, problem).isEmpty());
    QCOMPARE(problem.line, line);
    QVERIFY(!problem.description.isEmpty());
    // Said in the clerk's language: no English word in it.
    QVERIFY2(!problem.description.contains(QRegularExpression("[a-z]{3,}")),
             qPrintable(problem.description));
    // In the NUL rows, the NUL must not be echoed into the description.
    QVERIFY(!problem.description.contains(QChar(0)));
}

// The full name is stored whole or the list refused naming it; the short name
// is the name cut to its column; the province's code is its first two
// characters, whatever they are.
void HospitalListTest::namesAndProvincesAreStoredAsTheListGivesThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("shortName");     // empty: the list is refused
    QTest::addColumn<QString>("provinceCode");  // "<null>": none
    // fifty is 3 × 16 + 2 = 50 characters, exactly the short name's size. hundred is 3 × 33 + 1 =
    // 100 characters, the full name's limit, so hundred + "y" at 101 is refused.
    const QString fifty = QString("รพ.").repeated(16) + "กข";
    const QString hundred = QString("น้ำ").repeated(33) + "x";
    QTest::newRow("name of one character") << "ก"
                                           << "10 กรุงเทพ"
                                           << "ก"
                                           << "10";
    QTest::newRow("name of the short name's size") << fifty << "10" << fifty << "10";
    QTest::newRow("name of the full name's size") << hundred << "10" << hundred.left(50) << "10";
    QTest::newRow("name one too long") << hundred + "y"
                                       << "10" << QString() << QString();
    // A province with no digits still gives its first two characters, here two Thai letters, as
    // its code. One character gives that character, and an empty province stores NULL, which value
    // reports as <null>.
    QTest::newRow("province without digits") << "a"
                                             << "กรุงเทพ"
                                             << "a"
                                             << "กร";
    QTest::newRow("province of one character") << "a"
                                               << "5"
                                               << "a"
                                               << "5";
    QTest::newRow("no province") << "a" << QString() << "a"
                                 << "<null>";
}

void HospitalListTest::namesAndProvincesAreStoredAsTheListGivesThem() {
    QFETCH(QString, name);
    QFETCH(QString, province);
    QFETCH(QString, shortName);
    QFETCH(QString, provinceCode);
    // Each row writes its own one-record CSV into a temporary folder and imports it through the
    // form, so the storage rules are checked end to end.
    HospitalYear year(kEditionMain);
    QTemporaryDir dir;
    QFile file(dir.filePath("list.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The name is written quoted so that it stays one item, and the province is written bare.
    file.write(("code,name,province\n130000001,\"" + name + "\"," + province + "\n").toUtf8());
    file.close();
    vxtest::PromptScript script;
    script.openFile(file.fileName()).box("Ok");
    OpenFormByKey("FormUpdateMainHospital", QString(), true);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // A refused list shows an error naming record 2, the first data line after the header, with
    // the name as ShownValue renders it, and the three rows the year held before remain.
    if (shortName.isEmpty()) {
        QVERIFY2(script.last().text.startsWith("ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์จาก Record ที่ 2\r\n"),
                 qPrintable(script.last().text));
        QVERIFY2(script.last().text.contains("ชื่อโรงพยาบาล '" + ShownValue(name) + "' ยาวเกิน 100"),
                 qPrintable(script.last().text));
        QCOMPARE(year.count("TempImportHospital"), 3);
        return;
    }
    // On success, the success message is shown and exactly the one new row replaces the three
    // earlier ones.
    QCOMPARE(script.last().text, QString("นำข้อมูลเข้าเรียบร้อยแล้ว"));
    QCOMPARE(year.count("TempImportHospital"), 1);
    QCOMPARE(year.value("SELECT FullName FROM TempImportHospital"), name);
    QCOMPARE(year.value("SELECT ShortName FROM TempImportHospital"), shortName);
    QCOMPARE(year.value("SELECT ProvinceCode FROM TempImportHospital"), provinceCode);
}

// The apostrophes.csv rows follow the reader rules above: names keep their apostrophes and doubled
// quotes collapse. header_only.csv replaces the list with nothing, so its expected count is 0.
void HospitalListTest::importReplacesTheListFromAFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("provinces");
    QTest::newRow("utf-8 with quoted items")
        << "list_utf8_bom.csv" << QStringList{"110000001", "110000002", "110000003"}
        << QStringList{"Hospital, One", "O'Brien \"Clinic\"", "Plain Name"}
        << QStringList{"10", "12", "20"};
    QTest::newRow("windows-874") << "list_cp874.csv" << QStringList{"120000001", "120000002"}
                                 << QStringList{"โรงพยาบาลศิริราช", "โรงพยาบาล 'เชียงใหม่'"}
                                 << QStringList{"10", "50"};
    QTest::newRow("apostrophes in codes and provinces")
        << "apostrophes.csv" << QStringList{"150000001", "150000002"}
        << QStringList{"'รพ. O'Neil'", "ชื่อ \"ก\""} << QStringList{"10", "11"};
    QTest::newRow("header only") << "header_only.csv" << QStringList{} << QStringList{}
                                 << QStringList{};
}

void HospitalListTest::importReplacesTheListFromAFile() {
    QFETCH(QString, file);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, provinces);
    HospitalYear year(kEditionMain);
    vxtest::PromptScript script;
    script.openFile(fixture(file)).box("Ok");
    OpenFormByKey("FormUpdateMainHospital", QString(), true);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().caption, QString("Select File"));
    QCOMPARE(script.last().text, QString("นำข้อมูลเข้าเรียบร้อยแล้ว"));
    QCOMPARE(script.last().caption, QString("รหัสโรงพยาบาล"));
    QCOMPARE(script.last().icon, QString("information"));

    // The count equals the file's records, so the year's earlier rows are removed rather than
    // added to.
    QCOMPARE(year.count("TempImportHospital"), codes.size());
    for (int i = 0; i < codes.size(); ++i) {
        const QVariantList key{codes.at(i)};
        const QString where = " FROM TempImportHospital WHERE MainHospitalCode = ?";
        // Short name and full name match here because every name is within 50 characters; each
        // imported row has type Temp and no address.
        QCOMPARE(year.value("SELECT ShortName" + where, key), names.at(i));
        QCOMPARE(year.value("SELECT FullName" + where, key), names.at(i));
        QCOMPARE(year.value("SELECT ProvinceCode" + where, key), provinces.at(i));
        QCOMPARE(year.value("SELECT HospitalType" + where, key), QString("Temp"));
        QCOMPARE(year.value("SELECT Address" + where, key), QString("<null>"));
    }
}

void HospitalListTest::failedImportKeepsTheOldList_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::newRow("record of four items") << "wrong_items.csv" << 3;
    QTest::newRow("code twice, database refuses line 4") << "duplicate_code.csv" << 4;
    QTest::newRow("missing file") << "no_such_file.csv" << 1;
}

void HospitalListTest::failedImportKeepsTheOldList() {
    QFETCH(QString, file);
    QFETCH(int, line);
    HospitalYear year(kEditionMain);
    vxtest::PromptScript script;
    script.openFile(fixture(file)).box("Ok");
    OpenFormByKey("FormUpdateMainHospital", QString(), true);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString prefix = QString("ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์จาก Record ที่ %1\r\n").arg(line);
    QVERIFY2(script.last().text.startsWith(prefix), qPrintable(script.last().text));
    // The message must carry more than the prefix and a few characters: it has to give the cause,
    // not only the line.
    QVERIFY(script.last().text.size() > prefix.size() + 3);
    QCOMPARE(script.last().caption, QString("Update Error"));
    QCOMPARE(script.last().icon, QString("critical"));
    // The three earlier rows, and one of their short names, are intact, so the failed replacement
    // was rolled back.
    QCOMPARE(year.count("TempImportHospital"), 3);
    QCOMPARE(year.value("SELECT ShortName FROM TempImportHospital WHERE MainHospitalCode = "
                        "'110000002'"),
             QString("S.รพ.ลูกข่าย"));
    // The transaction is over: the year can be written again.
    QVERIFY(!InWriteTransaction(DataConnection()));
}

void HospitalListTest::cancelledChoiceChangesNothing() {
    HospitalYear year(kEditionNetwork);
    vxtest::PromptScript script;
    // An empty answer stands for a cancelled dialog. No box is scripted, so script.finished()
    // holding shows the job ended without any further prompt.
    script.openFile(QString());
    OpenFormByKey("FormUpdateMainHospital", QString(), true);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(year.count("TempImportHospital"), 3);
}

QTEST_MAIN(HospitalListTest)
#include "tst_hospitallist.moc"
