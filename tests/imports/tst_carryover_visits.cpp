/*
 * Tests the carry-over of outpatient visits from an older data file into the open year. Each test
 * builds an ImportYear and a SourceYear, fills the source with the row helpers below, scripts the
 * prompts with PromptScript and opens the form by kKey. It then compares the last prompt, the
 * transfer log (decoded from Windows-874) and the year's row counts. The same program also serves
 * as a second workstation. When main sees kCarryingArgument it runs runCarryingWorkstation instead
 * of the tests, and killedRunNeverSaysComplete starts it as a child process and kills it at a
 * named step.
 */
#include "app/windowregistration.h"
#include "core/data/columnfacts.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "exchange/checks/transferlog.h"
#include "imports/carryoversource.h"
#include "imports/importyear.h"
#include "support/promptscript.h"

#include "core/data/connections.h"
#include "core/files/filewait.h"
#include "core/files/thaitext.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "imports/carryover/oldvisitimport.h"
#include "support/programworkstation.h"
#include "support/waits.h"
#include "yeardata/schema/schemacolumnfacts.h"

#include <QApplication>
#include <QTest>
#include <QTextStream>

#include <sys/prctl.h>

#include <csignal>
#include <cstring>

using namespace vx;
using carryovertest::insured;
using carryovertest::SourceYear;
using importtest::ImportYear;

namespace {

// The form key every test opens; the child workstation opens it too.
const QString kKey = QStringLiteral("FormImportOPFromOldData");
const QString kSub = QStringLiteral("110000009");
// Differs from kSub only by a trailing letter; only faultsAreLoggedAndNothingIsCopied gives it to
// a visit.
const QString kSubWithSuffix = QStringLiteral("110000009S");

QString fixture(const QString& name) {
    return vxtest::fixturesFolder() + "/carryover/" + name;
}

// On a file that cannot be opened, returns a marker naming the path rather than an empty array. A
// missing log then never compares equal to an empty one, and a failed comparison shows which path
// was missing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll()
                                          : QByteArray("<missing " + path.toUtf8() + ">");
}

// The Name literal doubles its quotes, so the stored name is นาย 'ทดสอบ', as visitRows expects.
// admit is a QVariant so that a null date can be passed, as for visit 61 in the faults test.
void header(const SourceYear& source, int number, const QString& sub, const QString& card,
            const QVariant& admit, const QString& hn, int deleted = 0, int exported = 0) {
    source.exec(
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, HN, Name, AdmitDate, Deleted, Exported) VALUES "
        "(?, '110000001', ?, ?, ?, 'นาย ''ทดสอบ''', ?, ?, ?)",
        {number, sub, card, hn, admit, deleted, exported});
}

// One diagnosis row under the visit key, numbered by line; the code may be empty or absent from
// codeLists.
void diagnosis(const SourceYear& source, int number, const QString& sub, const QString& card,
               int line, const QString& code) {
    source.exec(
        "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (?, "
        "'110000001', ?, ?, ?, ?)",
        {number, sub, card, line, code});
}

void surgery(const SourceYear& source, int number, const QString& sub, const QString& card,
             int line, const QString& code) {
    source.exec(
        "INSERT INTO OutpatientSurgeryDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, SurgeryNumber, ICD9Code) VALUES (?, '110000001', "
        "?, ?, ?, ?)",
        {number, sub, card, line, code});
}

// Charges always fall under sub 110000009 and card 1000000000001; the three amounts are the
// social, patient and others shares.
void charge(const SourceYear& source, int number, const QString& fee, int social, int patient,
            int others) {
    source.exec(
        "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, "
        "OthersPaid) VALUES (?, '110000001', '110000009', '1000000000001', ?, ?, ?, ?)",
        {number, fee, social, patient, others});
}

// Fills the year's code lists: A00 open, L01 locked, 01.01 open. Codes used elsewhere, such as
// X99, NOSUCH and 99.99, are in neither list.
void codeLists() {
    hospitaltest::exec(DataConnection(),
                       "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES ('A00', 'a', "
                       "0), ('L01', 'locked', 1)");
    hospitaltest::exec(
        DataConnection(),
        "INSERT INTO ICD9CM (ICD9Code, Description, IsLocked) VALUES ('01.01', 'p', 0)");
}

