/*
 * Drives the inpatient admission window as a user would: it types into named boxes, presses
 * numbered toolbar commands and answers prompts through a PromptScript, then checks both what the
 * window shows and what the admission tables hold. Each test opens a fresh AdmissionYear, whose
 * value and count helpers read the stored rows. Any state or seeded record a test depends on is
 * set before the window opens. typeAdmission supplies one complete admission shared by several
 * tests, so their expected totals of 1,300.00 social, 200.00 patient and 1,500.00 net all come
 * from it. A prompt is scripted before the action that raises it, and script.finished() is checked
 * after that action.
 */
#include "admissionyear.h"
#include "app/windowregistration.h"
#include "core/dispatch/dispatcher.h"
#include "core/grids/feegrid.h"
#include "core/grids/rowgrid.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"
#include "inpatient/admissions/admissionrecord.h"
#include "inpatient/admissions/frminpatient.h"
#include "outpatient/headerpresets.h"
#include "support/entrytyping.h"
#include "support/promptscript.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

using namespace vx;
using namespace admissiontest;

namespace {

// Short aliases for the shared helpers. type enters text and leaves the box, so whatever the box
// does on leaving has already happened by the next assertion.
const auto box = &vxtest::findBox;
const auto text = &vxtest::shownText;
const auto type = &vxtest::typeAndLeave;
const auto pickFirstRow = &vxtest::pickFirstRow;
using admintest::press;

// Opens the registered window by its form name; a null result fails the QVERIFY that follows each
// call.
FrmInpatient* open() {
    return admintest::openWindow<FrmInpatient>("FormInpatient");
}

// The admission of the network clerk's road, typed field by field on every page.
void typeAdmission(FrmInpatient* w) {
    type(w, "editCardNo", kCard);
    type(w, "editHospitalNo", "HN'ไทย");
    type(w, "editAdmitNo", "an1");
    // Admit 10/03 and out 14/03 are counted with both ends included, giving the 5 days that are
    // stored.
    type(w, "editAdmitDate", "10/03/2024");
    type(w, "editOutDate", "14/03/2024");
    type(w, "editWardCode", "w1");
    type(w, "editDistributionStatusCode", "2");
    type(w, "editDistributionTypeCode", "1");
    type(w, "editPhysicianPatientCode", "D1");
    // The code is typed in lower case, and it is stored raised as A09 under diagnosis number 0.
    type(w, "editMainDiagnosisCode", "a09");
    // Diagnosis rows are saved with number row + 1, so J00 in row 0 becomes 1 and E11 in row 2
    // becomes 3; the main diagnosis takes 0.
    type(w, "editDiagnosisCode_0", "J00");
    type(w, "editDiagnosisType_0", "2");
    type(w, "editDiagnosisCode_1", "S52.5");
    type(w, "editDiagnosisCode_2", "E11");
    type(w, "editDiagnosisType_2", "3");
    type(w, "editDiagnosisCode_1", "");  // the middle row emptied: rows 1 and 3 stay
    type(w, "editSurgeryCode_0", "99.99");
    type(w, "editSurgeryDate_0", "11/03/2024");
    type(w, "editPhysicianCode_0", "D1");
    type(w, "editSurgeryCode_1", "66.39");
    type(w, "editSurgeryDate_1", "12/03/2024");
    type(w, "editPhysicianCode_1", "D2");
    // A comma is accepted in amounts. This 1,000 plus row 13's 300 makes the 1,300.00 social
    // total.
    type(w, "editSocialPaid_0", "1,000");
    type(w, "editSocialPaid_13", "300");
    type(w, "editPatientPaid_13", "150");
    // Row 13's 300 + 150 over these 3 days gives 150.00 per day. Fee row 13 is stored under fee
    // code 14, with 3 days and 150.0 per day.
    type(w, "editNumberOfPatient", "3");
    type(w, "editNumberOfRoom", "2");
    // Row 16, fee code 17, takes only a patient amount. Its 50 plus row 13's 150 makes the 200.00
    // patient total, and 1,300 + 200 gives the 1,500.00 net.
    type(w, "editPatientPaid_16", "50");
}

}  // namespace

