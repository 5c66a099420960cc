#pragma once

// The records of a service year written through the program's own saves, on
// DataConnection of either engine: inpatient stays with their diagnoses,
// surgeries and charges, monthly outpatient records, per-visit outpatient
// visits, chronic registrations and chronic services, each kind with one
// deleted record that no report may count. The code tables, hospitals and
// insured persons, which come with reference updates and imports, are rows of
// their own.
//
// Live figures the summaries read:
// - stays: J00 twice at the main hospital in January 2024 (5 and 3 days,
//   surgeries 99.99 and 66.39, then 99.99; social 1,185.00 and 2,000.00,
//   patient 500.00, insurer 2,500.00), A09 once at the network hospital in
//   March 2024 (2 days, social 768.00, others 132.00), and J00 at the main
//   hospital, admitted on 28 June 2024 and not yet discharged (3 days so far,
//   social 600.00, insurer 150.00), under a name of 52 characters;
// - monthly records: the main hospital in January (20 ill, 5 accidents, 5
//   other services, 30 visitors, 12 laboratory and 3 service patients, fee
//   3,000.00, paid 100.00, net 3,100.00) and February (10, 0, 0, 10, 0, 0,
//   1,000.00, 0.00, 1,000.00), the network hospital in January (4, 1, 1, 6,
//   2, 1, 600.00, 50.00, 650.00);
// - chronic services: card 1 at the main hospital on 10 and 20 February 2024
//   (300.00 + 50.00 with E11; 200.00 with E11 and I10), card 2 at the network
//   hospital on 5 April 2024 (1,000.00 with I10);
// - visits: card 1 at the main hospital on 15 January 2024 (social 500.00,
//   patient 300.00), cards 2 and 1 at the network hospital on 2 and 5 March
//   2024 (social 1,185.00; social 200.00 and others 40.00), and a
//   sterilization of card 1 on 20 February 2024.

#include "chronic/register/registrationrecord.h"
#include "chronic/services/servicerecord.h"
#include "core/data/connections.h"
#include "inpatient/admissions/admissionrecord.h"
#include "outpatient/monthly/monthlyrecord.h"
#include "outpatient/visits/visitrecord.h"
#include "reportfixture.h"

