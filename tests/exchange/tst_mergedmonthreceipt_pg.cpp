// A month's road on the program's own data: a network and a supra hospital
// save their visits and send their month, the main hospital saves its own,
// merges theirs and sends its month to the agency in every scope, and the
// agency receives each file on the server. Files the main hospital sent, then
// altered by hand, show what the agency refuses without writing anything.

#include "chronic/register/registrationrecord.h"
#include "chronic/services/servicerecord.h"
#include "core/state/sharedstate.h"
#include "exchange/merge/mainmerge.h"
#include "exchange/receipt/centralreceipt.h"
#include "exchange/receipt/receivedtables.h"
#include "exchangesites.h"
#include "inpatient/admissions/admissionrecord.h"
#include "outpatient/monthly/monthlyrecord.h"
#include "receiptkit.h"
#include "support/pgyear.h"
#include "support/promptscript.h"

#include <QScopeGuard>
#include <QTest>

using namespace vx;

namespace {

const QDate kMarch(2024, 3, 1);
const QString kReceived = "การรับข้อมูลเข้าส่วนกลางเรียบร้อยแล้ว";
const QString kNotReceived = "การรับข้อมูลเข้าส่วนกลางไม่สำเร็จ";

QDateTime march(int day, int hour) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

// Merges the zip into the running main year; the question on services of
// another date, when one is asked, answered with answer.
bool merge(const QString& zip, const QString& answer = QString()) {
    vxtest::PromptScript script;
    script.box();
    if (!answer.isEmpty()) script.box(answer);
    script.box();
    const auto opened = OpenNetworkTransferFile(zip);
    if (!opened) return false;
    const bool merged = MergeNetworkFile(*opened);
    RemoveTransferFiles(opened->files.databasePath);
    if (!merged || !script.finished())
        qWarning("%s", qPrintable(script.report() + " " + script.texts().join(" | ")));
    return merged && script.finished();
}

// What only the main hospital records, each through its own save: a stay of
// its own, its month of totals, and a network hospital's chronic patient
// registered there with a service.
void saveMainHospitalsRecords() {
    admissions::AdmissionRecord stay;
    stay.key = {0, "M1", "M1", "6666666666666"};
    stay.hospitalType = "MAIN";
    stay.hn = "HN6666";
    stay.an = "AN1";
    stay.admitDate = QDate(2024, 3, 10);
    stay.outDate = QDate(2024, 3, 14);
    stay.numberOfDays = 5;
    stay.mainDiagnosis = "A09";
    stay.charges[0] = {100000, 0, 0, 0};
    stay.totalSocial = stay.grandTotal = 100000;
    QCOMPARE(admissions::SaveAdmission(stay), admissions::SaveOutcome::Saved);

    monthly::MonthlyRecord totals;
    totals.key = {kMarch, "M1", "M1"};
    totals.hospitalType = "MAIN";
    totals.allVisitors = totals.personsServed = 7;
    totals.netSatang = totals.totalFeeSatang = 70000;
    for (int i = 0; i < monthly::kLabRows; ++i) totals.labs[i] = {QString::number(i + 1), 1};
    for (int i = 0; i < monthly::kServiceRows; ++i)
        totals.services[i] = {QString::number(i + 1), 1, i == 0 ? 70000 : 0, 0};
    QVERIFY(monthly::SaveMonth(totals, "SUPERVISOR", QDate(2024, 4, 2)));

    ChronicRegistration patient;
    patient.mainHospitalCode = "M1";
    patient.subHospitalCode = "N1";
    patient.hospitalType = "SUB";
    patient.idCardNumber = "7777777777777";
    patient.hn = "HN7777";
    patient.birthDate = QDate(1960, 1, 1);
    patient.sex = "2";
    patient.diseases = {{"1", "", true, "D1", "", QDate(2020, 1, 2)}};
    QVERIFY(SaveChronicRegistration(patient));
    ChronicService service;
    service.mainHospitalCode = "M1";
    service.subHospitalCode = "N1";
    service.hospitalType = "SUB";
    service.idCardNumber = "7777777777777";
    service.hn = "HN7777";
    service.serviceDate = QDate(2024, 3, 12);
    service.medicalFeeSatang = 45000;
    service.diagnosisCodes = {"E11"};
    QVERIFY(SaveChronicService(service));
}

// The total of a column over a table, as text with two decimals.
QString total(const QSqlDatabase& db, const QString& table, const QString& column) {
    return QString::number(
        receipttest::rows(db, "SELECT SUM(" + column + ") FROM " + table).value(0).toDouble(), 'f',
        2);
}

}  // namespace

class MergedMonthReceiptPgTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void centralFileIsReceived_data();
    void centralFileIsReceived();
    void alteredFileIsRefused_data();
    void alteredFileIsRefused();
    void dateWithBlanksIsStoredAsTheDate();
    void renumberedServiceReachesTheAgency_data();
    void renumberedServiceReachesTheAgency();
    void anotherPatientsServiceIsNewToTheAgency();
    void renumberedServicesKeepTheirFirstReceipt_data();
    void renumberedServicesKeepTheirFirstReceipt();
    void movedServiceKeepsItsMarks();
    void servicesKeepTheirOwnMarks_data();
    void servicesKeepTheirOwnMarks();