// A clean source: two visits of the year (one deleted and exported), a locked
// code, a diagnosis without its visit and a charge row without amounts.
void cleanVisits(const SourceYear& source) {
    // The source's numbering row stands at 57; after a clean copy the year's row for this sub must
    // read 57.
    source.exec(
        "INSERT INTO GenerateTransaction (TableName, MainHospitalCode, SubHospitalCode, "
        "TransactionNumber) VALUES ('OutpatientHdr2', '110000001', '110000009', 57)");
    header(source, 55, kSub, "1000000000001", "2024-03-05 10:00:00", "HN1", 1, 1);
    header(source, 56, kSub, "1000000000002", "2024-12-31", "HN2");
    diagnosis(source, 55, kSub, "1000000000001", 1, "A00");
    diagnosis(source, 56, kSub, "1000000000002", 1, "L01");
    // Visit 99 has no header, yet the clean test expects this row in the year.
    diagnosis(source, 99, kSub, "1000000000009", 1, "NOSUCH");
    surgery(source, 55, kSub, "1000000000001", 1, "01.01");
    charge(source, 55, "F1", 10, 0, 0);
    // All three amounts are zero; the clean test expects this charge to be left out, so only two
    // charges arrive.
    charge(source, 55, "F2", 0, 0, 0);
    charge(source, 56, "F3", 0, 0, 5);
}

// An HN of 20 characters, five more than its column holds.
QString longHn(int number) {
    // For a two-digit number the result is 3 + 2 + 1 + 14 = 20 characters, e.g.
    // HN-55-12345678901234.
    return QString("HN-%1-12345678901234").arg(number);
}

// Reads the year's visits through year.check(), ordered by number. Each row's seven columns are
// joined by '|' and the rows by newlines, so one string comparison checks every value.
QString visitRows(const ImportYear& year) {
    QSqlQuery q(year.check());
    q.exec(
        "SELECT TransactionNumber, SubHospitalCode, IDCardNumber, Name, AdmitDate, Deleted, "
        "Exported FROM OutpatientHdr2 ORDER BY TransactionNumber");
    QStringList rows;
    while (q.next()) {
        QStringList row;
        // Seven is the number of columns the SELECT names.
        for (int i = 0; i < 7; ++i) row.append(q.value(i).toString());
        rows.append(row.join('|'));
    }
    return rows.join('\n');
}

// Marks a start as the child workstation; main needs it as argv[1] and exactly five arguments.
const char* const kCarryingArgument = "--carrying-workstation";

// Another workstation carrying the old visits of source into the folder's
// open year 2567 as ImportYear leaves it: the test program started again.
// At the step named it says "at" and the step, and waits to be killed.
int runCarryingWorkstation(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    // Arguments by position: 1 the flag, 2 the year folder, 3 the source file, 4 the step to stop
    // at.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    importtest::OpenYearAsAnotherWorkstation(args[2]);
    QTextStream in(stdin);
    QTextStream out(stdout);
    // A file prompt gets the source path and every other prompt gets Ok, so the import runs with
    // no script.
    Prompt::setHandler([&](const PromptRequest& request) {
        PromptAnswer answer;
        if (request.kind == PromptKind::OpenFile)
            answer.value = args[3];
        else
            answer.button = "Ok";
        return answer;
    });
    // At the named step the process writes "at" and the step, flushed by endl, then blocks reading
    // stdin. The parent reads that line and kills it while it is still inside that step.
    SetOldVisitImportStepObserver([&](const QString& step) {
        if (step != args[4]) return;
        out << "at " << step << Qt::endl;
        in.readLine();
    });
    // "ended" is written only if the named step never came or stdin was closed.
    OpenFormByKey(kKey);
    out << "ended" << Qt::endl;
    return 0;
}

}  // namespace

// QTest runs the private slots in the order declared. Each test builds its own ImportYear, so no
// rows carry over between them.
class CarryOverVisitsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }

    void cleanVisitsAreCopiedAsTheyAre();
    void faultsAreLoggedAndNothingIsCopied();
    void everyRowIsCheckedWhateverItsTexts_data();
    void everyRowIsCheckedWhateverItsTexts();
    void overLongValueInEveryTextColumnIsNamed();
    void failedRunLeavesItsReasonInTheLog_data();
    void failedRunLeavesItsReasonInTheLog();
    void collisionFailsTheWholeImport_data();
    void collisionFailsTheWholeImport();
    void visitImportNeedsInsuredPersons();
    void killedRunNeverSaysComplete_data();
    void killedRunNeverSaysComplete();
    void runWhoseLogCannotBePlacedCopiesNothing();
};

