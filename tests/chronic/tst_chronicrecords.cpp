/*
 * Tests the chronic registration and service record functions against a fresh main-edition
 * ChronicYear, which init builds before each test and cleanup drops. The registration helper ticks
 * disease indexes 0, 2 and 9. The service helper gives fees of 1234.57 and 10.00 and a blank
 * diagnosis between E11 and I10. Each test saves, loads, checks or withdraws through the record
 * functions, then reads the stored columns back through the year's helpers. PromptScript supplies
 * the answers to the prompts the code raises, and finished() confirms that every scripted answer
 * was used.
 */
#include "chronic/register/registrationrecord.h"
#include "chronic/services/servicerecord.h"
#include "chronicsamples.h"
#include "chronicyear.h"
#include "core/state/sharedstate.h"
#include "support/promptscript.h"

#include <QTest>

#include <memory>

using namespace vx;
using chronictest::ChronicYear;
using chronictest::exec;
using chronictest::kCard;
using chronictest::kOtherCard;

namespace {

// Indexes 0, 2 and 9 are codes 1, 3 and 10. They are diagnosed on 10, 12 and 19 Jan 2003 (10 +
// index), index 2 by D2 and the others by D1.
ChronicRegistration registration(const QString& main = "M001", const QString& card = kCard) {
    ChronicRegistration r;
    r.mainHospitalCode = main;
    r.subHospitalCode = main;
    r.hospitalType = "MAIN";
    r.idCardNumber = card;
    r.hn = "HN-1";
    r.name = "นาย สมชาย ใจดี";
    r.birthDate = QDate(1970, 3, 1);
    r.sex = "1";
    r.diseases = LoadDiseaseList();
    for (int i : {0, 2, 9}) {
        r.diseases[i].ticked = true;
        r.diseases[i].doctorCode = i == 2 ? "D2" : "D1";
        r.diseases[i].diagnosisDate = QDate(2003, 1, 10 + i);
    }
    return r;
}

// Fees in satang: 123457 medical and 1000 others, stored as 1234.57 and 10 with a total of
// 1244.57.
ChronicService service(const QString& sub = "M001", const QDate& day = QDate(2004, 5, 1)) {
    return chronictest::sampleService(sub, "HN-1", day, 123457, 1000);
}

}  // namespace

class ChronicRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // A new year per test also resets the shared state its constructor sets, such as Today, which
    // some tests change.
    void init() { year_ = std::make_unique<ChronicYear>(kEditionMain); }
    void cleanup() { year_.reset(); }

    void diseaseListIsInNumericOrder();
    void registrationSavesAndReplacesItsDiagnoses();
    void deletedRegistrationComesBackAtLevelTwo();
    void newRegistrationNeedsLevelThree();
    void loadPrefersTheLiveRegistration();
    void withdrawalReachesServicesOnlyWhenAsked();
    void agencyWithdrawalKeepsToItsMainHospital();
    void registrationGaps_data();
    void registrationGaps();
    void ageAndDiagnosisYearBoundaries_data();
    void ageAndDiagnosisYearBoundaries();

    void servicesAreNumberedAndDetailGapsClose();
    void oneServicePerPatientPerDay();
    void serviceGaps_data();
    void serviceGaps();
    void serviceDateRules_data();
    void serviceDateRules();
    void serviceWithdrawalKeepsDetails();
    void lockedRowIsRetriedAndNothingHalfSaved();

private:
    std::unique_ptr<ChronicYear> year_;
};

