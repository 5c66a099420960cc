/*
 * Tests the outpatient visit functions against a VisitYear fixture built anew in each test.
 * SaveVisit writes a header with numbered diagnosis, surgery and charge rows and advances a
 * transaction counter. LoadVisit reads these rows back. The checks HasVisitWithin30Minutes,
 * ComputeNumOfService, FindDuplicate and ValidateVisit are judged against headers the test saved
 * first. Prompts are answered by scripted helpers (saveCancellingLogin, saveWhileLocked,
 * PromptScript), so a test can see the order of the login question, the write lock and the retry
 * question. Tests lower the clerk's levels with setVisitLevels between steps.
 */
#include "core/data/sqlexec.h"
#include "core/ui/msgbox.h"
#include "outpatient/visits/visitchecks.h"
#include "outpatient/visits/visitrecord.h"
#include "support/promptscript.h"
#include "support/savescripts.h"
#include "visityear.h"

#include <QSqlQuery>
#include <QTest>

using namespace vx;
using namespace vx::visits;
using namespace visittest;

namespace {

// Builds a visit for kCard at kSub with number 0, so SaveVisit assigns one. Money is in
// hundredths: 125000 is stored as 1250.0. grandTotal 130100 is the sum of the three charges,
// 125000 + 5000 + 100. transferTo names the fixture's 'SUPRA' hospital.
VisitRecord sampleVisit(const QDateTime& at = QDateTime(QDate(2024, 3, 14), QTime(8, 5))) {
    VisitRecord r;
    r.key = {0, kMain, kSub, kCard};
    r.numOfService = 1;
    r.hn = "HN'1";
    r.hospitalType = "SUB";
    r.sex = "1";
    r.name = "นาย สมชาย ใจดี";
    r.birthDate = QDate(1980, 5, 1);
    r.admitDate = at;
    // Row 1 is left empty, so the stored diagnosis numbers keep the row positions 0 and 2.
    r.diagnoses = {{"J00", "", "", "D1", ""}, {}, {"S52.5", "", "W01", "D2", ""}};
    r.procedures = {{"99.99", "", "D1", "", {}}, {"66.39", "", "D2", "", {}}};
    // charges holds kFeeRows rows, and row index n is stored under fee code n+1: rows 0, 4 and 17
    // come back as codes 1, 5 and 18.
    r.charges = QList<VisitCharge>(kFeeRows);
    r.charges[0] = {125000, 0, 0};
    r.charges[4] = {0, 5000, 0};
    r.charges[17] = {0, 0, 100};
    r.totalSocial = 125000;
    r.totalPatient = 5000;
    r.totalOthers = 100;
    r.grandTotal = 130100;
    r.transferTo = "110000003T";
    return r;
}

// The VisitYear argument is not read. The rows come from vxtest::columnValues on
// VisitYear::check(), in the order the SQL gives.
QStringList column(const VisitYear&, const QString& sql) {
    return vxtest::columnValues(VisitYear::check(), sql);
}

}  // namespace

class VisitRecordTest : public QObject {
    Q_OBJECT
private slots:
    // InitMessages runs before each test function, ahead of any prompt or refusal text the tests
    // compare.
    void init() { InitMessages(); }
    void visitIsStoredWithNumberedRowsAndReadBack();
    void resavingReplacesTheDetailsAndKeepsTheFirstDate();
    void privilegeIsAskedBeforeTheWriteLock();
    void lockedDatabaseIsRetriedOnYesOnly_data();
    void lockedDatabaseIsRetriedOnYesOnly();
    void repeatVisitWithinThirtyMinutes_data();
    void repeatVisitWithinThirtyMinutes();
    void visitNumbersAndDuplicates();
    void validationRulesInOrder_data();
    void validationRulesInOrder();
    void deleteMarksUnderTheWindowKey();
};

