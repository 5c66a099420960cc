#include "core/data/dataerror.h"
#include "core/state/sharedstate.h"
#include "exchange/receipt/centralreceipt.h"
#include "exchange/receipt/receivedtables.h"
#include "receiptkit.h"
#include "support/promptscript.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTest>

#include <atomic>
#include <thread>

using namespace vx;
using namespace receipttest;

// The agency's receipt of a main hospital's central file into its server year.
class ReceiptPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void centralTablesBeginWithTheTemplateColumns();
    void receivedTwiceKeepsTheFirstMarks();
    void cutoffRule_data();
    void cutoffRule();
    void keyTwiceInOneFile();
    void keyTwiceOverAHeldStay_data();
    void keyTwiceOverAHeldStay();
    void staysOfTwoCardsKeepTheirOwnDetails();
    void receivedAgainHoldsTheFilesDetails_data();
    void receivedAgainHoldsTheFilesDetails();
    void repeatedDetailKeyIsRefused();
    void twoReceiptsAtOnce();
    void refusedFilesWriteNothing_data();
    void refusedFilesWriteNothing();

private:
    // Receives the file through the window's call; the texts shown.
    QStringList receive(CentralFile& file, const QString& date, bool late, bool expectReceived);

    std::unique_ptr<CentralYear> year_;
};

void ReceiptPgTest::initTestCase() {
    if (!vxtest::pgAvailable()) {
        if (vxtest::runningInCi()) QFAIL("the PostgreSQL test server is not running");
        QSKIP("no PostgreSQL test server");
    }
    year_ = std::make_unique<CentralYear>("2519");
    QVERIFY(year_->ready());
}

void ReceiptPgTest::cleanupTestCase() {
    year_.reset();
}

void ReceiptPgTest::init() {
    year_->empty();
    state().BuddhistEra = true;
}

QStringList ReceiptPgTest::receive(CentralFile& file, const QString& date, bool late,
                                   bool expectReceived) {
    file.close();
    vxtest::PromptScript script;
    script.box();
    const bool received = ImportReceivedData(file.path(), date, late);
    if (received != expectReceived || !script.finished())
        qWarning("%s", qPrintable(script.report() + " " + script.texts().join(" | ")));
    [&] { QCOMPARE(received, expectReceived); }();
    return script.texts();
}

void ReceiptPgTest::centralTablesBeginWithTheTemplateColumns() {
    // A change to either side shows here before a positional copy shifts.
    CentralFile file(year_->folder() + "/Temp", "columns");
    for (const ReceivedTable& t : ReceivedTables()) {
        const QSqlRecord inFile = file.db().record(t.name);
        QStringList fileColumns;
        for (int i = 0; i < inFile.count(); ++i) fileColumns << inFile.fieldName(i).toLower();
        const QStringList centralColumns =
            rows(central(),
                 "SELECT column_name FROM information_schema.columns WHERE "
                 "table_schema = '2519' AND table_name = '" +
                     t.name.toLower() + "' ORDER BY ordinal_position");
        QVERIFY2(!fileColumns.isEmpty(), qPrintable(t.name));
        QCOMPARE(centralColumns.mid(0, fileColumns.size()), fileColumns);
        const QStringList marks = centralColumns.mid(fileColumns.size());
        if (t.kind == ReceivedKind::Header)
            QCOMPARE(marks, QStringList({"receivedate", "receivedonce", "ontime"}));
        else
            QVERIFY2(marks.isEmpty(), qPrintable(t.name));
    }
}