// Every row starts unticked, and codes come back in numeric order with 10 last.
void ChronicRecordsTest::diseaseListIsInNumericOrder() {
    QStringList codes;
    for (const DiseaseRow& row : LoadDiseaseList()) {
        codes << row.diseaseCode;
        QVERIFY(!row.ticked);
    }
    QCOMPARE(codes, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
}

void ChronicRecordsTest::registrationSavesAndReplacesItsDiagnoses() {
    ChronicRegistration r = registration();
    QVERIFY(SaveChronicRegistration(r));
    const QString row = "SELECT %1 FROM ChronicPatient WHERE IDCardNumber = '" + kCard + "'";
    // The expected string concatenates Available "T", Status "S", Deleted "0", EditBy, which is
    // the current user CLERK, and HospitalType "MAIN".
    QCOMPARE(year_->value(row.arg("Available || Status || Deleted || EditBy || HospitalType")),
             QString("TS0CLERKMAIN"));
    QCOMPARE(year_->value(row.arg("NewDate")), QString("2004-06-15"));
    QCOMPARE(year_->value(row.arg("EditDate")), QString("2004-06-15"));
    QCOMPARE(year_->value(row.arg("BirthDate")), QString("1970-03-01"));
    QCOMPARE(year_->column("SELECT ChronicDiseaseCode || ':' || DoctorCode || ':' || DiagnosisDate "
                           "FROM ChronicDiagnosis ORDER BY CAST(ChronicDiseaseCode AS INTEGER)"),
             QStringList({"1:D1:2003-01-10", "3:D2:2003-01-12", "10:D1:2003-01-19"}));

    // NewDate is moved to an earlier day to show that a second save keeps it, while EditDate takes
    // the new Today.
    exec(DataConnection(), "UPDATE ChronicPatient SET NewDate = '2004-01-02'");
    state().Today = QDate(2004, 7, 1);
    // Unticking index 2 removes code 3's diagnosis row. One ChronicPatient row afterwards shows
    // the save replaced the registration rather than adding one.
    r.diseases[2].ticked = false;
    r.hn = "HN-2";
    QVERIFY(SaveChronicRegistration(r));
    QCOMPARE(year_->count("ChronicPatient"), 1);
    QCOMPARE(year_->value(row.arg("NewDate")), QString("2004-01-02"));
    QCOMPARE(year_->value(row.arg("EditDate")), QString("2004-07-01"));
    QCOMPARE(year_->value(row.arg("HN")), QString("HN-2"));
    QCOMPARE(year_->column("SELECT ChronicDiseaseCode FROM ChronicDiagnosis ORDER BY "
                           "CAST(ChronicDiseaseCode AS INTEGER)"),
             QStringList({"1", "10"}));
}

void ChronicRecordsTest::deletedRegistrationComesBackAtLevelTwo() {
    QVERIFY(SaveChronicRegistration(registration()));
    // Withdrawal without services marks the row Deleted = 1 instead of removing it, and
    // IsRegistered then reports false.
    QVERIFY(WithdrawChronicRegistration(kCard, false));
    QCOMPARE(year_->count("ChronicPatient", "Deleted = 1"), 1);
    QVERIFY(!IsRegistered(kCard));
    year_->setLevels(2, 3);
    vxtest::PromptScript script;  // no login asked: level 2 is enough for a stored row
    QVERIFY(SaveChronicRegistration(registration()));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The deleted row is revived in place, not saved as a second row.
    QCOMPARE(year_->count("ChronicPatient"), 1);
    QCOMPARE(year_->count("ChronicPatient", "Deleted = 0"), 1);
    QVERIFY(IsRegistered(kCard));
}

void ChronicRecordsTest::newRegistrationNeedsLevelThree() {
    year_->setLevels(2, 3);
    vxtest::PromptScript script;
    script.message("2");  // the login offered instead is cancelled
    QVERIFY(!SaveChronicRegistration(registration()));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The refused save wrote nothing to either table.
    QCOMPARE(year_->count("ChronicPatient"), 0);
    QCOMPARE(year_->count("ChronicDiagnosis"), 0);
}

void ChronicRecordsTest::loadPrefersTheLiveRegistration() {
    // A deleted registration at M001 beside a live one at M002, in both key orders.
    ChronicRegistration first = registration("M001");
    first.hn = "OLD";
    QVERIFY(SaveChronicRegistration(first));
    // M001's registration is now deleted, and M002's is saved beside it with index 0 unticked.
    exec(DataConnection(), "UPDATE ChronicPatient SET Deleted = 1");
    ChronicRegistration live = registration("M002");
    live.hn = "LIVE";
    live.diseases[0].ticked = false;
    QVERIFY(SaveChronicRegistration(live));

    // Whichever main hospital is preferred, including none and the deleted M001, the live M002
    // registration is returned.
    for (const QString& preferred : {QString(), QString("M001"), QString("M002")}) {
        const auto loaded = LoadChronicRegistration(kCard, preferred);
        QVERIFY(loaded);
        QCOMPARE(loaded->hn, QString("LIVE"));
        QCOMPARE(loaded->mainHospitalCode, QString("M002"));
        QCOMPARE(loaded->diseases.size(), 10);
        QVERIFY(!loaded->diseases.at(0).ticked);
        QVERIFY(loaded->diseases.at(2).ticked);
        // The physician's name is filled in from the Doctor table, with its quote intact.
        QCOMPARE(loaded->diseases.at(2).doctorName, QString("Dr O'Brien"));
    }
    // Once both rows are live, preferring M001 returns its own row.
    exec(DataConnection(), "UPDATE ChronicPatient SET Deleted = 0");
    QCOMPARE(LoadChronicRegistration(kCard, "M001")->hn, QString("OLD"));
    // kOtherCard has no registration, so nothing is returned.
    QVERIFY(!LoadChronicRegistration(kOtherCard));
}

// Two services are saved, at M001 on 1 May and at N001 on 2 May.
void ChronicRecordsTest::withdrawalReachesServicesOnlyWhenAsked() {
    QVERIFY(SaveChronicRegistration(registration()));
    ChronicService s = service();
    QVERIFY(SaveChronicService(s));
    ChronicService atNetwork = service("N001", QDate(2004, 5, 2));
    QVERIFY(SaveChronicService(atNetwork));
    QVERIFY(HasLiveChronicServices(kCard));

    // Withdrawing with false leaves both payments live. The registration is then revived so it can
    // be withdrawn again with true.
    QVERIFY(WithdrawChronicRegistration(kCard, false));
    QCOMPARE(year_->count("ChronicPayment", "Deleted = 0"), 2);
    exec(DataConnection(), "UPDATE ChronicPatient SET Deleted = 0");
    QVERIFY(WithdrawChronicRegistration(kCard, true));
    QCOMPARE(year_->count("ChronicPatient", "Deleted = 1"), 1);
    QCOMPARE(year_->count("ChronicPayment", "Deleted = 1"), 2);
    // Services and diagnoses are marked, never deleted: 3 diagnosis rows and 4 detail rows remain,
    // 2 per service because the blank diagnosis stores no row. An empty card is refused.
    QCOMPARE(year_->count("ChronicDiagnosis"), 3);
    QCOMPARE(year_->count("ChronicDetail"), 4);
    QVERIFY(!WithdrawChronicRegistration(QString(), true));
}

void ChronicRecordsTest::agencyWithdrawalKeepsToItsMainHospital() {
    QVERIFY(SaveChronicRegistration(registration("M001")));
    QVERIFY(SaveChronicRegistration(registration("M002")));
    // One live payment per main hospital is inserted directly, with no service saved.
    exec(DataConnection(),
         "INSERT INTO ChronicPayment (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, ServiceDate, Deleted) VALUES (1, 'M001', 'N001', ?, '2004-05-01', 0), "
         "(1, 'M002', 'M002', ?, '2004-05-02', 0)",
         {kCard, kCard});
    // The live-service check is scoped to one main hospital: after M001's payment is marked
    // deleted, M001 has none while M002 still does.
    QVERIFY(HasLiveChronicServices(kCard, "M001"));
    exec(DataConnection(), "UPDATE ChronicPayment SET Deleted = 1 WHERE MainHospitalCode = 'M001'");
    QVERIFY(!HasLiveChronicServices(kCard, "M001"));
    QVERIFY(HasLiveChronicServices(kCard, "M002"));
    exec(DataConnection(), "UPDATE ChronicPayment SET Deleted = 0");

    // Withdrawing at M001 marks only M001's registration and its payment. M002's registration and
    // payment stay with Deleted = 0.
    QVERIFY(WithdrawChronicRegistration(kCard, true, "M001"));
    QCOMPARE(year_->column("SELECT MainHospitalCode || Deleted FROM ChronicPatient ORDER BY 1"),
             QStringList({"M0011", "M0020"}));
    QCOMPARE(year_->column("SELECT SubHospitalCode || Deleted FROM ChronicPayment ORDER BY 1"),
             QStringList({"M0020", "N0011"}));
}

void ChronicRecordsTest::registrationGaps_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("row");
    // row is the diseases index where the gap lies, or -1 when the gap is not tied to a disease
    // row.
    QTest::newRow("complete") << "" << int(RegistrationGap::None) << -1;
    QTest::newRow("main") << "main" << int(RegistrationGap::MainHospitalCode) << -1;
    QTest::newRow("network") << "sub" << int(RegistrationGap::SubHospitalCode) << -1;
    QTest::newRow("card") << "card" << int(RegistrationGap::IdCardNumber) << -1;
    QTest::newRow("hn") << "hn" << int(RegistrationGap::HN) << -1;
    QTest::newRow("birth") << "birth" << int(RegistrationGap::BirthDate) << -1;
    // Sex "9" counts as a gap, just as an empty sex does.
    QTest::newRow("sex other") << "sex9" << int(RegistrationGap::Sex) << -1;
    QTest::newRow("sex empty") << "sex" << int(RegistrationGap::Sex) << -1;
    QTest::newRow("physician") << "doctor" << int(RegistrationGap::DoctorCode) << 2;
    QTest::newRow("date") << "date" << int(RegistrationGap::DiagnosisDate) << 9;
    QTest::newRow("none ticked") << "untick" << int(RegistrationGap::NoDisease) << -1;
}