void VisitRecordTest::visitIsStoredWithNumberedRowsAndReadBack() {
    VisitYear y;
    VisitRecord r = sampleVisit();
    // A first save takes number 1 from the counter and writes it back into r.key.
    QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    QCOMPARE(r.key.number, 1);
    QCOMPARE(y.value("SELECT AdmitDate FROM OutpatientHdr2"), QString("2024-03-14 08:05:00"));
    QCOMPARE(y.value("SELECT BirthDate FROM OutpatientHdr2"), QString("1980-05-01"));
    // Status 0 marks a Visit (a sterilization stores 2). ISTRANSF is 1 because transferTo is set,
    // and the clerk's user name is recorded. Deleted and Exported both start at 0, and the
    // apostrophe in the HN is stored as given.
    QCOMPARE(y.value("SELECT Status || '|' || Sex || '|' || HN || '|' || ISTRANSF || '|' || "
                     "TRANSF_NO || '|' || UserRecord || '|' || Deleted || Exported FROM "
                     "OutpatientHdr2"),
             QString("0|1|HN'1|1|110000003T|CLERK|00"));
    // Hundredths come back as units: 125000 as 1250.0 and 130100 as 1301.0.
    QCOMPARE(y.value("SELECT TotalSocialPaid || '|' || GrandTotal FROM OutpatientHdr2"),
             QString("1250.0|1301.0"));
    // On a first save NewDate and TimeRecord hold the same value. The resave test shows that
    // NewDate is not rewritten later.
    QCOMPARE(y.value("SELECT NewDate = TimeRecord FROM OutpatientHdr2"), QString("1"));
    // Only non-empty diagnosis rows are stored, each under its row index, so the gap gives numbers
    // 0 and 2. J00 has no cause code and stores NULL.
    QCOMPARE(column(y,
                    "SELECT DiagnosisNumber || DiagnosisCode || '/' || IFNULL(CauseCode, '-') "
                    "FROM OutpatientDiagnosisDtl2 ORDER BY 1"),
             QStringList({"0J00/-", "2S52.5/W01"}));
    // Procedures are numbered 0 and 1, and both take the admit date as OperatingDate.
    QCOMPARE(column(y,
                    "SELECT SurgeryNumber || ICD9Code || OperatingDate FROM "
                    "OutpatientSurgeryDtl2 ORDER BY 1"),
             QStringList({"099.992024-03-14", "166.392024-03-14"}));
    // Only charge rows with an amount are stored. Ordering by 0 + the code sorts numerically, so
    // 18 follows 5.
    QCOMPARE(column(y,
                    "SELECT MedicalServiceFeeCode || ':' || SocialPaid || '/' || PatientPaid "
                    "|| '/' || OthersPaid FROM OutpatientChargesDtl2 ORDER BY 0 + "
                    "MedicalServiceFeeCode"),
             QStringList({"1:1250.0/0.0/0.0", "5:0.0/50.0/0.0", "18:0.0/0.0/1.0"}));
    // The Outpatient counter row is filed with kSub in its MainHospitalCode column and holds the
    // last number given out.
    QCOMPARE(y.value("SELECT TransactionNumber FROM GenerateTransaction WHERE TableName = "
                     "'Outpatient' AND MainHospitalCode = ?",
                     {kSub}),
             QString("1"));

    VisitRecord loaded;
    // LoadVisit fills in names: the network hospital's from SubHospital, the doctor's for D2 and
    // the procedure text from ICD9CM.
    QVERIFY(LoadVisit(r.key, VisitMode::Visit, loaded));
    QCOMPARE(loaded.subHospitalName, QString("รพ.ลูกข่าย"));
    QCOMPARE(loaded.admitDate, QDateTime(QDate(2024, 3, 14), QTime(8, 5)));
    // Loading compacts the diagnoses: the two stored rows become indices 0 and 1, so S52.5 moves
    // from row 2 to row 1.
    QCOMPARE(loaded.diagnoses.size(), 2);
    QCOMPARE(loaded.diagnoses.at(1).code, QString("S52.5"));
    QCOMPARE(loaded.diagnoses.at(1).doctorName, QString("พญ.สอง"));
    QCOMPARE(loaded.procedures.at(1).description, QString("Tubal ligation"));
    QCOMPARE(loaded.charges.at(4).patient, 5000);
    QCOMPARE(loaded.grandTotal, 130100);
    // The other mode does not find it.
    VisitRecord other;
    QVERIFY(!LoadVisit(r.key, VisitMode::Sterilize, other));
}

