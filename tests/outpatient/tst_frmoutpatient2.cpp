/*
 * Tests the outpatient visit window FrmOutpatient2 over a VisitYear fixture. Each test builds a
 * year, opens the window by key and types into named boxes with typeAndLeave, so each field's
 * check on leaving runs. It then presses toolbar buttons by index: 2 saves, 3 asks to save when
 * the screen is dirty, 4 loads through a picked list row and 5 deletes after a Yes. A PromptScript
 * queues each expected box with its answer, and script.finished() proves each was shown and no
 * other. Stored rows are read back through the fixture's value and count queries.
 */
#include "app/windowregistration.h"
#include "core/dispatch/dispatcher.h"
#include "core/grids/feegrid.h"
#include "core/grids/rowgrid.h"
#include "core/ui/msgbox.h"
#include "core/ui/windowhelpers.h"
#include "headerpresets.h"
#include "outpatient/visits/frmoutpatient2.h"
#include "support/entrytyping.h"
#include "support/promptscript.h"
#include "visityear.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

using namespace vx;
using namespace visittest;

namespace {

// Short names for the support helpers, so the tests read as lists of named fields.
const auto box = &vxtest::findBox;
const auto label = &vxtest::shownText;
const auto type = &vxtest::typeAndLeave;
const auto pickFirstRow = &vxtest::pickFirstRow;
using admintest::press;

// The key defaults to FormOutpatient2; FormSterilize opens the same class in sterilization mode.
FrmOutpatient2* open(const QString& key = "FormOutpatient2") {
    return admintest::openWindow<FrmOutpatient2>(key);
}

// The visit of the network clerk's road, typed field by field.
void typeVisit(FrmOutpatient2* w, const QString& hour = "10", const QString& minute = "00") {
    type(w, "editCardNo", kCard);
    // The quote and the Thai text must come back from the save unchanged.
    type(w, "editHospitalNo", "HN'ไทย");
    // The admit date is typed in the Buddhist year 2567 and stored as 2024-03-14.
    type(w, "editAdmitDate", "14/03/2567");
    type(w, "editHour", hour);
    type(w, "editMin", minute);
    type(w, "editDiagnosisCode_0", "j00");
    type(w, "editDoctorCode_0", "D1");
    type(w, "editDiagnosisCode_1", "S52.5");
    type(w, "editExtCauseCode_1", "W01");
    type(w, "editDoctorCode_1", "D2");
    type(w, "editDiagnosisCode_2", "E11");
    type(w, "editDoctorCode_2", "D1");
    // Emptying row 1 leaves it out of the save. The first save keeps the numbers 0J00,2E11, and a
    // reload then compacts them.
    type(w, "editDiagnosisCode_1", "");  // the middle row emptied: rows 0 and 2 stay
    type(w, "editSurgeryCode_0", "99.99");
    type(w, "editPhysicianCode_0", "D2");
    // The amount is rounded to 1,234.57. With 20 patient paid and 1 other paid, the net is 1234.57
    // + 20 + 1 = 1,255.57.
    type(w, "editSocialPaid_0", "1,234.567");
    // Fee rows map to codes as row plus one: rows 0, 2 and 17 are stored as charge codes 1, 3 and
    // 18.
    type(w, "editPatientPaid_2", "20");
    type(w, "editOtherPaid_17", "1");
}

}  // namespace

class FrmOutpatient2Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void init() { InitMessages(); }
    void networkClerksRoad();
    void editionPresets_data();
    void editionPresets();
    void agencyCorrectsAStoredVisit();
    void fieldRules();
    void timeEmptiedByItsMessageIsRefusedAtSave();
    void incompleteRowIsScrolledIntoView();
    void duplicateLoadReplacesTheWholeScreen();
    void visitTypedAfterASaveIsAskedAbout();
    void sterilizationModeAndCaptions();
};

