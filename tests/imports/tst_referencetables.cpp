/*
 * Tests the reference-table import forms by writing a recordset XML file into a test year, queuing
 * the file-open and message-box answers, opening the form by its key, and checking the message
 * shown, the table's rows and whether a write transaction is left open. Each form test first seeds
 * one 'OLD' row. An accepted file must leave only the file's rows, while a refused file must leave
 * the table exactly as it was. Cases cover whole-table replacement, mismatched, malformed and cut
 * files, values a column cannot take, and over-long texts. A last test calls ColumnValueFault
 * directly for each column kind.
 */
#include "app/windowregistration.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "imports/importjobs/importjobframe.h"
#include "imports/importjobs/valuefaults.h"
#include "imports/importyear.h"
#include "imports/recordsetxml.h"
#include "support/promptscript.h"

#include <QSqlRecord>
#include <QTest>

using namespace vx;
using importtest::Field;
using importtest::ImportYear;
using importtest::names;
using importtest::recordsetXml;

namespace {

// Six file fields for ICD10, with type names passed to recordsetXml where the default is not
// wanted. The expected rows hold five values, so the trailing "Extra" field is not stored.
const QList<Field> kIcd10Fields{
    {"ICD10Code"},       {"Text"}, {"IsChronicDisease", "boolean"}, {"ChronicDiseaseCode"},
    {"IsLocked", "ui1"}, {"Extra"}};

// Drops the "FormUpdate" prefix, so "FormUpdateICD10" gives "ICD10". The cut is by length, so a
// key without that prefix still loses its first ten characters.
QString tableOf(const QString& key) {
    return key.mid(QString("FormUpdate").size());
}

QString keyColumnOf(const QString& key) {
    // The key column of each table is used to seed the 'OLD' row and to order rowsOf. A table not
    // listed gives an empty string from QHash::value.
    const QHash<QString, QString> columns{{"ChronicDisease", "ChronicDiseaseCode"},
                                          {"ICD10", "ICD10Code"},
                                          {"ICD9CM", "ICD9Code"},
                                          {"HospitalCodeTrans", "HospitalCode9Digit"}};
    return columns.value(tableOf(key));
}

// Every row of the table, its columns joined by "|", by key.
QStringList rowsOf(const QString& table, const QString& key) {
    // Reads through the year's check connection, not the form's DataConnection.
    QSqlQuery q(ImportYear::check());
    // Table and column are spliced into the SQL, so callers pass only the fixed names above.
    q.exec("SELECT * FROM " + table + " ORDER BY " + key);
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values.append(q.value(i).isNull() ? "<null>" : q.value(i).toString());
        rows.append(values.join("|"));
    }
    return rows;
}

}  // namespace

class ReferenceTablesTest : public QObject {
    Q_OBJECT
private slots:
    // Registers the system windows so that OpenFormByKey can find each form key used below.
    void initTestCase() { RegisterSystemWindows(); }
    // The watcher set in replacesTheTableWhole captures that test's local list by reference.
    // Clearing it after every test stops it being called once that list is gone.
    void cleanup() { SetImportProgressWatcher({}); }

    void replacesTheTableWhole_data();
    void replacesTheTableWhole();
    void refusedFilesLeaveTheTable_data();
    void refusedFilesLeaveTheTable();
    void malformedFilesAreRefused_data();
    void malformedFilesAreRefused();
    void textsAreStoredWholeOrRefused_data();
    void textsAreStoredWholeOrRefused();
    void valuesOfEveryColumnKind_data();
    void valuesOfEveryColumnKind();
};