// Each data row blanks one field of a complete registration. Index 2 (doctor) and index 9 (date)
// are among the ticked rows, so their gaps report those indexes.
void ChronicRecordsTest::registrationGaps() {
    QFETCH(QString, change);
    QFETCH(int, gap);
    QFETCH(int, row);
    ChronicRegistration r = registration();
    if (change == "main") r.mainHospitalCode.clear();
    if (change == "sub") r.subHospitalCode.clear();
    if (change == "card") r.idCardNumber.clear();
    if (change == "hn") r.hn.clear();
    if (change == "birth") r.birthDate = QDate();
    if (change == "sex9") r.sex = "9";
    if (change == "sex") r.sex.clear();
    if (change == "doctor") r.diseases[2].doctorCode.clear();
    if (change == "date") r.diseases[9].diagnosisDate = QDate();
    if (change == "untick")
        for (DiseaseRow& d : r.diseases) d.ticked = false;
    const RegistrationCheck check = CheckRegistration(r);
    QCOMPARE(int(check.gap), gap);
    QCOMPARE(check.gapRow, row);
}

void ChronicRecordsTest::ageAndDiagnosisYearBoundaries_data() {
    QTest::addColumn<QString>("serviceYear");
    QTest::addColumn<int>("yearNumber");
    QTest::addColumn<int>("birthYear");
    QTest::addColumn<bool>("birthAccepted");
    QTest::addColumn<int>("diagnosisYear");
    QTest::addColumn<bool>("diagnosisAccepted");
    // The service year's number is read from its Buddhist text when not yet known.
    for (const int known : {2004, 0}) {
        // Tags start with "known" when ServiceYearNumber is 2004 and "read" when it is 0.
        const QByteArray tag = known ? "known " : "read ";
        // With service year 2004, birth on 31 Dec 1989 is accepted and 31 Dec 1990 refused.
        // Diagnoses on 1 Jan of 2001 and 2004 are accepted, and those of 2000 and 2005 refused.
        QTest::newRow(tag + "turns 15") << "2547" << known << 1989 << true << 2001 << true;
        QTest::newRow(tag + "turns 14") << "2547" << known << 1990 << false << 2000 << false;
        QTest::newRow(tag + "own year") << "2547" << known << 1950 << true << 2004 << true;
        QTest::newRow(tag + "next year") << "2547" << known << 1950 << true << 2005 << false;
    }
}