void FrmOutpatient2Test::networkClerksRoad() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    QCOMPARE(box(w, "editMainHospitalCode")->text(), kMain);
    QCOMPARE(box(w, "editNetworkHospitalCode")->text(), kSub);
    // The network hospital comes from the fixture and cannot be edited.
    QVERIFY(!box(w, "editNetworkHospitalCode")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), box(w, "editCardNo"));

    vxtest::PromptScript script;
    script.box("Ok");  // the chronic-disease hint of E11
    typeVisit(w);
    // A known card fills the name and fixes the sex, which then cannot be changed.
    QCOMPARE(label(w, "editOutpatientName"), QString("นาย สมชาย ใจดี"));
    QVERIFY(w->findChild<QRadioButton*>("optSex_1")->isChecked());
    QVERIFY(!w->findChild<QRadioButton*>("optSex_1")->isEnabled());
    QCOMPARE(label(w, "editNumOfService"), QString("1"));
    QCOMPARE(w->diagnosisGrid()->cell(0, 0), QString("J00"));
    QCOMPARE(label(w, "editTotalSocialPaid"), QString("1,234.57"));
    QCOMPARE(label(w, "editNet"), QString("1,255.57"));
    QCOMPARE(box(w, "editSurgeryDate_0")->text(), box(w, "editAdmitDate")->text());
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.value("SELECT TransactionNumber || '|' || HN || '|' || AdmitDate || '|' || "
                     "Status || '|' || Name || '|' || TotalSocialPaid FROM OutpatientHdr2"),
             QString("1|HN'ไทย|2024-03-14 10:00:00|0|นาย สมชาย ใจดี|1234.57"));
    QCOMPARE(y.value("SELECT group_concat(DiagnosisNumber || DiagnosisCode) FROM "
                     "OutpatientDiagnosisDtl2"),
             QString("0J00,2E11"));
    QCOMPARE(y.count("OutpatientSurgeryDtl2"), 1);
    QCOMPARE(y.value("SELECT group_concat(c) FROM (SELECT MedicalServiceFeeCode c FROM "
                     "OutpatientChargesDtl2 ORDER BY 0 + c)"),
             QString("1,3,18"));
    // After a save the screen is empty, clean and back on the card box.
    QVERIFY(!w->isDirty());
    QCOMPARE(box(w, "editCardNo")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), box(w, "editCardNo"));

    // Listed, loaded, corrected, saved again.
    pickFirstRow(script);
    // pickFirstRow answers the list with its first row, so button 4 loads visit 1 and locks the
    // card.
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(label(w, "editTrNo"), QString("1"));
    QCOMPARE(box(w, "editCardNo")->text(), kCard);
    QVERIFY(!box(w, "editCardNo")->isEnabled());
    // The loaded diagnoses are compacted, with E11 now at row 1; the grid shows three rows.
    QCOMPARE(w->diagnosisGrid()->cell(1, 0), QString("E11"));
    QCOMPARE(w->diagnosisGrid()->rowCount(), 3);
    QCOMPARE(box(w, "editHour")->text(), QString("10"));
    QCOMPARE(w->feeGrid()->amountText(2, 1), QString("20.00"));
    QVERIFY(!w->isDirty());
    // Setting patient paid to 0 drops fee code 3. The header then reads "HN20.0", which is HN2
    // followed by the total 0.0.
    type(w, "editPatientPaid_2", "0");
    type(w, "editHospitalNo", "HN2");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.count("OutpatientHdr2"), 1);
    QCOMPARE(y.value("SELECT HN || TotalPatientPaid FROM OutpatientHdr2"), QString("HN20.0"));
    QCOMPARE(y.value("SELECT group_concat(DiagnosisNumber || DiagnosisCode) FROM "
                     "OutpatientDiagnosisDtl2"),
             QString("0J00,1E11"));
    QCOMPARE(y.value("SELECT group_concat(c) FROM (SELECT MedicalServiceFeeCode c FROM "
                     "OutpatientChargesDtl2 ORDER BY 0 + c)"),
             QString("1,18"));

    // Deleted.
    pickFirstRow(script);
    press(w, 4);
    // The delete is confirmed with Yes. The row is kept with Deleted set to 1, and the screen is
    // cleared.
    script.message(kResultYes);
    press(w, 5);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.value("SELECT Deleted FROM OutpatientHdr2"), QString("1"));
    QCOMPARE(label(w, "editTrNo"), QString());
}

void FrmOutpatient2Test::editionPresets_data() {
    addHeaderPresetRows();
}