void ReferenceTablesTest::replacesTheTableWhole_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("rows");
    // The file's second field is "Text" while the table's column is Description, so fields are
    // matched by position. "True" and "False" become 1 and 0, the rows come back ordered by code
    // (A00 before E11), and 'OLD' is gone.
    QTest::newRow("ICD10 by position, second field named otherwise")
        << "FormUpdateICD10"
        << recordsetXml(kIcd10Fields,
                        {{"E11", "เบาหวาน", "True", "1", "0", "x"},
                         {"A00", "อหิวาตกโรค 'ชนิด' & อื่น", "False", "<null>", "1", "y"}})
        << QStringList{"A00|อหิวาตกโรค 'ชนิด' & อื่น|0|<null>|1", "E11|เบาหวาน|1|1|0"};
    QTest::newRow("ICD9CM") << "FormUpdateICD9CM"
                            << recordsetXml(names({"ICD9Code", "Description", "IsLocked"}),
                                            {{"99.0", "ผ่าตัด", "0"}})
                            << QStringList{"99.0|ผ่าตัด|0"};
    // Five file fields against four stored columns: the fifth, "More", is dropped.
    QTest::newRow("code conversions")
        << "FormUpdateHospitalCodeTrans"
        << recordsetXml(names({"HospitalCode9Digit", "Code7", "Name", "Remark", "More"}),
                        {{"110000001", "1100001", "รพ.หลัก", "<null>", "z"}})
        << QStringList{"110000001|1100001|รพ.หลัก|<null>"};
    // Fields given by name in another order are still placed by name. Each stored row reads
    // code|Description|Point, and "1.5" is kept.
    QTest::newRow("chronic diseases by name, in another order")
        << "FormUpdateChronicDisease"
        << recordsetXml({{"ChronicDiseaseCode"}, {"Point", "r4"}, {"Description", "string", "c2"}},
                        {{"2", "1.5", "ความดันโลหิตสูง"}, {"1", "2", "เบาหวาน"}})
        << QStringList{"1|เบาหวาน|2", "2|ความดันโลหิตสูง|1.5"};
    // Apostrophes and double quotes go into the stored values unchanged, in codes and in names
    // alike.
    QTest::newRow("apostrophes and quotes in codes and names stay as the file gives them")
        << "FormUpdateICD9CM"
        << recordsetXml(names({"ICD9Code", "Description", "IsLocked"}),
                        {{"99'1", "ชื่อ \"ก\"", "0"}, {"A\"2", "O'Brien", "1"}})
        << QStringList{"99'1|ชื่อ \"ก\"|0", "A\"2|O'Brien|1"};
    // Plain values and the forms around them are stored alike: a sign, leading
    // zeros, "-0", blanks, a grouped number, a word, a column's top; a text
    // at its column's size is kept whole.
    QTest::newRow("number and text forms")
        << "FormUpdateICD10"
        << recordsetXml(kIcd10Fields, {{"A1", QString(255, u'ก'), "+1", "01", "255", "x"},
                                       {"A2", QString(255, u'ข'), "-0", "1,234", " 7 ", "x"},
                                       {"A3", "", "True", "", "007", "x"}})
        << QStringList{"A1|" + QString(255, u'ก') + "|1|01|255",
                       "A2|" + QString(255, u'ข') + "|0|1,234|7", "A3|<null>|1|<null>|7"};
    // A recordset with no rows empties the table, 'OLD' included, and the count in the message is
    // 0.
    QTest::newRow("no rows empties the table")
        << "FormUpdateICD10" << recordsetXml(kIcd10Fields, {}) << QStringList{};
}

void ReferenceTablesTest::replacesTheTableWhole() {
    QFETCH(QString, key);
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, rows);
    ImportYear year;
    const QString table = tableOf(key);
    // Seeds an 'OLD' key that no expected row holds, so its absence proves the table was replaced
    // rather than added to.
    importtest::exec(DataConnection(),
                     "INSERT INTO " + table + " (" + keyColumnOf(key) + ") VALUES ('OLD')");
    QStringList labels;
    // Collects every progress label; the last one reported must be "100 %".
    SetImportProgressWatcher(
        [&](const FrmImportPatient&, int, const QString& label) { labels.append(label); });
    vxtest::PromptScript script;
    // Answers the file dialog with the path just written, then the closing message box with "Ok".
    script.openFile(year.write(table + ".xml", xml)).box("Ok");
    OpenFormByKey(key);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The success message carries the number of rows imported, with the table name as caption and
    // an information icon.
    QCOMPARE(script.last().text, QString("นำข้อมูลเข้า %1 รายการ").arg(rows.size()));
    QCOMPARE(script.last().caption, table);
    QCOMPARE(script.last().icon, QString("information"));
    QCOMPARE(rowsOf(table, keyColumnOf(key)), rows);
    // value() with index -1 gives an empty string when no label was reported, so that case fails
    // the compare instead of reading out of range.
    QCOMPARE(labels.value(labels.size() - 1), QString("100 %"));
}