void ChronicRecordsTest::ageAndDiagnosisYearBoundaries() {
    QFETCH(QString, serviceYear);
    QFETCH(int, yearNumber);
    QFETCH(int, birthYear);
    QFETCH(bool, birthAccepted);
    QFETCH(int, diagnosisYear);
    QFETCH(bool, diagnosisAccepted);
    // Each row must give the same results whether the Buddhist era is shown or not.
    // ServiceYearGregorian is 2004 in every case.
    for (const bool buddhist : {true, false}) {
        state().BuddhistEra = buddhist;
        state().CurrentServiceYear = serviceYear;
        state().ServiceYearNumber = yearNumber;
        QCOMPARE(ServiceYearGregorian(), 2004);
        // 31 Dec is the last day of each birth year, the latest birth date that year allows.
        QCOMPARE(BirthDateAccepted(QDate(birthYear, 12, 31)), birthAccepted);
        QCOMPARE(DiagnosisDateAccepted(QDate(diagnosisYear, 1, 1)), diagnosisAccepted);
    }
}

void ChronicRecordsTest::servicesAreNumberedAndDetailGapsClose() {
    ChronicService first = service();
    QVERIFY(SaveChronicService(first));
    ChronicService second = service("M001", QDate(2004, 5, 3));
    QVERIFY(SaveChronicService(second));
    // Numbers are taken from GenerateTransaction per sub hospital: 1, then 2.
    QCOMPARE(first.transactionNumber, 1);
    QCOMPARE(second.transactionNumber, 2);
    const QString header =
        "SELECT %1 FROM ChronicPayment WHERE TransactionNumber = 1 AND SubHospitalCode = 'M001'";
    QCOMPARE(year_->value(header.arg("MedicalFee")), QString("1234.57"));
    QCOMPARE(year_->value(header.arg("OthersFee")), QString("10"));
    QCOMPARE(year_->value(header.arg("TotalFee")), QString("1244.57"));
    // Available, Status and Deleted are all 0, and UserRecord is CLERK. TimeRecord equals NewDate,
    // both Today, at the first save.
    QCOMPARE(year_->value(header.arg("Available || Status || Deleted || UserRecord")),
             QString("000CLERK"));
    QCOMPARE(year_->value(header.arg("ServiceDate || NewDate || TimeRecord")),
             QString("2004-05-012004-06-152004-06-15"));
    const QString details =
        "SELECT DiagnosisNumber || DiagnosisCode FROM ChronicDetail WHERE "
        "TransactionNumber = 1 ORDER BY DiagnosisNumber";
    // Diagnosis numbers follow list positions, so the blank middle entry leaves a gap: E11 is 1
    // and I10 is 3.
    QCOMPARE(year_->column(details), QStringList({"1E11", "3I10"}));

    auto loaded = LoadChronicService(1, "M001", "M001");
    QVERIFY(loaded);
    // The loaded service drops the blank, so its list is only E11 and I10.
    QCOMPARE(loaded->diagnosisCodes, QStringList({"E11", "I10"}));
    QCOMPARE(loaded->medicalFeeSatang, 123457);
    QCOMPARE(loaded->hospitalType, QString("MAIN"));
    state().Today = QDate(2004, 7, 1);
    // Saved again on 1 July, the service keeps number 1 and its NewDate, takes the new TimeRecord
    // and closes the detail gap to 1, 2. The payment count and the counter stay at 2.
    QVERIFY(SaveChronicService(*loaded));
    QCOMPARE(loaded->transactionNumber, 1);
    QCOMPARE(year_->column(details), QStringList({"1E11", "2I10"}));
    QCOMPARE(year_->value(header.arg("NewDate || TimeRecord")), QString("2004-06-152004-07-01"));
    QCOMPARE(year_->count("ChronicPayment"), 2);
    QCOMPARE(year_->value("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                          "'ChronicPayment' AND SubHospitalCode = 'M001'"),
             QString("2"));
    // No transaction 7 exists, so the load returns nothing.
    QVERIFY(!LoadChronicService(7, "M001", "M001"));
}

void ChronicRecordsTest::oneServicePerPatientPerDay() {
    ChronicService first = service("N001");
    QVERIFY(SaveChronicService(first));
    ChronicService again = service("M001");
    // A second service for the card on 1 May, here at M001 after one at N001, is refused unless
    // the second argument is true. Another day passes.
    QCOMPARE(CheckChronicService(again, false), ServiceGap::SecondServiceOnDay);
    QCOMPARE(CheckChronicService(again, true), ServiceGap::None);
    again.serviceDate = QDate(2004, 5, 2);
    QCOMPARE(CheckChronicService(again, false), ServiceGap::None);
    // Once the first service is withdrawn, it no longer blocks its day.
    QVERIFY(WithdrawChronicService(first.transactionNumber, "M001", "N001"));
    again.serviceDate = QDate(2004, 5, 1);
    QCOMPARE(CheckChronicService(again, false), ServiceGap::None);
}

void ChronicRecordsTest::serviceGaps_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("gap");
    QTest::newRow("complete") << "" << int(ServiceGap::None);
    QTest::newRow("main") << "main" << int(ServiceGap::MainHospitalCode);
    QTest::newRow("sub") << "sub" << int(ServiceGap::SubHospitalCode);
    QTest::newRow("card") << "card" << int(ServiceGap::IdCardNumber);
    QTest::newRow("hn") << "hn" << int(ServiceGap::HN);
    QTest::newRow("date") << "date" << int(ServiceGap::ServiceDate);
    // "zero" sets medical to −1000 against 1000 others, a total of 0. "negative" totals −1500 +
    // 1000 = −500, which is not a gap.
    QTest::newRow("zero total") << "zero" << int(ServiceGap::ZeroTotal);
    QTest::newRow("negative total") << "negative" << int(ServiceGap::None);
    // Blank entries alone count as no diagnosis.
    QTest::newRow("no diagnosis") << "nocode" << int(ServiceGap::NoDiagnosis);
}

