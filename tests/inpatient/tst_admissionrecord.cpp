/*
 * Tests the admission record as it passes through SaveAdmission, LoadAdmission,
 * FindDuplicateAdmission, ValidateAdmission and DeleteAdmission. Each test opens its own
 * AdmissionYear, saves or probes through the record API, and then reads the stored tables back
 * through y.value, y.count and column. Money in the record is kept in hundredths and stored as
 * units, so 130000 becomes 1300.0. The privilege and lock tests check that nothing is written and
 * no number is drawn when a save is refused or given up.
 */
#include "admissionyear.h"
#include "core/data/recordlocks.h"
#include "core/data/sqlexec.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"
#include "inpatient/admissions/admissionchecks.h"
#include "inpatient/admissions/admissionrecord.h"
#include "support/promptscript.h"
#include "support/savescripts.h"

#include <QSqlQuery>
#include <QTest>

using namespace vx;
using namespace vx::admissions;
using namespace admissiontest;

namespace {

// A new admission: key number 0 until the save assigns one. The apostrophes and Thai text in HN,
// name and AN check that quoting and encoding survive the round trip. Money is in hundredths, and
// the totals agree: 130000 social plus 20000 patient gives 150000.
AdmissionRecord sampleAdmission() {
    AdmissionRecord r;
    r.key = {0, kMain, kSub, kCard};
    r.hospitalType = "SUB";
    r.hn = "HN'1";
    r.sex = "1";
    r.name = "นาย สมชาย ใจดี";
    r.birthDate = QDate(1980, 5, 1);
    r.an = "AN-ไทย'1";
    r.admitDate = QDate(2024, 3, 10);
    r.outDate = QDate(2024, 3, 14);
    r.numberOfDays = 5;
    r.doctorCode = "D1";
    r.wardCode = "W1";
    r.statusCode = "2";
    r.typeCode = "1";
    r.mainDiagnosis = "A09";
    // Grid rows 1 and 3, the second blank.
    r.diagnoses = {{"J00", "", "2", ""}, {}, {"E11", "", "3", ""}};
    r.surgeries = {{"99.99", "", QDate(2024, 3, 11), "D1", ""},
                   {"66.39", "", QDate(2024, 3, 12), "D2", ""}};
    // Fee row index 0 is stored under fee code 1, so 100000 hundredths reads back as 1000.0.
    r.charges[0] = {100000, 0, 0, 0};
    r.charges[kIcuRow] = {30000, 15000, 0, 0};
    r.charges[kPatientOnlyRow] = {0, 5000, 0, 0};
    r.icuDays = 3;
    r.icuRate = 15000;
    r.roomDays = 2;
    r.totalSocial = 130000;
    r.totalPatient = 20000;
    r.grandTotal = 150000;
    return r;
}

// Runs a one-column query on the year's check connection and returns its values as a list, for
// queries that return several rows.
QStringList column(const QString& sql) {
    return vxtest::columnValues(AdmissionYear::check(), sql);
}

}  // namespace

class AdmissionRecordTest : public QObject {
    Q_OBJECT
private slots:
    void init() { InitMessages(); }
    void admissionIsStoredWithItsRowsAndReadBack();
    void resavingReplacesTheDetailsAndKeepsTheFirstDate();
    void privilegeIsAskedBeforeTheWriteLock();
    void lockedDatabaseIsRetriedOnYesOnly_data();
    void lockedDatabaseIsRetriedOnYesOnly();
    void duplicateStays_data();
    void duplicateStays();
    void validationRulesInOrder_data();
    void validationRulesInOrder();
    void deleteMarksTheHeaderOnly();
};