void ReferenceTablesTest::refusedFilesLeaveTheTable_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");  // what the description names, where it is asked
    // Mismatch message for a file of the wrong table. It is checked with caption "Update" and an
    // information icon, while the "failed" text below gets "Update Error" and a critical icon.
    const QString wrong = "ข้อมูลที่จะปรับปรุงไม่ตรงกับข้อมูลที่ต้องการ";
    // The failure text ends in "\r\n"; the error's number and description follow it in the shown
    // message.
    const QString failed = "ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์\r\n";
    const QByteArray icd10 = recordsetXml(kIcd10Fields, {{"E11", "เบาหวาน", "1", "1", "0", "x"}});
    QTest::newRow("an ICD9CM file for ICD10")
        << "FormUpdateICD10"
        << recordsetXml(names({"ICD9Code", "Description", "IsLocked"}), {{"99.0", "x", "0"}})
        << wrong << QString();
    // Field names are compared with case, so "chronicDiseaseCode" counts as a file of another
    // table.
    QTest::newRow("first field in another case")
        << "FormUpdateChronicDisease"
        << recordsetXml(names({"chronicDiseaseCode", "Description", "Point"}), {{"1", "x", "1"}})
        << wrong << QString();
    // ICD10 is matched by position and needs at least five fields; a four-field file fails with
    // both counts named.
    QTest::newRow("too few fields")
        << "FormUpdateICD10"
        << recordsetXml(names({"ICD10Code", "Description", "A", "B"}), {{"E11", "x", "1", "1"}})
        << failed << "ไฟล์มี 4 Field ต้องมีอย่างน้อย 5 Field";
    QTest::newRow("a field missing by name")
        << "FormUpdateChronicDisease"
        << recordsetXml(names({"ChronicDiseaseCode", "Description"}), {{"1", "x"}}) << failed
        << "ไฟล์ไม่มี Field Point";
    // Removing the last 30 bytes leaves the closing tags unfinished.
    QTest::newRow("cut half-way") << "FormUpdateICD10" << icd10.left(icd10.size() - 30) << failed
                                  << QString();
    QTest::newRow("binary garbage")
        << "FormUpdateICD10" << QByteArray(300, '\x01') << failed << "ไฟล์ไม่ใช่ XML ที่ถูกต้อง";
    // Well-formed XML that has no recordset schema or data.
    QTest::newRow("XML of something else")
        << "FormUpdateICD10" << QByteArray("<list><ICD10Code>E11</ICD10Code></list>") << failed
        << "ไม่มีโครงสร้างของชุดข้อมูล";
    // A value its column cannot take refuses the whole file, naming the row,
    // the field and the value: text in a number column would otherwise be
    // stored as 0 and reported as done.
    const auto chronic = [](const QString& point) {
        // Only the second row's Point varies, so each fault names row 2.
        return recordsetXml(names({"ChronicDiseaseCode", "Description", "Point"}),
                            {{"1", "เบาหวาน", "2"}, {"2", "ความดัน", point}});
    };
    const auto icd10With = [](const QStringList& second) {
        return recordsetXml(kIcd10Fields, {{"E11", "เบาหวาน", "1", "1", "0", "x"}, second});
    };
    QTest::newRow("text in a number") << "FormUpdateChronicDisease" << chronic("abc") << failed
                                      << "แถวที่ 2 ของไฟล์: ค่า 'abc' ใน Field Point ไม่ใช่ตัวเลข";
    // A blank inside a number is refused, although leading and trailing blanks, as in " 7 ", are
    // accepted.
    QTest::newRow("a number with a blank inside") << "FormUpdateChronicDisease" << chronic("1 5")
                                                  << failed << "ค่า '1 5' ใน Field Point ไม่ใช่ตัวเลข";
    QTest::newRow("text in a flag")
        << "FormUpdateICD10" << icd10With({"A00", "x", "maybe", "1", "0", "x"}) << failed
        << "ค่า 'maybe' ใน Field IsChronicDisease ไม่ใช่ตัวเลข";
    // IsLocked takes 0 to 255, so 300 is refused with that range in the message.
    QTest::newRow("a flag beyond its column")
        << "FormUpdateICD10" << icd10With({"A00", "x", "0", "1", "300", "x"}) << failed
        << "ค่า '300' ใน Field IsLocked เกินขอบเขต 0 ถึง 255";
    // Sixteen digits still fail as a range fault naming the value, not as any other error.
    QTest::newRow("a flag of sixteen digits")
        << "FormUpdateICD10" << icd10With({"A00", "x", "0", "1", "1000000000000000", "x"}) << failed
        << "ค่า '1000000000000000' ใน Field IsLocked เกินขอบเขต 0 ถึง 255";
    QTest::newRow("a negative flag")
        << "FormUpdateICD10" << icd10With({"A00", "x", "-1", "1", "0", "x"}) << failed
        << "ค่า '-1' ใน Field IsChronicDisease เกินขอบเขต 0 ถึง 255";
    // Forty characters against a ten-character code column.
    QTest::newRow("a code beyond its column")
        << "FormUpdateICD10" << icd10With({QString(40, 'A'), "x", "0", "1", "0", "x"}) << failed
        << "ยาวเกิน 10 ตัวอักษร";
    QByteArray tab = icd10With({"A0TAB", "x", "0", "1", "0", "x"});
    // The tab is written as a character reference, so it reaches the value after parsing. The
    // message shows it as '?'.
    QTest::newRow("a code with a tab") << "FormUpdateICD10" << tab.replace("TAB", "&#9;") << failed
                                       << "ค่า 'A0?' ใน Field ICD10Code มีอักขระควบคุม";
    QByteArray nul = icd10With({"A0NUL", "x", "0", "1", "0", "x"});
    // A reference to character 0 is not allowed in XML, so the parser refuses the file before any
    // value check.
    QTest::newRow("a code with NUL")
        << "FormUpdateICD10" << nul.replace("NUL", "&#0;") << failed << "ไฟล์ไม่ใช่ XML ที่ถูกต้อง";
    // A repeated code is refused and both rows are named: row 2 repeats row 1.
    QTest::newRow("a code twice") << "FormUpdateICD10"
                                  << icd10With({"E11", "อื่น", "0", "1", "0", "x"}) << failed
                                  << "แถวที่ 2 ของไฟล์: รหัส 'E11' ซ้ำกับแถวที่ 1";
}