class FrmInpatientTest : public QObject {
    Q_OBJECT
private slots:
    // Windows are registered once for the whole run; messages are set up again before each test.
    void initTestCase() { RegisterSystemWindows(); }
    void init() { InitMessages(); }
    void networkClerksRoad();
    void editionPresets_data();
    void editionPresets();
    void agencyCorrectsAStoredAdmission();
    void headerRules();
    void feePage();
    void clickedFeeCellStoresTheAmountTyped();
    void storedStayIsOfferedAndReplacesTheScreen();
    void saveRefusalsFocusTheirField();
    void admissionTypedAfterASaveIsAskedAbout();
    void gridCommandsAndPages();
    void deletingInAGridScrolledToItsEndKeepsItInRange();
    void captionsAreShownWhole_data();
    void captionsAreShownWhole();
};

// Takes one admission through save, list and reload, correction and resave, then delete, checking
// the stored rows after each step.
void FrmInpatientTest::networkClerksRoad() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    // The network edition presets both hospitals, locks the network one and puts the first focus
    // on the card.
    QCOMPARE(box(w, "editMainHospitalCode")->text(), kMain);
    QCOMPARE(box(w, "editNetworkHospitalCode")->text(), kSub);
    QCOMPARE(text(w, "editHospitalType"), QString("SUB"));
    QVERIFY(!box(w, "editNetworkHospitalCode")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), box(w, "editCardNo"));
    // Before anything is typed, fee row 16 shows 0.00 and the ICU day count shows 0.
    QCOMPARE(w->feeGrid()->amountText(16, 1), QString("0.00"));
    QCOMPARE(text(w, "editNumberOfPatient"), QString("0"));

    vxtest::PromptScript script;
    typeAdmission(w);
    // A known card fills in the name and the sex, and the sex then can't be changed by hand.
    QCOMPARE(text(w, "editInpatientName"), QString("นาย สมชาย ใจดี"));
    QVERIFY(w->findChild<QRadioButton*>("optSex_1")->isChecked());
    QVERIFY(!w->findChild<QRadioButton*>("optSex_1")->isEnabled());
    QCOMPARE(text(w, "editAdmitNo"), QString("AN1"));
    QCOMPARE(text(w, "editNumberOfDays"), QString("5"));
    QCOMPARE(text(w, "editWardName"), QString("อายุรกรรมชาย"));
    QCOMPARE(text(w, "editMainDescription"), QString("Diarrhoea"));
    QCOMPARE(text(w, "editPatientService"), QString("150.00"));
    QCOMPARE(text(w, "editTotalSocialPaid"), QString("1,300.00"));
    QCOMPARE(text(w, "editTotalPatientPaid"), QString("200.00"));
    QCOMPARE(text(w, "editNet"), QString("1,500.00"));
    // Pressing command 2 stores the admission; the queries below read it back.
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The first save gets transaction number 1. HN keeps its quote and Thai letters as typed, and
    // the ward is stored raised as W1.
    QCOMPARE(y.value("SELECT TransactionNumber || '|' || HN || '|' || AN || '|' || AdmitDate || "
                     "'|' || OutDate || '|' || NumberOfDays || '|' || Name || '|' || WardCode || "
                     "'|' || TotalSocialPaid || '|' || GrandTotal FROM InpatientHdr"),
             QString("1|HN'ไทย|AN1|2024-03-10|2024-03-14|5|นาย สมชาย ใจดี|W1|1300.0|1500.0"));
    QCOMPARE(y.value("SELECT group_concat(n) FROM (SELECT DiagnosisNumber || DiagnosisCode n "
                     "FROM InpatientDiagnosisDtl ORDER BY DiagnosisNumber)"),
             QString("0A09,1J00,3E11"));
    QCOMPARE(y.value("SELECT group_concat(n) FROM (SELECT SurgeryNumber || ICD9Code || "
                     "OperatingDate n FROM InpatientSurgeryDtl ORDER BY SurgeryNumber)"),
             QString("099.992024-03-11,166.392024-03-12"));
    // All 17 fee rows are stored, including those left at zero. Fee code 17 has NULL social amount
    // and day count, shown as '-' by IFNULL.
    QCOMPARE(y.count("InpatientChargesDtl"), 17);
    QCOMPARE(y.value("SELECT IFNULL(SocialPaid, '-') || PatientPaid || IFNULL(NumberOfDays, '-') "
                     "FROM InpatientChargesDtl WHERE MedicalServiceFeeCode = '17'"),
             QString("-50.0-"));
    QCOMPARE(y.value("SELECT NumberOfDays || '/' || BahtPerDay FROM InpatientChargesDtl WHERE "
                     "MedicalServiceFeeCode = '14'"),
             QString("3/150.0"));
    // A successful save leaves the window clean and empty, with the focus back on the card.
    QVERIFY(!w->isDirty());
    QCOMPARE(box(w, "editCardNo")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), box(w, "editCardNo"));

    // Listed, loaded, corrected, saved again.
    pickFirstRow(script);
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(text(w, "editTrNo"), QString("1"));
    QCOMPARE(box(w, "editCardNo")->text(), kCard);
    // A loaded admission keeps its card fixed, so the focus starts at the birth date.
    QVERIFY(!box(w, "editCardNo")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), box(w, "editBirthDate"));
    QCOMPARE(text(w, "editNumberOfDays"), QString("5"));
    QCOMPARE(text(w, "editDistributionTypeName"), QString("แพทย์อนุญาตให้กลับบ้าน (With Approval)"));
    // Loading packs the diagnosis rows: numbers 1 and 3 come back as rows 0 and 1, followed by a
    // blank row. The surgery grid likewise shows its two rows plus a blank one.
    QCOMPARE(w->diagnosisGrid()->cell(1, 0), QString("E11"));
    QCOMPARE(w->diagnosisGrid()->rowCount(), 3);
    QCOMPARE(w->surgeryGrid()->cell(1, 2), QString("12/03/2024"));
    QCOMPARE(w->surgeryGrid()->rowCount(), 3);
    QCOMPARE(text(w, "editNumberOfPatient"), QString("3"));
    QCOMPARE(text(w, "editPatientService"), QString("150.00"));
    QCOMPARE(w->feeGrid()->amountText(16, 1), QString("50.00"));
    QVERIFY(!w->isDirty());
    // Changing the ward and clearing row 16 make the window dirty. The resave updates the same
    // header, so one InpatientHdr row remains, with a patient total of 150 + 0.
    type(w, "editWardCode", "W2");
    type(w, "editPatientPaid_16", "0");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.count("InpatientHdr"), 1);
    QCOMPARE(y.value("SELECT WardCode || TotalPatientPaid FROM InpatientHdr"), QString("W2150.0"));
    QCOMPARE(y.count("InpatientChargesDtl"), 17);

    // Deleted: no longer listed.
    pickFirstRow(script);
    press(w, 4);
    // The delete command asks for confirmation, which is answered Yes here.
    script.message(kResultYes);
    press(w, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Deleting only marks the header as deleted, and the window is then cleared.
    QCOMPARE(y.value("SELECT Deleted FROM InpatientHdr"), QString("1"));
    QCOMPARE(text(w, "editTrNo"), QString());
}