private:
    // The main hospital's own service for N1 sent in February, then renumbered
    // by the merge of N1's March, whose service bears its number.
    void sendRenumberedService();
    // The main hospital's February services for N1 of another patient and of
    // the patient whose March service N1 numbers alike, sent, then renumbered by
    // the merge of N1's March (answered No) and sent again with March.
    void sendRenumberedServicesOfBothKinds();
    // N1's service merged and sent in March, moved within March, then to April
    // (the merge asked and answered Yes), each month sent again.
    void sendMovedService();
    // N1's second service of a patient's day; the main hospital's service
    // deleted and entered again; N1's services moved to another month, merged
    // with Yes: each month sent after each step (ownMarks_).
    void sendSecondServiceOfTheDay();
    void sendServiceEnteredAgain();
    void sendServicesMovedWithYes();
    // The main hospital's zip extracted afresh into the agency's work folder.
    QString extracted(const QString& zip);
    // Receives the database through the window's call; the texts shown.
    QStringList receive(const QString& database, const QString& receiveDate = "15/04/2567",
                        bool late = false);

    QTemporaryDir files_;
    QMap<QString, QString> central_;      // scope name -> the main hospital's zip
    QMap<QString, QString> renumbering_;  // "february", "march", "february again" -> zip
    QMap<QString, QString> bothKinds_;    // the same names -> zip
    QMap<QString, QString> moved_;        // "march", "within march", "april" -> zip
    QMap<QString, QString> ownMarks_;     // the steps of servicesKeepTheirOwnMarks -> zip
    QStringList mainNumbering_;           // the main year's numbering rows after the merges
    QString schema_;                      // the agency's year on the server
    std::unique_ptr<receipttest::CentralYear> year_;
};

void MergedMonthReceiptPgTest::initTestCase() {
    VXTEST_REQUIRE_PG_SERVER();
    QString n1;
    QString t1;
    {
        exchangetest::Site n(kEditionNetwork, "N1", "SUB");
        n.saveVisit("1111111111111", march(5, 10), 12000);
        n.saveVisit("2222222222222", march(6, 9), 8000);
        n.saveVisit("3333333333333", march(7, 8), 5000);
        QVERIFY(QDir().mkpath(files_.filePath("n1")));
        n1 = n.sendMonth(kMarch, files_.filePath("n1"));
        QVERIFY(QFile::exists(n1));
    }
    {
        exchangetest::Site t(kEditionNetwork, "T1", "SUPRA");
        t.saveVisit("4444444444444", march(8, 11), 30000);
        QVERIFY(QDir().mkpath(files_.filePath("t1")));
        t1 = t.sendMonth(kMarch, files_.filePath("t1"));
        QVERIFY(QFile::exists(t1));
    }
    {
        exchangetest::Site m(kEditionMain, "M1", "MAIN");
        m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
        m.addHospital("T1", "SUPRA", "รพ.ระดับสูง");
        exchangetest::exec(m.db(),
                           "INSERT INTO HospitalCodeTrans (HospitalCode9Digit, HospitalCode7Digit) "
                           "VALUES ('M1', '1234567')");
        m.saveVisit("5555555555555", march(9, 10), 20000);
        saveMainHospitalsRecords();
        QVERIFY(merge(n1));
        QVERIFY2(merge(t1), "a supra hospital's month is merged");
        QCOMPARE(m.count("OutpatientHdr2"), 5);
        mainNumbering_ = receipttest::rows(
            m.db(),
            "SELECT TableName, MainHospitalCode, SubHospitalCode, TransactionNumber FROM "
            "GenerateTransaction ORDER BY 1, 2, 3");
        QCOMPARE(mainNumbering_,
                 QStringList({"ChronicPayment|M1|M1|1", "Inpatient|M1|M1|1", "Outpatient|M1|M1|1",
                              "Outpatient|N1|N1|3", "Outpatient|T1|T1|1"}));
        const QList<std::tuple<QString, TransferScope, QString>> scopes = {
            {"All", TransferScope::All, ""},
            {"Supra", TransferScope::Supra, ""},
            {"N1", TransferScope::One, "N1"}};
        for (const auto& [name, scope, code] : scopes) {
            QVERIFY(QDir().mkpath(files_.filePath(name)));
            central_[name] = m.sendMonth(kMarch, files_.filePath(name), scope, code);
            QVERIFY2(QFile::exists(central_[name]), qPrintable(name));
        }
        // A year before per-visit records travel: charge rows without their visits.
        state().ServiceYearNumber = 2004;
        QVERIFY(QDir().mkpath(files_.filePath("2547")));
        central_["2547"] = m.sendMonth(kMarch, files_.filePath("2547"), TransferScope::All);
        QVERIFY(QFile::exists(central_["2547"]));
        // Odd values of a per-visit table, which the agency does not read: the
        // month still travels, the visits as they are.
        state().ServiceYearNumber = 2024;
        exchangetest::exec(m.db(),
                           "UPDATE OutpatientHdr2 SET CardExpiryDate = '2024-02-30', "
                           "NumOfService = 'abc' WHERE IDCardNumber = '5555555555555'");
        QVERIFY(QDir().mkpath(files_.filePath("odd")));
        central_["odd"] = m.sendMonth(kMarch, files_.filePath("odd"), TransferScope::All);
        QVERIFY(QFile::exists(central_["odd"]));
    }

    sendRenumberedService();
    sendRenumberedServicesOfBothKinds();
    sendMovedService();
    sendSecondServiceOfTheDay();
    sendServiceEnteredAgain();
    sendServicesMovedWithYes();
    state().ServiceYearNumber = 2024;
    schema_ = vxtest::randomSchemaName("road");
    year_ = std::make_unique<receipttest::CentralYear>(schema_);
    QVERIFY(year_->ready());
}

void MergedMonthReceiptPgTest::cleanupTestCase() {
    year_.reset();
}

void MergedMonthReceiptPgTest::init() {
    year_->empty();
    state().BuddhistEra = true;
    state().LanguageFlag = 1;
}

QString MergedMonthReceiptPgTest::extracted(const QString& zip) {
    const auto files = ExtractTransferFile(zip, year_->file("Temp"));
    return files ? files->databasePath : QString();
}

