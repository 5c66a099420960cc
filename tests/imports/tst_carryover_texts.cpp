// Texts another data file holds beyond the open year's columns: the carry-over
// of the chronic register, the copy of reference rows and the import of older
// visits store a text whole or refuse the file, naming the value, its column
// and its row, with nothing written. None is ever cut.

#include "app/windowregistration.h"
#include "core/data/fieldconvert.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "exchange/checks/transferlog.h"
#include "imports/carryoversource.h"
#include "imports/importyear.h"
#include "support/promptscript.h"

#include <QTest>

using namespace vx;
using carryovertest::insured;
using carryovertest::SourceYear;
using importtest::ImportYear;
using importtest::kOwnCode;

namespace {

struct Job {
    QString key;
    QString table;
    QString column;
    int limit;
    QString done;     // the message of a completed job
    QString failure;  // the start of the failure message
    QString row;      // how the failure names the row
};

Job job(const QString& name) {
    if (name == "chronic")
        return {"FormImportChronicLastYear",
                "ChronicPatient",
                "HN",
                15,
                "นำเข้าทะเบียนผู้ป่วยเรื้อรังจากปีก่อนเสร็จเรียบร้อยแล้ว",
                "ไม่สามารถนำเข้าข้อมูลได้\n",
                "(MainHospitalCode = 110000001, SubHospitalCode = 110000001, IDCardNumber = "
                "1000000000001)"};
    if (name == "reference")
        return {"FormImportOtherLastYear",
                "Doctor",
                "DoctorName",
                100,
                "นำเข้าข้อมูลอื่นๆ เสร็จเรียบร้อยแล้ว",
                "ไม่สามารถนำเข้าข้อมูลได้ \r\n",
                "(DoctorCode = D2)"};
    return {"FormImportOPFromOldData", "OutpatientHdr2", "HN", 15,
            "นำเข้าข้อมูลผู้ป่วยนอกจากฐานข้อมูลเดิม เสร็จเรียบร้อยแล้ว",
            // The check names the text in its log and beside the log's path.
            "ข้อมูลผิดพลาดกรุณาตรวจสอบที่  '" + TransferLog::defaultPath() + "'\n",
            "(TransactionNumber = 55, MainHospitalCode = 110000001, SubHospitalCode = 110000009, "
            "IDCardNumber = 1000000000001)"};
}

// The source's one row of the job's table, holding value in the job's column.
void writeSource(const QString& name, const SourceYear& source, const QString& value) {
    if (name == "chronic")
        source.exec(
            "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, IDCardNumber, Name, "
            "HN, HospitalType, Deleted) VALUES (?, '110000009', '1000000000001', 'x', ?, 'SUB', "
            "0)",
            {kOwnCode, value});
    else if (name == "reference")
        source.exec("INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D2', ?)", {value});
    else
        source.exec(
            "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
            "IDCardNumber, HN, AdmitDate, Deleted, Exported) VALUES (55, '110000001', "
            "'110000009', '1000000000001', ?, '2024-03-05 10:00:00', 0, 0)",
            {value});
}

}  // namespace

class CarryOverTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }

    void textsAreStoredWholeOrRefused_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        for (const char* name : {"chronic", "reference", "visits"}) {
            const int limit = job(name).limit;
            // Thai letters and marks, each a character of the column's size.
            const QString full = QString("ห้").repeated(limit / 2) + QString(limit % 2, 'x');
            QTest::addRow("%s: one character", name) << name << "7" << false;
            QTest::addRow("%s: full size in Thai", name) << name << full << false;
            QTest::addRow("%s: one too long", name) << name << full + "x" << true;
            QTest::addRow("%s: far too long", name) << name << QString(500, '7') << true;
        }
        QTest::newRow("visits: HN of 20") << "visits"
                                          << "HN-12345678901234567" << true;
    }
    void textsAreStoredWholeOrRefused() {
        QFETCH(QString, job);
        QFETCH(QString, value);
        QFETCH(bool, refused);
        ImportYear year;
        const Job j = ::job(job);  // after the year: the visits' log lies in its folder
        insured({"1000000000001"});
        if (job == "chronic")
            hospitaltest::exec(SystemConnection(),
                               "INSERT INTO GroupList (ID, GroupName, DBName) VALUES (91, "
                               "'2023-01-01', '2566')");
        const int before = year.count(j.table);
        SourceYear source(year, "2566");
        writeSource(job, source, value);
        vxtest::PromptScript script;
        if (job != "chronic") script.openFile(source.path());
        script.box("Ok");
        OpenFormByKey(j.key);
        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!InWriteTransaction(DataConnection()));
        if (!refused) {
            QCOMPARE(script.last().text, j.done);
            QCOMPARE(year.count(j.table), before + 1);
            QCOMPARE(year.value("SELECT COUNT(*) FROM " + j.table + " WHERE " + j.column + " = ?",
                                {value}),
                     QString("1"));
            return;
        }
        QCOMPARE(script.last().text, j.failure + QString("ค่า '%1' ใน Field %2 ของตาราง %3 %4 "
                                                         "ยาวเกิน %5 ตัวอักษร")
                                                     .arg(ShownValue(value), j.column, j.table,
                                                          j.row, QString::number(j.limit)));
        QCOMPARE(year.count(j.table), before);
    }
};

QTEST_MAIN(CarryOverTextsTest)
#include "tst_carryover_texts.moc"