// Saving a record whose key already has a number updates that header in place. The number and the
// counter stay at 1, and the detail rows are rewritten from the record. NewDate survives while
// Exported drops back to 0, and clearing transferTo clears ISTRANSF and TRANSF_NO.
void VisitRecordTest::resavingReplacesTheDetailsAndKeepsTheFirstDate() {
    VisitYear y;
    VisitRecord r = sampleVisit();
    QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    // NewDate and Exported are changed by hand so the resave can show which of them it keeps.
    exec(DataConnection(), "UPDATE OutpatientHdr2 SET NewDate = '2024-01-01', Exported = 1");
    r.charges[4] = {};
    r.diagnoses = {{"J00", "", "", "D1", ""}};
    r.transferTo.clear();
    QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    QCOMPARE(r.key.number, 1);
    QCOMPARE(y.count("OutpatientHdr2"), 1);
    QCOMPARE(y.value("SELECT NewDate || Exported || ISTRANSF || IFNULL(TRANSF_NO, '-') FROM "
                     "OutpatientHdr2"),
             QString("2024-01-0100-"));
    QCOMPARE(y.count("OutpatientDiagnosisDtl2"), 1);
    // Charge row 4 was emptied, leaving rows 0 and 17.
    QCOMPARE(y.count("OutpatientChargesDtl2"), 2);
    QCOMPARE(y.value("SELECT TransactionNumber FROM GenerateTransaction"), QString("1"));
}

// With FormTemp at level 2 and the windows at 3, SaveVisit asks for a login once. Cancelling it
// refuses the save before a write transaction is open, so no header or counter row appears.
void VisitRecordTest::privilegeIsAskedBeforeTheWriteLock() {
    VisitYear y;
    y.setVisitLevels(2, 3);
    VisitRecord r = sampleVisit();
    const auto login =
        vxtest::saveCancellingLogin(VisitYear::check(), [&] { return SaveVisit(r); });
    QCOMPARE(login.outcome, SaveOutcome::Refused);
    QCOMPARE(login.asked, 1);
    // With the check below, this shows the login question comes before SaveVisit takes its write
    // lock.
    QVERIFY(login.otherCouldWrite);
    QVERIFY(!InWriteTransaction(DataConnection()));
    QCOMPARE(y.count("OutpatientHdr2"), 0);
    QCOMPARE(y.count("GenerateTransaction"), 0);
}

// Two rows: the locked-database question answered Yes, then No.
void VisitRecordTest::lockedDatabaseIsRetriedOnYesOnly_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("retry") << kResultYes;
    QTest::newRow("give up") << kResultNo;
}

// saveWhileLocked reports in held that the lock was taken, and answers with the row's answer. Yes
// ends with the visit saved. No ends with Failed, no header, no counter and the key still at
// number 0.
void VisitRecordTest::lockedDatabaseIsRetriedOnYesOnly() {
    QFETCH(QString, answer);
    VisitYear y;
    VisitRecord r = sampleVisit();
    const auto locked =
        vxtest::saveWhileLocked(VisitYear::check(), answer, [&] { return SaveVisit(r); });
    QVERIFY(locked.held);
    const SaveOutcome outcome = locked.outcome;
    // The first message shown is the retry question, in this exact wording with its double space.
    QCOMPARE(locked.shown.value(0),
             QString("Record  is in use by another user. Cannot Lock. Retry?"));
    if (answer == kResultYes) {
        QCOMPARE(outcome, SaveOutcome::Saved);
        QCOMPARE(y.count("OutpatientHdr2"), 1);
    } else {
        QCOMPARE(outcome, SaveOutcome::Failed);
        QCOMPARE(y.count("OutpatientHdr2"), 0);
        QCOMPARE(y.count("GenerateTransaction"), 0);
        QCOMPARE(r.key.number, 0);
    }
}

// The stored visit is at 10:00, and both ends of the half hour are inclusive. So 10:30 and 09:30
// are refused, 10:31 and 09:29 pass, and another card never clashes.
void VisitRecordTest::repeatVisitWithinThirtyMinutes_data() {
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("refused");
    QTest::newRow("10:30 same card") << QTime(10, 30) << kCard << true;
    QTest::newRow("10:31") << QTime(10, 31) << kCard << false;
    QTest::newRow("09:30") << QTime(9, 30) << kCard << true;
    QTest::newRow("09:29") << QTime(9, 29) << kCard << false;
    QTest::newRow("another card") << QTime(10, 0) << kCard2 << false;
}