QStringList MergedMonthReceiptPgTest::receive(const QString& database, const QString& receiveDate,
                                              bool late) {
    vxtest::PromptScript script;
    script.box();
    ImportReceivedData(database, receiveDate, late);
    if (!script.finished()) qWarning("%s", qPrintable(script.report()));
    return script.texts();
}

void MergedMonthReceiptPgTest::centralFileIsReceived_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("hospitals");
    QTest::addColumn<int>("stays");  // and months of totals: the main hospital's own
    QTest::addColumn<int>("chronicServices");
    QTest::newRow("all hospitals") << "All" << QStringList({"M1", "N1", "T1"}) << 1 << 1;
    QTest::newRow("supra hospitals") << "Supra" << QStringList({"T1"}) << 0 << 0;
    QTest::newRow("one network hospital") << "N1" << QStringList({"N1"}) << 0 << 1;
    QTest::newRow("year of monthly totals") << "2547" << QStringList({"M1", "N1", "T1"}) << 1 << 1;
    QTest::newRow("odd per-visit values") << "odd" << QStringList({"M1", "N1", "T1"}) << 1 << 1;
}

void MergedMonthReceiptPgTest::centralFileIsReceived() {
    QFETCH(QString, scope);
    QFETCH(QStringList, hospitals);
    QFETCH(int, stays);
    QFETCH(int, chronicServices);
    const QString database = extracted(central_[scope]);
    QVERIFY(!database.isEmpty());
    {
        exchangetest::FileDb file(database);
        QCOMPARE(file.count("SubHospital"), hospitals.size());
        QCOMPARE(file.count("InpatientHdr"), stays);
        QCOMPARE(file.count("OutpatientHdr"), stays);
        QCOMPARE(file.count("ChronicPayment"), chronicServices);
        if (scope == "2547") {
            QCOMPARE(file.count("OutpatientHdr2"), 0);
            QVERIFY(file.count("OutpatientChargesDtl2") > 0);
        }
        if (scope == "odd")
            QCOMPARE(file.count("OutpatientHdr2",
                                "CardExpiryDate = '2024-02-30' AND NumOfService = 'abc'"),
                     1);
    }
    QStringList numbering;
    for (const QString& row : mainNumbering_)
        if (hospitals.contains(row.section('|', 2, 2))) numbering << row;
    // A file received again is taken again, nothing doubled.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(receive(database), QStringList{kReceived});
        QCOMPARE(receipttest::rows(receipttest::central(),
                                   "SELECT TableName, MainHospitalCode, SubHospitalCode, "
                                   "TransactionNumber FROM GenerateTransaction ORDER BY 1, 2, 3"),
                 numbering);
        QCOMPARE(receipttest::rows(receipttest::central(),
                                   "SELECT SubHospitalCode FROM SubHospital ORDER BY 1"),
                 hospitals);
        QCOMPARE(receipttest::centralCount("OutpatientHdr2"), 0);
        exchangetest::FileDb file(database);
        for (const ReceivedTable& t : ReceivedTables())
            QVERIFY2(receipttest::centralCount(t.name) == file.count(t.name), qPrintable(t.name));
        for (const auto& [table, column] :
             QList<std::pair<QString, QString>>{{"InpatientHdr", "GrandTotal"},
                                                {"InpatientChargesDtl", "SocialPaid"},
                                                {"OutpatientHdr", "NetAmount"},
                                                {"ChronicPayment", "TotalFee"}})
            QCOMPARE(total(receipttest::central(), table, column), total(file.db(), table, column));
    }
    RemoveTransferFiles(database);
}