void CarryOverVisitsTest::cleanVisitsAreCopiedAsTheyAre() {
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    // Counted before the copy so that exactly one new numbering row can be checked.
    const int numbering = year.count("GenerateTransaction");
    SourceYear source(year, "old");
    cleanVisits(source);
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The first prompt is the file dialog; the last is the completion box.
    QCOMPARE(script.shown().first().caption, QString("Select Source File"));
    QCOMPARE(script.last().text, QString("นำเข้าข้อมูลผู้ป่วยนอกจากฐานข้อมูลเดิม เสร็จเรียบร้อยแล้ว"));
    QCOMPARE(script.last().caption, QString("ZRN"));
    QCOMPARE(script.last().icon, QString("information"));
    QVERIFY(!InWriteTransaction(DataConnection()));
    // The log must equal the fixture byte for byte, encoding and line ends included.
    QCOMPARE(readAll(year.file("TransferLog.txt")), readAll(fixture("clean.log")));

    // Both visits arrive with their numbers, names, dates and the deleted and exported flags as
    // the source held them.
    QCOMPARE(visitRows(year), QString("55|110000009|1000000000001|นาย 'ทดสอบ'|2024-03-05 "
                                      "10:00:00|1|1\n56|110000009|1000000000002|นาย "
                                      "'ทดสอบ'|2024-12-31|0|0"));
    QCOMPARE(year.count("GenerateTransaction"), numbering + 1);
    QCOMPARE(year.value("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                        "'OutpatientHdr2' AND SubHospitalCode = '110000009'"),
             QString("57"));
    QCOMPARE(year.count("OutpatientDiagnosisDtl2"), 3);
    QCOMPARE(year.count("OutpatientDiagnosisDtl2", "DiagnosisCode = 'NOSUCH'"), 1);
    QCOMPARE(year.count("OutpatientSurgeryDtl2"), 1);
    QCOMPARE(year.count("OutpatientChargesDtl2"), 2);
    // The charge whose amounts are all zero is the one not copied.
    QCOMPARE(year.count("OutpatientChargesDtl2", "MedicalServiceFeeCode = 'F2'"), 0);
    // The work tables hold nothing once the run ends.
    QCOMPARE(year.count("TempDiagnosis") + year.count("TempSurgery"), 0);
}

void CarryOverVisitsTest::faultsAreLoggedAndNothingIsCopied() {
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    SourceYear source(year, "old");
    header(source, 55, kSub, "1000000000001", "2024-03-05 10:00:00", "HN1");
    // Visit 60 has the suffixed sub and a 2023 date; visit 61 has no admit date. Together with
    // codes X99 and empty, and procedure 99.99, these are the faults that faults.log is expected
    // to list.
    header(source, 60, kSubWithSuffix, "1000000000003", "2023-12-31 08:30:00", "H60");
    header(source, 61, kSub, "1000000000004", QVariant(), "H61");
    diagnosis(source, 55, kSub, "1000000000001", 1, "X99");
    diagnosis(source, 55, kSub, "1000000000001", 2, "");
    diagnosis(source, 60, kSubWithSuffix, "1000000000003", 1, "A00");
    surgery(source, 60, kSubWithSuffix, "1000000000003", 1, "99.99");
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // On faults the message only points to the log, with no caption and a critical icon.
    QCOMPARE(script.last().text,
             QString("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" + TransferLog::defaultPath() + "'"));
    QCOMPARE(script.last().icon, QString("critical"));
    QCOMPARE(script.last().caption, QString());
    QCOMPARE(readAll(year.file("TransferLog.txt")), readAll(fixture("faults.log")));
    // Visit 55 has no fault of its own, yet nothing is copied.
    QCOMPARE(year.count("OutpatientHdr2"), 0);
    QCOMPARE(year.count("OutpatientDiagnosisDtl2"), 0);
    QCOMPARE(year.count("TempDiagnosis") + year.count("TempSurgery"), 0);
    QVERIFY(!InWriteTransaction(DataConnection()));
}

void CarryOverVisitsTest::everyRowIsCheckedWhateverItsTexts_data() {
    // Each case picks, for visits 55 and 56, which faults they carry. codeLines and named give the
    // expected log rows in their expected order.
    QTest::addColumn<QList<int>>("missingCode");  // visits whose diagnosis has no ICD-10 code
    QTest::addColumn<QList<int>>("longHn");       // visits whose HN has 20 characters
    QTest::addColumn<QList<int>>("longDoctor");   // visits whose diagnosis's physician is too long
    QTest::addColumn<QStringList>("codeLines");   // the diagnoses section's rows
    QTest::addColumn<QStringList>("named");       // the texts too long, as named
    // Tab-separated key, line, code and the admit date as day/month/Buddhist year (2024 + 543 =
    // 2567); the HN is appended per case.
    const QString line55 = "55\t110000001\t\t110000009\t\t1000000000001\t1\tX99\t\t05/03/2567\t";
    const QString line56 = "56\t110000001\t\t110000009\t\t1000000000002\t1\tX99\t\t06/03/2567\t";
    const auto visit = [](int number) {
        return QString(
                   "TransactionNumber = %1, MainHospitalCode = 110000001, SubHospitalCode = "
                   "110000009, IDCardNumber = 100000000000%2")
            .arg(number)
            .arg(number - 54);
    };
    const auto hn = [&](int number) {
        return "ค่า '" + longHn(number) + "' ใน Field HN ของตาราง OutpatientHdr2 (" + visit(number) +
               ") ยาวเกิน 15 ตัวอักษร";
    };
    const auto doctor = [&](int number) {
        // 'D-12345678901234' is 16 characters, one over the 15 named.
        return "ค่า 'D-12345678901234' ใน Field DoctorCode ของตาราง OutpatientDiagnosisDtl2 (" +
               visit(number) + ", DiagnosisNumber = 1) ยาวเกิน 15 ตัวอักษร";
    };
    using Visits = QList<int>;
    QTest::newRow("HN too long and code missing in one visit")
        << Visits{56} << Visits{56} << Visits{} << QStringList{line56 + longHn(56)}
        << QStringList{hn(56)};
    QTest::newRow("HN too long and code missing in two visits")
        << Visits{55, 56} << Visits{55, 56} << Visits{}
        << QStringList{line55 + longHn(55), line56 + longHn(56)} << QStringList{hn(55), hn(56)};
    QTest::newRow("code missing, HN too long in another visit")
        << Visits{55} << Visits{56} << Visits{} << QStringList{line55 + "HN1"}
        << QStringList{hn(56)};
    QTest::newRow("code missing, physician too long in the same and another visit")
        << Visits{55} << Visits{} << Visits{55, 56} << QStringList{line55 + "HN1"}
        << QStringList{doctor(55), doctor(56)};
    QTest::newRow("HN and physician too long in one visit")
        << Visits{} << Visits{56} << Visits{56} << QStringList{} << QStringList{hn(56), doctor(56)};
    QTest::newRow("physician too long alone")
        << Visits{} << Visits{} << Visits{56} << QStringList{} << QStringList{doctor(56)};
}

// Every row goes through the check whatever else is wrong with it: a code
// missing from the ICD-10 list is logged with the row's values whole, and
// each text too long for its column is named in the same log, the first one
// also beside the log's pointer. The log never says complete; nothing is
// copied.
void CarryOverVisitsTest::everyRowIsCheckedWhateverItsTexts() {
    QFETCH(QList<int>, missingCode);
    QFETCH(QList<int>, longHn);
    QFETCH(QList<int>, longDoctor);
    QFETCH(QStringList, codeLines);
    QFETCH(QStringList, named);
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    SourceYear source(year, "old");
    for (int number : {55, 56}) {
        const QString card = "100000000000" + QString::number(number - 54);
        // Admit day is number − 50, giving March 5 and 6, which the expected lines show as
        // 05/03/2567 and 06/03/2567.
        header(source, number, kSub, card, QString("2024-03-0%1 10:00:00").arg(number - 50),
               longHn.contains(number) ? ::longHn(number) : "HN" + QString::number(number - 54));
        diagnosis(source, number, kSub, card, 1, missingCode.contains(number) ? "X99" : "A00");
        // diagnosis() sets no DoctorCode, so the long code is written by an update after the
        // insert.
        if (longDoctor.contains(number))
            source.exec(
                "UPDATE OutpatientDiagnosisDtl2 SET DoctorCode = 'D-12345678901234' WHERE "
                "TransactionNumber = ?",
                {number});
    }
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(!InWriteTransaction(DataConnection()));
    const QString log = TransferLog::defaultPath();
    // The message holds the log pointer and then only the first over-long entry, never the rest.
    QCOMPARE(script.last().text, "ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" + log + "'\n" + named.first());
    QCOMPARE(script.last().icon, QString("critical"));
    // The expected log: the heading, then the missing-code section if any (count, column header,
    // rows). After that come 89 dashes, the over-long section with its count and entries, and the
    // closing line. The final empty string makes the joined text end in CRLF.
    QStringList expected{"การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล"};
    if (!codeLines.isEmpty())
        expected << "        - ไม่พบรหัสวินิจฉัยต่อไปนี้ ในฐานข้อมูล จำนวน " +
                        QString::number(codeLines.size()) + " แถวข้อมูล"
                 << "เลขที่งาน\tรพ.หลัก\t\tรพ.ที่รักษา\t\tรหัสบัตร\t\tลำดับ\tรหัสวินิจฉัย\tเข้ารักษา\t\tHN"
                 << codeLines;
    expected << QString(89, '-')
             << "        - ข้อมูลต่อไปนี้ยาวเกินกว่าที่ฐานข้อมูลรับได้ จำนวน " + QString::number(named.size()) +
                    " รายการ"
             << named << "   - กรุณาตรวจสอบข้อมูล"
             << "";
    // The log is written in Windows-874 with CRLF line ends.
    QCOMPARE(vx::DecodeWindows874(readAll(log)), expected.join("\r\n"));
    QCOMPARE(year.count("OutpatientHdr2"), 0);
    QCOMPARE(year.count("OutpatientDiagnosisDtl2"), 0);
    QCOMPARE(year.count("TempDiagnosis") + year.count("TempSurgery"), 0);
}

// A row of each source table with a text longer than its column in every
// text column, the visit's key included: each is named in the log, and the
// diagnosis and procedure, whose codes no list can hold, are logged whole
// as missing codes.
void CarryOverVisitsTest::overLongValueInEveryTextColumnIsNamed() {
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    SourceYear source(year, "old");
    const QVariantMap others{{"TransactionNumber", 70},
                             {"DiagnosisNumber", 1},
                             {"SurgeryNumber", 1},
                             {"AdmitDate", "2024-05-01"},
                             {"SocialPaid", 10}};
    QStringList expectedNames;
    // Kept per column name, so shared key columns such as MainHospitalCode hold the same text in
    // every table and the rows still join.
    QMap<QString, QString> longValue;  // by column: the same key in every table
    for (const QString table : {"GenerateTransaction", "OutpatientHdr2", "OutpatientDiagnosisDtl2",
                                "OutpatientSurgeryDtl2", "OutpatientChargesDtl2"}) {
        QStringList columns;
        QVariantList values;
        for (const QString& column : TableColumnNames(DataConnection(), table)) {
            const ColumnFacts facts = LookupColumnFacts(DataConnection(), table, column);
            // A text column of length n gets n + 1 copies of ก; for example, 15 gives 16. A column
            // that is neither text with a length nor in others is left out of the insert.
            if (facts.kind == ColumnClass::Text && facts.textLength > 0) {
                if (!longValue.contains(column))
                    longValue.insert(column, QString(facts.textLength + 1, QChar(u'ก')));
                values.append(longValue.value(column));
                // Names are collected in table order, then column order; the log must list them in
                // this same order.
                expectedNames.append(" ใน Field " + column + " ของตาราง " + table);
            } else if (others.contains(column)) {
                values.append(others.value(column));
            } else {
                continue;
            }
            columns.append(column);
        }
        // One ? per chosen column, bound to values in the same order.
        source.exec("INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" +
                        QStringList(columns.size(), "?").join(", ") + ")",
                    values);
    }
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().icon, QString("critical"));
    const QStringList logged =
        vx::DecodeWindows874(readAll(TransferLog::defaultPath())).split("\r\n");
    const QString key = "70\t" + longValue["MainHospitalCode"] + "\t\t" +
                        longValue["SubHospitalCode"] + "\t" + longValue["IDCardNumber"] + "\t1\t";
    const QString visitEnd = "\t\t01/05/2567\t" + longValue["HN"];
    // Both the diagnosis and the procedure code are longer than any list entry, so each shows up
    // as a missing code with its long values whole.
    QVERIFY2(logged.contains(key + longValue["DiagnosisCode"] + visitEnd),
             qPrintable(logged.join('\n')));
    QVERIFY2(logged.contains(key + longValue["ICD9Code"] + visitEnd),
             qPrintable(logged.join('\n')));
    const int section = logged.indexOf("        - ข้อมูลต่อไปนี้ยาวเกินกว่าที่ฐานข้อมูลรับได้ จำนวน " +
                                       QString::number(expectedNames.size()) + " รายการ");
    // The over-long section's heading, with the exact count, must be found past the log's first
    // line.
    QVERIFY2(section > 0, qPrintable(logged.join('\n')));
    for (int i = 0; i < expectedNames.size(); ++i)
        QVERIFY2(logged.value(section + 1 + i).contains(expectedNames.at(i)),
                 qPrintable(expectedNames.at(i) + " / " + logged.value(section + 1 + i)));
    // After the names come only the closing line and the empty tail of the final CRLF.
    QCOMPARE(logged.mid(section + 1 + expectedNames.size()),
             QStringList({"   - กรุณาตรวจสอบข้อมูล", ""}));
    QCOMPARE(year.count("OutpatientHdr2"), 0);
    QCOMPARE(year.count("TempDiagnosis") + year.count("TempSurgery"), 0);
}

