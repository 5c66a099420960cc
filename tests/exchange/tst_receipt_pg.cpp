#include "core/data/dataerror.h"
#include "core/state/sharedstate.h"
#include "exchange/receipt/centralreceipt.h"
#include "exchange/receipt/receivedtables.h"
#include "receiptkit.h"
#include "support/promptscript.h"

#include <QMap>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTest>

#include <atomic>
#include <functional>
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
    void servicesUnderNewNumbersKeepTheirMarks_data();
    void servicesUnderNewNumbersKeepTheirMarks();
    void yearReceivedBeforeKeepsItsMarks();
    void yearReceivedBeforeLendsNoMarks_data();
    void yearReceivedBeforeLendsNoMarks();
    void keyTwiceOverAHeldStay_data();
    void keyTwiceOverAHeldStay();
    void staysOfTwoCardsKeepTheirOwnDetails();
    void receivedAgainHoldsTheFilesDetails_data();
    void receivedAgainHoldsTheFilesDetails();
    void repeatedDetailKeyIsRefused();
    void twoReceiptsAtOnce();
    void serviceAddedMeanwhileByAnotherReceipt();
    void secondOfTwoReceiptsIsAskedToRetry_data();
    void secondOfTwoReceiptsIsAskedToRetry();
    void refusedFilesWriteNothing_data();
    void refusedFilesWriteNothing();
    void valuesTheAgencyRefusesAreNamed_data();
    void valuesTheAgencyRefusesAreNamed();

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

void ReceiptPgTest::servicesUnderNewNumbersKeepTheirMarks_data() {
    // Services as "number card day-of-March"; marks as
    // "number|card|ReceiveDate|ReceivedOnce|OnTime".
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("two services trade their numbers")
        << QStringList{"1 Q 06", "2 P 05"}
        << QStringList{"1|Q|2005-04-15|0|1", "2|P|2005-04-15|0|1"};
    QTest::newRow("a number given to another service")
        << QStringList{"1 R 07", "3 P 05"}
        << QStringList{"1|R|2005-06-20|1|0", "2|Q|2005-04-15|1|1", "3|P|2005-04-15|0|1"};
    QTest::newRow("a number twice, its held service first")
        << QStringList{"1 P 05", "1 R 07", "3 P 05"}
        << QStringList{"1|R|2005-06-20|1|0", "2|Q|2005-04-15|1|1", "3|P|2005-04-15|0|1"};
    QTest::newRow("a number twice, its new service first")
        << QStringList{"1 R 07", "1 P 05"}
        << QStringList{"1|P|2005-04-15|0|1", "2|Q|2005-04-15|1|1"};
    // Files after the second, received a month apart, follow a "/".
    QTest::newRow("a held service's day under a number new to the agency")
        << QStringList{"3 P 05"}
        << QStringList{"1|P|2005-04-15|1|1", "2|Q|2005-04-15|1|1", "3|P|2005-06-20|1|0"};
    QTest::newRow("the held service's number again with it")
        << QStringList{"3 P 05", "/", "1 P 05"}
        << QStringList{"1|P|2005-04-15|0|1", "2|Q|2005-04-15|1|1", "3|P|2005-06-20|1|0"};
    QTest::newRow("the held service's number given to another")
        << QStringList{"3 P 05", "/", "1 R 07"}
        << QStringList{"1|R|2005-07-20|1|0", "2|Q|2005-04-15|1|1", "3|P|2005-04-15|0|1"};
    QTest::newRow("a number given to another, its service held already under a new one")
        << QStringList{"3 P 05", "/", "3 P 05", "1 R 07"}
        << QStringList{"1|R|2005-07-20|1|0", "2|Q|2005-04-15|1|1", "3|P|2005-04-15|0|1"};
    QTest::newRow("a number given to another, its service deleted and entered again")
        << QStringList{"1 R 07", "3 P 05 deleted", "4 P 05"}
        << QStringList{"1|R|2005-06-20|1|0", "2|Q|2005-04-15|1|1", "3|P|2005-06-20|1|0",
                       "4|P|2005-06-20|1|0"};
    QTest::newRow("a deleted service's day under a new number")
        << QStringList{"1 P 05 deleted", "/", "3 P 05"}
        << QStringList{"1|P|2005-04-15|0|1", "2|Q|2005-04-15|1|1", "3|P|2005-07-20|1|0"};
}