void ChronicRecordsTest::serviceGaps() {
    QFETCH(QString, change);
    QFETCH(int, gap);
    ChronicService s = service();
    if (change == "main") s.mainHospitalCode.clear();
    if (change == "sub") s.subHospitalCode.clear();
    if (change == "card") s.idCardNumber.clear();
    if (change == "hn") s.hn.clear();
    if (change == "date") s.serviceDate = QDate();
    if (change == "zero") s.medicalFeeSatang = -s.othersFeeSatang;
    if (change == "negative") s.medicalFeeSatang = -1500, s.othersFeeSatang = 1000;
    if (change == "nocode") s.diagnosisCodes = {"", ""};
    QCOMPARE(int(CheckChronicService(s, false)), gap);
}

void ChronicRecordsTest::serviceDateRules_data() {
    QTest::addColumn<QDate>("serviceDate");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("refusal");
    // Service year 2004 bounds the dates. "year after" is unregistered and still refused, so the
    // year check does not need a registration.
    QTest::newRow("year before") << QDate(2003, 12, 31) << true << kServiceDateOutsideYear;
    QTest::newRow("year after") << QDate(2005, 1, 1) << false << kServiceDateOutsideYear;
    QTest::newRow("before registration")
        << QDate(2004, 2, 1) << true << kServiceDateBeforeRegistration;
    // With diagnoses on 1 Mar, 2 Feb and 5 Feb 2004, the earliest is 2 Feb: 1 Feb is refused and 2
    // Feb accepted.
    QTest::newRow("registration day") << QDate(2004, 2, 2) << true << QString();
    // Without a registration there is no diagnosis date to compare against, so 1 Jan 2004 is
    // accepted. An empty date gets no refusal at all.
    QTest::newRow("unregistered") << QDate(2004, 1, 1) << false << QString();
    QTest::newRow("empty") << QDate() << true << QString();
}