void VisitRecordTest::repeatVisitWithinThirtyMinutes() {
    QFETCH(QTime, at);
    QFETCH(QString, card);
    QFETCH(bool, refused);
    VisitYear y;
    VisitRecord r = sampleVisit(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
    QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    // An empty key excludes no stored visit.
    QCOMPARE(HasVisitWithin30Minutes(card, QDateTime(QDate(2024, 3, 14), at), {}), refused);
    // The visit being edited never finds itself; a deleted visit counts for nothing.
    QVERIFY(!HasVisitWithin30Minutes(kCard, r.admitDate, r.key));
    // Once every header is soft-deleted, every row of the table must pass.
    exec(DataConnection(), "UPDATE OutpatientHdr2 SET Deleted = 1");
    QVERIFY(!HasVisitWithin30Minutes(card, QDateTime(QDate(2024, 3, 14), at), {}));
}

// Three visits at 08:00, 10:00 and 12:00 take numbers 1 to 3, and the sterilization takes 4 with
// Status 2. ComputeNumOfService counts the matching undeleted headers other than the excluded key
// and adds one. FindDuplicate needs mode, card, hospital and the exact admit time to match.
void VisitRecordTest::visitNumbersAndDuplicates() {
    VisitYear y;
    const QDate day(2024, 3, 14);
    for (int hour : {8, 10, 12}) {
        VisitRecord r = sampleVisit(QDateTime(day, QTime(hour, 0)));
        QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    }
    // A sterilization at another hospital still refuses a visit within the half hour.
    VisitRecord sterilize = sampleVisit(QDateTime(day, QTime(14, 15)));
    sterilize.mode = VisitMode::Sterilize;
    sterilize.key.subHospitalCode = kOtherSub;
    QCOMPARE(SaveVisit(sterilize), SaveOutcome::Saved);
    QCOMPARE(y.value("SELECT Status FROM OutpatientHdr2 WHERE TransactionNumber = 4"),
             QString("2"));
    // The sterilization at 14:15 is 15 minutes from 14:00, and this check ignores both mode and
    // network hospital.
    QVERIFY(HasVisitWithin30Minutes(kCard, QDateTime(day, QTime(14, 0)), {}));

    // Three visits on the day plus one gives 4.
    QCOMPARE(ComputeNumOfService(VisitMode::Visit, kCard, kSub, day, {}), 4);
    // Another day or another network hospital starts again at 1.
    QCOMPARE(ComputeNumOfService(VisitMode::Visit, kCard, kSub, day.addDays(1), {}), 1);
    QCOMPARE(ComputeNumOfService(VisitMode::Visit, kCard, kOtherSub, day, {}), 1);
    const VisitKey second{2, kMain, kSub, kCard};
    // Excluding visit 2, the other two plus one give 3.
    QCOMPARE(ComputeNumOfService(VisitMode::Visit, kCard, kSub, day, second), 3);
    // The one sterilization, stored at kOtherSub 40 days earlier, still counts in Sterilize mode,
    // giving 2.
    QCOMPARE(ComputeNumOfService(VisitMode::Sterilize, kCard, kSub, day.addDays(40), {}), 2);
    exec(DataConnection(), "UPDATE OutpatientHdr2 SET Deleted = 1 WHERE TransactionNumber = 1");
    // Deleted visit 1 drops out: 2 + 1 = 3.
    QCOMPARE(ComputeNumOfService(VisitMode::Visit, kCard, kSub, day, {}), 3);
    // A visit without a status counts as a visit.
    exec(DataConnection(), "UPDATE OutpatientHdr2 SET Status = NULL WHERE TransactionNumber = 3");
    QCOMPARE(ComputeNumOfService(VisitMode::Visit, kCard, kSub, day, {}), 3);

    const QDateTime ten(day, QTime(10, 0));
    // Only the visit at exactly 10:00 matches, and its key comes back with number 2.
    const auto found = FindDuplicate(VisitMode::Visit, kCard, kSub, ten, {});
    QVERIFY(found);
    QCOMPARE(found->number, 2);
    QVERIFY(!FindDuplicate(VisitMode::Sterilize, kCard, kSub, ten, {}));
    // Excluding the found visit's own key leaves no duplicate.
    QVERIFY(!FindDuplicate(VisitMode::Visit, kCard, kSub, ten, second));
    // Another main hospital's visit with the same number is not the one being edited.
    QVERIFY(FindDuplicate(VisitMode::Visit, kCard, kSub, ten, {2, "999999999", kSub, kCard}));
    // One minute later is no duplicate, because the time must match exactly.
    QVERIFY(!FindDuplicate(VisitMode::Visit, kCard, kSub, ten.addSecs(60), {}));
}

// Each row breaks one thing in an otherwise valid screen, or two where the order of the rules
// decides. It names the field and English text of the first refusal. -1 and an empty text mean
// ValidateVisit refuses nothing.
void VisitRecordTest::validationRulesInOrder_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("english");
    const QString incomplete = "Incomplete Field.  Please complete before proceeding.";
    QTest::newRow("main") << "main" << int(FieldMainHospital) << incomplete;
    QTest::newRow("network") << "sub" << int(FieldNetworkHospital) << incomplete;
    QTest::newRow("card") << "card" << int(FieldCard) << incomplete;
    QTest::newRow("hn") << "hn" << int(FieldHn) << incomplete;
    QTest::newRow("birth") << "birth" << int(FieldBirthDate) << incomplete;
    // A missing sex is reported against the card field.
    QTest::newRow("sex") << "sex" << int(FieldCard) << "Please specify sex status";
    QTest::newRow("admit") << "admit" << int(FieldAdmitDate) << incomplete;
    QTest::newRow("hour empty") << "hour" << int(FieldHour) << incomplete;
    QTest::newRow("hour 24") << "hour24" << int(FieldHour) << incomplete;
    QTest::newRow("minute 60") << "minute60" << int(FieldMinute) << incomplete;
    QTest::newRow("30 minutes") << "repeat" << int(FieldAdmitDate)
                                << "Record Dupplicate.Cannot Admit with same ptient in 30 mins.";
    QTest::newRow("social zero") << "social" << int(FieldSocialTotal)
                                 << "Grand Total must be more than zero.";
    // Only zero is refused; a negative social total passes.
    QTest::newRow("negative social passes") << "negative" << -1 << "";
    QTest::newRow("cause of S code") << "cause" << int(FieldCauseCode) << incomplete;
    // In the physician row, J00 has no doctor and 99.99 no physician, yet the physician field is
    // named. With no diagnosis at all, the diagnosis field is named instead.
    QTest::newRow("surgery physician wins") << "physician" << int(FieldPhysicianCode) << incomplete;
    QTest::newRow("no diagnosis wins") << "nodiagnosis" << int(FieldDiagnosisCode) << incomplete;
    QTest::newRow("sterilize code")
        << "sterilizecode" << int(FieldDiagnosisCode) << "Diagnosis Code is not correct";
    QTest::newRow("sterilize procedure")
        << "sterilizeprocedure" << int(FieldSurgeryCode) << incomplete;
    QTest::newRow("all good") << "" << -1 << "";
}