void FrmInpatientTest::editionPresets_data() {
    visittest::addHeaderPresetRows();
}

void FrmInpatientTest::editionPresets() {
    QFETCH(QString, edition);
    AdmissionYear y(edition);
    FrmInpatient* w = open();
    QVERIFY(w);
    visittest::checkHeaderPresets(w, {"editHospitalNo", "editAdmitNo"});
    // A failing QCOMPARE inside the helper returns only from the helper, so the test checks for
    // the failure and stops itself.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(w->tabs()->currentIndex(), 0);
    // Only the main edition goes on to type the network hospital.
    if (edition != kEditionMain) return;
    visittest::checkNetworkHospitalTyped(w);
}

void FrmInpatientTest::agencyCorrectsAStoredAdmission() {
    AdmissionYear y(kEditionAgency);
    admissions::AdmissionRecord r;
    r.key = {0, kMain, kSub, kCard2};
    r.sex = "2";
    r.hn = "H";
    r.an = "A";
    r.birthDate = QDate(1990, 1, 2);
    r.admitDate = QDate(2024, 3, 10);
    r.outDate = QDate(2024, 3, 11);
    r.numberOfDays = 2;
    r.roomDays = 2;
    r.doctorCode = "D1";
    r.wardCode = "W2";
    r.statusCode = "2";
    r.typeCode = "4";
    r.transferTo = "110000003T";
    r.mainDiagnosis = "T14";
    // Record amounts are kept in hundredths: 10000 is shown as 100.00.
    r.charges[0].social = 10000;
    r.totalSocial = r.grandTotal = 10000;
    state().ThisSubHospitalCode = kSub;
    // The record is stored straight through SaveAdmission before the window opens, so the agency
    // starts from an admission that is already saved.
    QCOMPARE(admissions::SaveAdmission(r), admissions::SaveOutcome::Saved);
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    pickFirstRow(script);
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(text(w, "editTrNo"), QString("1"));
    QVERIFY(w->findChild<QRadioButton*>("optSex_2")->isChecked());
    QVERIFY(!w->findChild<QRadioButton*>("optSex_2")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), box(w, "editBirthDate"));
    // A transfer discharge shows its hospital, open to change; T14 asks for a cause.
    QCOMPARE(text(w, "editTransferToHospitalName"), QString("รพ.ระดับสูง"));
    QVERIFY(!box(w, "editTransferToHospitalCode")->isReadOnly());
    QVERIFY(w->causeRequired());
    // The stored 100.00 plus 50 in row 3 gives the 150.00 social total.
    type(w, "editSocialPaid_3", "50");
    type(w, "editWardCode", "W1");
    QCOMPARE(text(w, "editTotalSocialPaid"), QString("150.00"));
    QVERIFY(w->isDirty());
    // Refused without the cause; saved with it, under the same number.
    script.message(kResultOk);
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText,
             QString("Incomplete Field.  Please complete before proceeding."));
    QCOMPARE(QApplication::focusWidget(), box(w, "editExtCauseCode"));
    QCOMPARE(y.value("SELECT printf('%.2f', TotalSocialPaid) FROM InpatientHdr"),
             QString("100.00"));
    type(w, "editExtCauseCode", "W01");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The resave keeps transaction number 1 and the transfer hospital, and records the current
    // user.
    QCOMPARE(y.value("SELECT TransactionNumber || '|' || printf('%.2f', TotalSocialPaid) || '|' || "
                     "WardCode || "
                     "'|' || TRANSF_NO || '|' || UserRecord FROM InpatientHdr"),
             QString("1|150.00|W1|110000003T|CLERK"));
    QCOMPARE(y.value("SELECT CauseCode FROM InpatientDiagnosisDtl"), QString("W01"));
}

