#include "app/windowregistration.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "exchange/checks/transferlog.h"
#include "imports/carryoversource.h"
#include "imports/importyear.h"
#include "support/promptscript.h"

#include "core/files/thaitext.h"

#include <QTest>

using namespace vx;
using carryovertest::insured;
using carryovertest::SourceYear;
using importtest::ImportYear;

namespace {

const QString kKey = QStringLiteral("FormImportOPFromOldData");
const QString kSub = QStringLiteral("110000009");
const QString kSubWithSuffix = QStringLiteral("110000009S");

QString fixture(const QString& name) {
    return vxtest::fixturesFolder() + "/carryover/" + name;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll()
                                          : QByteArray("<missing " + path.toUtf8() + ">");
}

void header(const SourceYear& source, int number, const QString& sub, const QString& card,
            const QVariant& admit, const QString& hn, int deleted = 0, int exported = 0) {
    source.exec(
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, HN, Name, AdmitDate, Deleted, Exported) VALUES "
        "(?, '110000001', ?, ?, ?, 'นาย ''ทดสอบ''', ?, ?, ?)",
        {number, sub, card, hn, admit, deleted, exported});
}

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

void charge(const SourceYear& source, int number, const QString& fee, int social, int patient,
            int others) {
    source.exec(
        "INSERT INTO OutpatientChargesDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid, PatientPaid, "
        "OthersPaid) VALUES (?, '110000001', '110000009', '1000000000001', ?, ?, ?, ?)",
        {number, fee, social, patient, others});
}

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
    source.exec(
        "INSERT INTO GenerateTransaction (TableName, MainHospitalCode, SubHospitalCode, "
        "TransactionNumber) VALUES ('OutpatientHdr2', '110000001', '110000009', 57)");
    header(source, 55, kSub, "1000000000001", "2024-03-05 10:00:00", "HN1", 1, 1);
    header(source, 56, kSub, "1000000000002", "2024-12-31", "HN2");
    diagnosis(source, 55, kSub, "1000000000001", 1, "A00");
    diagnosis(source, 56, kSub, "1000000000002", 1, "L01");
    diagnosis(source, 99, kSub, "1000000000009", 1, "NOSUCH");
    surgery(source, 55, kSub, "1000000000001", 1, "01.01");
    charge(source, 55, "F1", 10, 0, 0);
    charge(source, 55, "F2", 0, 0, 0);
    charge(source, 56, "F3", 0, 0, 5);
}

QString visitRows(const ImportYear& year) {
    QSqlQuery q(year.check());
    q.exec(
        "SELECT TransactionNumber, SubHospitalCode, IDCardNumber, Name, AdmitDate, Deleted, "
        "Exported FROM OutpatientHdr2 ORDER BY TransactionNumber");
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 7; ++i) row.append(q.value(i).toString());
        rows.append(row.join('|'));
    }
    return rows.join('\n');
}

}  // namespace

class CarryOverVisitsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }

    void cleanVisitsAreCopiedAsTheyAre();
    void faultsAreLoggedAndNothingIsCopied();
    void checkAndItsLogComeBeforeALengthRefusal_data();
    void checkAndItsLogComeBeforeALengthRefusal();
    void collisionFailsTheWholeImport_data();
    void collisionFailsTheWholeImport();
    void visitImportNeedsInsuredPersons();
};

void CarryOverVisitsTest::cleanVisitsAreCopiedAsTheyAre() {
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    const int numbering = year.count("GenerateTransaction");
    SourceYear source(year, "old");
    cleanVisits(source);
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.shown().first().caption, QString("Select Source File"));
    QCOMPARE(script.last().text, QString("นำเข้าข้อมูลผู้ป่วยนอกจากฐานข้อมูลเดิม เสร็จเรียบร้อยแล้ว"));
    QCOMPARE(script.last().caption, QString("ZRN"));
    QCOMPARE(script.last().icon, QString("information"));
    QVERIFY(!InWriteTransaction(DataConnection()));
    QCOMPARE(readAll(year.file("TransferLog.txt")), readAll(fixture("clean.log")));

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
    QCOMPARE(year.count("OutpatientChargesDtl2", "MedicalServiceFeeCode = 'F2'"), 0);
    QCOMPARE(year.count("TempDiagnosis") + year.count("TempSurgery"), 0);
}

void CarryOverVisitsTest::faultsAreLoggedAndNothingIsCopied() {
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    SourceYear source(year, "old");
    header(source, 55, kSub, "1000000000001", "2024-03-05 10:00:00", "HN1");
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
    QCOMPARE(script.last().text,
             QString("ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" + TransferLog::defaultPath() + "'"));
    QCOMPARE(script.last().icon, QString("critical"));
    QCOMPARE(script.last().caption, QString());
    QCOMPARE(readAll(year.file("TransferLog.txt")), readAll(fixture("faults.log")));
    QCOMPARE(year.count("OutpatientHdr2"), 0);
    QCOMPARE(year.count("OutpatientDiagnosisDtl2"), 0);
    QCOMPARE(year.count("TempDiagnosis") + year.count("TempSurgery"), 0);
    QVERIFY(!InWriteTransaction(DataConnection()));
}