void CarryOverVisitsTest::collisionFailsTheWholeImport_data() {
    // held is a row put in the year before the run; it shares a key with a row that cleanVisits
    // writes to the source.
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("named");
    QTest::newRow("numbering row") << "INSERT INTO GenerateTransaction (TableName, "
                                      "MainHospitalCode, SubHospitalCode, TransactionNumber) "
                                      "VALUES ('OutpatientHdr2', '110000001', '110000009', 3)"
                                   << "GenerateTransaction"
                                   << "GenerateTransaction (TableName = OutpatientHdr2, "
                                      "MainHospitalCode = 110000001, SubHospitalCode = 110000009)";
    QTest::newRow("visit") << "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, "
                              "SubHospitalCode, IDCardNumber) VALUES (56, '110000001', "
                              "'110000009', '1000000000002')"
                           << "OutpatientHdr2"
                           << "OutpatientHdr2 (TransactionNumber = 56, MainHospitalCode = "
                              "110000001, SubHospitalCode = 110000009, IDCardNumber = "
                              "1000000000002)";
}

void CarryOverVisitsTest::collisionFailsTheWholeImport() {
    QFETCH(QString, held);
    QFETCH(QString, table);
    QFETCH(QString, named);
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    // Counted after the held row is in, so the comparisons check that the run added nothing.
    hospitaltest::exec(DataConnection(), held);
    const int visits = year.count("OutpatientHdr2");
    const int numbering = year.count("GenerateTransaction");
    SourceYear source(year, "old");
    cleanVisits(source);
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString text = script.last().text;
    // The repeated key is told first in the clerk's words; the database's own
    // text and the row follow as the detail.
    QVERIFY2(text.startsWith("ไม่สามารถนำเข้าข้อมูลได้ \r\nตาราง " + table +
                             " มีข้อมูลที่รหัสซ้ำกับข้อมูลที่มีอยู่แล้ว จึงบันทึกข้อมูลนี้ไม่ได้ "
                             "กรุณาตรวจสอบว่าข้อมูลนี้ไม่ได้ถูกบันทึกหรือนำเข้าไว้แล้ว\n") &&
                 text.endsWith("\n" + named),
             qPrintable(text));
    QCOMPARE(year.count("OutpatientHdr2"), visits);
    QCOMPARE(year.count("GenerateTransaction"), numbering);
    QCOMPARE(year.count("OutpatientDiagnosisDtl2") + year.count("OutpatientChargesDtl2"), 0);
    // A failed run leaves the source file in place.
    QVERIFY(QFile::exists(source.path()));
    QVERIFY(!InWriteTransaction(DataConnection()));
}