void FrmInpatientTest::headerRules() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    // An unknown card empties card, name and birth date, silently.
    type(w, "editCardNo", "12345 67890123");
    QCOMPARE(box(w, "editCardNo")->text(), QString());
    type(w, "editCardNo", kCard2);
    QCOMPARE(text(w, "editInpatientName"), QString("นาง สมหญิง"));
    QVERIFY(w->findChild<QRadioButton*>("optSex_1")->isEnabled());
    QVERIFY(!w->findChild<QRadioButton*>("optSex_1")->isChecked());
    // Age 15 within the year: born 2009 passes, 2010 does not.
    type(w, "editBirthDate", "01/01/2010");
    QCOMPARE(box(w, "editBirthDate")->text(), QString());
    type(w, "editBirthDate", "31/12/2009");
    QCOMPARE(box(w, "editBirthDate")->text(), QString("31/12/2009"));

    // The stay: both days counted; 180 days pass, 181 warn.
    type(w, "editAdmitDate", "01/01/2024");
    type(w, "editOutDate", "03/01/2024");
    QCOMPARE(text(w, "editNumberOfDays"), QString("3"));
    type(w, "editAdmitDate", "03/01/2024");
    QCOMPARE(text(w, "editNumberOfDays"), QString("1"));
    type(w, "editOutDate", "");
    // From 5 July to 31 December counted inclusively is 27 + 31 + 30 + 31 + 30 + 31 = 180 days.
    // Admitting one day earlier makes 181 and raises the warning.
    type(w, "editAdmitDate", "05/07/2024");
    type(w, "editOutDate", "31/12/2024");
    QCOMPARE(text(w, "editNumberOfDays"), QString("180"));
    script.box("Ok");
    type(w, "editAdmitDate", "04/07/2024");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ระยะเวลาการรักษารวม : 181  วัน"));
    QCOMPARE(script.last().caption, QString("ZRN"));
    // An out date the day before the admission: no warning, the date emptied.
    type(w, "editOutDate", "03/07/2024");
    QCOMPARE(box(w, "editOutDate")->text(), QString());
    QCOMPARE(text(w, "editNumberOfDays"), QString());
    // An out date of another year is refused with its message; an earlier admit date stays.
    script.box("Ok");
    type(w, "editOutDate", "31/12/2023");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("วันที่ออกจากโรงพยาบาลต้องอยู่ในปีที่ให้บริการ 2567"));
    QCOMPARE(box(w, "editOutDate")->text(), QString());
    // An admit date in the previous year is kept: 20 December 2023 to 5 January 2024 is 12 + 5 =
    // 17 days.
    type(w, "editAdmitDate", "20/12/2023");
    type(w, "editOutDate", "05/01/2024");
    QCOMPARE(text(w, "editNumberOfDays"), QString("17"));

    // Transfer discharges open the transfer hospital; any other closes and empties it.
    QVERIFY(box(w, "editTransferToHospitalCode")->isReadOnly());
    type(w, "editDistributionTypeCode", "4");
    QVERIFY(!box(w, "editTransferToHospitalCode")->isReadOnly());
    QVERIFY(w->findChild<QLabel*>("LabelTransferToHospitalCode")->styleSheet().contains("#0000c0"));
    // A lower-case transfer code is accepted, and its hospital type is shown.
    type(w, "editTransferToHospitalCode", "110000003t");
    QCOMPARE(text(w, "editTransferToHospitalType"), QString("SUPRA"));
    type(w, "editDistributionTypeCode", "1");
    QVERIFY(box(w, "editTransferToHospitalCode")->isReadOnly());
    QCOMPARE(box(w, "editTransferToHospitalCode")->text(), QString());
    QCOMPARE(text(w, "editTransferToHospitalName"), QString());
    // An unknown distribution type is emptied.
    type(w, "editDistributionTypeCode", "x");
    QCOMPARE(box(w, "editDistributionTypeCode")->text(), QString());

    // Codes: lower case is raised; causes are V to Y except Y83.0; no cause is a diagnosis.
    type(w, "editMainDiagnosisCode", "t14");
    QCOMPARE(box(w, "editMainDiagnosisCode")->text(), QString("T14"));
    QVERIFY(w->causeRequired());
    type(w, "editMainDiagnosisCode", "w01");
    QCOMPARE(box(w, "editMainDiagnosisCode")->text(), QString());
    QVERIFY(!w->causeRequired());
    type(w, "editExtCauseCode", "Y83.0");
    QCOMPARE(box(w, "editExtCauseCode")->text(), QString());
    type(w, "editExtCauseCode", "x59");
    QCOMPARE(text(w, "editCauseDescription"), QString("Exposure"));
    // A ward code made of SQL text is refused as unknown, and the Ward table still counts its two
    // rows.
    type(w, "editWardCode", "'; DROP TABLE Ward; --");
    QCOMPARE(box(w, "editWardCode")->text(), QString());
    QCOMPARE(y.count("Ward"), 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void FrmInpatientTest::feePage() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    FeeGrid* fees = w->feeGrid();
    // Caption labels start with a space. Row 16 has only the patient column, so its cells 0, 2 and
    // 3 don't exist.
    QCOMPARE(fees->captionLabel(13)->text(), QString(" ค่าห้องผู้ป่วยหนัก (ICU)"));
    QVERIFY(!fees->cell(16, 0) && !fees->cell(16, 2) && !fees->cell(16, 3));
    // The amount per day is the row's amounts over its days.
    type(w, "editSocialPaid_13", "1000");
    type(w, "editPatientPaid_13", "500");
    // (1000 + 500) / 3 gives 500.00. With 0 days the per-day amount shows 0.00 rather than a
    // division by zero.
    type(w, "editNumberOfPatient", "3");
    QCOMPARE(text(w, "editPatientService"), QString("500.00"));
    type(w, "editNumberOfPatient", "0");
    QCOMPARE(text(w, "editPatientService"), QString("0.00"));
    type(w, "editOtherPaid_14", "100");
    // 100 / 3 is rounded to 33.33. A day count that isn't a number shows as 0.
    type(w, "editNumberOfRoom", "3");
    QCOMPARE(text(w, "editRoomService"), QString("33.33"));
    type(w, "editNumberOfRoom", "abc");
    QCOMPARE(text(w, "editNumberOfRoom"), QString("0"));
    // Amounts are formatted; letters are nothing; a negative amount warns and stays.
    type(w, "editInsurancePaid_2", "1234.567");
    QCOMPARE(fees->amountText(2, 2), QString("1,234.57"));
    type(w, "editInsurancePaid_3", "abc");
    QCOMPARE(fees->amountText(3, 2), QString("0.00"));
    script.box("Ok");
    type(w, "editPatientPaid_16", "-50");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("จำนวนเงิน :  -50.00  บาท"));
    QCOMPARE(script.last().icon, QString("information"));
    // The -50 is kept: row 13's 500 minus 50 gives the 450.00 patient total.
    QCOMPARE(text(w, "editTotalPatientPaid"), QString("450.00"));
    // The social total is noticed above 1,000,000.00 only.
    type(w, "editSocialPaid_13", "0");
    // A social total of exactly 1,000,000.00 raises nothing; one hundredth more raises the notice.
    type(w, "editSocialPaid_0", "1000000");
    QCOMPARE(text(w, "editTotalSocialPaid"), QString("1,000,000.00"));
    script.box("Ok");
    type(w, "editSocialPaid_1", "0.01");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ค่าใช้จ่ายประกันสังคม รวม : 1,000,000.01  บาท"));
}