// A visit at 10:00 is stored first so the 30-minute rule has something to meet. The base screen's
// 11:00 stays clear of it.
void VisitRecordTest::validationRulesInOrder() {
    QFETCH(QString, change);
    QFETCH(int, field);
    QFETCH(QString, english);
    VisitYear y;
    VisitRecord stored = sampleVisit(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
    QCOMPARE(SaveVisit(stored), SaveOutcome::Saved);

    // The screen holds text as typed. Dates are day/month/Buddhist year, so 14/03/2567 is the
    // stored visit's 2024-03-14. Money has two decimals.
    VisitScreen s;
    // A Sterilize screen must carry this code as its diagnosis. The fixture has Z302 open and
    // Z30.2 locked.
    s.sterilizeCode = "Z302";
    s.key = {0, kMain, kSub, kCard};
    s.hn = "1";
    s.birthDate = "01/05/1980";
    s.sexChosen = true;
    s.admitDate = "14/03/2567";
    s.hour = "11";
    s.minute = "00";
    s.socialTotal = "10.00";
    s.diagnosisCodes = {"J00", ""};
    s.causeCodes = {"", ""};
    s.doctorCodes = {"D1", ""};
    s.surgeryCodes = {""};
    s.physicianCodes = {""};
    if (change == "main") s.key.mainHospitalCode.clear();
    if (change == "sub") s.key.subHospitalCode.clear();
    if (change == "card") s.key.idCardNumber.clear();
    if (change == "hn") s.hn.clear();
    if (change == "birth") s.birthDate.clear();
    if (change == "sex") s.sexChosen = false;
    // 31 February does not exist, so the admit date counts as incomplete.
    if (change == "admit") s.admitDate = "31/02/2567";
    if (change == "hour") s.hour.clear();
    if (change == "hour24") s.hour = "24";
    if (change == "minute60") s.minute = "60";
    // 10:30 is exactly 30 minutes after the stored visit and is refused.
    if (change == "repeat") s.hour = "10", s.minute = "30";
    if (change == "social") s.socialTotal = "0.00";
    if (change == "negative") s.socialTotal = "-5.00";
    // Row 1's S-code has a doctor but no cause code, and the refusal points at row 1.
    if (change == "cause")
        s.diagnosisCodes = {"J00", "S52.5", ""}, s.doctorCodes = {"D1", "D1", ""};
    if (change == "physician" || change == "nodiagnosis") {
        s.doctorCodes = {"", ""};
        s.surgeryCodes = {"99.99", ""};
    }
    if (change == "nodiagnosis") s.diagnosisCodes = {""};
    // A valid sterilization needs the Z302 diagnosis and a procedure with its physician. The two
    // later rows each take one of these away.
    if (change.startsWith("sterilize")) {
        s.mode = VisitMode::Sterilize;
        s.surgeryCodes = {"66.39", ""};
        s.physicianCodes = {"D1", ""};
        s.diagnosisCodes = {"Z302", ""};
    }
    if (change == "sterilizecode") s.diagnosisCodes = {"J00", ""};
    if (change == "sterilizeprocedure") s.surgeryCodes = {""};

    const auto refusal = ValidateVisit(s);
    // No refusal is read as field -1 with an empty text.
    QCOMPARE(refusal ? refusal->field : -1, field);
    QCOMPARE(refusal ? refusal->message.english : QString(), english);
    // The social total refusal points at page 2 and the physician refusal at page 1.
    if (change == "social") QCOMPARE(refusal->page, 2);
    if (change == "cause") QCOMPARE(refusal->row, 1);
    if (change == "physician") QCOMPARE(refusal->page, 1);
}

// Deleting checks the window key the caller names, not FormTemp. With the windows at level 1,
// deletion stops at a message answered Cancel and nothing changes. With the windows at 3 and
// FormTemp at 1, it succeeds. Deletion only marks the header and resets Exported; its detail rows
// stay.
void VisitRecordTest::deleteMarksUnderTheWindowKey() {
    VisitYear y;
    VisitRecord r = sampleVisit();
    QCOMPARE(SaveVisit(r), SaveOutcome::Saved);
    // Level 3 for saving, none for deleting in the window's own key.
    y.setVisitLevels(3, 1);
    vxtest::PromptScript script;
    script.message(kResultCancel);
    QVERIFY(!DeleteVisit(r.key, "FormOutpatient2"));
    // The script must have used its one answer, so the message was shown.
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.value("SELECT Deleted FROM OutpatientHdr2"), QString("0"));
    y.setVisitLevels(1, 3);
    // As the central export leaves a visit it sent: its deletion is not sent yet.
    exec(DataConnection(), "UPDATE OutpatientHdr2 SET Exported = 1");
    QVERIFY(DeleteVisit(r.key, "FormOutpatient2"));
    QCOMPARE(y.value("SELECT Deleted FROM OutpatientHdr2"), QString("1"));
    QCOMPARE(y.value("SELECT Exported FROM OutpatientHdr2"), QString("0"));
    QCOMPARE(y.count("OutpatientDiagnosisDtl2"), 2);
}

QTEST_MAIN(VisitRecordTest)
#include "tst_visitrecord.moc"