void CarryOverVisitsTest::failedRunLeavesItsReasonInTheLog_data() {
    // Each case changes either the source or the year between the two runs, so the second run
    // passes the check and then fails.
    QTest::addColumn<QString>("sourceChange");
    QTest::addColumn<QString>("yearChange");
    QTest::addColumn<QString>("named");  // what the reason names
    QTest::newRow("source table missing")
        << "DROP TABLE OutpatientSurgeryDtl2" << QString() << "OutpatientSurgeryDtl2";
    QTest::newRow("visit held after a clean check")
        << QString()
        << "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
           "IDCardNumber) VALUES (56, '110000001', '110000009', '1000000000002')"
        << "OutpatientHdr2 (TransactionNumber = 56";
}

// A run that fails after an earlier run's findings were logged: the log the
// clerk is sent to holds this run's reason, as the failure message tells it,
// and never says complete.
void CarryOverVisitsTest::failedRunLeavesItsReasonInTheLog() {
    QFETCH(QString, sourceChange);
    QFETCH(QString, yearChange);
    QFETCH(QString, named);
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    SourceYear source(year, "old");
    cleanVisits(source);
    // 99.99 is in no code list, so the earlier run logs a finding and copies nothing.
    source.exec("UPDATE OutpatientSurgeryDtl2 SET ICD9Code = '99.99'");
    const QString log = TransferLog::defaultPath();
    {
        vxtest::PromptScript earlier;
        earlier.openFile(source.path()).box("Ok");
        OpenFormByKey(kKey);
        QVERIFY2(earlier.finished(), qPrintable(earlier.report()));
        QVERIFY(vx::DecodeWindows874(readAll(log)).contains("99.99"));
    }
    // Restoring the listed code makes the source clean again before this case's change is applied.
    source.exec("UPDATE OutpatientSurgeryDtl2 SET ICD9Code = '01.01'");
    if (!sourceChange.isEmpty()) source.exec(sourceChange);
    if (!yearChange.isEmpty()) hospitaltest::exec(DataConnection(), yearChange);
    const int visits = year.count("OutpatientHdr2");
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    const QString prefix = "ไม่สามารถนำเข้าข้อมูลได้ \r\n";
    const QString text = script.last().text;
    QVERIFY2(text.startsWith(prefix) && text.contains(named), qPrintable(text));
    // why is the failure text after the prefix; its lines must appear in the log between the
    // failure line and the closing line.
    const QString why = text.mid(prefix.size());
    QCOMPARE(vx::DecodeWindows874(readAll(log)),
             (QStringList{"การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล", "ไม่สามารถนำเข้าข้อมูลได้"} +
              why.split('\n') + QStringList{"   - กรุณาตรวจสอบข้อมูล", ""})
                 .join("\r\n"));
    // The log at the workstation's path and the copy in the year's folder must match byte for
    // byte.
    QCOMPARE(readAll(year.file("TransferLog.txt")), readAll(log));
    QCOMPARE(year.count("OutpatientHdr2"), visits);
    // Neither the diagnoses nor the source's numbering value 57 may reach the year.
    QCOMPARE(year.count("OutpatientDiagnosisDtl2") +
                 year.count("GenerateTransaction", "TransactionNumber = 57"),
             0);
    QVERIFY(!InWriteTransaction(DataConnection()));
}