// Fee cells clicked into before typing take the amounts typed, not the typed
// digits in front of their 0.00.
void FrmInpatientTest::clickedFeeCellStoresTheAmountTyped() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    typeAdmission(w);
    // Clicking tab 3 opens the fee page. The click at x = 2 puts the caret in front of the 0.00
    // already shown, which is where the typed 40 would land.
    QTabBar* bar = w->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    QCOMPARE(w->tabs()->currentIndex(), 3);
    QLineEdit* cell = box(w, "editOtherPaid_1");
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(2, cell->height() / 2));
    QCOMPARE(QApplication::focusWidget(), cell);
    QTest::keyClicks(cell, "40");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.value("SELECT group_concat(MedicalServiceFeeCode || ':' || OthersPaid) FROM "
                     "InpatientChargesDtl WHERE OthersPaid > 0"),
             QString("2:40.0"));
    // The shared admission's 1,500 plus 40 in fee code 2 (row 1) gives the 1540 grand total.
    QCOMPARE(y.value("SELECT GrandTotal FROM InpatientHdr"), QString("1540"));
}

void FrmInpatientTest::storedStayIsOfferedAndReplacesTheScreen() {
    AdmissionYear y;
    admissions::AdmissionRecord r;
    // A stay at another network hospital, with the same card and dates the test types below.
    r.key = {0, kMain, kOtherSub, kCard};
    r.sex = "1";
    r.hn = "H9";
    r.an = "A9";
    r.admitDate = QDate(2024, 3, 10);
    r.outDate = QDate(2024, 3, 14);
    r.numberOfDays = 5;
    r.mainDiagnosis = "A09";
    // 7000 hundredths shows as 70.00 in row 2's patient column.
    r.charges[2].patient = 7000;
    // Saved before the window opens, so the stay is there to be found once the out date completes
    // the dates.
    QCOMPARE(admissions::SaveAdmission(r), admissions::SaveOutcome::Saved);
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    type(w, "editCardNo", kCard);
    type(w, "editAdmitDate", "10/03/2024");
    type(w, "editSocialPaid_5", "77");
    // Another hospital's stay of the same person and days: declined, the date is emptied.
    script.box("No");
    type(w, "editOutDate", "14/03/2024");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("Load Data?"));
    QCOMPARE(script.last().text, QString("งานนี้ได้ถูกบันทึกไว้ก่อนหน้าแล้ว คุณต้องการเปิดหรือไม่ ?"));
    QCOMPARE(box(w, "editOutDate")->text(), QString());
    QCOMPARE(text(w, "editNumberOfDays"), QString());
    // Accepted: the stored stay replaces everything typed.
    script.box("Yes");
    type(w, "editOutDate", "14/03/2024");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(text(w, "editTrNo"), QString("1"));
    // Loading replaces even the network hospital, and the 77 typed in row 5 is gone.
    QCOMPARE(box(w, "editNetworkHospitalCode")->text(), kOtherSub);
    QCOMPARE(w->feeGrid()->amountText(5, 0), QString("0.00"));
    QCOMPARE(w->feeGrid()->amountText(2, 1), QString("70.00"));
    QCOMPARE(box(w, "editHospitalNo")->text(), QString("H9"));
    QVERIFY(!w->isDirty());
    // Leaving a loaded stay's dates unchanged asks nothing; a deleted stay is no duplicate.
    type(w, "editOutDate", "14/03/2024");
    // The stay is marked deleted straight in the table, and command 3 starts a new entry before
    // the same dates are typed again.
    exec(DataConnection(), "UPDATE InpatientHdr SET Deleted = 1");
    press(w, 3);
    type(w, "editCardNo", kCard);
    type(w, "editAdmitDate", "10/03/2024");
    type(w, "editOutDate", "14/03/2024");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(text(w, "editTrNo"), QString());
    QCOMPARE(text(w, "editNumberOfDays"), QString("5"));
}