namespace savedyear {

inline const QString kMain = QStringLiteral("110000001");
inline const QString kSub = QStringLiteral("110000002S");
inline const QString kCard1 = QStringLiteral("3100000000001");
inline const QString kCard2 = QStringLiteral("3100000000002");
inline const QString kCard3 = QStringLiteral("3100000000003");
// A name of 52 characters, wider than the name column of any list.
inline const QString kLongName = QStringLiteral("นางสาวสมศรีวิไลลักษณ์ ศรีสวัสดิ์วัฒนากุลพงศ์ไพศาลชัย");
// The longest admission number a stay holds.
inline const QString kLongAn = QStringLiteral("AN2567-00012345");

inline void addCodesAndPeople(const QSqlDatabase& db) {
    using reporttest::exec;
    exec(db,
         "INSERT INTO SubHospital (SubHospitalCode, MainHospitalCode, HospitalType, FullName, "
         "ThisHospital) VALUES (?, ?, 'MAIN', 'โรงพยาบาลแม่ข่าย', 1), (?, ?, 'SUB', "
         "'โรงพยาบาลลูกข่าย O''Hara', 0)",
         {kMain, kMain, kSub, kMain});
    exec(db,
         "INSERT INTO MainHospital (MainHospitalCode, FullName, HospitalType) VALUES (?, "
         "'โรงพยาบาลแม่ข่าย', 'MAIN')",
         {kMain});
    exec(db,
         "INSERT INTO Patient (IDCardNumber, PrefixName, Name, LastName, Sex, BirthDate, "
         "MainHospitalCode) VALUES (?, 'นาย', 'สมชาย', 'ใจดี', '1', '1970-03-01', ?), "
         "(?, 'นาง', 'สมหญิง', 'รักไทย', '2', '1980-05-05', ?), "
         "(?, 'นางสาว', ?, ?, '2', '1990-09-09', ?)",
         {kCard1, kMain, kCard2, kMain, kCard3, kLongName.section(' ', 0, 0).mid(6),
          kLongName.section(' ', 1), kMain});
    exec(db,
         "INSERT INTO ICD10 (ICD10Code, Description, IsChronicDisease, ChronicDiseaseCode, "
         "IsLocked) VALUES ('J00', 'Acute nasopharyngitis [common cold]', 0, NULL, 0), "
         "('A09', 'Diarrhoea and gastroenteritis', 0, NULL, 0), ('T14', 'Injury', 0, NULL, 0), "
         "('E11', 'Non-insulin-dependent diabetes mellitus', 1, '1', 0), "
         "('I10', 'Essential (primary) hypertension', 1, '2', 0)");
    exec(db,
         "INSERT INTO ICD9CM (ICD9Code, Description, IsLocked) VALUES "
         "('99.99', 'Other miscellaneous procedures', 0), ('66.39', 'Tubal ligation', 0), "
         "('11.11', 'Corneal scraping', 0)");
    exec(db,
         "INSERT INTO ChronicDisease (ChronicDiseaseCode, Description) VALUES "
         "('1', 'เบาหวาน'), ('2', 'ความดันโลหิตสูง')");
    exec(db, "INSERT INTO Doctor (DoctorCode, DoctorName) VALUES ('D1', 'นพ.หนึ่ง')");
}

inline vx::admissions::AdmissionRecord stay(const QString& hospital, const QString& card,
                                            const QString& name, const QString& an,
                                            const QDate& out, int days, const QString& diagnosis) {
    vx::admissions::AdmissionRecord r;
    r.key = {0, kMain, hospital, card};
    r.hospitalType = hospital == kMain ? QStringLiteral("MAIN") : QStringLiteral("SUB");
    r.hn = QStringLiteral("HN-") + card.right(4);
    r.sex = card == kCard1 ? QStringLiteral("1") : QStringLiteral("2");
    r.name = name;
    r.an = an;
    r.admitDate = out.addDays(1 - days);
    r.outDate = out;
    r.numberOfDays = days;
    r.typeCode = QStringLiteral("1");
    r.statusCode = QStringLiteral("1");
    r.mainDiagnosis = diagnosis;
    return r;
}

inline void saveStay(vx::admissions::AdmissionRecord& r) {
    for (const vx::admissions::AdmissionCharge& c : r.charges) {
        r.totalSocial += c.social;
        r.totalPatient += c.patient;
        r.totalInsurance += c.insurance;
        r.totalOthers += c.others;
    }
    r.grandTotal = r.totalSocial + r.totalPatient + r.totalInsurance + r.totalOthers;
    QCOMPARE(vx::admissions::SaveAdmission(r), vx::admissions::SaveOutcome::Saved);
}

inline void saveStays() {
    using namespace vx::admissions;
    AdmissionRecord first =
        stay(kMain, kCard1, "นาย สมชาย ใจดี", kLongAn, QDate(2024, 1, 20), 5, "J00");
    first.surgeries = {{"99.99", "", QDate(2024, 1, 16), "D1", ""},
                       {"66.39", "", QDate(2024, 1, 17), "D1", ""}};
    first.charges[0].social = 118500;
    first.diagnoses = {{"I10", "", "2", ""}};
    saveStay(first);
    AdmissionRecord second =
        stay(kMain, kCard2, "นาง สมหญิง รักไทย", "AN67-002", QDate(2024, 1, 25), 3, "J00");
    second.surgeries = {{"99.99", "", QDate(2024, 1, 23), "D1", ""}};
    second.charges[0].social = 150000;
    second.charges[1].social = 50000;
    second.charges[kPatientOnlyRow].patient = 50000;
    second.charges[2].insurance = 250000;
    saveStay(second);
    AdmissionRecord third =
        stay(kSub, kCard1, "นาย สมชาย ใจดี", "AN67-003", QDate(2024, 3, 2), 2, "A09");
    third.charges[0].social = 76800;
    third.charges[3].others = 13200;
    saveStay(third);
    AdmissionRecord staying =
        stay(kMain, kCard3, kLongName, "AN67-005", QDate(2024, 6, 30), 3, "J00");
    staying.outDate = QDate();
    staying.charges[0].social = 60000;
    staying.charges[0].insurance = 15000;
    saveStay(staying);
    AdmissionRecord deleted =
        stay(kMain, kCard2, "ลบแล้ว ไม่แสดง", "AN67-004", QDate(2024, 2, 1), 4, "T14");
    deleted.surgeries = {{"11.11", "", QDate(2024, 1, 29), "D1", ""}};
    deleted.charges[0].social = 900000;
    saveStay(deleted);
    QVERIFY(DeleteAdmission(deleted.key, QStringLiteral("FormInpatient")));
}

inline vx::monthly::MonthlyRecord month(const QString& hospital, const QDate& first, qint64 illness,
                                        qint64 accident, qint64 others, qint64 feeSatang,
                                        qint64 paidSatang) {
    vx::monthly::MonthlyRecord r;
    r.key = {first, kMain, hospital};
    r.hospitalType = hospital == kMain ? QStringLiteral("MAIN") : QStringLiteral("SUB");
    r.illness = illness;
    r.accident = accident;
    r.personsServed = others;
    r.allVisitors = illness + accident + others;
    r.totalFeeSatang = feeSatang;
    r.totalPaidSatang = paidSatang;
    r.netSatang = feeSatang + paidSatang;
    for (int i = 0; i < vx::monthly::kLabRows; ++i) r.labs[i].code = QString::number(i + 1);
    for (int i = 0; i < vx::monthly::kServiceRows; ++i) r.services[i].code = QString::number(i + 1);
    return r;
}

inline void saveMonths() {
    using namespace vx::monthly;
    const QDate today(2024, 6, 1);
    MonthlyRecord january = month(kMain, QDate(2024, 1, 1), 20, 5, 5, 300000, 10000);
    january.labs[0].patients = 12;
    january.services[0] = {"1", 3, 30000, 0};
    QVERIFY(SaveMonth(january, QStringLiteral("CLERK"), today));
    QVERIFY(SaveMonth(month(kMain, QDate(2024, 2, 1), 10, 0, 0, 100000, 0), "CLERK", today));
    MonthlyRecord network = month(kSub, QDate(2024, 1, 1), 4, 1, 1, 60000, 5000);
    network.labs[2].patients = 2;
    network.services[4] = {"5", 1, 10000, 5000};
    QVERIFY(SaveMonth(network, QStringLiteral("CLERK"), today));
    const MonthlyRecord deleted = month(kSub, QDate(2024, 3, 1), 900, 0, 0, 9000000, 0);
    QVERIFY(SaveMonth(deleted, QStringLiteral("CLERK"), today));
    QVERIFY(DeleteMonth(deleted.key, QStringLiteral("FormOutpatient1")));
}

inline void registerPatient(const QString& hospital, const QString& card, const QString& name,
                            const QString& disease) {
    vx::ChronicRegistration r;
    r.mainHospitalCode = kMain;
    r.subHospitalCode = hospital;
    r.hospitalType = hospital == kMain ? QStringLiteral("MAIN") : QStringLiteral("SUB");
    r.idCardNumber = card;
    r.hn = QStringLiteral("HN-") + card.right(4);
    r.name = name;
    r.birthDate = card == kCard1 ? QDate(1970, 3, 1) : QDate(1980, 5, 5);
    r.sex = card == kCard1 ? QStringLiteral("1") : QStringLiteral("2");
    r.diseases = {{disease, QString(), true, QStringLiteral("D1"), QString(), QDate(2023, 5, 1)}};
    QVERIFY(vx::SaveChronicRegistration(r));
}

inline vx::ChronicService service(const QString& hospital, const QString& card, const QDate& day,
                                  qint64 medical, qint64 others, const QStringList& codes) {
    vx::ChronicService s;
    s.mainHospitalCode = kMain;
    s.subHospitalCode = hospital;
    s.hospitalType = hospital == kMain ? QStringLiteral("MAIN") : QStringLiteral("SUB");
    s.idCardNumber = card;
    s.hn = QStringLiteral("HN-") + card.right(4);
    s.serviceDate = day;
    s.medicalFeeSatang = medical;
    s.othersFeeSatang = others;
    s.diagnosisCodes = codes;
    return s;
}

inline void saveChronic() {
    registerPatient(kMain, kCard1, "นาย สมชาย ใจดี", "1");
    registerPatient(kSub, kCard2, "นาง สมหญิง รักไทย", "2");
    for (vx::ChronicService s :
         {service(kMain, kCard1, QDate(2024, 2, 10), 30000, 5000, {"E11"}),
          service(kMain, kCard1, QDate(2024, 2, 20), 20000, 0, {"E11", "I10"}),
          service(kSub, kCard2, QDate(2024, 4, 5), 100000, 0, {"I10"})})
        QVERIFY(vx::SaveChronicService(s));
    vx::ChronicService withdrawn = service(kMain, kCard2, QDate(2024, 2, 12), 700000, 0, {"I10"});
    QVERIFY(vx::SaveChronicService(withdrawn));
    QVERIFY(vx::WithdrawChronicService(withdrawn.transactionNumber, kMain, kMain));
}

inline void saveVisit(const QString& hospital, const QString& card, const QString& name,
                      const QDateTime& admit, vx::visits::VisitMode mode,
                      const QList<vx::visits::VisitCharge>& charges, const QStringList& codes,
                      bool thenDelete = false) {
    using namespace vx::visits;
    VisitRecord r;
    r.key = {0, kMain, hospital, card};
    r.mode = mode;
    r.hn = QStringLiteral("HN-") + card.right(4);
    r.hospitalType = hospital == kMain ? QStringLiteral("MAIN") : QStringLiteral("SUB");
    r.sex = card == kCard1 ? QStringLiteral("1") : QStringLiteral("2");
    r.name = name;
    r.admitDate = admit;
    r.charges = charges;
    for (const VisitCharge& c : charges) {
        r.totalSocial += c.social;
        r.totalPatient += c.patient;
        r.totalOthers += c.others;
    }
    r.grandTotal = r.totalSocial + r.totalPatient + r.totalOthers;
    for (const QString& code : codes) r.diagnoses << VisitDiagnosis{code, "", "", "D1", ""};
    if (mode == VisitMode::Sterilize) r.procedures = {{"66.39", "", "D1", "", QDate()}};
    QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    if (thenDelete) QVERIFY(DeleteVisit(r.key, QStringLiteral("FormOutpatient2")));
}

inline void saveVisits() {
    using vx::visits::VisitMode;
    saveVisit(kMain, kCard1, "นาย สมชาย ใจดี", QDateTime(QDate(2024, 1, 15), QTime(9, 30)),
              VisitMode::Visit, {{50000, 30000, 0}}, {"J00", "I10"});
    saveVisit(kSub, kCard2, "นาง สมหญิง รักไทย", QDateTime(QDate(2024, 3, 2), QTime(10, 0)),
              VisitMode::Visit, {{18500, 0, 0}, {100000, 0, 0}}, {"I10"});
    saveVisit(kSub, kCard1, "นาย สมชาย ใจดี", QDateTime(QDate(2024, 3, 5), QTime(14, 0)),
              VisitMode::Visit, {{20000, 0, 4000}}, {"A09"});
    saveVisit(kMain, kCard1, "นาย สมชาย ใจดี", QDateTime(QDate(2024, 2, 20), QTime(8, 0)),
              VisitMode::Sterilize, {{900000, 50000, 0}}, {"J00"});
    saveVisit(kMain, kCard2, "ลบแล้ว ไม่แสดง", QDateTime(QDate(2024, 2, 21), QTime(8, 0)),
              VisitMode::Visit, {{100, 0, 0}}, {"E11"}, true);
}

// Every kind of record of the fixture year, written through the saves.
inline void saveYear(const QSqlDatabase& db) {
    addCodesAndPeople(db);
    saveStays();
    saveMonths();
    saveChronic();
    saveVisits();
}

// The main hospital's session on the saved year (2567) on 1 July 2024: a clerk
// with every right, and the year saved through the program's own saves.
inline void openSavedYear() {
    vx::SharedState& s = vx::state();
    s.CurrentServiceYear = QStringLiteral("2567");
    s.ServiceYearNumber = 2024;
    s.ThisSubHospitalCode = kMain;
    s.ThisMainHospitalCode = kMain;
    s.Today = QDate(2024, 7, 1);
    reporttest::addClerkWithEveryRight(vx::DataConnection());
    saveYear(vx::DataConnection());
}

}  // namespace savedyear