void MergedMonthReceiptPgTest::alteredFileIsRefused_data() {
    QTest::addColumn<QString>("alteration");
    QTest::addColumn<QString>("shown");
    const QString hundredAndOne = QString(101, 'x');
    QTest::newRow("hospital of another main hospital")
        << "UPDATE SubHospital SET MainHospitalCode = 'M9' WHERE SubHospitalCode = 'T1'"
        << "ตาราง SubHospital ในไฟล์มีข้อมูลของโรงพยาบาลหลักอื่นที่ไม่ใช่ M1 (M9)";
    QTest::newRow("numbering of another main hospital")
        << "UPDATE GenerateTransaction SET MainHospitalCode = 'M9' WHERE SubHospitalCode = 'N1'"
        << "ตาราง GenerateTransaction ในไฟล์มีข้อมูลของโรงพยาบาลหลักอื่นที่ไม่ใช่ M1 (M9)";
    QTest::newRow("numbering of a hospital the file does not name")
        << "DELETE FROM SubHospital WHERE SubHospitalCode = 'N1'"
        << "ตาราง GenerateTransaction ในไฟล์มีเลขที่รายการของโรงพยาบาล N1 ซึ่งไม่มีในไฟล์";
    QTest::newRow("numbering under the main hospital's code")
        << "INSERT INTO GenerateTransaction VALUES ('Inpatient', 'M1', 'N9', 3)"
        << "ตาราง GenerateTransaction ในไฟล์มีเลขที่รายการของโรงพยาบาล N9 ซึ่งไม่มีในไฟล์";
    QTest::newRow("charge row without its stay")
        << "INSERT INTO InpatientChargesDtl (TransactionNumber, MainHospitalCode, "
           "SubHospitalCode, IDCardNumber, MedicalServiceFeeCode, SocialPaid) VALUES (7, 'M1', "
           "'N1', '1111111111111', '1', 10)"
        << "ตาราง InpatientChargesDtl ในไฟล์มีข้อมูลของโรงพยาบาล N1 ที่ไม่มีรายการในตาราง InpatientHdr";
    QTest::newRow("over-long hospital name")
        << "UPDATE SubHospital SET FullName = '" + hundredAndOne + "' WHERE SubHospitalCode = 'N1'"
        << "คอลัมน์ FullName ยาวเกิน 100 ตัวอักษร";
    QTest::newRow("over-long user of a chronic service")
        << "UPDATE ChronicPayment SET UserRecord = '" + QString(39, 'u') + "'"
        << "ตาราง ChronicPayment ในไฟล์ แถวที่ 1 คอลัมน์ UserRecord ยาวเกิน 15 ตัวอักษร";
    QTest::newRow("NUL in a hospital name")
        << "UPDATE SubHospital SET FullName = 'รพ.' || char(0) || 'x' WHERE SubHospitalCode = 'N1'"
        << "คอลัมน์ FullName มีอักขระ NUL";
    QTest::newRow("control character in a key")
        << "UPDATE GenerateTransaction SET TableName = 'Out' || char(9) || 'patient' WHERE "
           "SubHospitalCode = 'N1'"
        << "คอลัมน์ TableName มีอักขระควบคุมในรหัส";
    // Words and forms the server would read as dates or numbers of its own; no
    // save stores them. Each is named before the server reads it.
    const auto value = [](const char* name, const char* table, const char* column, const char* word,
                          const char* fault) {
        QTest::newRow(name) << QString("UPDATE %1 SET %2 = '%3'").arg(table, column, word)
                            << QString(
                                   "ไฟล์ <file> ตาราง %1 แถวที่ 1 คอลัมน์ %2 มีค่า \"%3\" %4 "
                                   "กรุณาให้โรงพยาบาลหลักแก้ไขข้อมูลนี้แล้วส่งไฟล์มาใหม่")
                                   .arg(table, column, word, fault);
    };
    const char* notADate = "ซึ่งไม่ใช่วันที่ที่ถูกต้อง";
    value("today", "ChronicPayment", "ServiceDate", "today", notADate);
    value("yesterday", "InpatientHdr", "OutDate", "yesterday", notADate);
    value("now", "ChronicPayment", "TimeRecord", "now", notADate);
    value("epoch", "ChronicDiagnosis", "DiagnosisDate", "epoch", notADate);
    value("infinity", "InpatientHdr", "AdmitDate", "infinity", notADate);
    value("-infinity", "ChronicPatient", "BirthDate", "-infinity", notADate);
    value("day first", "InpatientHdr", "BirthDate", "02/03/2024", notADate);
    value("julian day", "ChronicPayment", "ServiceDate", "J2460372", notADate);
    value("digits only", "InpatientHdr", "CardExpiryDate", "20240302", notADate);
    value("NaN amount", "InpatientHdr", "GrandTotal", "NaN", "ซึ่งไม่ใช่ตัวเลข");
    value("nan fee", "ChronicPayment", "TotalFee", "nan", "ซึ่งไม่ใช่ตัวเลข");
}

void MergedMonthReceiptPgTest::alteredFileIsRefused() {
    QFETCH(QString, alteration);
    QFETCH(QString, shown);
    // The server holds the month already; the altered file must leave it so.
    const QString sent = extracted(central_["All"]);
    QCOMPARE(receive(sent), QStringList{kReceived});
    RemoveTransferFiles(sent);
    const QStringList before =
        exchangetest::everyRow(receipttest::central(), receipttest::kCentralTables);
    QVERIFY(!before.isEmpty());
    const QString database = extracted(central_["All"]);
    {
        exchangetest::FileDb file(database);
        exchangetest::exec(file.db(), alteration);
    }
    shown.replace("<file>", QFileInfo(database).completeBaseName());
    // What the agency's year holds, read on a connection of its own.
    const QString observer = "observer";
    OpenPgConnection(observer, vxtest::pgYearTarget(schema_));
    const auto closeObserver = qScopeGuard([&] { CloseConnection(observer); });
    // Refused the first time and every time after.
    for (int round = 0; round < 2; ++round) {
        const QStringList texts = receive(database);
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().startsWith(kNotReceived) && texts.first().contains(shown),
                 qPrintable(texts.first()));
        QVERIFY2(!texts.first().contains("รายละเอียดจากเครื่องแม่ข่ายฐานข้อมูล"),
                 qPrintable(texts.first()));
        QCOMPARE(exchangetest::everyRow(QSqlDatabase::database(observer, false),
                                        receipttest::kCentralTables),
                 before);
    }
    RemoveTransferFiles(database);
}

// The server reads a date with blanks around it as the date: the service is
// stored in its month, as the program writes dates.
void MergedMonthReceiptPgTest::dateWithBlanksIsStoredAsTheDate() {
    const QString database = extracted(central_["All"]);
    {
        exchangetest::FileDb file(database);
        QCOMPARE(file.value("SELECT ServiceDate FROM ChronicPayment"), QString("2024-03-12"));
        exchangetest::exec(file.db(),
                           "UPDATE ChronicPayment SET ServiceDate = ' ' || "
                           "ServiceDate || ' '");
    }
    QCOMPARE(receive(database), QStringList{kReceived});
    RemoveTransferFiles(database);
    QCOMPARE(receipttest::rows(receipttest::central(),
                               "SELECT to_char(ServiceDate, 'YYYY-MM-DD') FROM ChronicPayment"),
             QStringList{"2024-03-12"});
}

const QString kOwnCard = "1010101010101";
const QString kNetworksCard = "2020202020202";