void AdmissionRecordTest::admissionIsStoredWithItsRowsAndReadBack() {
    AdmissionYear y;
    AdmissionRecord r = sampleAdmission();
    // Saving a record with number 0 draws a number and writes it back into r.key.
    QCOMPARE(SaveAdmission(r), SaveOutcome::Saved);
    QCOMPARE(r.key.number, 1);
    // TRANSF_NO stays null when there is no transfer target, and the saving clerk's name is
    // followed by Deleted 0.
    QCOMPARE(y.value("SELECT HN || '|' || AN || '|' || Sex || Status || '|' || AdmitDate || '|' "
                     "|| OutDate || '|' || NumberOfDays || '|' || IFNULL(TRANSF_NO, '-') || '|' "
                     "|| UserRecord || Deleted FROM InpatientHdr"),
             QString("HN'1|AN-ไทย'1|10|2024-03-10|2024-03-14|5|-|CLERK0"));
    // Totals are stored in units, so 130000 becomes 1300.0. On a first save NewDate equals
    // TimeRecord.
    QCOMPARE(y.value("SELECT TotalSocialPaid || '|' || TotalPatientPaid || '|' || GrandTotal || "
                     "'|' || (NewDate = TimeRecord) FROM InpatientHdr"),
             QString("1300.0|200.0|1500.0|1"));
    // The main diagnosis is number 0, and grid rows keep their position: J00 is 1 and E11 is 3.
    // Blank row 2 is not stored, and empty cause and type fields are stored as null.
    QCOMPARE(column("SELECT DiagnosisNumber || DiagnosisCode || '/' || IFNULL(CauseCode, '-') || "
                    "'/' || IFNULL(DiagnosisTypeCode, '-') FROM InpatientDiagnosisDtl ORDER BY 1"),
             QStringList({"0A09/-/-", "1J00/-/2", "3E11/-/3"}));
    QCOMPARE(column("SELECT SurgeryNumber || ICD9Code || OperatingDate || OperatingDoctorCode "
                    "FROM InpatientSurgeryDtl ORDER BY 1"),
             QStringList({"099.992024-03-11D1", "166.392024-03-12D2"}));
    // Always 17 rows; days and rates on 14 and 15 only; 17 holds the patient's share only.
    QCOMPARE(y.count("InpatientChargesDtl"), 17);
    // The ICU row holds 30000 and 15000, read back as 300.0/150.0 under fee 14, with icuDays 3 and
    // icuRate 15000 as 150.0 per day. Fee 15 takes roomDays 2 with rate 0 because roomRate is
    // unset. The untouched fee 13 is stored as zeros, and fee 17 leaves every column except the
    // patient share null.
    QCOMPARE(column("SELECT MedicalServiceFeeCode || ':' || IFNULL(SocialPaid, '-') || '/' || "
                    "PatientPaid || '/' || IFNULL(InsurancePaid, '-') || '/' || "
                    "IFNULL(OthersPaid, '-') || '/' || IFNULL(NumberOfDays, '-') || '/' || "
                    "IFNULL(BahtPerDay, '-') FROM InpatientChargesDtl WHERE 0 + "
                    "MedicalServiceFeeCode IN (1, 13, 14, 15, 17) ORDER BY 0 + "
                    "MedicalServiceFeeCode"),
             QStringList({"1:1000.0/0.0/0.0/0.0/-/-", "13:0.0/0.0/0.0/0.0/-/-",
                          "14:300.0/150.0/0.0/0.0/3/150.0", "15:0.0/0.0/0.0/0.0/2/0.0",
                          "17:-/50.0/-/-/-/-"}));
    // The 'Inpatient' counter row under kSub holds 1 after drawing the first number.
    QCOMPARE(y.value("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                     "'Inpatient' AND MainHospitalCode = ?",
                     {kSub}),
             QString("1"));

    // Loading fills the names from the year's reference rows, which the saved record never set.
    AdmissionRecord loaded;
    QVERIFY(LoadAdmission(r.key, loaded));
    QCOMPARE(loaded.subHospitalName, QString("รพ.ลูกข่าย"));
    QCOMPARE(loaded.wardName, QString("อายุรกรรมชาย"));
    QCOMPARE(loaded.doctorName, QString("นพ.หนึ่ง"));
    QCOMPARE(loaded.typeName, QString("แพทย์อนุญาตให้กลับบ้าน (With Approval)"));
    QCOMPARE(loaded.mainDiagnosis, QString("A09"));
    QCOMPARE(loaded.mainDescription, QString("Diarrhoea"));
    // The list shows the other diagnoses without the gap.
    QCOMPARE(loaded.diagnoses.size(), 2);
    QCOMPARE(loaded.diagnoses.at(1).code, QString("E11"));
    QCOMPARE(loaded.diagnoses.at(1).typeDescription, QString("โรคแทรก (Complication)"));
    QCOMPARE(loaded.surgeries.at(1).date, QDate(2024, 3, 12));
    QCOMPARE(loaded.surgeries.at(1).physicianName, QString("พญ.สอง"));
    QCOMPARE(loaded.charges.at(kIcuRow).patient, 15000);
    QCOMPARE(loaded.charges.at(kPatientOnlyRow).patient, 5000);
    QCOMPARE(loaded.icuDays, 3);
    QCOMPARE(loaded.icuRate, 15000);
    QCOMPARE(loaded.roomDays, 2);
    QCOMPARE(loaded.outDate, QDate(2024, 3, 14));
}