namespace {

const QMap<QString, QString> kServiceCards = {
    {"P", "1111111111111"}, {"Q", "2222222222222"}, {"R", "3333333333333"}};

// A central file of N1's March services, each "number card day-of-March",
// " deleted" after a deleted one.
std::unique_ptr<CentralFile> servicesFile(const QString& folder, const QString& name,
                                          const QStringList& services) {
    auto file = std::make_unique<CentralFile>(folder, name);
    [&] { QVERIFY(file->dropKeys("ChronicPayment")); }();
    for (const QString& service : services) {
        const QStringList parts = service.split(' ');
        [&] {
            QVERIFY(
                file->exec("INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, "
                           "SubHospitalCode, HospitalType, IDCardNumber, ServiceDate, "
                           "TotalFee, Deleted) VALUES (?, 'M1', 'N1', 'SUB', ?, ?, 50, ?)",
                           {parts[0].toInt(), kServiceCards[parts[1]], "2005-03-" + parts[2],
                            parts.size() > 3 ? 1 : 0}));
        }();
    }
    return file;
}

// The files of a list of services, each file's after a "/".
QList<QStringList> filesOf(const QStringList& services) {
    QList<QStringList> files(1);
    for (const QString& service : services) {
        if (service == "/")
            files.append(QStringList());
        else
            files.last() << service;
    }
    return files;
}

// The central chronic rows as "number|card|ReceiveDate|ReceivedOnce|OnTime".
QStringList heldServices() {
    QStringList held = rows(central(),
                            "SELECT TransactionNumber, IDCardNumber, CAST(ReceiveDate AS text), "
                            "ReceivedOnce, OnTime FROM ChronicPayment ORDER BY 1");
    for (auto it = kServiceCards.begin(); it != kServiceCards.end(); ++it)
        held.replaceInStrings(it.value(), it.key());
    return held;
}

}  // namespace

// March services received on 15/04 come again, some under other numbers, on
// 20/06 (and a month later) with Late chosen: each service keeps the marks of
// its first receipt, in the same file as the service now under its number or
// in another, earlier or later; a service new to the agency is first
// received, late, and so is one of a held service's card and day under a new
// number while the held one keeps its own.
void ReceiptPgTest::servicesUnderNewNumbersKeepTheirMarks() {
    QFETCH(QStringList, later);
    QFETCH(QStringList, marks);
    auto first = servicesFile(year_->folder() + "/Temp", "first", {"1 P 05", "2 Q 06"});
    receive(*first, "15/04/2548", true, true);
    const QList<QStringList> files = filesOf(later);
    for (int i = 0; i < files.size(); ++i) {
        auto file = servicesFile(year_->folder() + "/Temp", QString("later%1").arg(i), files.at(i));
        receive(*file, QString("20/%1/2548").arg(6 + i, 2, 10, QChar('0')), true, true);
    }
    QCOMPARE(heldServices(), marks);
}

// A year an earlier version received holds its marks in the rows and, for a
// service whose number went to another patient before its row came under a new
// one, in a table of its own. The next receipt starts from both: a held row
// keeps its marks, and the waiting service's row under a new number takes its
// own; the earlier table is gone.
void ReceiptPgTest::yearReceivedBeforeKeepsItsMarks() {
    CentralFile first(year_->folder() + "/Temp", "before");
    first.chronicService(1, "N1", "2005-03-05");
    receive(first, "15/04/2548", true, true);
    const auto plain = [](const QString& sql) { return QSqlQuery(central()).exec(sql); };
    QVERIFY(plain("DROP TABLE ChronicPaymentReceipts"));
    QVERIFY(
        plain("CREATE TABLE ChronicPaymentKeptMarks (MainHospitalCode varchar(9), "
              "SubHospitalCode varchar(9), IDCardNumber varchar(13), ServiceDate date, "
              "ReceiveDate date, OnTime smallint, HolderNumber integer, AltReceiveDate date, "
              "AltOnTime smallint, AltOnce smallint, PRIMARY KEY (MainHospitalCode, "
              "SubHospitalCode, IDCardNumber, ServiceDate))"));
    QVERIFY(
        plain("INSERT INTO ChronicPaymentKeptMarks VALUES ('M1', 'N1', '2222222222222', "
              "'2005-03-07', '2005-04-01', 1, NULL, NULL, NULL, NULL)"));
    CentralFile later(year_->folder() + "/Temp", "after");
    later.chronicService(1, "N1", "2005-03-05");
    QVERIFY(later.exec(
        "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
        "HospitalType, IDCardNumber, ServiceDate, TotalFee, Deleted) VALUES (4, 'M1', 'N1', "
        "'SUB', '2222222222222', '2005-03-07', 50, 0)"));
    receive(later, "20/06/2548", true, true);
    QCOMPARE(rows(central(),
                  "SELECT TransactionNumber, ReceiveDate, ReceivedOnce, OnTime FROM "
                  "ChronicPayment ORDER BY 1"),
             QStringList({"1|2005-04-15|0|1", "4|2005-04-01|0|1"}));
    QCOMPARE(rows(central(), "SELECT to_regclass('chronicpaymentkeptmarks') IS NULL"),
             QStringList{"true"});
}