void MergedMonthReceiptPgTest::sendRenumberedService() {
    QString n1;
    {
        exchangetest::Site n(kEditionNetwork, "N1", "SUB");
        QCOMPARE(n.saveChronicService(kNetworksCard, QDate(2024, 3, 20)), 1);
        QVERIFY(QDir().mkpath(files_.filePath("renumber/n1")));
        n1 = n.sendMonth(kMarch, files_.filePath("renumber/n1"));
    }
    exchangetest::Site m(kEditionMain, "M1", "MAIN");
    m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
    const auto send = [&](const QString& name, const QDate& month) {
        QVERIFY(QDir().mkpath(files_.filePath("renumber/" + name)));
        renumbering_[name] =
            m.sendMonth(month, files_.filePath("renumber/" + name), TransferScope::All);
        QVERIFY2(QFile::exists(renumbering_[name]), qPrintable(name));
    };
    QCOMPARE(m.saveChronicService(kOwnCard, QDate(2024, 2, 12), 30000, "N1", "SUB"), 1);
    send("february", QDate(2024, 2, 1));
    QVERIFY(merge(n1));
    QCOMPARE(m.value("SELECT group_concat(TransactionNumber || IDCardNumber) FROM (SELECT * "
                     "FROM ChronicPayment ORDER BY 1)"),
             "1" + kNetworksCard + ",2" + kOwnCard);
    send("march", kMarch);
    send("february again", QDate(2024, 2, 1));
}

void MergedMonthReceiptPgTest::renumberedServiceReachesTheAgency_data() {
    QTest::addColumn<QStringList>("order");
    QTest::newRow("March first") << QStringList{"february", "march", "february again"};
    QTest::newRow("February again first") << QStringList{"february", "february again", "march"};
}

// The agency held the main hospital's service under its first number: the
// main hospital's March brings the network hospital's service under that
// number, its February sent again the main hospital's under the new one.
// Either order leaves both, each with its own diagnoses.
void MergedMonthReceiptPgTest::renumberedServiceReachesTheAgency() {
    QFETCH(QStringList, order);
    for (const QString& name : order) {
        const QString database = extracted(renumbering_[name]);
        QCOMPARE(receive(database), QStringList{kReceived});
        RemoveTransferFiles(database);
    }
    QCOMPARE(
        receipttest::rows(receipttest::central(),
                          "SELECT TransactionNumber, SubHospitalCode, IDCardNumber, "
                          "to_char(ServiceDate, 'YYYY-MM-DD') FROM ChronicPayment ORDER BY 1"),
        QStringList({"1|N1|" + kNetworksCard + "|2024-03-20", "2|N1|" + kOwnCard + "|2024-02-12"}));
    QCOMPARE(receipttest::rows(receipttest::central(),
                               "SELECT TransactionNumber, IDCardNumber, DiagnosisCode FROM "
                               "ChronicDetail ORDER BY 1"),
             QStringList({"1|" + kNetworksCard + "|E11", "2|" + kOwnCard + "|E11"}));
}

// The main hospital's March brings another patient's service under the number
// of the February service the agency holds: a new service to the agency, with
// the marks of a first receipt, judged by its own date. Received again, it
// keeps them; the February service, sent again under its new number, is new
// too.
void MergedMonthReceiptPgTest::anotherPatientsServiceIsNewToTheAgency() {
    const auto receiveAt = [&](const QString& name, const QString& date, bool late) {
        const QString database = extracted(renumbering_[name]);
        QCOMPARE(receive(database, date, late), QStringList{kReceived});
        RemoveTransferFiles(database);
    };
    const auto marks = [] {
        return receipttest::rows(receipttest::central(),
                                 "SELECT TransactionNumber, IDCardNumber, to_char(ReceiveDate, "
                                 "'YYYY-MM-DD'), ReceivedOnce, OnTime FROM ChronicPayment ORDER "
                                 "BY 1");
    };
    receiveAt("february", "15/03/2567", false);
    QCOMPARE(marks(), QStringList({"1|" + kOwnCard + "|2024-03-15|1|1"}));
    // Late: the cutoff is 01/04/2567, and the service of 20/03/2567 lies before it.
    receiveAt("march", "15/06/2567", true);
    QCOMPARE(marks(), QStringList({"1|" + kNetworksCard + "|2024-06-15|1|0"}));
    receiveAt("march", "20/06/2567", false);
    QCOMPARE(marks(), QStringList({"1|" + kNetworksCard + "|2024-06-15|0|0"}));
    // The February service under its new number is no new service: it keeps
    // the marks of its first receipt.
    receiveAt("february again", "20/06/2567", true);
    QCOMPARE(marks(), QStringList({"1|" + kNetworksCard + "|2024-06-15|0|0",
                                   "2|" + kOwnCard + "|2024-03-15|0|1"}));
}

const QString kSamePatientsCard = "3030303030303";

void MergedMonthReceiptPgTest::sendRenumberedServicesOfBothKinds() {
    QString n1;
    {
        exchangetest::Site n(kEditionNetwork, "N1", "SUB");
        QCOMPARE(n.saveChronicService(kNetworksCard, QDate(2024, 3, 20)), 1);
        QCOMPARE(n.saveChronicService(kSamePatientsCard, QDate(2024, 3, 10)), 2);
        QVERIFY(QDir().mkpath(files_.filePath("both/n1")));
        n1 = n.sendMonth(kMarch, files_.filePath("both/n1"));
    }
    exchangetest::Site m(kEditionMain, "M1", "MAIN");
    m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
    const auto send = [&](const QString& name, const QDate& month) {
        QVERIFY(QDir().mkpath(files_.filePath("both/" + name)));
        bothKinds_[name] = m.sendMonth(month, files_.filePath("both/" + name), TransferScope::All);
        QVERIFY2(QFile::exists(bothKinds_[name]), qPrintable(name));
    };
    QCOMPARE(m.saveChronicService(kOwnCard, QDate(2024, 2, 12), 30000, "N1", "SUB"), 1);
    QCOMPARE(m.saveChronicService(kSamePatientsCard, QDate(2024, 2, 15), 30000, "N1", "SUB"), 2);
    send("february", QDate(2024, 2, 1));
    QVERIFY(merge(n1, "No"));
    QCOMPARE(m.value("SELECT group_concat(TransactionNumber || ' ' || IDCardNumber || ' ' || "
                     "ServiceDate, ', ') FROM (SELECT * FROM ChronicPayment ORDER BY 1)"),
             "1 " + kNetworksCard + " 2024-03-20, 2 " + kSamePatientsCard + " 2024-03-10, 3 " +
                 kOwnCard + " 2024-02-12, 4 " + kSamePatientsCard + " 2024-02-15");
    send("march", kMarch);
    send("february again", QDate(2024, 2, 1));
}