void AdmissionRecordTest::resavingReplacesTheDetailsAndKeepsTheFirstDate() {
    AdmissionYear y;
    AdmissionRecord r = sampleAdmission();
    r.typeCode = "4";
    r.transferTo = "110000003T";
    r.causeCode = "W01";
    QCOMPARE(SaveAdmission(r), SaveOutcome::Saved);
    // Changes the stored NewDate and sets Deleted, so the checks below can tell which header
    // fields a resave keeps and which it rewrites.
    exec(DataConnection(), "UPDATE InpatientHdr SET NewDate = '2024-01-01', Deleted = 1");
    r.diagnoses = {};
    r.surgeries = {{"99.99", "", QDate(2024, 3, 11), "D1", ""}};
    r.transferTo.clear();
    QCOMPARE(SaveAdmission(r), SaveOutcome::Saved);
    QCOMPARE(r.key.number, 1);
    QCOMPARE(y.count("InpatientHdr"), 1);
    // NewDate survives the resave, Deleted is reset to 0, and TRANSF_NO goes back to null once
    // transferTo is cleared.
    QCOMPARE(y.value("SELECT NewDate || Deleted || IFNULL(TRANSF_NO, '-') FROM InpatientHdr"),
             QString("2024-01-010-"));
    // With the grid empty, only the main diagnosis row is left, and it carries the cause code W01.
    QCOMPARE(column("SELECT DiagnosisNumber || DiagnosisCode || IFNULL(CauseCode, '-') FROM "
                    "InpatientDiagnosisDtl"),
             QStringList({"0A09W01"}));
    QCOMPARE(y.count("InpatientSurgeryDtl"), 1);
    QCOMPARE(y.count("InpatientChargesDtl"), 17);
    // A resave of number 1 draws no new number.
    QCOMPARE(y.value("SELECT TransactionNumber FROM GenerateTransaction"), QString("1"));
}

void AdmissionRecordTest::privilegeIsAskedBeforeTheWriteLock() {
    AdmissionYear y;
    y.setInpatientLevels(2, 3);
    AdmissionRecord r = sampleAdmission();
    // The levels set here make the save ask for a login, which the helper cancels. The outcome
    // must be Refused after exactly one prompt, and another connection must still be able to write
    // while the prompt is open, so the write lock is not yet taken.
    const auto login =
        vxtest::saveCancellingLogin(AdmissionYear::check(), [&] { return SaveAdmission(r); });
    QCOMPARE(login.outcome, SaveOutcome::Refused);
    QCOMPARE(login.asked, 1);
    QVERIFY(login.otherCouldWrite);
    QVERIFY(!InWriteTransaction(DataConnection()));
    QCOMPARE(y.count("InpatientHdr"), 0);
    QCOMPARE(y.count("GenerateTransaction"), 0);
}