void ReceiptPgTest::yearReceivedBeforeLendsNoMarks_data() {
    // Services as "number card day-of-March", each file's after a "/"; the
    // files are received on 15/04, then on the 20th of each month from June,
    // with Late chosen. The earlier version received the first files and left
    // its rows' marks ("number|ReceiveDate|ReceivedOnce|OnTime") and the
    // marks it kept apart ("card|day|ReceiveDate|OnTime|HolderNumber|
    // AltReceiveDate|AltOnTime|AltOnce"); this one receives the rest.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("marks");
    const QString moved = "P|05|2005-04-15|1|1|2005-06-20|0|1";
    QTest::newRow("a moved service's first day under a new number")
        << QStringList{"1 P 05", "/", "1 P 20"} << QStringList{"1|2005-04-15|0|1"}
        << QStringList{moved} << QStringList{"2 P 05"}
        << QStringList{"1|P|2005-06-20|0|0", "2|P|2005-04-15|0|1"};
    QTest::newRow("a moved service sent again")
        << QStringList{"1 P 05", "/", "1 P 20"} << QStringList{"1|2005-04-15|0|1"}
        << QStringList{moved} << QStringList{"1 P 20"} << QStringList{"1|P|2005-04-15|0|1"};
    QTest::newRow("a moved service and one waiting, each day under a new number")
        << QStringList{"1 P 05", "2 Q 06", "/", "1 P 20", "2 R 07"}
        << QStringList{"1|2005-04-15|0|1", "2|2005-06-20|1|0"}
        << QStringList{moved, "Q|06|2005-04-15|1|-|-|-|-"} << QStringList{"3 Q 06", "4 P 05"}
        << QStringList{"1|P|2005-06-20|0|0", "2|R|2005-06-20|1|0", "3|Q|2005-04-15|0|1",
                       "4|P|2005-04-15|0|1"};
    QTest::newRow("a service moved twice, its middle day under a new number")
        << QStringList{"1 P 05", "/", "1 P 20", "/", "1 P 25"} << QStringList{"1|2005-04-15|0|1"}
        << QStringList{"P|05|2005-04-15|1|1|2005-06-20|0|0", "P|20|2005-04-15|1|1|2005-07-20|0|1"}
        << QStringList{"2 P 20"} << QStringList{"1|P|2005-04-15|0|1", "2|P|2005-06-20|0|0"};
    QTest::newRow("a service waiting for its own number, which comes again")
        << QStringList{"1 P 05", "/", "1 R 07 deleted"} << QStringList{"1|2005-06-20|1|0"}
        << QStringList{"P|05|2005-04-15|1|1|-|-|-"} << QStringList{"1 P 05"}
        << QStringList{"1|P|2005-04-15|0|1"};
    QTest::newRow("a service waiting for its own number, its day under another")
        << QStringList{"1 P 05", "/", "1 R 07 deleted"} << QStringList{"1|2005-06-20|1|0"}
        << QStringList{"P|05|2005-04-15|1|1|-|-|-"} << QStringList{"3 P 05"}
        << QStringList{"1|R|2005-06-20|1|0", "3|P|2005-07-20|1|0"};
}