void FrmOutpatient2Test::editionPresets() {
    QFETCH(QString, edition);
    VisitYear y(edition);
    FrmOutpatient2* w = open();
    QVERIFY(w);
    checkHeaderPresets(w, {});
    // The typed network hospital is checked only for the main edition, and only if the presets
    // passed.
    if (QTest::currentTestFailed() || edition != kEditionMain) return;
    checkNetworkHospitalTyped(w);
}

void FrmOutpatient2Test::agencyCorrectsAStoredVisit() {
    VisitYear y(kEditionAgency);
    // The stored visit 7 is marked Exported, with one diagnosis and a charge of 100 on fee code 1.
    exec(DataConnection(),
         "INSERT INTO OutpatientHdr2 (TransactionNumber, MainHospitalCode, SubHospitalCode, "
         "IDCardNumber, NumOfService, HN, Sex, Status, BirthDate, AdmitDate, TotalSocialPaid, "
         "GrandTotal, Deleted, Exported) VALUES (7, ?, ?, ?, 1, 'H', '2', '0', '1990-01-02', "
         "'2024-03-14 08:05:00', 100, 100, 0, 1)",
         {kMain, kSub, kCard2});
    exec(DataConnection(),
         "INSERT INTO OutpatientDiagnosisDtl2 VALUES (7, ?, ?, ?, 0, 'J00', NULL, 'D1')",
         {kMain, kSub, kCard2});
    exec(DataConnection(), "INSERT INTO OutpatientChargesDtl2 VALUES (7, ?, ?, ?, '1', 100, 0, 0)",
         {kMain, kSub, kCard2});
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    pickFirstRow(script);
    press(w, 4);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The agency edition shows the loaded date as 14/03/2024, the minute zero-padded as 05, and
    // puts the focus on the birth date.
    QCOMPARE(box(w, "editAdmitDate")->text(), QString("14/03/2024"));
    QCOMPARE(box(w, "editMin")->text(), QString("05"));
    QVERIFY(w->findChild<QRadioButton*>("optSex_2")->isChecked());
    QCOMPARE(QApplication::focusWidget(), box(w, "editBirthDate"));
    // Row 3 adds fee code 4. Saving totals 100 + 50 = 150, resets Exported to 0, records the user
    // and keeps transaction number 7.
    type(w, "editSocialPaid_3", "50");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.value("SELECT TotalSocialPaid || '|' || Exported || '|' || UserRecord FROM "
                     "OutpatientHdr2"),
             QString("150.0|0|CLERK"));
    QCOMPARE(y.value("SELECT group_concat(c) FROM (SELECT MedicalServiceFeeCode c FROM "
                     "OutpatientChargesDtl2 ORDER BY 0 + c)"),
             QString("1,4"));
    QCOMPARE(y.value("SELECT TransactionNumber FROM OutpatientHdr2"), QString("7"));
}

