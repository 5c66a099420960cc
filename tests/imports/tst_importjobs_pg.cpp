// The import jobs of the agency edition on its server, where unquoted table and
// column names are folded to lower case: the replacements that copy by position
// and the copies from another data file must still find the year's columns.

#include "app/windowregistration.h"
#include "core/data/connections.h"
#include "core/data/fieldconvert.h"
#include "core/dispatch/dispatcher.h"
#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "exchange/checks/transferlog.h"
#include "imports/recordsetxml.h"
#include "support/pgyear.h"
#include "support/promptscript.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;
using importtest::Field;
using importtest::names;
using importtest::recordsetXml;

namespace {

// Names the schema that the year session opens in initTestCase and that state().YearDbName points
// at. Every slot below shares this one schema, and QtTest runs the slots in declaration order, so
// rows that one slot leaves are there for the next.
const QString kSchema = vxtest::randomSchemaName("ij");
// Name of the SQLite connection that sourceYear opens briefly. sourceYear removes it after each
// use, so the next call can add a connection of the same name again.
const QString kSourceConnection = "ImportJobsSource";

// Every row of a table, its columns joined by "|", in key order.
QStringList rowsOf(const QString& table, const QString& order) {
    // Reads through DataConnection, the year's server connection, not the source file. If the
    // query fails, the list holds only the query text, so a failed QCOMPARE shows the SQL instead
    // of an empty list.
    QSqlQuery q(DataConnection());
    if (!q.exec("SELECT * FROM " + table + " ORDER BY " + order)) return {q.lastQuery()};
    QStringList rows;
    while (q.next()) {
        QStringList values;
        // NULL is written "<null>" so that it differs from an empty string. For example, the ICD10
        // data row expects "A00|...|0|<null>|1" for its NULL ChronicDiseaseCode.
        for (int i = 0; i < q.record().count(); ++i)
            values.append(q.value(i).isNull() ? "<null>" : q.value(i).toString());
        rows.append(values.join("|"));
    }
    return rows;
}

// Returns the path only when the file opened for writing; otherwise it returns an empty string,
// which the callers pass straight to openFile. The number of bytes written is not checked.
QString write(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return QString();
    out.write(bytes);
    return path;
}

// Another installation's year file: a copy of the year template with the rows given.
QString sourceYear(const QString& folder, const QStringList& statements) {
    // The year file sits in a folder named 2566 under folder, the year before the session's 2567.
    QDir(folder).mkpath("2566");
    const QString path = folder + "/2566/ZRN_Data.mdb";
    // QFile::copy does not overwrite an existing file, so the copy an earlier slot left in the
    // same temporary folder is removed first. Without this, that slot's rows would be imported
    // again.
    QFile::remove(path);
    QFile::copy(vxtest::builtTemplate(QStringLiteral("ZRN_Data.MDB")), path);
    // Owner read and write lets the SQLite connection below insert the rows, whatever permissions
    // the template carried into the copy.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kSourceConnection);
        db.setDatabaseName(path);
        db.open();
        // The statements run in the order given. runSql's results are not checked here, so a
        // failing statement shows up only in the slot's own assertions.
        for (const QString& sql : statements) vxtest::runSql(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(kSourceConnection);
    return path;
}

}  // namespace

// All slots share one year session on the server, opened in initTestCase and closed in
// cleanupTestCase. They also share one temporary folder, files_, for the written XML files and the
// source year files.
class ImportJobsPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void replacementsCopyByPosition_data();
    void replacementsCopyByPosition();
    void valuesTheServerWouldRefuse();
    void otherRowsComeFromAnotherYearFile();
    void visitsComeFromAnOlderYearFile();
    void olderVisitsAreCheckedWholeOnTheServer();

private:
    vxtest::PgYearSession year_;
    QTemporaryDir files_;
};

void ImportJobsPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    RegisterSystemWindows();
    QString error;
    // Opens the agency edition's year in schema kSchema; if it cannot, the session's error text is
    // shown.
    QVERIFY2(year_.open(kEditionAgency, kSchema, &error), qPrintable(error));
    // The shared state that the jobs read: a Buddhist-era year 2567, whose Gregorian number is
    // 2567 − 543 = 2024, and the year database name that the session opened.
    state().BuddhistEra = true;
    state().CurrentServiceYear = "2567";
    state().ServiceYearNumber = 2024;
    state().YearDbName = kSchema;
    state().LanguageFlag = 1;
    // Adds a clerk with Form54, then sets level 3 on the other listed forms with a plain UPDATE.
    // The WHERE clause expects the clerk's row under the user name CLERK.
    QVERIFY(vxtest::addPgClerk("Form54"));
    QVERIFY(vxtest::runSql(DataConnection(),
                           "UPDATE UserPrivilege SET Form55 = 3, Form56 = 3, Form57 = 3, Form59 = "
                           "3, Form60 = 3, Form61 = 3, Form62 = 3 WHERE UserName = 'CLERK'"));
}

void ImportJobsPgTest::cleanupTestCase() {
    year_.close();
}

// Each row holds the form key that opens the job, the recordset XML the clerk chooses, the key
// column (used both for the OLD row and for sorting), and the rows expected afterwards. File
// columns the table lacks, such as Extra and More, are expected to be dropped.
void ImportJobsPgTest::replacementsCopyByPosition_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("rows");
    // Six columns in the file, five in the table: the sixth, Extra, is left out. "True" and
    // "False" are expected back as 1 and 0, and the apostrophes in the Thai name come back
    // unchanged.
    QTest::newRow("ICD10") << "FormUpdateICD10"
                           << recordsetXml(
                                  {{"ICD10Code"},
                                   {"Text"},
                                   {"IsChronicDisease", "boolean"},
                                   {"ChronicDiseaseCode"},
                                   {"IsLocked", "ui1"},
                                   {"Extra"}},
                                  {{"E11", "เบาหวาน", "True", "1", "0", "x"},
                                   {"A00", "อหิวาตกโรค 'ชนิด'", "False", "<null>", "1", "y"}})
                           << "ICD10Code"
                           << QStringList{"A00|อหิวาตกโรค 'ชนิด'|0|<null>|1", "E11|เบาหวาน|1|1|0"};
    QTest::newRow("ICD9CM") << "FormUpdateICD9CM"
                            << recordsetXml(names({"ICD9Code", "Description", "IsLocked"}),
                                            {{"99.0", "ผ่าตัด", "0"}})
                            << "ICD9Code" << QStringList{"99.0|ผ่าตัด|0"};
    // Four of the five file columns are kept, and the Remark given as "<null>" stays NULL.
    QTest::newRow("code conversions")
        << "FormUpdateHospitalCodeTrans"
        << recordsetXml(names({"HospitalCode9Digit", "Code7", "Name", "Remark", "More"}),
                        {{"110000001", "1100001", "รพ.หลัก", "<null>", "z"}})
        << "HospitalCode9Digit" << QStringList{"110000001|1100001|รพ.หลัก|<null>"};
    // The file gives Point before Description, yet the expected row reads "1|...|2" with Point
    // last, so here values land by column name, not by position.
    QTest::newRow("chronic diseases by name")
        << "FormUpdateChronicDisease"
        << recordsetXml({{"ChronicDiseaseCode"}, {"Point", "r4"}, {"Description"}},
                        {{"1", "2", "เบาหวาน"}})
        << "ChronicDiseaseCode" << QStringList{"1|เบาหวาน|2"};
}