void ReceiptPgTest::receivedTwiceKeepsTheFirstMarks() {
    // The agency already knows N1 (with its own ThisHospital) and the patient's Orders.
    QVERIFY(run(central(),
                "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, "
                "HospitalType, FullName, ThisHospital) VALUES ('N1', 'M1', 'SUB', "
                "'old', 1)"));
    QVERIFY(run(central(),
                "INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, "
                "IDCardNumber, Name, Orders) VALUES ('M1', 'N1', '3100100123456', "
                "'old', 'ORD9')"));
    for (int round = 1; round <= 3; ++round) {
        CentralFile file(year_->folder() + "/Temp", "M1_05_2548_All");
        file.hospital("N1", "SUB", "รพ.ใหม่");
        file.hospital("S1", "SUPRA");
        QVERIFY(file.exec("INSERT INTO Doctor VALUES ('D1', 'หมอ O''Neil\\tab')"));
        QVERIFY(
            file.exec("INSERT INTO ChronicPatient (MainHospitalCode, SubHospitalCode, "
                      "IDCardNumber, Name, Orders, Deleted) VALUES ('M1', 'N1', "
                      "'3100100123456', 'new', 'X', 0)"));
        QVERIFY(
            file.exec("INSERT INTO ChronicDiagnosis VALUES ('M1', 'N1', '3100100123456', "
                      "'1', 'D1', '2005-01-02')"));
        file.chronicService(1, "N1", "2005-05-03");
        // The later file carries one charge row fewer and a deleted stay.
        file.stay(1, "N1", "1111111111111", "2005-05-04", "SUB", round == 3 ? 1 : 2,
                  round == 3 ? 1 : 0, 1000 * round);
        file.monthly("2005-05-01", "N1");
        QVERIFY(file.exec("INSERT INTO GenerateTransaction VALUES ('Inpatient', 'N1', 'N1', ?)",
                          {round}));
        QVERIFY(
            file.exec("INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, "
                      "SubHospitalCode, IDCardNumber, AdmitDate) VALUES (1, 'M1', 'N1', "
                      "'1111111111111', '2005-05-04 10:00:00')"));
        const QString date = round == 1 ? "15/05/2548" : "20/06/2548";
        QCOMPARE(receive(file, date, round != 1, true),
                 QStringList{"การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว"});
        const QString firstOnce = round == 1 ? "1" : "0";
        for (const char* table : {"ChronicPayment", "InpatientHdr", "OutpatientHdr"})
            QCOMPARE(rows(central(), QString("SELECT CAST(ReceiveDate AS text), ReceivedOnce, "
                                             "OnTime FROM %1")
                                         .arg(table)),
                     QStringList{"2005-05-15|" + firstOnce + "|1"});
        QCOMPARE(rows(central(), "SELECT GrandTotal::int, Deleted FROM InpatientHdr"),
                 QStringList{QString::number(1000 * round) + (round == 3 ? "|1" : "|0")});
        QCOMPARE(centralCount("InpatientChargesDtl"), round == 3 ? 1 : 2);
        QCOMPARE(centralCount("InpatientDiagnosisDtl"), 1);
        QCOMPARE(centralCount("ChronicDetail"), 1);
        QCOMPARE(centralCount("OutpatientLabDtl"), 1);
        QCOMPARE(centralCount("OutpatientHdr2"), 0);
        QCOMPARE(rows(central(),
                      "SELECT SubHospitalCode, FullName, ThisHospital FROM "
                      "SubHospital ORDER BY 1"),
                 QStringList({"N1|รพ.ใหม่|1", "S1|รพ.|0"}));
        QCOMPARE(rows(central(), "SELECT Name, Orders FROM ChronicPatient"),
                 QStringList{"new|ORD9"});
        QCOMPARE(rows(central(), "SELECT DoctorName FROM Doctor"), QStringList{"หมอ O'Neil\\tab"});
        QCOMPARE(rows(central(), "SELECT TransactionNumber FROM GenerateTransaction"),
                 QStringList{QString::number(round)});
        QCOMPARE(centralCount("ChronicDiagnosis"), 1);
    }
}

void ReceiptPgTest::cutoffRule_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QString>("receiveDate");
    QTest::addColumn<bool>("late");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("onTime");
    QTest::newRow("15/05 day before cutoff") << true << "15/05/2548" << true << "SUB"
                                             << "2005-02-28" << 0;
    QTest::newRow("15/05 on the cutoff") << true << "15/05/2548" << true << "SUB"
                                         << "2005-03-01" << 1;
    QTest::newRow("15/05 supra long before") << true << "15/05/2548" << true << "SUPRA"
                                             << "2005-01-10" << 1;
    QTest::newRow("supra compared exactly") << true << "15/05/2548" << true << "Supra"
                                            << "2005-01-10" << 0;
    QTest::newRow("31/05 day before cutoff") << true << "31/05/2548" << true << "SUB"
                                             << "2005-02-28" << 0;
    QTest::newRow("31/05 on the cutoff") << true << "31/05/2548" << true << "SUB"
                                         << "2005-03-01" << 1;
    QTest::newRow("01/05 day before cutoff") << true << "01/05/2548" << true << "SUB"
                                             << "2005-02-28" << 0;
    QTest::newRow("30/04 day before cutoff") << true << "30/04/2548" << true << "SUB"
                                             << "2005-01-31" << 0;
    QTest::newRow("30/04 on the cutoff") << true << "30/04/2548" << true << "MAIN"
                                         << "2005-02-01" << 1;
    QTest::newRow("no date is on time") << true << "15/05/2548" << true << "SUB"
                                        << "" << 1;
    QTest::newRow("on time chosen") << true << "15/05/2548" << false << "SUB"
                                    << "2004-10-01" << 1;
    QTest::newRow("gregorian era late") << false << "15/05/2005" << true << "SUB"
                                        << "2005-02-28" << 0;
    QTest::newRow("gregorian era on cutoff") << false << "15/05/2005" << true << "SUB"
                                             << "2005-03-01" << 1;
}