void ChronicRecordsTest::serviceDateRules() {
    QFETCH(QDate, serviceDate);
    QFETCH(bool, registered);
    QFETCH(QString, refusal);
    if (registered) {
        ChronicRegistration r = registration("M001");
        r.diseases[0].diagnosisDate = QDate(2004, 3, 1);
        r.diseases[2].diagnosisDate = QDate(2004, 2, 2);
        r.diseases[9].diagnosisDate = QDate(2004, 2, 5);
        QVERIFY(SaveChronicRegistration(r));
    }
    for (const bool buddhist : {true, false}) {
        state().BuddhistEra = buddhist;
        QCOMPARE(ServiceDateRefusal(serviceDate, kCard), refusal);
    }
}

void ChronicRecordsTest::serviceWithdrawalKeepsDetails() {
    ChronicService s = service();
    QVERIFY(SaveChronicService(s));
    // The services window drops to level 2. Withdrawal then offers a login, which the script
    // cancels with "2", and the payment stays live.
    year_->setLevels(3, 2);
    {
        vxtest::PromptScript script;
        script.message("2");
        QVERIFY(!WithdrawChronicService(s.transactionNumber, "M001", "M001"));
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    QCOMPARE(year_->count("ChronicPayment", "Deleted = 0"), 1);
    year_->setLevels(3, 3);
    // At level 3 the payment is marked deleted, while its two detail rows remain.
    QVERIFY(WithdrawChronicService(s.transactionNumber, "M001", "M001"));
    QCOMPARE(year_->count("ChronicPayment", "Deleted = 1"), 1);
    QCOMPARE(year_->count("ChronicDetail"), 2);
}

void ChronicRecordsTest::lockedRowIsRetriedAndNothingHalfSaved() {
    {
        // A second connection to the year file holds a write transaction through BEGIN IMMEDIATE,
        // so the save meets a lock. The enclosing block destroys the connection handle and query
        // before removeDatabase, as Qt requires.
        QSqlDatabase locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
        locker.setDatabaseName(year_->yearFile());
        QVERIFY(locker.open());
        QSqlQuery q(locker);
        QVERIFY(q.exec("BEGIN IMMEDIATE"));
        vxtest::PromptScript script;
        // Each lock question is answered No: the save gives up with nothing written.
        for (int i = 0; i < 3; ++i) script.message("7");
        QVERIFY(!SaveChronicRegistration(registration()));
        // At least one lock question was shown before the save gave up.
        QVERIFY(!script.shown().isEmpty());
        QVERIFY(q.exec("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase("locker");
    // Nothing was half-saved: neither the patient row nor any diagnosis row was written.
    QCOMPARE(year_->count("ChronicPatient"), 0);
    QCOMPARE(year_->count("ChronicDiagnosis"), 0);
    // With the lock released, the same save writes the registration and all three diagnoses.
    QVERIFY(SaveChronicRegistration(registration()));
    QCOMPARE(year_->count("ChronicDiagnosis"), 3);
}

QTEST_MAIN(ChronicRecordsTest)
#include "tst_chronicrecords.moc"