void FrmInpatientTest::saveRefusalsFocusTheirField() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    typeAdmission(w);
    // A surgery date with no out date is refused with its message, the cell keeps the focus.
    type(w, "editOutDate", "");
    script.box("Ok");
    type(w, "editSurgeryDate_1", "13/03/2024");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("วันผ่าตัดต้องอยู่ระหว่างวันเข้าและออกโรงพยาบาล"));
    QCOMPARE(w->surgeryGrid()->cell(1, 2), QString());
    QCOMPARE(QApplication::focusWidget(), box(w, "editSurgeryDate_1"));
    type(w, "editOutDate", "14/03/2024");
    // The surgery row without its date is refused, on its page.
    script.message(kResultOk);
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(QApplication::focusWidget(), box(w, "editSurgeryDate_1"));
    QCOMPARE(w->tabs()->currentIndex(), 2);
    type(w, "editSurgeryDate_1", "14/03/2024");
    // ICU days beyond the stay.
    type(w, "editNumberOfPatient", "4");
    script.message(kResultOk);
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().thaiText, QString("จำนวนวันนอนรวม มากกว่าที่ทำการรักษา"));
    QCOMPARE(QApplication::focusWidget(), box(w, "editNumberOfRoom"));
    // Nothing is written while a refusal stands.
    QCOMPARE(y.count("InpatientHdr"), 0);
    type(w, "editNumberOfPatient", "3");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.count("InpatientHdr"), 1);
}