// A year the earlier version received, with the tables it left: its rows'
// marks, and apart from them a moved service's marks with the number of the
// row that carried them on and that row's own marks, or a service's marks
// waiting for its row. The next receipts lend no service's marks to another
// row and leave none later than the files say: the rows end as this version
// leaves them receiving every file from the start.
void ReceiptPgTest::yearReceivedBeforeLendsNoMarks() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, left);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, after);
    QFETCH(QStringList, marks);
    const QList<QStringList> earlier = filesOf(before);
    int sent = 0;
    const auto receiveFiles = [&](const QList<QStringList>& files) {
        for (const QStringList& services : files) {
            auto file =
                servicesFile(year_->folder() + "/Temp", QString("sent%1").arg(sent), services);
            receive(
                *file,
                sent == 0 ? "15/04/2548" : QString("20/%1/2548").arg(5 + sent, 2, 10, QChar('0')),
                true, true);
            ++sent;
        }
    };
    receiveFiles(earlier);
    const auto plain = [](const QString& sql, const QVariantList& values = {}) {
        return run(central(), sql, values);
    };
    for (const QString& row : left) {
        const QStringList v = row.split('|');
        QVERIFY(
            plain("UPDATE ChronicPayment SET ReceiveDate = ?, ReceivedOnce = ?, OnTime = ? "
                  "WHERE TransactionNumber = ?",
                  {v[1], v[2].toInt(), v[3].toInt(), v[0].toInt()}));
    }
    // Made as the earlier version made it: its holder's columns added later.
    const auto ddl = [](const QString& sql) { return QSqlQuery(central()).exec(sql); };
    QVERIFY(ddl("DROP TABLE ChronicPaymentReceipts"));
    QVERIFY(
        ddl("CREATE TABLE ChronicPaymentKeptMarks (MainHospitalCode varchar(9), "
            "SubHospitalCode varchar(9), IDCardNumber varchar(13), ServiceDate date, "
            "ReceiveDate date, OnTime smallint, PRIMARY KEY (MainHospitalCode, "
            "SubHospitalCode, IDCardNumber, ServiceDate))"));
    QVERIFY(
        ddl("ALTER TABLE ChronicPaymentKeptMarks ADD COLUMN HolderNumber integer, ADD "
            "COLUMN AltReceiveDate date, ADD COLUMN AltOnTime smallint, ADD COLUMN AltOnce "
            "smallint"));
    for (const QString& row : kept) {
        QVariantList values;
        for (const QString& value : row.split('|'))
            values << (value == "-" ? QVariant() : QVariant(value));
        values[0] = kServiceCards[values[0].toString()];
        values[1] = "2005-03-" + values[1].toString();
        QVERIFY(
            plain("INSERT INTO ChronicPaymentKeptMarks VALUES ('M1', 'N1', ?, ?, ?, ?, ?, "
                  "?, ?, ?)",
                  values));
    }
    receiveFiles(filesOf(after));
    QCOMPARE(heldServices(), marks);
    QCOMPARE(rows(central(), "SELECT to_regclass('chronicpaymentkeptmarks') IS NULL"),
             QStringList{"true"});

    year_->empty();
    sent = 0;
    receiveFiles(earlier + filesOf(after));
    QCOMPARE(heldServices(), marks);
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
// agency clerk's would run. lockWaitMs: how long it waits for another user's
// lock (0: for as long as the lock is held).
class ReceiptOnThread {
public:
    ReceiptOnThread(const QString& name, const QString& path, int lockWaitMs)
        : thread_([this, name, path, lockWaitMs] {
              receive(name, path, lockWaitMs);
              finished_ = true;
          }) {}
    ~ReceiptOnThread() { wait(); }
    ReceiptOnThread(const ReceiptOnThread&) = delete;
    ReceiptOnThread& operator=(const ReceiptOnThread&) = delete;