void MergedMonthReceiptPgTest::renumberedServicesKeepTheirFirstReceipt_data() {
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("late");
    const QStringList marchFirst = {"march", "february again"};
    const QStringList februaryFirst = {"february again", "march"};
    QTest::newRow("March first, Late") << marchFirst << true;
    QTest::newRow("March first, On Time") << marchFirst << false;
    QTest::newRow("February again first, Late") << februaryFirst << true;
    QTest::newRow("February again first, On Time") << februaryFirst << false;
}

// February's services, received on 20/03, come again under new numbers (3:
// another patient's took theirs, 4: the same patient's March service did) on
// 20/05, when a February service first received would be late. They keep their
// first receipt; the March services under their old numbers take the marks of
// 20/05, in either order, and the one whose number and card February's file
// carried too is no longer first received. Received again, every service keeps
// its marks.
void MergedMonthReceiptPgTest::renumberedServicesKeepTheirFirstReceipt() {
    QFETCH(QStringList, order);
    QFETCH(bool, late);
    const auto receiveAt = [&](const QString& name, const QString& date, bool lateChosen) {
        const QString database = extracted(bothKinds_[name]);
        QCOMPARE(receive(database, date, lateChosen), QStringList{kReceived});
        RemoveTransferFiles(database);
    };
    const auto marks = [] {
        return receipttest::rows(receipttest::central(),
                                 "SELECT TransactionNumber, IDCardNumber, to_char(ServiceDate, "
                                 "'MM-DD'), to_char(ReceiveDate, 'YYYY-MM-DD'), ReceivedOnce, "
                                 "OnTime FROM ChronicPayment ORDER BY 1");
    };
    receiveAt("february", "20/03/2567", late);
    QCOMPARE(marks(), QStringList({"1|" + kOwnCard + "|02-12|2024-03-20|1|1",
                                   "2|" + kSamePatientsCard + "|02-15|2024-03-20|1|1"}));
    receiveAt(order.first(), "20/05/2567", late);
    // March alone looks as it would after Yes: the same patient's service under
    // number 2 keeps February's marks until February's comes under its new one.
    if (order.first() == "march")
        QCOMPARE(marks(), QStringList({"1|" + kNetworksCard + "|03-20|2024-05-20|1|1",
                                       "2|" + kSamePatientsCard + "|03-10|2024-03-20|0|1"}));
    receiveAt(order.last(), "20/05/2567", late);
    const QStringList expected = {"1|" + kNetworksCard + "|03-20|2024-05-20|1|1",
                                  "2|" + kSamePatientsCard + "|03-10|2024-05-20|0|1",
                                  "3|" + kOwnCard + "|02-12|2024-03-20|0|1",
                                  "4|" + kSamePatientsCard + "|02-15|2024-03-20|0|1"};
    QCOMPARE(marks(), expected);
    QCOMPARE(receipttest::rows(receipttest::central(),
                               "SELECT TransactionNumber, IDCardNumber, DiagnosisCode FROM "
                               "ChronicDetail ORDER BY 1"),
             QStringList({"1|" + kNetworksCard + "|E11", "2|" + kSamePatientsCard + "|E11",
                          "3|" + kOwnCard + "|E11", "4|" + kSamePatientsCard + "|E11"}));
    for (const QString& name : order) receiveAt(name, "20/06/2567", true);
    QStringList again = expected;
    for (QString& row : again) row.replace("|1|1", "|0|1");
    QCOMPARE(marks(), again);
}

void MergedMonthReceiptPgTest::sendMovedService() {
    QString march, withinMarch, april;
    {
        exchangetest::Site n(kEditionNetwork, "N1", "SUB");
        QCOMPARE(n.saveChronicService(kSamePatientsCard, QDate(2024, 3, 5)), 1);
        const auto move = [](const QDate& to) {
            auto service = LoadChronicService(1, "M1", "N1");
            if (!service) return false;
            service->serviceDate = to;
            return SaveChronicService(*service);
        };
        const auto send = [&](const QDate& month, const QString& folder) {
            QDir().mkpath(files_.filePath(folder));
            return n.sendMonth(month, files_.filePath(folder));
        };
        march = send(kMarch, "moved/n1 march");
        QVERIFY(move(QDate(2024, 3, 25)));
        withinMarch = send(kMarch, "moved/n1 within march");
        QVERIFY(move(QDate(2024, 4, 2)));
        april = send(QDate(2024, 4, 1), "moved/n1 april");
    }
    exchangetest::Site m(kEditionMain, "M1", "MAIN");
    m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
    const auto send = [&](const QString& name, const QDate& month) {
        QVERIFY(QDir().mkpath(files_.filePath("moved/" + name)));
        moved_[name] = m.sendMonth(month, files_.filePath("moved/" + name), TransferScope::All);
        QVERIFY2(QFile::exists(moved_[name]), qPrintable(name));
    };
    QVERIFY(merge(march));
    send("march", kMarch);
    QVERIFY(merge(withinMarch));
    send("within march", kMarch);
    QVERIFY(merge(april, "Yes"));
    send("april", QDate(2024, 4, 1));
    QCOMPARE(m.value("SELECT group_concat(TransactionNumber || ' ' || ServiceDate) FROM "
                     "ChronicPayment"),
             "1 2024-04-02");
}