void FrmOutpatient2Test::fieldRules() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    // An unknown card empties card, name and birth date, silently.
    type(w, "editCardNo", "12345 67890123");
    QCOMPARE(box(w, "editCardNo")->text(), QString());
    type(w, "editCardNo", kCard2);
    QCOMPARE(label(w, "editOutpatientName"), QString("นาง สมหญิง"));
    QVERIFY(w->findChild<QRadioButton*>("optSex_1")->isEnabled());
    // Age 15 within the year: born 2009 passes, 2010 does not.
    type(w, "editBirthDate", "01/01/2010");
    QCOMPARE(box(w, "editBirthDate")->text(), QString());
    type(w, "editBirthDate", "31/12/2009");
    QCOMPARE(box(w, "editBirthDate")->text(), QString("31/12/2009"));
    // An admit date of another year is refused with its message.
    script.box("Ok");
    type(w, "editAdmitDate", "01/01/2566");
    QCOMPARE(script.last().text, QString("วันที่เข้าโรงพยาบาลต้องอยู่ในปีที่ให้บริการ 2567"));
    QCOMPARE(box(w, "editAdmitDate")->text(), QString());
    // Hour 25: the time message, the hour emptied and focused again.
    script.box("Ok");
    type(w, "editHour", "25");
    QCOMPARE(script.last().caption, QString("Time"));
    QCOMPARE(box(w, "editHour")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), box(w, "editHour"));
    type(w, "editHour", "7");
    // A one-digit hour is padded to two digits.
    QCOMPARE(box(w, "editHour")->text(), QString("07"));
    // Codes: external causes are no diagnoses, locked codes are refused, causes are V to Y
    // except Y83.0.
    type(w, "editDiagnosisCode_0", "W01");
    QCOMPARE(w->diagnosisGrid()->cell(0, 0), QString());
    type(w, "editDiagnosisCode_0", "K35");
    QCOMPARE(w->diagnosisGrid()->cell(0, 0), QString());
    type(w, "editDiagnosisCode_0", "s52.5");
    // Column 1 of the diagnosis grid holds the code's description.
    QCOMPARE(w->diagnosisGrid()->cell(0, 1), QString("Fracture"));
    type(w, "editExtCauseCode_0", "Y83.0");
    QCOMPARE(w->diagnosisGrid()->cell(0, 2), QString());
    type(w, "editExtCauseCode_0", "x59");
    QCOMPARE(w->diagnosisGrid()->cell(0, 2), QString("X59"));
    type(w, "editDoctorCode_0", "D9");
    // D9 is refused silently and emptied.
    QCOMPARE(box(w, "editDoctorCode_0")->text(), QString());
    type(w, "editSurgeryCode_0", "11.11");
    QCOMPARE(w->surgeryGrid()->cell(0, 0), QString());
    // Only the two boxes queued above were shown; every other refusal here was silent.
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void FrmOutpatient2Test::timeEmptiedByItsMessageIsRefusedAtSave() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    script.box("Ok");  // chronic hint
    typeVisit(w);
    script.box("Ok");
    // Minute 60 raises a box and the minute is emptied.
    type(w, "editMin", "60");
    QCOMPARE(box(w, "editMin")->text(), QString());
    // Left again without typing: it stays empty and the save refuses it.
    box(w, "editMin")->setFocus();
    w->newButton()->setFocus();
    QCOMPARE(box(w, "editMin")->text(), QString());
    script.message(kResultOk);
    // The save shows the incomplete-field message, moves focus to the minute and stores nothing.
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText,
             QString("Incomplete Field.  Please complete before proceeding."));
    QCOMPARE(QApplication::focusWidget(), box(w, "editMin"));
    QCOMPARE(y.count("OutpatientHdr2"), 0);
}

void FrmOutpatient2Test::incompleteRowIsScrolledIntoView() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    script.box("Ok");
    typeVisit(w);
    QList<QStringList> rows;
    // Six rows are loaded; row 4 alone lacks a doctor (column 3).
    for (int i = 0; i < 6; ++i) rows.append({"J00", "หวัด", "", i == 4 ? "" : "D1", ""});
    w->diagnosisGrid()->LoadRows(rows);
    script.message(kResultOk);
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    RowGrid* g = w->diagnosisGrid();
    // The grid scrolls until row 4 is in view, so top row plus pointer row is 4, and focus sits on
    // that row's doctor box.
    QCOMPARE(g->topRow() + g->pointerRow(), 4);
    QCOMPARE(QApplication::focusWidget(), g->box(3, g->pointerRow()));
    QCOMPARE(y.count("OutpatientHdr2"), 0);
}