void AdmissionRecordTest::lockedDatabaseIsRetriedOnYesOnly_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("retry") << kResultYes;
    QTest::newRow("give up") << kResultNo;
}

void AdmissionRecordTest::lockedDatabaseIsRetriedOnYesOnly() {
    QFETCH(QString, answer);
    AdmissionYear y;
    AdmissionRecord r = sampleAdmission();
    const auto locked =
        vxtest::saveWhileLocked(AdmissionYear::check(), answer, [&] { return SaveAdmission(r); });
    QVERIFY(locked.held);
    const SaveOutcome outcome = locked.outcome;
    // Compared character for character, including the doubled space.
    QCOMPARE(locked.shown.value(0),
             QString("Record  is in use by another user. Cannot Lock. Retry?"));
    if (answer == kResultYes) {
        QCOMPARE(outcome, SaveOutcome::Saved);
        QCOMPARE(y.count("InpatientChargesDtl"), 17);
    } else {
        QCOMPARE(outcome, SaveOutcome::Failed);
        QCOMPARE(y.count("InpatientHdr"), 0);
        QCOMPARE(y.count("InpatientChargesDtl"), 0);
        QCOMPARE(y.count("GenerateTransaction"), 0);
        // Giving up leaves the record's number unassigned as well as the tables empty.
        QCOMPARE(r.key.number, 0);
    }
}

void AdmissionRecordTest::duplicateStays_data() {
    QTest::addColumn<QString>("probe");
    QTest::addColumn<int>("found");  // the number offered, 0 for none
    QTest::newRow("same card and dates") << "dates" << 1;
    QTest::newRow("same card and dates, another hospital") << "dates other hospital" << 1;
    QTest::newRow("another out date") << "other out" << 0;
    QTest::newRow("no out date: hospital, card, HN and AN") << "hn an" << 1;
    QTest::newRow("no out date, another AN") << "other an" << 0;
    QTest::newRow("no out date, another hospital") << "hn an other hospital" << 0;
    QTest::newRow("no out date, no AN") << "no an" << 0;
    QTest::newRow("the one being edited") << "editing" << 0;
    QTest::newRow("another main hospital's number 1") << "other main editing" << 1;
    QTest::newRow("deleted") << "deleted" << 0;
}

void AdmissionRecordTest::duplicateStays() {
    QFETCH(QString, probe);
    QFETCH(int, found);
    AdmissionYear y;
    AdmissionRecord stored = sampleAdmission();
    QCOMPARE(SaveAdmission(stored), SaveOutcome::Saved);
    if (probe == "deleted") exec(DataConnection(), "UPDATE InpatientHdr SET Deleted = 1");
    // The base probe has the stored card and both dates but another sub-hospital, HN and AN. With
    // an out date, the match is by card and dates alone, so this still finds number 1.
    DuplicateProbe p{kCard, QDate(2024, 3, 10), QDate(2024, 3, 14), kOtherSub, "HN2", "AN2", {}};
    if (probe == "other out") p.outDate = QDate(2024, 3, 15);
    // Without an out date, the match needs the same hospital, card, HN and AN, so these cases
    // start from the stored values and then change one.
    if (probe.startsWith("hn an") || probe == "other an" || probe == "no an") {
        p.outDate = QDate();
        p.subHospitalCode = kSub;
        p.hn = "HN'1";
        p.an = "AN-ไทย'1";
    }
    if (probe == "other an") p.an = "AN9";
    if (probe == "hn an other hospital") p.subHospitalCode = kOtherSub;
    if (probe == "no an") p.an.clear();
    // Excluding the record being edited compares the main hospital code as well as the number. The
    // same number 1 under another main code is still reported.
    if (probe == "editing") p.editing = {1, kMain, kSub, kCard};
    if (probe == "other main editing") p.editing = {1, "999999999", kSub, kCard};
    const std::optional<AdmissionKey> key = FindDuplicateAdmission(p);
    QCOMPARE(key ? key->number : 0, found);
    // The key returned is the stored one, even when the probe names kOtherSub.
    if (key) QCOMPARE(key->subHospitalCode, kSub);
}