void FrmInpatientTest::admissionTypedAfterASaveIsAskedAbout() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    typeAdmission(w);
    // After the save the window is empty. Typing a card makes it dirty again, so command 3 asks to
    // save first, and Cancel keeps the typed card.
    press(w, 2);
    type(w, "editCardNo", kCard2);
    script.message(kResultCancel);
    press(w, 3);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, QString("Do you wish to SAVE before continuing?"));
    QCOMPARE(box(w, "editCardNo")->text(), kCard2);
}

void FrmInpatientTest::gridCommandsAndPages() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    RowGrid* g = w->diagnosisGrid();
    type(w, "editDiagnosisCode_0", "J00");
    type(w, "editDiagnosisCode_1", "E11");
    // The two filled rows plus a trailing blank row.
    QCOMPARE(g->rowCount(), 3);
    type(w, "editDiagnosisCode_0", "J00");  // the pointer on the first row
    // InsertRow adds a blank row at the pointer and focuses it, so the old row 0 moves down to row
    // 1.
    w->InsertRow(0);
    QCOMPARE(g->rowCount(), 4);
    QCOMPARE(g->cell(0, 0), QString());
    QCOMPARE(g->cell(1, 0), QString("J00"));
    QCOMPARE(QApplication::focusWidget(), box(w, "editDiagnosisCode_0"));
    // Dirty is cleared first, so the assertion shows that DeleteRow itself set it.
    w->setDirty(false);
    w->DeleteRow(0);
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->cell(0, 0), QString("J00"));
    QVERIFY(w->isDirty());
    w->InsertRow(0);
    w->InsertRow(0);  // on a blank row nothing is inserted
    QCOMPARE(g->rowCount(), 4);
    // A fifth row scrolls the grid.
    type(w, "editDiagnosisCode_0", "A09");
    type(w, "editDiagnosisCode_3", "T14");
    // Five rows with four shown give a scroll range of 0 to 1, and the grid scrolls so that the
    // new last row is visible.
    w->AddRow(0);
    QCOMPARE(g->rowCount(), 5);
    QCOMPARE(g->scrollBar()->maximum(), 1);
    QCOMPARE(g->topRow(), 1);

    // Tab from the physician stops on its "..." button, the next Tab opens the
    // diagnosis page; Shift+Tab returns.
    emit w->tabs()->tabBarClicked(0);
    box(w, "editPhysicianPatientCode")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->findChild<QWidget*>("btnPhysicianPatientList"));
    QCOMPARE(w->tabs()->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(w->tabs()->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), box(w, "editMainDiagnosisCode"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), box(w, "editPhysicianPatientCode"));
    // Clicking the fee page focuses the Social cell of row 1.
    emit w->tabs()->tabBarClicked(3);
    QCOMPARE(QApplication::focusWidget(), box(w, "editSocialPaid_0"));
}