void CarryOverVisitsTest::visitImportNeedsInsuredPersons() {
    ImportYear year;
    SourceYear source(year, "old");
    cleanVisits(source);
    QFile::remove(year.file("TransferLog.txt"));
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ต้องนำเข้าข้อมูลผู้ประกันตนก่อนที่จะนำเข้าข้อมูลผู้ป่วยนอก"));
    QCOMPARE(script.last().caption, QString("นำเข้าทะเบียนผู้ป่วยนอก"));
    QCOMPARE(script.last().icon, QString("critical"));
    QVERIFY(!QFile::exists(year.file("TransferLog.txt")));
    QCOMPARE(year.count("OutpatientHdr2"), 0);
}

void CarryOverVisitsTest::killedRunNeverSaysComplete_data() {
    QTest::addColumn<QString>("step");
    // Which steps the child can stop at; copied is true only once the commit has run.
    QTest::addColumn<bool>("copied");    // the run's rows are in the year
    QTest::addColumn<bool>("underWay");  // the log says the rows may be in the year
    QTest::newRow("log begun") << "begun" << false << false;
    QTest::newRow("rows copied, not committed") << "copied" << false << true;
    QTest::newRow("committed") << "committed" << true << true;
}

// A run killed at each step after an earlier run that was complete: the log
// in place, the workstation's and the folder's, is this run's heading and
// never says complete; from before the commit on it says that the run's rows
// may be in the year and where to look, whether they reached it or not.
void CarryOverVisitsTest::killedRunNeverSaysComplete() {
    QFETCH(QString, step);
    QFETCH(bool, copied);
    QFETCH(bool, underWay);
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    const QString log = TransferLog::defaultPath();
    {
        SourceYear earlier(year, "old");
        cleanVisits(earlier);
        vxtest::PromptScript script;
        script.openFile(earlier.path()).box("Ok");
        OpenFormByKey(kKey);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(vx::DecodeWindows874(readAll(log)).contains(kLogComplete));
    }
    SourceYear source(year, "older");
    // The second source holds one visit, which is why the under-way line counts 1 item.
    header(source, 60, kSub, "1000000000003", "2024-06-05 10:00:00", "HN3");
    diagnosis(source, 60, kSub, "1000000000003", 1, "A00");

    QProcess other;
    // The child's stderr goes straight through; its stdout is read line by line by NextLine.
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QCoreApplication::applicationFilePath(),
                {kCarryingArgument, year.folder(), source.path(), step});
    QByteArray pending;
    // "at" and the step mean the child is blocked inside that step, so the kill lands there.
    QCOMPARE(vxtest::NextLine(other, pending), "at " + step);
    other.kill();
    QVERIFY(other.waitForFinished(vxtest::kHangMs));

    // Visit 60 is in the year only if the commit finished before the kill.
    QCOMPARE(year.count("OutpatientHdr2", "TransactionNumber = 60"), copied ? 1 : 0);
    QString expected = "การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล\r\n";
    // From the copy step on, the log says rows may already be in the year and which file they came
    // from.
    if (underWay)
        expected += "   - กำลังบันทึกข้อมูลผู้ป่วยนอก 1 รายการจากไฟล์ " + source.path() +
                    " ลงในปีการให้บริการ\r\n"
                    "     หากบรรทัดนี้ยังอยู่ แสดงว่าโปรแกรมหยุดทำงานก่อนแสดงข้อความนำเข้าเสร็จเรียบร้อย "
                    "ข้อมูลเหล่านี้อาจอยู่ในปีการให้บริการแล้ว "
                    "กรุณาตรวจสอบข้อมูลผู้ป่วยนอกของปีการให้บริการก่อนนำเข้าไฟล์นี้อีกครั้ง\r\n";
    QCOMPARE(vx::DecodeWindows874(readAll(log)), expected);
    QCOMPARE(vx::DecodeWindows874(readAll(year.file("TransferLog.txt"))), expected);
}