    int serverProcess() const { return serverProcess_; }
    bool finished() const { return finished_; }
    void wait() {
        if (thread_.joinable()) thread_.join();
    }
    QString failure() const { return failure_; }

private:
    void receive(const QString& name, const QString& path, int lockWaitMs) {
        {
            PgTarget target = vxtest::pgYearTarget("2519");
            target.lockWaitMs = lockWaitMs;
            const QSqlDatabase server = OpenPgConnection(name + "Server", target);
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
    std::atomic<bool> finished_{false};
    QString failure_;
    std::thread thread_;
};

// Looks at the server's locks on a connection of its own, outside any
// transaction, so that every look sees the server as it is then.
class LockWatcher {
public:
    LockWatcher() { OpenPgConnection(kName, vxtest::pgYearTarget("2519")); }
    ~LockWatcher() { CloseConnection(kName); }
    LockWatcher(const LockWatcher&) = delete;
    LockWatcher& operator=(const LockWatcher&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(kName, false); }
    // True when the server process waits for a lock that blocker holds (any
    // holder when blocker is 0).
    bool waits(int process, int blocker = 0) const {
        if (process == 0) return false;
        const QString blockers = QString("pg_blocking_pids(%1)").arg(process);
        const QString held = blocker == 0 ? QString("cardinality(%1) > 0").arg(blockers)
                                          : QString("%1 = ANY (%2)").arg(blocker).arg(blockers);
        return rows(db(), "SELECT " + held).value(0) == "true";
    }
    // Waits until condition holds or given up says that it never will; no time
    // limit, so that a slow machine only waits longer. True when it held.
    static bool until(const std::function<bool()>& condition,
                      const std::function<bool()>& givenUp) {
        for (;;) {
            if (condition()) return true;
            if (givenUp()) return condition();
            QTest::qWait(5);
        }
    }

private:
    static inline const QString kName = "lockWatcher";
};

int backendOf(const QSqlDatabase& db) {
    return rows(db, "SELECT pg_backend_pid()").value(0).toInt();
}

// Rows a connection of its own holds in an open transaction until released (at
// the latest when it goes), as another workstation's unfinished work would.
class HeldRows {
public:
    explicit HeldRows(const QString& lockingSelect) {
        QSqlDatabase db = OpenPgConnection(kName, vxtest::pgYearTarget("2519"));
        process_ = backendOf(db);
        held_ = db.transaction() && run(db, lockingSelect);
    }
    ~HeldRows() {
        release();
        CloseConnection(kName);
    }
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;

    bool held() const { return held_; }
    int process() const { return process_; }
    void release() {
        if (held_) QSqlDatabase::database(kName, false).commit();
        held_ = false;
    }

private:
    static inline const QString kName = "heldRows";
    int process_ = 0;
    bool held_ = false;
};

// The wait of the data connection for another user's lock.
bool setLockWait(int ms) {
    return run(central(), "SELECT set_config('lock_timeout', ?, false)", {QString::number(ms)});
}

// What a receipt writes, as another connection sees it.
QStringList centralState(const QSqlDatabase& db) {
    QStringList state;
    for (const QString& table : kCentralTables)
        state << table + ": " +
                     rows(db, QString("SELECT t::text FROM %1 AS t ORDER BY 1").arg(table))
                         .join("; ");
    return state;
}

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
// Both wait for as long as the other's rows are held.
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
    // A third connection holds the stay until both receipts wait (one for it,
    // the other for the first's hospital row), so that neither has written
    // anything before the other has begun.
    HeldRows holder("SELECT 1 FROM InpatientHdr FOR UPDATE");
    QVERIFY(holder.held());
    const LockWatcher watcher;
    ReceiptOnThread first("first", more.path(), 0);
    ReceiptOnThread second("second", fewer.path(), 0);
    const auto releaseOnExit = qScopeGuard([&] { holder.release(); });
    const bool bothWait = LockWatcher::until(
        [&] {
            return watcher.waits(first.serverProcess()) && watcher.waits(second.serverProcess());
        },
        [&] { return first.finished() || second.finished(); });
    holder.release();
    first.wait();
    second.wait();
    QVERIFY(bothWait);
    QCOMPARE(first.failure(), QString());
    QCOMPARE(second.failure(), QString());
    const QString total = rows(central(), "SELECT GrandTotal::int FROM InpatientHdr").join(",");
    QVERIFY2(total == "2000" || total == "3000", qPrintable(total));
    QCOMPARE(centralCount("InpatientChargesDtl"), total == "2000" ? 3 : 1);
    QCOMPARE(centralCount("InpatientDiagnosisDtl"), 1);
    QCOMPARE(rows(central(), "SELECT ReceivedOnce FROM InpatientHdr"), QStringList{"0"});
}

// Another receipt adds what this one's file carries of a chronic service while
// this one runs: this receipt waits for it, then takes its service as the
// other left it, keeping the other's earlier marks.
void ReceiptPgTest::serviceAddedMeanwhileByAnotherReceipt() {
    {
        CentralFile file(year_->folder() + "/Temp", "before");
        file.chronicService(2, "N1", "2005-03-06");
        receive(file, "15/04/2548", false, true);
    }
    CentralFile file(year_->folder() + "/Temp", "service");
    file.chronicService(1, "N1", "2005-03-05");
    file.close();
    HeldRows other(
        "INSERT INTO ChronicPaymentReceipts (TransactionNumber, MainHospitalCode, "
        "SubHospitalCode, IDCardNumber, ServiceDate, ReceiveDate, OnTime, EverLive) VALUES (1, "
        "'M1', 'N1', '3100100123456', '2005-03-05', '2005-04-01', 1, true)");
    QVERIFY(other.held());
    const LockWatcher watcher;
    ReceiptOnThread receipt("meanwhile", file.path(), 0);
    const auto releaseOnExit = qScopeGuard([&] { other.release(); });
    const bool waited =
        LockWatcher::until([&] { return watcher.waits(receipt.serverProcess(), other.process()); },
                           [&] { return receipt.finished(); });
    other.release();
    receipt.wait();
    QVERIFY(waited);
    QCOMPARE(receipt.failure(), QString());
    QCOMPARE(rows(central(),
                  "SELECT TransactionNumber, ReceiveDate, ReceivedOnce, OnTime FROM ChronicPayment "
                  "ORDER BY 1"),
             QStringList({"1|2005-04-01|0|1", "2|2005-04-15|1|1"}));
    QCOMPARE(rows(central(),
                  "SELECT ReceiveDate FROM ChronicPaymentReceipts WHERE TransactionNumber = 1"),
             QStringList{"2005-04-01"});
}

void ReceiptPgTest::secondOfTwoReceiptsIsAskedToRetry_data() {
    QTest::addColumn<bool>("retry");
    QTest::newRow("yes: received again") << true;
    QTest::newRow("no: nothing received") << false;
}

// Two clerks receive files of one main hospital at once. The first holds the
// rows it wrote until it commits; the second meets them past its wait and is
// asked the save's question. Nothing of the second is written at that moment;
// Yes receives it whole after the first, No leaves the first's file whole.
void ReceiptPgTest::secondOfTwoReceiptsIsAskedToRetry() {
    QFETCH(bool, retry);
    {
        CentralFile file(year_->folder() + "/Temp", "before");
        file.hospital("N1", "SUB", "before");
        file.stay(1, "N1", "1111111111111", "2005-05-04");
        receive(file, "15/05/2548", false, true);
    }
    CentralFile firstFile(year_->folder() + "/Temp", "firstClerk");
    firstFile.hospital("N1", "SUB", "first");
    firstFile.stay(1, "N1", "1111111111111", "2005-05-04", "SUB", 3, 0, 2000);
    firstFile.stay(2, "N1", "2222222222222", "2005-05-05", "SUB", 2, 0, 500);
    firstFile.close();
    CentralFile secondFile(year_->folder() + "/Temp", "secondClerk");
    secondFile.hospital("N1", "SUB", "second");
    secondFile.stay(1, "N1", "1111111111111", "2005-05-04", "SUB", 1, 0, 3000);
    secondFile.chronicService(1, "N1", "2005-05-03");
    secondFile.close();
    const LockWatcher watcher;
    const QStringList before = centralState(watcher.db());

    // The first receipt is kept from its commit by a stay a third connection
    // holds, after it has written the hospital row the second needs.
    HeldRows holder("SELECT 1 FROM InpatientHdr FOR UPDATE");
    QVERIFY(holder.held());
    ReceiptOnThread first("first", firstFile.path(), 0);
    const auto releaseOnExit = qScopeGuard([&] { holder.release(); });
    const bool firstWaits =
        LockWatcher::until([&] { return watcher.waits(first.serverProcess(), holder.process()); },
                           [&] { return first.finished(); });
    QVERIFY2(firstWaits, qPrintable(first.failure()));

    // The second clerk's wait shortened: the question comes whatever its length.
    QVERIFY(setLockWait(50));
    const auto restoreWait = qScopeGuard([] { setLockWait(LockWaitMs()); });
    QStringList atTheQuestion;
    vxtest::PromptScript script;
    script.message(retry ? "6" : "7").whenShown([&] {
        atTheQuestion = centralState(watcher.db());
        holder.release();
        first.wait();
    });
    script.box();
    const bool received = ImportReceivedData(secondFile.path(), "20/06/2548", false);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(first.failure(), QString());
    QCOMPARE(atTheQuestion, before);
    const vx::PromptRequest& question = script.shown().first();
    QCOMPARE(question.thaiText,
             QString("เรคคอร์ดมีผู้อื่นใช้งานอยู่. ไม่สมารถแก้ไขได้. ท่านต้องการทำอีกครั้งหรือไม่?"));
    QCOMPARE(question.text, question.thaiText);
    QCOMPARE(received, retry);
    QCOMPARE(
        rows(central(), "SELECT COUNT(*) FROM InpatientChargesDtl WHERE TransactionNumber = 2"),
        QStringList{"2"});
    if (retry) {
        QCOMPARE(script.last().text, QString("การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว"));
        QCOMPARE(rows(central(), "SELECT FullName FROM SubHospital"), QStringList{"second"});
        QCOMPARE(rows(central(),
                      "SELECT TransactionNumber, GrandTotal::int FROM InpatientHdr "
                      "ORDER BY 1"),
                 QStringList({"1|3000", "2|500"}));
        QCOMPARE(rows(central(),
                      "SELECT COUNT(*) FROM InpatientChargesDtl WHERE "
                      "TransactionNumber = 1"),
                 QStringList{"1"});
        QCOMPARE(centralCount("ChronicPayment"), 1);
        QCOMPARE(centralCount("ChronicDetail"), 1);
    } else {
        QCOMPARE(script.last().icon, QString("critical"));
        QVERIFY2(script.last().text.startsWith("การรับข้อมูลเข้าส่วนกลางไม่สำเร็จ ไม่มีข้อมูลใดของไฟล์ถูกบันทึก\n"
                                               "ข้อมูลที่ไฟล์ secondClerk ต้องบันทึกมีผู้อื่นใช้งานอยู่"),
                 qPrintable(script.last().text));
        QVERIFY2(script.last().text.contains("กรุณาลองรับข้อมูลอีกครั้ง"), qPrintable(script.last().text));
        QCOMPARE(rows(central(), "SELECT FullName FROM SubHospital"), QStringList{"first"});
        QCOMPARE(rows(central(),
                      "SELECT TransactionNumber, GrandTotal::int FROM InpatientHdr "
                      "ORDER BY 1"),
                 QStringList({"1|2000", "2|500"}));
        QCOMPARE(rows(central(),
                      "SELECT COUNT(*) FROM InpatientChargesDtl WHERE "
                      "TransactionNumber = 1"),
                 QStringList{"3"});
        QCOMPARE(centralCount("ChronicPayment"), 0);
    }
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

void ReceiptPgTest::valuesTheAgencyRefusesAreNamed_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("shown");
    // Empty when the receipt judges the value before the server reads it.
    QTest::addColumn<QString>("serverSaid");
    QTest::newRow("text in a number column")
        << "UPDATE ChronicPayment SET TotalFee = 'abc' WHERE TransactionNumber = 3"
        << "ไฟล์ hostile ตาราง ChronicPayment แถวที่ 3 คอลัมน์ TotalFee มีค่า \"abc\" ซึ่งไม่ใช่ตัวเลข"
        << "";
    QTest::newRow("text in a count")
        << "UPDATE OutpatientHdr SET NumberOfVisitor = 'many'"
        << "ไฟล์ hostile ตาราง OutpatientHdr แถวที่ 1 คอลัมน์ NumberOfVisitor มีค่า \"many\" "
           "ซึ่งไม่ใช่ตัวเลข"
        << "";
    QTest::newRow("not a date") << "UPDATE InpatientHdr SET OutDate = '2005-05-xx' WHERE "
                                   "TransactionNumber = 2"
                                << "ไฟล์ hostile ตาราง InpatientHdr แถวที่ 2 คอลัมน์ OutDate มีค่า "
                                   "\"2005-05-xx\" ซึ่งไม่ใช่วันที่ที่ถูกต้อง"
                                << "";
    QTest::newRow("a day the month lacks")
        << "UPDATE ChronicPayment SET ServiceDate = '2005-02-30' WHERE TransactionNumber = 2"
        << "ไฟล์ hostile ตาราง ChronicPayment แถวที่ 2 คอลัมน์ ServiceDate มีค่า \"2005-02-30\" "
           "ซึ่งไม่ใช่วันที่ที่ถูกต้อง"
        << "";
    // The file stores a number in an amount column as its own real number.
    QTest::newRow("amount too large")
        << "UPDATE InpatientHdr SET GrandTotal = '123456789012345678901' WHERE TransactionNumber "
           "= 3"
        << "ไฟล์ hostile ตาราง InpatientHdr แถวที่ 3 คอลัมน์ GrandTotal มีค่า "
           "\"1.23456789012346e+20\" ซึ่งเป็นตัวเลขที่เกินขนาดที่คอลัมน์รับได้"
        << "";
    QTest::newRow("number too large for a count")
        << "UPDATE OutpatientLabDtl SET NumberOfPatients = 99999999999"
        << "ไฟล์ hostile ตาราง OutpatientLabDtl แถวที่ 1 คอลัมน์ NumberOfPatients มีค่า "
           "\"99999999999\" ซึ่งเป็นตัวเลขที่เกินขนาดที่คอลัมน์รับได้"
        << "";
    QTest::newRow("fraction in a count")
        << "UPDATE OutpatientLabDtl SET NumberOfPatients = 2.5"
        << "ไฟล์ hostile ตาราง OutpatientLabDtl แถวที่ 1 คอลัมน์ NumberOfPatients มีค่า \"2.5\" "
           "ซึ่งไม่ใช่ตัวเลข"
        << "";
    QTest::newRow("bytes that are no UTF-8")
        << "UPDATE Doctor SET DoctorName = CAST(X'E0B8ABFF41' AS TEXT) WHERE DoctorCode = 'D2'"
        << "ไฟล์ hostile ตาราง Doctor แถวที่ 2 คอลัมน์ DoctorName มีตัวอักษรที่ไม่ใช่รหัส UTF-8 ที่ถูกต้อง"
        << "invalid byte sequence for encoding";
}

// Values the agency does not store, met while the receipt copies the file: the
// clerk reads which file, table, row and column, and that the main hospital
// must send the file again. A number or a date that is none is judged before
// the server reads it; where the server refused the value, its own text
// follows. Nothing is written.
void ReceiptPgTest::valuesTheAgencyRefusesAreNamed() {
    QFETCH(QString, damage);
    QFETCH(QString, shown);
    QFETCH(QString, serverSaid);
    CentralFile file(year_->folder() + "/Temp", "hostile");
    file.hospital("N1", "SUB");
    QVERIFY(file.exec("INSERT INTO Doctor VALUES ('D1', 'x'), ('D2', 'y')"));
    for (int n = 1; n <= 3; ++n) {
        file.chronicService(n, "N1", "2005-05-03");
        file.stay(n, "N1", QString(13, QChar('0' + n)), "2005-05-04");
    }
    file.monthly("2005-05-01", "N1");
    QVERIFY(file.exec(damage));
    const QStringList texts = receive(file, "15/05/2548", false, false);
    QCOMPARE(texts.size(), 1);
    const QString expected = "การรับข้อมูลเข้าส่วนกลางไม่สำเร็จ ไม่มีข้อมูลใดของไฟล์ถูกบันทึก\n" + shown +
                             " กรุณาให้โรงพยาบาลหลักแก้ไขข้อมูลนี้แล้วส่งไฟล์มาใหม่";
    if (serverSaid.isEmpty()) {
        QCOMPARE(texts.first(), expected);
    } else {
        const QString detail = "\n\nรายละเอียดจากเครื่องแม่ข่ายฐานข้อมูล: ";
        QVERIFY2(texts.first().startsWith(expected + detail), qPrintable(texts.first()));
        QVERIFY2(texts.first().mid(expected.size() + detail.size()).contains(serverSaid),
                 qPrintable(texts.first()));
    }
    for (const QString& table : kCentralTables) QCOMPARE(centralCount(table), 0);
}

QTEST_MAIN(ReceiptPgTest)
#include "tst_receipt_pg.moc"