void ReferenceTablesTest::refusedFilesLeaveTheTable() {
    QFETCH(QString, key);
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    ImportYear year;
    const QString table = tableOf(key);
    importtest::exec(DataConnection(),
                     "INSERT INTO " + table + " (" + keyColumnOf(key) + ") VALUES ('OLD')");
    // Snapshot taken after seeding, so it includes the 'OLD' row.
    const QStringList before = rowsOf(table, keyColumnOf(key));
    vxtest::PromptScript script;
    script.openFile(year.write(table + ".xml", xml)).box("Ok");
    OpenFormByKey(key);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const PromptRequest& shown = script.last();
    QVERIFY2(shown.text.startsWith(message), qPrintable(shown.text));
    // Only the mismatch message begins this way; every other case is a failure with an error
    // number.
    if (message.startsWith("ข้อมูล")) {
        QCOMPARE(shown.caption, QString("Update"));
        QCOMPARE(shown.icon, QString("information"));
    } else {
        QCOMPARE(shown.caption, QString("Update Error"));
        QCOMPARE(shown.icon, QString("critical"));
        // More than eight characters must follow the failure text, for the error's number and
        // description.
        QVERIFY(shown.text.size() > message.size() + 8);  // the error's number and description
        QVERIFY2(shown.text.contains(detail), qPrintable(shown.text));
    }
    QCOMPARE(rowsOf(table, keyColumnOf(key)), before);
    // After a refusal no write transaction may stay open on the shared connection.
    QVERIFY(!InWriteTransaction(DataConnection()));
}