void ImportJobsPgTest::replacementsCopyByPosition() {
    QFETCH(QString, key);
    QFETCH(QByteArray, xml);
    QFETCH(QString, order);
    QFETCH(QStringList, rows);
    // The table is the key without its "FormUpdate" prefix; for example, "FormUpdateICD10".mid(10)
    // gives "ICD10".
    const QString table = key.mid(QString("FormUpdate").size());
    // A row keyed OLD goes in first. None of the expected rows holds it, so each job is expected
    // to replace the table's rows rather than add to them.
    QVERIFY(vxtest::runSql(DataConnection(),
                           "INSERT INTO " + table + " (" + order + ") VALUES ('OLD')"));
    vxtest::PromptScript script;
    // The script answers the file dialog with the XML written for this table and expects one
    // message box. The checks follow OpenFormByKey directly, so the job has ended by the time it
    // returns.
    script.openFile(write(files_.filePath(table + ".xml"), xml)).box();
    OpenFormByKey(key);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The count in the closing message must equal the number of expected rows, for example 2 for
    // ICD10.
    QCOMPARE(script.last().text, QString("นำข้อมูลเข้า %1 รายการ").arg(rows.size()));
    QCOMPARE(script.last().icon, QString("information"));
    QCOMPARE(rowsOf(table, order), rows);
}

// On the server too: text in a number column refuses the file with the job's
// message in Thai, the table as it was; a name longer than its column is cut
// rather than left for the server to refuse in its own words.
void ImportJobsPgTest::valuesTheServerWouldRefuse() {
    // replacementsCopyByPosition left its chronic disease row in the shared schema. The table is
    // emptied so that exactly one OLD row is there to compare against.
    QVERIFY(vxtest::runSql(DataConnection(), "DELETE FROM ChronicDisease"));
    QVERIFY(vxtest::runSql(DataConnection(),
                           "INSERT INTO ChronicDisease (ChronicDiseaseCode) VALUES ('OLD')"));
    // One set of three columns serves all three files below; only the rows differ.
    const QList<Field> fields = names({"ChronicDiseaseCode", "Description", "Point"});
    vxtest::PromptScript refused;
    // The second row's Point is "abc". The whole file is refused, including the valid first row,
    // since the table is expected to still hold only OLD.
    refused
        .openFile(write(files_.filePath("ChronicDisease.xml"),
                        recordsetXml(fields, {{"1", "เบาหวาน", "1"}, {"2", "ความดัน", "abc"}})))
        .box();
    OpenFormByKey("FormUpdateChronicDisease");
    QVERIFY2(refused.finished(), qPrintable(refused.report()));
    QVERIFY2(refused.last().text.startsWith("ไม่สามารถนำข้อมูลเข้าได้สมบูรณ์\r\n"),
             qPrintable(refused.last().text));
    QVERIFY2(refused.last().text.contains("ค่า 'abc' ใน Field Point ไม่ใช่ตัวเลข"),
             qPrintable(refused.last().text));
    // OLD with NULL Description and Point shows that neither the good first row nor the bad second
    // row replaced it.
    QCOMPARE(rowsOf("ChronicDisease", "ChronicDiseaseCode"), QStringList{"OLD|<null>|<null>"});

    // A text beyond its column is refused naming it, on the server as on a
    // file: the server would refuse it, and a cut would store another value.
    const QString longName = QString(400, QChar(0x0E01));
    vxtest::PromptScript tooLong;
    tooLong
        .openFile(write(files_.filePath("ChronicDisease.xml"),
                        recordsetXml(fields, {{"1", longName, "1.5"}})))
        .box();
    OpenFormByKey("FormUpdateChronicDisease");
    QVERIFY2(tooLong.finished(), qPrintable(tooLong.report()));
    // The value in the message goes through ShownValue, so the expected text is built the same way
    // rather than spelling out 400 characters.
    QVERIFY2(tooLong.last().text.contains("ค่า '" + ShownValue(longName) +
                                          "' ใน Field Description ยาวเกิน 255 ตัวอักษร"),
             qPrintable(tooLong.last().text));
    QCOMPARE(rowsOf("ChronicDisease", "ChronicDiseaseCode"), QStringList{"OLD|<null>|<null>"});

    // Thai letters and marks count one character each, as the server counts them.
    const QString fullName = QString("ไม้").repeated(85);
    vxtest::PromptScript whole;
    whole
        .openFile(write(files_.filePath("ChronicDisease.xml"),
                        recordsetXml(fields, {{"1", fullName, "1.5"}})))
        .box();
    OpenFormByKey("FormUpdateChronicDisease");
    QVERIFY2(whole.finished(), qPrintable(whole.report()));
    QCOMPARE(whole.last().text, QString("นำข้อมูลเข้า 1 รายการ"));
    QCOMPARE(rowsOf("ChronicDisease", "ChronicDiseaseCode"), QStringList{"1|" + fullName + "|1.5"});
}