void AdmissionRecordTest::validationRulesInOrder_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("english");
    const QString incomplete = "Incomplete Field.  Please complete before proceeding.";
    QTest::newRow("main") << "main" << int(FieldMainHospital) << incomplete;
    QTest::newRow("network") << "sub" << int(FieldNetworkHospital) << incomplete;
    QTest::newRow("card") << "card" << int(FieldCard) << incomplete;
    QTest::newRow("hn") << "hn" << int(FieldHn) << incomplete;
    QTest::newRow("birth") << "birth" << int(FieldBirthDate) << incomplete;
    QTest::newRow("sex on the card") << "sex" << int(FieldCard) << "Please specify sex status";
    QTest::newRow("an") << "an" << int(FieldAn) << incomplete;
    QTest::newRow("admit") << "admit" << int(FieldAdmitDate) << incomplete;
    QTest::newRow("out no date") << "out" << int(FieldOutDate) << incomplete;
    QTest::newRow("physician") << "physician" << int(FieldPhysician) << incomplete;
    QTest::newRow("ward") << "ward" << int(FieldWard) << incomplete;
    QTest::newRow("status") << "status" << int(FieldDistributionStatus) << incomplete;
    QTest::newRow("type") << "type" << int(FieldDistributionType) << incomplete;
    QTest::newRow("transfer open and empty") << "transfer" << int(FieldTransfer) << incomplete;
    // Type 5 without transferOpen does not ask for a transfer target, so the screen passes.
    QTest::newRow("transfer locked and empty") << "transfer locked" << -1 << "";
    QTest::newRow("main diagnosis") << "diagnosis" << int(FieldMainDiagnosis) << incomplete;
    QTest::newRow("cause of T14") << "cause" << int(FieldExtCause) << incomplete;
    QTest::newRow("ICU amount, no ICU days") << "icu" << int(FieldIcuDays) << incomplete;
    QTest::newRow("room amount, no room days") << "room" << int(FieldRoomDays) << incomplete;
    QTest::newRow("no days at all") << "nodays" << int(FieldRoomDays) << incomplete;
    // Room 4 plus ICU 2 is 6 days, more than the stay's 5.
    QTest::newRow("days over the stay")
        << "overstay" << int(FieldRoomDays)
        << "The room and intensive-care days are more than the days of the stay.";
    // Also checked below: this refusal points at fee row 0.
    QTest::newRow("social zero") << "social" << int(FieldSocialPaid)
                                 << "Grand Total must be more than zero.";
    QTest::newRow("diagnosis type") << "dtype" << int(FieldDiagnosisType) << incomplete;
    // Diagnosis types and surgery dates are both blank here, but the surgery date is reported, so
    // that rule comes before the diagnosis type rule.
    QTest::newRow("surgery date wins") << "sdate" << int(FieldSurgeryDate) << incomplete;
    QTest::newRow("surgeon") << "surgeon" << int(FieldSurgeon) << incomplete;
    QTest::newRow("all good") << "" << -1 << "";
}