// Files whose rows and schema do not fit together: refused with the job's
// failure message naming what is wrong, the table as it was, no crash.
void ReferenceTablesTest::malformedFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("names");
    // A valid two-row ICD10 file whose schema and data sections are cut apart and moved below.
    const QString good = recordsetXml(
        kIcd10Fields, {{"E11", "เบาหวาน", "1", "1", "0", "x"}, {"A00", "x", "0", "1", "0", "x"}});
    const qsizetype schema = good.indexOf("<s:Schema");
    // The end offsets add the closing tag's length, so each section taken out includes its closing
    // tag.
    const qsizetype schemaEnd = good.indexOf("</s:Schema>") + QString("</s:Schema>").size();
    const qsizetype data = good.indexOf("<rs:data>");
    const qsizetype dataEnd = good.indexOf("</rs:data>") + QString("</rs:data>").size();
    const QString schemaText = good.mid(schema, schemaEnd - schema);
    const QString dataText = good.mid(data, dataEnd - data);
    QString rowsFirst = good;
    // The data section comes after the schema, so removing it first leaves the schema's offset
    // valid for the insert.
    rowsFirst.remove(data, dataEnd - data).insert(schema, dataText + "\n");
    QTest::newRow("rows before the schema") << rowsFirst.toUtf8() << "แถวที่ 1 อยู่ก่อน";
    QString fieldsLate = good;
    // A copy of the schema with ICD10Code renamed is appended after the rows as a second field
    // set.
    fieldsLate.insert(dataEnd, "\n" + QString(schemaText).replace("ICD10Code", "Later"));
    QTest::newRow("a second schema after the rows") << fieldsLate.toUtf8() << "ชุดที่สอง";
    QString lateField = good;
    lateField.insert(dataEnd,
                     "\n<s:AttributeType xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
                     "name='Late'/>");
    QTest::newRow("a field after the rows") << lateField.toUtf8() << "หลังแถวข้อมูล";
    QString extra = good;
    // An attribute on row 2 that no field declares; the message names both the row and the
    // attribute.
    extra.replace("<z:row ICD10Code='A00'", "<z:row Bogus='1' ICD10Code='A00'");
    QTest::newRow("an attribute no field declares") << extra.toUtf8() << "แถวที่ 2 มีค่า Bogus";
    QString entity = good;
    // A DOCTYPE that declares an internal entity, used twice in one value. The file is refused
    // with "DOCTYPE" in the message.
    entity.replace("<xml ", "<!DOCTYPE xml [<!ENTITY big \"xxxxxxxxxx\">]>\n<xml ")
        .replace("'เบาหวาน'", "'&big;&big;'");
    QTest::newRow("an entity declared") << entity.toUtf8() << "DOCTYPE";
    QString undeclared = good;
    // "&nbsp;" is not one of XML's predefined entities, so the parser stops with a line-numbered
    // error.
    undeclared.replace("'เบาหวาน'", "'&nbsp;'");
    QTest::newRow("an entity never declared") << undeclared.toUtf8() << "ไฟล์ XML ผิดพลาดที่บรรทัด";
}

void ReferenceTablesTest::malformedFilesAreRefused() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, names);
    ImportYear year;
    // Always ICD10; only the file's structure varies between rows.
    importtest::exec(DataConnection(), "INSERT INTO ICD10 (ICD10Code) VALUES ('OLD')");
    const QStringList before = rowsOf("ICD10", "ICD10Code");
    vxtest::PromptScript script;
    script.openFile(year.write("ICD10.xml", xml)).box("Ok");
    OpenFormByKey("FormUpdateICD10");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const PromptRequest& shown = script.last();
    QVERIFY2(shown.text.startsWith("ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์\r\n"), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(names), qPrintable(shown.text));
    QCOMPARE(shown.caption, QString("Update Error"));
    QCOMPARE(rowsOf("ICD10", "ICD10Code"), before);
    QVERIFY(!InWriteTransaction(DataConnection()));
}

// A text is stored whole, of one character or of its column's full size, or
// the file is refused naming the row, the field and the value: never cut.
void ReferenceTablesTest::textsAreStoredWholeOrRefused_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // Rows with a limit of 0 expect the value stored whole. Any other number is the length the
    // refusal message must name.
    QTest::addColumn<int>("limit");                   // 0: stored whole
    // Three characters repeated 85 times gives 255, the column's full size.
    const QString thai = QString("ไม้").repeated(85);  // 255 characters, marks included
    for (const char* key : {"FormUpdateICD10", "FormUpdateChronicDisease"}) {
        QTest::addRow("%s: one character", key) << key << "Description"
                                                << "x" << 0;
        QTest::addRow("%s: full size in Thai", key) << key << "Description" << thai << 0;
        // 256 characters against 255 are refused, not cut.
        QTest::addRow("%s: one too long", key) << key << "Description" << thai + "x" << 255;
        QTest::addRow("%s: far too long", key) << key << "Description" << QString(5000, 'd') << 255;
    }
    // Remark holds 50 characters: 50 are stored and 51 are refused.
    QTest::newRow("a remark of its full size") << "FormUpdateHospitalCodeTrans"
                                               << "Remark" << QString(50, 'r') << 0;
    QTest::newRow("a remark too long") << "FormUpdateHospitalCodeTrans"
                                       << "Remark" << QString(51, 'r') << 50;
}