void ReceiptPgTest::cutoffRule() {
    QFETCH(bool, buddhist);
    QFETCH(QString, receiveDate);
    QFETCH(bool, late);
    QFETCH(QString, type);
    QFETCH(QString, date);
    QFETCH(int, onTime);
    state().BuddhistEra = buddhist;
    CentralFile file(year_->folder() + "/Temp", "cutoff");
    file.chronicService(1, "N1", date, type);
    file.stay(1, "N1", "1111111111111", date, type);
    // A month of totals is dated by its first day.
    if (!date.isEmpty()) file.monthly(date.left(8) + "01", "N1", type);
    receive(file, receiveDate, late, true);
    const QStringList expected{QString::number(onTime)};
    QCOMPARE(rows(central(), "SELECT OnTime FROM ChronicPayment"), expected);
    QCOMPARE(rows(central(), "SELECT OnTime FROM InpatientHdr"), expected);
    if (!date.isEmpty()) QCOMPARE(rows(central(), "SELECT OnTime FROM OutpatientHdr"), expected);
    QCOMPARE(
        rows(central(), "SELECT CAST(ReceiveDate AS text) FROM InpatientHdr"),
        QStringList{
            QDate::fromString(receiveDate.left(6) + "2005", "dd/MM/yyyy").toString(Qt::ISODate)});
}

void ReceiptPgTest::keyTwiceInOneFile() {
    CentralFile file(year_->folder() + "/Temp", "twice");
    // A file made without the template's keys can carry a key twice.
    for (const char* table : {"InpatientHdr", "Doctor"}) QVERIFY(file.dropKeys(table));
    file.stay(1, "N1", "1111111111111", "2005-01-10", "SUB", 1, 0, 100);
    QVERIFY(
        file.exec("INSERT INTO InpatientHdr (TransactionNumber, MainHospitalCode, "
                  "SubHospitalCode, IDCardNumber, HospitalType, OutDate, GrandTotal, Deleted) "
                  "VALUES (1, 'M1', 'N1', '1111111111111', 'SUPRA', '2005-05-10', 200, 1)"));
    QVERIFY(file.exec("INSERT INTO Doctor VALUES ('D1', 'first'), ('D1', 'second')"));
    receive(file, "15/05/2548", true, true);
    // Inserted the first time (late by its own date and type), found the second.
    QCOMPARE(rows(central(),
                  "SELECT GrandTotal::int, HospitalType, Deleted, ReceivedOnce, "
                  "OnTime FROM InpatientHdr"),
             QStringList{"200|SUPRA|1|0|0"});
    QCOMPARE(centralCount("InpatientChargesDtl"), 1);
    QCOMPARE(rows(central(), "SELECT DoctorName FROM Doctor"), QStringList{"second"});
}

void ReceiptPgTest::keyTwiceOverAHeldStay_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("first as held") << 100 << 200;
    QTest::newRow("last as held") << 200 << 100;
    QTest::newRow("both as held") << 100 << 100;
}

// A stay the agency holds (received twice, so without its first-receipt mark)
// comes twice in a later file: the central row takes the columns of the last.
void ReceiptPgTest::keyTwiceOverAHeldStay() {
    QFETCH(int, first);
    QFETCH(int, last);
    for (int round = 1; round <= 2; ++round) {
        CentralFile file(year_->folder() + "/Temp", QString("held%1").arg(round));
        file.stay(1, "N1", "1111111111111", "2005-05-04", "SUB", 2, 0, 100);
        receive(file, "15/05/2548", false, true);
    }
    CentralFile file(year_->folder() + "/Temp", "twiceOverHeld");
    QVERIFY(file.dropKeys("InpatientHdr"));
    file.stay(1, "N1", "1111111111111", "2005-05-04", "SUB", 2, 0, first);
    QVERIFY(file.exec("INSERT INTO InpatientHdr SELECT * FROM InpatientHdr"));
    QVERIFY(
        file.exec("UPDATE InpatientHdr SET GrandTotal = ? WHERE rowid = (SELECT MAX(rowid) "
                  "FROM InpatientHdr)",
                  {last}));
    receive(file, "16/05/2548", false, true);
    QCOMPARE(rows(central(),
                  "SELECT GrandTotal::int, ReceivedOnce, OnTime, CAST(ReceiveDate AS "
                  "text) FROM InpatientHdr"),
             QStringList{QString::number(last) + "|0|1|2005-05-15"});
    QCOMPARE(centralCount("InpatientChargesDtl"), 2);
}