void AdmissionRecordTest::validationRulesInOrder() {
    QFETCH(QString, change);
    QFETCH(int, field);
    QFETCH(QString, english);
    AdmissionYear y;
    // The base screen passes every rule ("all good"). Each row makes one change, and the first
    // refusal's field and English text must match.
    AdmissionScreen s;
    s.mainHospitalCode = kMain;
    s.subHospitalCode = kSub;
    s.idCardNumber = kCard;
    s.hn = "1";
    s.birthDate = "01/05/1980";
    s.sexChosen = true;
    s.an = "A1";
    s.admitDate = "10/03/2024";
    s.outDate = "14/03/2024";
    s.physicianCode = "D1";
    s.wardCode = "W1";
    s.statusCode = "2";
    s.typeCode = "1";
    s.mainDiagnosis = "A09";
    s.numberOfDays = "5";
    s.icuDays = "0";
    s.roomDays = "3";
    s.icuAmounts = {"0.00", "0.00", "0.00", "0.00"};
    s.roomAmounts = {"0.00", "0.00", "0.00", "0.00"};
    s.socialTotal = "1,000.00";
    s.diagnosisCodes = {"J00", ""};
    s.diagnosisTypes = {"1", ""};
    s.surgeryCodes = {"99.99", ""};
    s.surgeryDates = {"11/03/2024", ""};
    s.surgeons = {"D1", ""};
    if (change == "main") s.mainHospitalCode.clear();
    if (change == "sub") s.subHospitalCode.clear();
    if (change == "card") s.idCardNumber.clear();
    if (change == "hn") s.hn.clear();
    if (change == "birth") s.birthDate.clear();
    if (change == "sex") s.sexChosen = false;
    if (change == "an") s.an.clear();
    if (change == "admit") s.admitDate.clear();
    if (change == "out") s.outDate = "31/02/2024";
    if (change == "physician") s.physicianCode.clear();
    if (change == "ward") s.wardCode.clear();
    if (change == "status") s.statusCode.clear();
    if (change == "type") s.typeCode.clear();
    if (change == "transfer") s.typeCode = "4", s.transferOpen = true;
    if (change == "transfer locked") s.typeCode = "5";
    if (change == "diagnosis") s.mainDiagnosis.clear();
    if (change == "cause") s.mainDiagnosis = "T14", s.causeRequired = true;
    if (change == "icu") s.icuAmounts[1] = "5.00";
    // ICU days are set to 2 so that the only fault is a room amount without room days, not the
    // lack of any days.
    if (change == "room") s.roomAmounts[3] = "1.00", s.roomDays = "0", s.icuDays = "2";
    if (change == "nodays") s.roomDays = "0";
    if (change == "overstay") s.roomDays = "4", s.icuDays = "2";
    if (change == "social") s.socialTotal = "0.00";
    if (change == "dtype" || change == "sdate") s.diagnosisTypes = {"", ""};
    if (change == "sdate") s.surgeryDates = {"", ""};
    if (change == "surgeon") s.surgeons = {"", ""};
    const std::optional<AdmissionRefusal> refusal = ValidateAdmission(s);
    QCOMPARE(refusal ? refusal->field : -1, field);
    if (refusal) QCOMPARE(refusal->message.english, english);
    if (change == "social") QCOMPARE(refusal->feeRow, 0);
}

void AdmissionRecordTest::deleteMarksTheHeaderOnly() {
    AdmissionYear y;
    AdmissionRecord r = sampleAdmission();
    QCOMPARE(SaveAdmission(r), SaveOutcome::Saved);
    // Turns the list query into a count, to show the saved admission appears in the list.
    QCOMPARE(
        y.value(AdmissionListSql().replace("SELECT Hdr.TransactionNumber,", "SELECT COUNT(*), ")),
        QString("1"));
    // The window's own key decides: a clerk without it deletes nothing.
    y.setInpatientLevels(3, 2);
    vxtest::PromptScript script;
    script.message(kResultCancel);  // the login box of the missing level
    QVERIFY(!DeleteAdmission(r.key, "FormInpatient"));
    // The script must have used its one cancelled login answer, so the delete did ask.
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.value("SELECT Deleted FROM InpatientHdr"), QString("0"));
    y.setInpatientLevels(3, 3);
    QVERIFY(DeleteAdmission(r.key, "FormInpatient"));
    QCOMPARE(y.value("SELECT Deleted FROM InpatientHdr"), QString("1"));
    // Deleting only sets the header's Deleted flag. The 17 charge rows stay.
    QCOMPARE(y.count("InpatientChargesDtl"), 17);
    QCOMPARE(y.value("SELECT COUNT(*) FROM InpatientHdr WHERE Deleted = 0"), QString("0"));
}

QTEST_MAIN(AdmissionRecordTest)
#include "tst_admissionrecord.moc"
