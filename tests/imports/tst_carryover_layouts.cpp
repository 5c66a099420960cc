// The carry-overs read another year's file: one of an older layout is read as
// it is, one a newer version of the program made is refused before anything
// of it is read, and neither file changes.

#include "app/windowregistration.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "imports/carryoversource.h"
#include "imports/importyear.h"
#include "support/promptscript.h"
#include "yeardata/schema/schema.h"
#include "years/yearadmintest.h"

#include <QTest>

using namespace vx;
using carryovertest::insured;
using carryovertest::SourceYear;
using importtest::ImportYear;
using importtest::kOwnCode;

namespace {

const QString kCard = QStringLiteral("1000000000001");

// One carry-over job: its window key, the source table it reads (where a
// newer version's file gets its unknown column), the open year's table it
// fills, and its words.
struct Job {
    QString key;
    QString table;
    QString completed;
    QString failure;  // the job's own failure text, before the reason
};

const Job kChronic{"FormImportChronicLastYear", "ChronicPatient",
                   "นำเข้าทะเบียนผู้ป่วยเรื้อรังจากปีก่อนเสร็จเรียบร้อยแล้ว", "ไม่สามารถนำเข้าข้อมูลได้\n"};
const Job kReference{"FormImportOtherLastYear", "Doctor", "นำเข้าข้อมูลอื่นๆ เสร็จเรียบร้อยแล้ว",
                     "ไม่สามารถนำเข้าข้อมูลได้ \r\n"};
const Job kVisits{"FormImportOPFromOldData", "OutpatientHdr2",
                  "นำเข้าข้อมูลผู้ป่วยนอกจากฐานข้อมูลเดิม เสร็จเรียบร้อยแล้ว", "ไม่สามารถนำเข้าข้อมูลได้ \r\n"};

const Job& jobNamed(const QString& name) {
    return name == "chronic" ? kChronic : name == "reference" ? kReference : kVisits;
}

// The rows each job takes: a registration, a physician, a visit with its diagnosis.
void fillSource(const SourceYear& source) {
    source.exec(
        "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, Name, "
        "HospitalType, Deleted) VALUES (?, '110000009', ?, 'ผู้ป่วย', 'SUB', 0)",
        {kOwnCode, kCard});
    source.exec("INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D2', 'หมอสอง')");
    source.exec(
        "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "IDCardNumber, HN, AdmitDate, Deleted, Exported) VALUES (5, ?, '110000009', ?, 'HN1', "
        "'2024-03-05', 0, 0)",
        {kOwnCode, kCard});
    source.exec(
        "INSERT INTO OutpatientDiagnosisDtl2 (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, DiagnosisNumber, DiagnosisCode) VALUES (5, ?, "
        "'110000009', ?, 1, 'A00')",
        {kOwnCode, kCard});
}

// What the file records of its layout; a newer version's also holds a column
// this version does not know in the table the job reads. The program cannot
// write such a file, so it is altered by hand.
void recordLayout(const SourceYear& source, const QString& layout, const QString& table) {
    if (layout == "older") source.exec("PRAGMA user_version = 0");
    if (layout != "newer") return;
    source.exec(QString("PRAGMA user_version = %1").arg(schema::kYearLayout + 1));
    source.exec("ALTER TABLE " + table + " ADD COLUMN LaterRemark TEXT");
}

}  // namespace

class CarryOverLayoutsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }

    void sourceByLayout_data();
    void sourceByLayout();
};

void CarryOverLayoutsTest::sourceByLayout_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("layout");
    for (const char* job : {"chronic", "reference", "visits"})
        for (const char* layout : {"older", "current", "newer"})
            QTest::addRow("%s, %s", job, layout) << QString(job) << QString(layout);
}

void CarryOverLayoutsTest::sourceByLayout() {
    QFETCH(QString, job);
    QFETCH(QString, layout);
    const Job& carried = jobNamed(job);
    ImportYear year;
    insured({kCard});
    hospitaltest::exec(
        DataConnection(),
        "INSERT INTO ICD10 (ICD10Code, Description, IsLocked) VALUES ('A00', 'a', 0)");
    hospitaltest::exec(SystemConnection(),
                       "INSERT INTO GroupList (ID, GroupName, DBName) VALUES (91, '2023-01-01', "
                       "'2566')");
    QString path;
    {
        SourceYear source(year, "2566");
        path = source.path();
        fillSource(source);
        recordLayout(source, layout, carried.table);
    }
    const QByteArray sourceBefore = yeartest::fileHash(path);
    const int before = year.count(carried.table);

    vxtest::PromptScript script;
    if (job != "chronic") script.openFile(path);
    script.box("Ok");
    OpenFormByKey(carried.key);
    QVERIFY2(script.finished(), qPrintable(script.report()));

    if (layout == "newer") {
        QCOMPARE(script.last().text,
                 carried.failure + "ไฟล์ " + path +
                     " สร้างโดยโปรแกรมรุ่นที่ใหม่กว่ารุ่นนี้ โปรแกรมรุ่นนี้จึงไม่นำข้อมูลจากไฟล์นี้เข้าสู่ปีที่เปิดอยู่ "
                     "ไฟล์ยังคงเหมือนเดิม กรุณานำเข้าข้อมูลด้วยโปรแกรมรุ่นใหม่");
        QCOMPARE(year.count(carried.table), before);
    } else {
        QCOMPARE(script.last().text, carried.completed);
        QCOMPARE(year.count(carried.table), before + 1);
    }
    QVERIFY(!InWriteTransaction(DataConnection()));
    QCOMPARE(yeartest::fileHash(path), sourceBefore);
}

QTEST_MAIN(CarryOverLayoutsTest)
#include "tst_carryover_layouts.moc"