void ReceiptPgTest::staysOfTwoCardsKeepTheirOwnDetails() {
    {
        CentralFile file(year_->folder() + "/Temp", "cards");
        file.stay(7, "N1", "1111111111111", "2005-05-01", "SUB", 3);
        file.stay(7, "N1", "2222222222222", "2005-05-02", "SUB", 2);
        receive(file, "15/05/2548", false, true);
    }
    CentralFile again(year_->folder() + "/Temp", "cards2");
    again.stay(7, "N1", "2222222222222", "2005-05-02", "SUB", 1);
    receive(again, "16/05/2548", false, true);
    QCOMPARE(rows(central(),
                  "SELECT IDCardNumber, ReceivedOnce, COUNT(c.*) FROM InpatientHdr h "
                  "LEFT JOIN InpatientChargesDtl c USING (TransactionNumber, "
                  "MainHospitalCode, SubHospitalCode, IDCardNumber) GROUP BY 1, 2 "
                  "ORDER BY 1"),
             QStringList({"1111111111111|1|3", "2222222222222|0|1"}));
}

namespace {

QStringList centralCharges() {
    return rows(central(),
                "SELECT TransactionNumber, MedicalServiceFeeCode, SocialPaid::float8 FROM "
                "InpatientChargesDtl ORDER BY 1, 2");
}

// A receipt on a thread of its own, with connections of its own, as a second
// agency clerk's would run.
class ReceiptOnThread {
public:
    ReceiptOnThread(const QString& name, const QString& path)
        : thread_([this, name, path] { receive(name, path); }) {}
    ~ReceiptOnThread() { wait(); }
    ReceiptOnThread(const ReceiptOnThread&) = delete;
    ReceiptOnThread& operator=(const ReceiptOnThread&) = delete;

    int serverProcess() const { return serverProcess_; }
    void wait() {
        if (thread_.joinable()) thread_.join();
    }
    QString failure() const { return failure_; }

private:
    void receive(const QString& name, const QString& path) {
        {
            const QSqlDatabase server =
                OpenPgConnection(name + "Server", vxtest::pgYearTarget("2519"));
            serverProcess_ = rows(server, "SELECT pg_backend_pid()").value(0).toInt();
            SqliteOpenOptions readOnly;
            readOnly.readOnly = true;
            ReceiptOptions options;
            options.receiveDate = QDate(2005, 6, 20);
            try {
                ReceiveCentralFile(server, OpenSqliteConnection(name + "File", path, readOnly),
                                   options);
            } catch (const ReceiptRefused& refused) {
                failure_ = refused.english();
            } catch (const DataError& error) {
                failure_ = error.description();
            }
        }
        CloseConnection(name + "File");
        CloseConnection(name + "Server");
    }

    std::atomic<int> serverProcess_{0};
    QString failure_;
    std::thread thread_;
};

}  // namespace