// A service whose date the network hospital moved, within its month or to
// another (merged with Yes), keeps its first receipt.
void MergedMonthReceiptPgTest::movedServiceKeepsItsMarks() {
    const auto receiveAt = [&](const QString& name, const QString& date) {
        const QString database = extracted(moved_[name]);
        QCOMPARE(receive(database, date, true), QStringList{kReceived});
        RemoveTransferFiles(database);
    };
    const auto marks = [] {
        return receipttest::rows(receipttest::central(),
                                 "SELECT TransactionNumber, to_char(ServiceDate, 'MM-DD'), "
                                 "to_char(ReceiveDate, 'YYYY-MM-DD'), ReceivedOnce, OnTime FROM "
                                 "ChronicPayment");
    };
    receiveAt("march", "15/04/2567");
    QCOMPARE(marks(), QStringList{"1|03-05|2024-04-15|1|1"});
    receiveAt("within march", "20/06/2567");
    QCOMPARE(marks(), QStringList{"1|03-25|2024-04-15|0|1"});
    receiveAt("april", "20/06/2567");
    QCOMPARE(marks(), QStringList{"1|04-02|2024-04-15|0|1"});
}

namespace {

const QMap<QString, QString> kOwnMarksCards = {
    {"P", "4040404040404"}, {"C", "5050505050505"}, {"Q", "6060606060606"}, {"S", "7070707070707"}};

// Sends site's month into a folder of its own; the zip.
QString sendOf(exchangetest::Site& site, const QString& folder, const QDate& month,
               TransferScope scope) {
    if (!QDir().mkpath(folder)) return QString();
    return site.sendMonth(month, folder, scope);
}

bool moveService(qint32 number, const QDate& to) {
    auto service = LoadChronicService(number, "M1", "N1");
    if (!service) return false;
    service->serviceDate = to;
    return SaveChronicService(*service);
}

}  // namespace

void MergedMonthReceiptPgTest::sendSecondServiceOfTheDay() {
    QString first, second;
    {
        exchangetest::Site n(kEditionNetwork, "N1", "SUB");
        QCOMPARE(n.saveChronicService(kOwnMarksCards["P"], QDate(2024, 3, 10)), 1);
        first = sendOf(n, files_.filePath("own/n1 first"), kMarch, TransferScope::Network);
        QCOMPARE(n.saveChronicService(kOwnMarksCards["P"], QDate(2024, 3, 10), 65000), 2);
        second = sendOf(n, files_.filePath("own/n1 second"), kMarch, TransferScope::Network);
    }
    exchangetest::Site m(kEditionMain, "M1", "MAIN");
    m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
    QVERIFY(merge(first));
    ownMarks_["one of the day"] =
        sendOf(m, files_.filePath("own/one of the day"), kMarch, TransferScope::All);
    QVERIFY(merge(second));
    ownMarks_["two of the day"] =
        sendOf(m, files_.filePath("own/two of the day"), kMarch, TransferScope::All);
}

void MergedMonthReceiptPgTest::sendServiceEnteredAgain() {
    exchangetest::Site m(kEditionMain, "M1", "MAIN");
    QCOMPARE(m.saveChronicService(kOwnMarksCards["C"], QDate(2024, 3, 5)), 1);
    ownMarks_["entered"] = sendOf(m, files_.filePath("own/entered"), kMarch, TransferScope::All);
    QVERIFY(WithdrawChronicService(1, "M1", "M1"));
    ownMarks_["deleted"] = sendOf(m, files_.filePath("own/deleted"), kMarch, TransferScope::All);
    QCOMPARE(m.saveChronicService(kOwnMarksCards["C"], QDate(2024, 3, 5)), 2);
    ownMarks_["entered again"] =
        sendOf(m, files_.filePath("own/entered again"), kMarch, TransferScope::All);
}

void MergedMonthReceiptPgTest::sendServicesMovedWithYes() {
    QStringList n1;  // February, March; March, May, March again
    {
        exchangetest::Site n(kEditionNetwork, "N1", "SUB");
        const auto send = [&](const QDate& month) {
            n1 << sendOf(n, files_.filePath("own/n1 %1").arg(n1.size()), month,
                         TransferScope::Network);
        };
        QCOMPARE(n.saveChronicService(kOwnMarksCards["Q"], QDate(2024, 2, 15)), 1);
        send(QDate(2024, 2, 1));
        QVERIFY(moveService(1, QDate(2024, 3, 20)));
        send(kMarch);
        QCOMPARE(n.saveChronicService(kOwnMarksCards["S"], QDate(2024, 3, 10)), 2);
        send(kMarch);
        QVERIFY(moveService(2, QDate(2024, 5, 2)));
        send(QDate(2024, 5, 1));
        QVERIFY(moveService(2, QDate(2024, 3, 12)));
        send(kMarch);
    }
    exchangetest::Site m(kEditionMain, "M1", "MAIN");
    m.addHospital("N1", "SUB", "รพ.ลูกข่าย");
    const auto send = [&](const QString& name, const QDate& month) {
        ownMarks_[name] = sendOf(m, files_.filePath("own/" + name), month, TransferScope::All);
    };
    QVERIFY(merge(n1[0]));
    send("february", QDate(2024, 2, 1));
    QVERIFY(merge(n1[1], "Yes"));
    send("moved to march", kMarch);
    send("february again", QDate(2024, 2, 1));
    QVERIFY(merge(n1[2]));
    send("march", kMarch);
    QVERIFY(merge(n1[3], "Yes"));
    send("moved to may", QDate(2024, 5, 1));
    QVERIFY(merge(n1[4], "Yes"));
    send("moved back to march", kMarch);
    QCOMPARE(m.value("SELECT group_concat(TransactionNumber || ' ' || ServiceDate, ', ') FROM "
                     "(SELECT * FROM ChronicPayment ORDER BY 1)"),
             "1 2024-03-20, 2 2024-03-12");
}