void CarryOverVisitsTest::checkAndItsLogComeBeforeALengthRefusal_data() {
    QTest::addColumn<bool>("missingCode");  // visit 55's diagnosis is of no ICD-10 code
    QTest::addColumn<QString>("longColumn");
    QTest::addColumn<QString>("named");  // how the text too long is named
    const QString visit =
        "TransactionNumber = 56, MainHospitalCode = 110000001, SubHospitalCode = 110000009, "
        "IDCardNumber = 1000000000002";
    const QString hn = "ค่า 'HN-1234567890123' ใน Field HN ของตาราง OutpatientHdr2 (" + visit +
                       ") ยาวเกิน 15 ตัวอักษร";
    const QString doctor =
        "ค่า 'D-12345678901234' ใน Field DoctorCode ของตาราง "
        "OutpatientDiagnosisDtl2 (" +
        visit + ", DiagnosisNumber = 1) ยาวเกิน 15 ตัวอักษร";
    QTest::newRow("code missing, HN too long in another visit") << true << "HN" << hn;
    QTest::newRow("code missing, physician too long in another visit")
        << true << "DoctorCode" << doctor;
    QTest::newRow("HN too long alone") << false << "HN" << hn;
    QTest::newRow("physician too long alone") << false << "DoctorCode" << doctor;
}

// The check and its log come first, whatever else is wrong with the source: a
// code missing from the ICD-10 list is logged and the log written anew, and a
// text too long for its column is named beside the log's pointer, or alone
// when the check found nothing. Nothing is copied either way.
void CarryOverVisitsTest::checkAndItsLogComeBeforeALengthRefusal() {
    QFETCH(bool, missingCode);
    QFETCH(QString, longColumn);
    QFETCH(QString, named);
    ImportYear year;
    insured({"1000000000001"});
    codeLists();
    const QString log = TransferLog::defaultPath();
    {
        QFile stale(log);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("an earlier check's findings\r\n");
    }
    SourceYear source(year, "old");
    header(source, 55, kSub, "1000000000001", "2024-03-05 10:00:00", "HN1");
    header(source, 56, kSub, "1000000000002", "2024-03-06 10:00:00", "HN2");
    diagnosis(source, 55, kSub, "1000000000001", 1, missingCode ? "X99" : "A00");
    diagnosis(source, 56, kSub, "1000000000002", 1, "A00");
    if (longColumn == "HN")
        source.exec(
            "UPDATE OutpatientHdr2 SET HN = 'HN-1234567890123' WHERE "
            "TransactionNumber = 56");
    else
        source.exec(
            "UPDATE OutpatientDiagnosisDtl2 SET DoctorCode = 'D-12345678901234' WHERE "
            "TransactionNumber = 56");
    vxtest::PromptScript script;
    script.openFile(source.path()).box("Ok");
    OpenFormByKey(kKey);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(!InWriteTransaction(DataConnection()));
    const QString logged = vx::DecodeWindows874(readAll(log));
    if (missingCode) {
        QCOMPARE(script.last().text, "ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" + log + "'\n" + named);
        QCOMPARE(script.last().icon, QString("critical"));
        QCOMPARE(logged, QStringList({"การนำเข้าข้อมูลการรักษาผู้ป่วยนอก รายบุคคล",
                                      "        - ไม่พบรหัสวินิจฉัยต่อไปนี้ ในฐานข้อมูล จำนวน 1 แถวข้อมูล",
                                      "เลขที่งาน\tรพ.หลัก\t\tรพ.ที่รักษา\t\tรหัสบัตร\t\tลำดับ\t"
                                      "รหัสวินิจฉัย\tเข้ารักษา\t\tHN",
                                      "55\t110000001\t\t110000009\t\t1000000000001\t1\tX99\t\t"
                                      "05/03/2567\tHN1",
                                      "   - กรุณาตรวจสอบข้อมูล", ""})
                             .join("\r\n"));
    } else {
        QCOMPARE(script.last().text, "ไม่สามารถนำเข้าข้อมูลได้ \r\n" + named);
        QCOMPARE(readAll(log), readAll(fixture("clean.log")));
    }
    QCOMPARE(year.count("OutpatientHdr2"), 0);
    QCOMPARE(year.count("OutpatientDiagnosisDtl2"), 0);
    QCOMPARE(year.count("TempDiagnosis") + year.count("TempSurgery"), 0);
}

void CarryOverVisitsTest::collisionFailsTheWholeImport_data() {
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
    QVERIFY(QFile::exists(source.path()));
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

QTEST_MAIN(CarryOverVisitsTest)
#include "tst_carryover_visits.moc"