void FrmOutpatient2Test::duplicateLoadReplacesTheWholeScreen() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    script.box("Ok");
    typeVisit(w);
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(y.count("OutpatientHdr2"), 1);

    // The same person at 10:30: the repeat-visit rule empties the minute.
    type(w, "editCardNo", kCard);
    type(w, "editAdmitDate", "14/03/2567");
    type(w, "editHour", "10");
    script.box("Ok");
    // 10:30 is within 30 minutes of the stored 10:00, so it is refused. 10:31 is accepted.
    type(w, "editMin", "30");
    QCOMPARE(script.last().text, QString("ผู้ป่วยคนเดิมไม่สามารถใช้บริการซ้ำได้ภายใน 30 นาที"));
    QCOMPARE(box(w, "editMin")->text(), QString());
    type(w, "editMin", "31");
    QCOMPARE(box(w, "editMin")->text(), QString("31"));

    // The very same time: the stored visit is offered and replaces everything typed.
    type(w, "editSocialPaid_5", "77");
    script.box("Yes");
    // An exact 10:00 matches the stored visit and the "Load ?" box is answered Yes. The stored
    // visit replaces the screen: the typed 77 in row 5 is back to 0.00, and row 2 shows the stored
    // 20.00.
    type(w, "editMin", "00");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().caption, QString("Load ?"));
    QCOMPARE(label(w, "editTrNo"), QString("1"));
    QCOMPARE(w->feeGrid()->amountText(5, 0), QString("0.00"));
    QCOMPARE(w->feeGrid()->amountText(2, 1), QString("20.00"));
    QCOMPARE(w->diagnosisGrid()->cell(1, 0), QString("E11"));
    QVERIFY(!w->isDirty());
}

void FrmOutpatient2Test::visitTypedAfterASaveIsAskedAbout() {
    VisitYear y;
    FrmOutpatient2* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    script.box("Ok");
    typeVisit(w);
    press(w, 2);
    // The card typed after the save makes the screen dirty, so button 3 asks to save first; Cancel
    // keeps the typed card.
    type(w, "editCardNo", kCard2);
    script.message(kResultCancel);
    press(w, 3);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().englishText, QString("Do you wish to SAVE before continuing?"));
    QCOMPARE(box(w, "editCardNo")->text(), kCard2);
}

void FrmOutpatient2Test::sterilizationModeAndCaptions() {
    VisitYear y;
    // Descriptions become the prefix plus the fee code, so caption 9 shows code 10 with a leading
    // space.
    exec(DataConnection(),
         "UPDATE MedicalOutpatientServiceFee SET Description = 'ค่า ' || "
         "MedicalOutpatientServiceFeeCode");
    // With LanguageFlag 0 the physician label and tab captions are English, while the doctor label
    // stays Thai.
    state().LanguageFlag = 0;
    FrmOutpatient2* w = open("FormSterilize");
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("Sterilize"));
    // Sterilization mode presets Z302 in row 0 and disables its code and the doctor box of row 1.
    QCOMPARE(w->diagnosisGrid()->cell(0, 0), QString("Z302"));
    QCOMPARE(w->diagnosisGrid()->cell(0, 1), QString("Sterilization"));
    QVERIFY(!box(w, "editDiagnosisCode_0")->isEnabled());
    QVERIFY(!box(w, "editDoctorCode_1")->isEnabled());
    QCOMPARE(label(w, "LabelDoctorCode"), QString("เลขที่ใบประกอบ วิชาชีพเวชกรรม"));
    QCOMPARE(label(w, "LabelPhysicianCode"), QString("Physician Code"));
    QCOMPARE(w->feeGrid()->captionLabel(9)->text(), QString(" ค่า 10"));
    QCOMPARE(w->tabs()->tabText(2), QString("Service Fee"));

    vxtest::PromptScript script;
    type(w, "editCardNo", kCard);
    type(w, "editHospitalNo", "1");
    type(w, "editAdmitDate", "14/03/2567");
    type(w, "editHour", "9");
    type(w, "editMin", "0");
    type(w, "editDoctorCode_0", "D1");
    type(w, "editSocialPaid_0", "500");
    // No procedure: the save asks for one on the procedure page.
    script.message(kResultOk);
    // A save without a procedure shows a message answered Ok and switches to tab 1.
    press(w, 2);
    QCOMPARE(w->tabs()->currentIndex(), 1);
    type(w, "editSurgeryCode_0", "66.39");
    type(w, "editPhysicianCode_0", "D1");
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Status 2 followed by NumOfService 1 reads "21".
    QCOMPARE(y.value("SELECT Status || NumOfService FROM OutpatientHdr2"), QString("21"));
    QCOMPARE(y.value("SELECT DiagnosisCode FROM OutpatientDiagnosisDtl2"), QString("Z302"));
    // This runs only if every check above passed, since a failing QCOMPARE returns early.
    state().LanguageFlag = 1;
}

QTEST_MAIN(FrmOutpatient2Test)
#include "tst_frmoutpatient2.moc"