// D1 already has a name on the server. The file holds another name for D1 and a new D2 whose name
// has an apostrophe, doubled in the SQL literal.
void ImportJobsPgTest::otherRowsComeFromAnotherYearFile() {
    QVERIFY(vxtest::runSql(DataConnection(),
                           "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'หมอเดิม')"));
    // The source year's SubHospital rows: M1 marked ThisHospital = 1, and N1 as a sub hospital
    // under M1.
    const QString source = sourceYear(
        files_.path(),
        {"INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'หมอในไฟล์'), "
         "('D2', 'Dr O''Brien')",
         "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
         "ThisHospital) VALUES ('M1', 'M1', 'MAIN', 'รพ.ของไฟล์', 1), "
         "('N1', 'M1', 'SUB', 'รพ.เครือข่าย', 0)"});
    vxtest::PromptScript script;
    script.openFile(source).box();
    OpenFormByKey("FormImportOtherLastYear");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("นำเข้าข้อมูลอื่นๆ เสร็จเรียบร้อยแล้ว"));
    // D1 keeps the server's name, so rows whose key already exists are left alone. D2 arrives with
    // its apostrophe intact.
    QCOMPARE(rowsOf("Doctor", "DoctorCode"), QStringList({"D1|หมอเดิม", "D2|Dr O'Brien"}));
    // string_agg over the whole table gives only N1: M1, the file's own hospital, is not among the
    // server's rows afterwards.
    QCOMPARE(vxtest::pgValue("SELECT string_agg(SubHospitalCode, ',') FROM SubHospital"),
             QString("N1"));
}

void ImportJobsPgTest::visitsComeFromAnOlderYearFile() {
    // The visit's card number must exist as a patient on the server.
    QVERIFY(
        vxtest::runSql(DataConnection(),
                       "INSERT INTO Patient (IDCardNumber, Name) VALUES ('1000000000001', 'x')"));
    // J00 is added because replacementsCopyByPosition replaced the ICD10 table with only A00 and
    // E11, while the visit's diagnosis names J00.
    QVERIFY(vxtest::runSql(DataConnection(),
                           "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES "
                           "('J00', 'หวัด', 0)"));
    // The opening of each row's VALUES list: transaction 7, main hospital M1, sub hospital N1 and
    // the card number. The header and both detail rows share it, so they stay linked by these
    // keys.
    const QString visit = "(7, 'M1', 'N1', '1000000000001'";
    const QString source = sourceYear(
        files_.path(),
        {"INSERT INTO GenerateTransaction (TableName, MainHospitalCode, SubHospitalCode, "
         "TransactionNumber) VALUES ('OutpatientHdr2', 'N1', 'N1', 8)",
         "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, HN, Name, AdmitDate, GrandTotal, Deleted, Exported) VALUES " +
             visit + ", 'HN7', 'นาย ทดสอบ', '2024-03-05 10:00:00', 150, 0, 0)",
         "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
         "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES " +
             visit + ", 1, 'J00')",
         "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
         "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, "
         "OthersPaid) VALUES " +
             visit + ", 'F1', 150, 0, 0)"});
    vxtest::PromptScript script;
    script.openFile(source).box();
    OpenFormByKey("FormImportOPFromOldData");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("นำเข้าข้อมูลผู้ป่วยนอกจากฐานข้อมูลเดิม เสร็จเรียบร้อยแล้ว"));
    // The header comes back with its number, HN and date as written. GrandTotal is compared as the
    // server prints it, 150.0000, with four decimals.
    QCOMPARE(vxtest::pgValue("SELECT TransactionNumber || '|' || HN || '|' || "
                             "CAST(AdmitDate AS text) || '|' || GrandTotal FROM OutpatientHdr2"),
             QString("7|HN7|2024-03-05 10:00:00|150.0000"));
    QCOMPARE(vxtest::pgValue("SELECT COUNT(*) FROM OutpatientDiagnosisDtl2"), QString("1"));
    QCOMPARE(vxtest::pgValue("SELECT SocialPaid FROM OutpatientChargesDtl2"), QString("150"));
    // The file's counter for N1, 8, is expected on the server afterwards.
    QCOMPARE(vxtest::pgValue("SELECT TransactionNumber FROM GenerateTransaction WHERE "
                             "SubHospitalCode = 'N1'"),
             QString("8"));
}