void ReferenceTablesTest::textsAreStoredWholeOrRefused() {
    QFETCH(QString, key);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(int, limit);
    ImportYear year;
    const QString table = tableOf(key);
    importtest::exec(DataConnection(),
                     "INSERT INTO " + table + " (" + keyColumnOf(key) + ") VALUES ('OLD')");
    const QStringList before = rowsOf(table, keyColumnOf(key));
    QByteArray xml;
    QString field = column;
    // The ICD10 file names its description field "Text", so the expected message names "Text"
    // rather than the table's column.
    if (table == "ICD10") {
        xml = recordsetXml(kIcd10Fields, {{"E11", value, "1", "1", "0", "x"}});
        field = "Text";
    } else if (table == "ChronicDisease") {
        xml = recordsetXml(names({"ChronicDiseaseCode", "Description", "Point"}),
                           {{"1", value, "2"}});
    } else {
        xml = recordsetXml(
            names({"HospitalCode9Digit", "HospitalCode7Digit", "HospitalName", "Remark"}),
            {{"110000001", "1100001", "x", value}});
    }
    vxtest::PromptScript script;
    script.openFile(year.write(table + ".xml", xml)).box("Ok");
    OpenFormByKey(key);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (limit == 0) {
        QCOMPARE(script.last().text, QString("นำข้อมูลเข้า 1 รายการ"));
        // Only the file's row remains after 'OLD' is replaced, so a single-value select reads it
        // back.
        QCOMPARE(year.value("SELECT " + column + " FROM " + table), value);
        return;
    }
    // Builds the exact refusal text, with the value as ShownValue renders it, row 1, the file's
    // field name and the limit.
    const QString named = QString("แถวที่ 1 ของไฟล์: ค่า '%1' ใน Field %2 ยาวเกิน %3 ตัวอักษร")
                              .arg(ShownValue(value), field, QString::number(limit));
    QVERIFY2(script.last().text.contains(named), qPrintable(script.last().text));
    QCOMPARE(rowsOf(table, keyColumnOf(key)), before);
    QVERIFY(!InWriteTransaction(DataConnection()));
}

// What a value of a file may be for each kind of column; the reference tables
// hold no date, but a file is judged by the same rules wherever it goes.
void ReferenceTablesTest::valuesOfEveryColumnKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("fault");
    // Kinds are passed as int through the data table and turned back into ColumnClass in the test.
    const int date = int(ColumnClass::Date), byte = int(ColumnClass::Byte),
              real = int(ColumnClass::Real), flag = int(ColumnClass::Boolean),
              small = int(ColumnClass::SmallInt);
    // 2024 is a leap year, so the 29th of February is valid. The same day in 2023 is refused.
    QTest::newRow("a date") << date << QVariant("2024-02-29") << "";
    QTest::newRow("a short date") << date << QVariant("29/02/2024") << "";
    QTest::newRow("no such day") << date << QVariant("2023-02-29") << "ไม่ใช่วันที่";
    QTest::newRow("text for a date") << date << QVariant("abc") << "ไม่ใช่วันที่";
    // A value of blanks only counts as Null and is accepted, like an absent QVariant.
    QTest::newRow("empty is Null") << date << QVariant("  ") << "";
    QTest::newRow("Null") << real << QVariant() << "";
    // A grouped number with a decimal point is accepted for a Real column.
    QTest::newRow("a number") << real << QVariant("1,234.5") << "";
    QTest::newRow("text for a number") << real << QVariant("abc") << "ไม่ใช่ตัวเลข";
    // "True" is accepted for a byte column, while 256 and -1 fall outside 0 to 255.
    QTest::newRow("a word of truth") << byte << QVariant("True") << "";
    QTest::newRow("a byte too large") << byte << QVariant("256") << "เกินขอบเขต 0 ถึง 255 ของช่องนี้";
    QTest::newRow("a negative byte") << byte << QVariant("-1") << "เกินขอบเขต 0 ถึง 255 ของช่องนี้";
    QTest::newRow("a small number too large")
        << small << QVariant("40000") << "เกินขอบเขต -32768 ถึง 32767 ของช่องนี้";
    QTest::newRow("text for a flag") << flag << QVariant("maybe") << "ไม่ใช่ค่า True หรือ False";
    // -1 is accepted for a Boolean column, although a word other than True or False is not.
    QTest::newRow("a flag as a number") << flag << QVariant("-1") << "";
}

void ReferenceTablesTest::valuesOfEveryColumnKind() {
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, fault);
    // An empty fault string means the value is accepted.
    QCOMPARE(ColumnValueFault(ColumnClass(kind), value), fault);
}

// Generates main() for the test class; the .moc include supplies the slot metadata for this file's
// QObject class.
QTEST_MAIN(ReferenceTablesTest)
#include "tst_referencetables.moc"