void ReceiptPgTest::receivedAgainHoldsTheFilesDetails_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("charges");
    const QString update =
        "UPDATE InpatientChargesDtl SET SocialPaid = %1 WHERE "
        "TransactionNumber = %2 AND MedicalServiceFeeCode = '%3'";
    QTest::newRow("same file") << ""
                               << QStringList{"1|1|10.25", "1|2|10.25", "2|1|10.25", "2|2|10.25"};
    QTest::newRow("a value changed")
        << update.arg("99.5").arg(2).arg(1)
        << QStringList{"1|1|10.25", "1|2|10.25", "2|1|99.5", "2|2|10.25"};
    QTest::newRow("a value emptied") << update.arg("NULL").arg(1).arg(2)
                                     << QStringList{"1|1|10.25", "1|2|-", "2|1|10.25", "2|2|10.25"};
    QTest::newRow("a row fewer")
        << "DELETE FROM InpatientChargesDtl WHERE TransactionNumber = 1 AND "
           "MedicalServiceFeeCode = '1'"
        << QStringList{"1|2|10.25", "2|1|10.25", "2|2|10.25"};
    QTest::newRow("a row more") << "INSERT INTO InpatientChargesDtl (TransactionNumber, "
                                   "MainHospitalCode, SubHospitalCode, IDCardNumber, "
                                   "MedicalServiceFeeCode, SocialPaid) VALUES (2, 'M1', 'N1', "
                                   "'2222222222222', '3', 1)"
                                << QStringList{"1|1|10.25", "1|2|10.25", "2|1|10.25", "2|2|10.25",
                                               "2|3|1"};
    QTest::newRow("a stay without charges")
        << "DELETE FROM InpatientChargesDtl WHERE TransactionNumber = 2"
        << QStringList{"1|1|10.25", "1|2|10.25"};
}

// A month received again leaves each stay with the details of the later file,
// whatever changed and whatever did not.
void ReceiptPgTest::receivedAgainHoldsTheFilesDetails() {
    QFETCH(QString, change);
    QFETCH(QStringList, charges);
    for (int round = 1; round <= 2; ++round) {
        CentralFile file(year_->folder() + "/Temp", QString("again%1").arg(round));
        file.stay(1, "N1", "1111111111111", "2005-05-04");
        file.stay(2, "N1", "2222222222222", "2005-05-05");
        if (round == 2 && !change.isEmpty()) QVERIFY(file.exec(change));
        receive(file, "15/05/2548", false, true);
    }
    QCOMPARE(centralCharges(), charges);
    QCOMPARE(centralCount("InpatientDiagnosisDtl"), 2);
    QCOMPARE(rows(central(), "SELECT DISTINCT ReceivedOnce FROM InpatientHdr"), QStringList{"0"});
}

void ReceiptPgTest::repeatedDetailKeyIsRefused() {
    {
        CentralFile file(year_->folder() + "/Temp", "first");
        file.stay(1, "N1", "1111111111111", "2005-05-04");
        receive(file, "15/05/2548", false, true);
    }
    CentralFile file(year_->folder() + "/Temp", "repeated");
    QVERIFY(file.dropKeys("InpatientChargesDtl"));
    file.stay(1, "N1", "1111111111111", "2005-05-04", "SUB", 2, 0, 5000);
    QVERIFY(
        file.exec("INSERT INTO InpatientChargesDtl SELECT * FROM InpatientChargesDtl WHERE "
                  "MedicalServiceFeeCode = '1'"));
    const QStringList texts = receive(file, "16/05/2548", false, false);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains("ตาราง InpatientChargesDtl ในไฟล์มีคีย์ (1, M1, N1, "
                                    "1111111111111, 1) ซ้ำกัน"),
             qPrintable(texts.first()));
    QCOMPARE(rows(central(), "SELECT GrandTotal::int, ReceivedOnce FROM InpatientHdr"),
             QStringList{"1000|1"});
    QCOMPARE(centralCharges(), QStringList({"1|1|10.25", "1|2|10.25"}));
}