void MergedMonthReceiptPgTest::servicesKeepTheirOwnMarks_data() {
    // Receipts as "file@receive date", with " late" when Late is chosen; marks
    // as "number|card|service date|Deleted|ReceiveDate|ReceivedOnce|OnTime".
    QTest::addColumn<QStringList>("receipts");
    QTest::addColumn<QStringList>("marks");
    const QString kept = "1|P|03-10|0|2024-04-20|0|1";
    QTest::newRow("second of the day, Late")
        << QStringList{"one of the day@20/04/2567", "two of the day@20/06/2567 late"}
        << QStringList{kept, "2|P|03-10|0|2024-06-20|1|0"};
    QTest::newRow("second of the day, On Time")
        << QStringList{"one of the day@20/04/2567", "two of the day@20/06/2567"}
        << QStringList{kept, "2|P|03-10|0|2024-06-20|1|1"};
    QTest::newRow("second of the day, its file first")
        << QStringList{"two of the day@20/04/2567", "one of the day@20/06/2567 late"}
        << QStringList{kept, "2|P|03-10|0|2024-04-20|1|1"};
    const QString deleted = "1|C|03-05|1|2024-04-15|0|1";
    QTest::newRow("entered again, Late")
        << QStringList{"entered@15/04/2567 late", "entered again@20/06/2567 late"}
        << QStringList{deleted, "2|C|03-05|0|2024-06-20|1|0"};
    QTest::newRow("entered again, On Time")
        << QStringList{"entered@15/04/2567 late", "entered again@20/06/2567"}
        << QStringList{deleted, "2|C|03-05|0|2024-06-20|1|1"};
    QTest::newRow("entered again after its deletion")
        << QStringList{"entered@15/04/2567 late", "deleted@20/05/2567 late",
                       "entered again@20/06/2567 late"}
        << QStringList{deleted, "2|C|03-05|0|2024-06-20|1|0"};
    QTest::newRow("entered again, its file first")
        << QStringList{"entered again@15/04/2567 late", "entered@20/06/2567 late"}
        << QStringList{"1|C|03-05|0|2024-04-15|0|1", "2|C|03-05|0|2024-04-15|1|1"};
    const QString moved = "1|Q|03-20|0|2024-03-20|0|1";
    QTest::newRow("moved to March, Late")
        << QStringList{"february@20/03/2567", "moved to march@20/06/2567 late"}
        << QStringList{moved};
    QTest::newRow("moved to March, On Time")
        << QStringList{"february@20/03/2567", "moved to march@20/06/2567"} << QStringList{moved};
    QTest::newRow("moved to March, February again first")
        << QStringList{"february@20/03/2567", "february again@20/05/2567 late",
                       "moved to march@20/06/2567 late"}
        << QStringList{moved};
    QTest::newRow("moved to March, February again last")
        << QStringList{"february@20/03/2567", "moved to march@20/06/2567 late",
                       "february again@20/06/2567 late"}
        << QStringList{moved};
    QTest::newRow("moved to May and back, Late")
        << QStringList{"march@15/04/2567", "moved to may@20/06/2567 late",
                       "moved back to march@20/07/2567 late"}
        << QStringList{"1|Q|03-20|0|2024-04-15|0|1", "2|S|03-12|0|2024-04-15|0|1"};
    QTest::newRow("moved to May and back, May last")
        << QStringList{"march@15/04/2567", "moved back to march@20/06/2567 late",
                       "moved to may@20/07/2567 late"}
        << QStringList{"1|Q|03-20|0|2024-04-15|0|1", "2|S|05-02|0|2024-04-15|0|1"};
}

// Each service keeps the marks of its own first receipt: the patient's second
// service of a day and a service deleted and entered again are new to the
// agency under their new numbers, whichever file comes first; a service moved
// to another month with Yes keeps its own.
void MergedMonthReceiptPgTest::servicesKeepTheirOwnMarks() {
    QFETCH(QStringList, receipts);
    QFETCH(QStringList, marks);
    for (const QString& receipt : receipts) {
        const QString name = receipt.section('@', 0, 0);
        const QString date = receipt.section('@', 1).left(10);
        const QString database = extracted(ownMarks_[name]);
        QVERIFY2(!database.isEmpty(), qPrintable(name));
        QCOMPARE(receive(database, date, receipt.endsWith(" late")), QStringList{kReceived});
        RemoveTransferFiles(database);
    }
    QStringList held = receipttest::rows(
        receipttest::central(),
        "SELECT TransactionNumber, IDCardNumber, to_char(ServiceDate, 'MM-DD'), Deleted, "
        "to_char(ReceiveDate, 'YYYY-MM-DD'), ReceivedOnce, OnTime FROM ChronicPayment ORDER BY 1");
    for (auto it = kOwnMarksCards.begin(); it != kOwnMarksCards.end(); ++it)
        held.replaceInStrings(it.value(), it.key());
    QCOMPARE(held, marks);
}

QTEST_MAIN(MergedMonthReceiptPgTest)
#include "tst_mergedmonthreceipt_pg.moc"