// The server refuses a text longer than its column: the check still takes a
// visit whose HN is too long and whose code the year lacks, logs the row
// whole and names the HN, and copies nothing.
void ImportJobsPgTest::olderVisitsAreCheckedWholeOnTheServer() {
    // A card number for this slot's visit, distinct from the previous slot's.
    QVERIFY(
        vxtest::runSql(DataConnection(),
                       "INSERT INTO Patient (IDCardNumber, Name) VALUES ('1000000000002', 'y')"));
    // Twenty characters in all: "HN" is 2, "-20-" is 4, "CHARACTERS" is 10 and "-ABC" is 4.
    const QString hn = "HN-20-CHARACTERS-ABC";
    const QString visit = "(9, 'M1', 'N1', '1000000000002'";
    // Two diagnoses: X99, which the year's ICD10 table lacks, and X-TOO-LONG-CODE. No
    // GenerateTransaction row is added this time.
    const QString source = sourceYear(
        files_.path(),
        {"INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, HN, AdmitDate, Deleted, Exported) VALUES " +
             visit + ", '" + hn + "', '2024-03-05 10:00:00', 0, 0)",
         "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
         "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES " +
             visit + ", 1, 'X99'), " + visit + ", 2, 'X-TOO-LONG-CODE')"});
    // The header count before the job, used afterwards to show that no visit was copied.
    const QString visits = vxtest::pgValue("SELECT COUNT(*) FROM OutpatientHdr2");
    vxtest::PromptScript script;
    script.openFile(source).box();
    OpenFormByKey("FormImportOPFromOldData");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The message first names the log file, then the first wrong value found, which is the HN;
    // hence the prefix checked here.
    QVERIFY2(script.last().text.startsWith("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" +
                                           TransferLog::defaultPath() + "'\nค่า '" + hn + "'"),
             qPrintable(script.last().text));
    QFile logFile(TransferLog::defaultPath());
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    // The log is Windows-874 text with CR LF line ends.
    const QStringList logged = DecodeWindows874(logFile.readAll()).split("\r\n");
    // The fixed opening of each logged row, tab-separated: transaction 9, M1, an empty field, N1,
    // an empty field and the card number.
    const QString row = "9\tM1\t\tN1\t\t1000000000002\t";
    // Both diagnosis rows are logged whole, each with the HN and the admit date written
    // day/month/Buddhist year: 05/03/2567 for 2024-03-05, since 2024 + 543 = 2567.
    for (const QString& line :
         {row + "1\tX99\t\t05/03/2567\t" + hn, row + "2\tX-TOO-LONG-CODE\t\t05/03/2567\t" + hn})
        QVERIFY2(logged.contains(line), qPrintable(logged.join('\n')));
    QCOMPARE(logged.filter(" ใน Field ").size(), 2);  // the HN and the code
    // The text ends with CR LF, so split leaves an empty last element, and size() − 2 is the last
    // line with text.
    QCOMPARE(logged.value(logged.size() - 2), QString("   - กรุณาตรวจสอบข้อมูล"));
    QCOMPARE(vxtest::pgValue("SELECT COUNT(*) FROM OutpatientHdr2"), visits);
    // The job's working tables are empty again after the refused check.
    QCOMPARE(vxtest::pgValue("SELECT (SELECT COUNT(*) FROM TempDiagnosis) + (SELECT COUNT(*) "
                             "FROM TempSurgery)"),
             QString("0"));
}

QTEST_MAIN(ImportJobsPgTest)
#include "tst_importjobs_pg.moc"