// Two main hospital files of one month received at once: both are received, and
// the central year holds the one received last whole, its stay and its charges.
void ReceiptPgTest::twoReceiptsAtOnce() {
    {
        CentralFile file(year_->folder() + "/Temp", "before");
        file.hospital("N1", "SUB");
        file.stay(1, "N1", "1111111111111", "2005-05-04");
        receive(file, "15/05/2548", false, true);
    }
    CentralFile more(year_->folder() + "/Temp", "more");
    more.hospital("N1", "SUB");
    more.stay(1, "N1", "1111111111111", "2005-05-04", "SUB", 3, 0, 2000);
    more.close();
    CentralFile fewer(year_->folder() + "/Temp", "fewer");
    fewer.hospital("N1", "SUB");
    fewer.stay(1, "N1", "1111111111111", "2005-05-04", "SUB", 1, 0, 3000);
    fewer.close();
    // A third connection holds the stay until both receipts wait, so that
    // neither has written anything before the other has begun.
    {
        QSqlDatabase holder = OpenPgConnection("holder", vxtest::pgYearTarget("2519"));
        QVERIFY(holder.transaction());
        QVERIFY(run(holder, "SELECT 1 FROM InpatientHdr FOR UPDATE"));
        ReceiptOnThread first("first", more.path());
        ReceiptOnThread second("second", fewer.path());
        QElapsedTimer waited;
        waited.start();
        int waiting = 0;
        while (waiting < 2 && waited.elapsed() < 20000) {
            QTest::qWait(20);
            waiting = rows(holder, QString("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                           "wait_event_type = 'Lock' AND pid IN (%1, %2)")
                                       .arg(first.serverProcess())
                                       .arg(second.serverProcess()))
                          .value(0)
                          .toInt();
        }
        QVERIFY(holder.commit());
        first.wait();
        second.wait();
        QCOMPARE(waiting, 2);
        QCOMPARE(first.failure(), QString());
        QCOMPARE(second.failure(), QString());
    }
    CloseConnection("holder");
    const QString total = rows(central(), "SELECT GrandTotal::int FROM InpatientHdr").join(",");
    QVERIFY2(total == "2000" || total == "3000", qPrintable(total));
    QCOMPARE(centralCount("InpatientChargesDtl"), total == "2000" ? 3 : 1);
    QCOMPARE(centralCount("InpatientDiagnosisDtl"), 1);
    QCOMPARE(rows(central(), "SELECT ReceivedOnce FROM InpatientHdr"), QStringList{"0"});
}

void ReceiptPgTest::refusedFilesWriteNothing_data() {
    QTest::addColumn<QString>("hospitalType");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("receiveDate");
    QTest::addColumn<QString>("shown");
    QTest::newRow("network hospital's file") << "SUB"
                                             << ""
                                             << "15/05/2548"
                                             << "ไม่ใช่ข้อมูลที่โรงพยาบาลหลักส่ง";
    QTest::newRow("row of another main hospital")
        << "MAIN"
        << "UPDATE ChronicPayment SET MainHospitalCode = 'M2'"
        << "15/05/2548"
        << "ตาราง ChronicPayment ในไฟล์มีข้อมูลของโรงพยาบาลหลักอื่น";
    // The text is also too long for its column: the hospital's refusal is the one shown.
    QTest::newRow("row of another main hospital, too long")
        << "MAIN"
        << "UPDATE ChronicPayment SET MainHospitalCode = 'M2345678901234'"
        << "15/05/2548"
        << "ตาราง ChronicPayment ในไฟล์มีข้อมูลของโรงพยาบาลหลักอื่น";
    QTest::newRow("numbering row of another main hospital")
        << "MAIN"
        << "INSERT INTO GenerateTransaction VALUES ('Inpatient', 'M2', 'N1', 3)"
        << "15/05/2548"
        << "ตาราง GenerateTransaction";
    QTest::newRow("table misses a column") << "MAIN"
                                           << "ALTER TABLE InpatientHdr DROP COLUMN AN"
                                           << "15/05/2548"
                                           << "ไม่มีคอลัมน์ AN";
    QTest::newRow("table missing") << "MAIN"
                                   << "DROP TABLE OutpatientLabDtl"
                                   << "15/05/2548"
                                   << "ไม่มีตาราง OutpatientLabDtl";
    QTest::newRow("damaged value, server refuses")
        << "MAIN"
        << "UPDATE OutpatientHdr SET NumberOfVisitor = 'many'"
        << "15/05/2548"
        << "การรับข้อมูลเข้าส่วนกลางไม่สำเร็จ";
    QTest::newRow("receive date no date") << "MAIN"
                                          << ""
                                          << "31/02/2548"
                                          << "วันที่รับข้อมูลไม่ถูกต้อง";
}

void ReceiptPgTest::refusedFilesWriteNothing() {
    QFETCH(QString, hospitalType);
    QFETCH(QString, damage);
    QFETCH(QString, receiveDate);
    QFETCH(QString, shown);
    CentralFile file(year_->folder() + "/Temp", "refused", "01/05/2548", hospitalType);
    file.hospital("N1", "SUB");
    QVERIFY(file.exec("INSERT INTO Doctor VALUES ('D1', 'x')"));
    file.chronicService(1, "N1", "2005-05-03");
    file.stay(1, "N1", "1111111111111", "2005-05-04");
    file.monthly("2005-05-01", "N1");
    if (!damage.isEmpty()) QVERIFY(file.exec(damage));
    const QStringList texts = receive(file, receiveDate, false, false);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains(shown), qPrintable(texts.first()));
    for (const QString& table : kCentralTables) QCOMPARE(centralCount(table), 0);
}

QTEST_MAIN(ReceiptPgTest)
#include "tst_receipt_pg.moc"