// A log that cannot be put in place before the commit (its name taken by a
// folder, so its rename fails) stops the run before anything reaches the
// year: no moment leaves rows in the year that no log speaks of.
void CarryOverVisitsTest::runWhoseLogCannotBePlacedCopiesNothing() {
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    SourceYear source(year, "old");
    cleanVisits(source);
    // A folder at the log's path makes placing the log fail; it is removed at the end so the path
    // is free for later tests.
    QVERIFY(QDir().mkdir(TransferLog::defaultPath()));
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY2(script.last().text.contains("ไม่สามารถเขียนบันทึกการตรวจสอบ " +
                                         TransferLog::defaultPath() + " ได้ จึงไม่ได้นำเข้าข้อมูล"),
             qPrintable(script.last().text));
    QCOMPARE(year.count("OutpatientHdr2"), 0);
    QCOMPARE(year.count("GenerateTransaction", "TransactionNumber = 57"), 0);
    QVERIFY(!InWriteTransaction(DataConnection()));
    // Whatever the year's log holds, it must not say the run was complete.
    QVERIFY(!vx::DecodeWindows874(readAll(year.file("TransferLog.txt"))).contains(kLogComplete));
    QVERIFY(QDir().rmdir(TransferLog::defaultPath()));
}

// The child check comes before any QApplication exists, because the child builds its own. A custom
// main replaces QTEST_MAIN so that one program can be both the test and the workstation.
int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kCarryingArgument) == 0)
        return runCarryingWorkstation(argc, argv);
    QApplication app(argc, argv);
    CarryOverVisitsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_carryover_visits.moc"