// A row deleted while the grid shows its last rows scrolls it back by one, so
// that it never shows a line past its rows nor stands beyond its bar.
void FrmInpatientTest::deletingInAGridScrolledToItsEndKeepsItInRange() {
    AdmissionYear y;
    FrmInpatient* w = open();
    QVERIFY(w);
    RowGrid* g = w->diagnosisGrid();
    // Six codes load as six rows plus a blank one, 7 in all.
    g->LoadRows({{"A00"}, {"A01"}, {"A02"}, {"A03"}, {"A04"}, {"A05"}});
    QCOMPARE(g->rowCount(), 7);
    // With top row 3, the four visible lines show rows 3 to 6.
    g->SetTopRow(3);
    g->PaintRows(0, g->visibleRows() - 1);
    g->MoveRowPointer(0);
    // Once row 0 is gone, rows 0 to 5 remain. A top of 3 would show a line past the end, so the
    // top drops to 2 and the bar follows. Box 0 then shows A02 and box 3 shows the blank row 5.
    w->DeleteRow(0);
    QCOMPARE(g->rowCount(), 6);
    QCOMPARE(g->cell(3, 0), QString("A04"));
    QCOMPARE(g->topRow(), 2);
    QCOMPARE(g->scrollBar()->value(), 2);
    QCOMPARE(box(w, "editDiagnosisCode_3")->text(), QString());
    QCOMPARE(box(w, "editDiagnosisCode_0")->text(), QString("A02"));
}

void FrmInpatientTest::captionsAreShownWhole_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("Thai") << 1;
    QTest::newRow("English") << 0;
}

// The captions of the transfer's hospital type, the diagnosis type, the
// surgeon's code and the day rows' words fit their places.
void FrmInpatientTest::captionsAreShownWhole() {
    QFETCH(int, language);
    AdmissionYear y;
    // The language flag is changed only around opening and set back to 1, so the tests that follow
    // see the other language's captions.
    state().LanguageFlag = language;
    FrmInpatient* w = open();
    state().LanguageFlag = 1;
    QVERIFY(w);
    for (const char* name : {"LabelTransferToHoapitalType", "LabelDiagnosisType",
                             "LabelPhysicianCode", "LabelDays0_1", "LabelDays1_1"}) {
        auto* label = w->findChild<QLabel*>(name);
        QVERIFY2(label, name);
        const QRect room = label->contentsRect();
        const QFontMetrics metrics = label->fontMetrics();
        // A wrapping label passes when each word fits the width and the wrapped text fits the
        // height; any other label must fit its whole text on one line.
        if (label->wordWrap()) {
            for (const QString& word : label->text().split(' ', Qt::SkipEmptyParts))
                QVERIFY2(metrics.horizontalAdvance(word) <= room.width(), name);
            QVERIFY2(label->heightForWidth(room.width()) <= room.height(), name);
        } else {
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= room.width(), name);
        }
    }
}

QTEST_MAIN(FrmInpatientTest)
#include "tst_frminpatient.moc"
