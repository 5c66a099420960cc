/*
 * Exercises the outpatient monthly window FrmOutpatient1 against a seeded year file for each
 * edition, checking its locked layout, its captions in both languages, refused privileges, how
 * stored detail rows map onto code tables, the save checks, the recorded-month prompt, lookups on
 * leaving a field, and totals. Most tests build a MonthlyYear, write months with the kit's store
 * helper, open the window by its registered name, then queue the expected message boxes on a
 * PromptScript before pressing toolbar buttons so each scripted answer is used in order. Results
 * are read back both from the window's boxes and from the OutpatientHdr and detail tables.
 */
#include "app/windowregistration.h"
#include "core/ui/msgbox.h"
#include "monthlytestkit.h"
#include "outpatient/monthly/monthlyrecord.h"
#include "support/captionfit.h"
#include "support/promptscript.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QToolBar>
#include <QToolButton>

using namespace vx;
using namespace monthlytest;
using admintest::press;

namespace {

// A 2547 year file of the edition with the year's hospitals and clerk.
class MonthlyYear : public admintest::TestYear {
public:
    // Seeding runs in the constructor, so each test's year file exists before open() creates the
    // window that reads it.
    explicit MonthlyYear(const QString& edition) : TestYear(edition) { QVERIFY(seedYear()); }
};

// Opens the window through its registered name, which works only after RegisterSystemWindows has
// run in initTestCase; every caller checks the result for null with QVERIFY.
FrmOutpatient1* open() {
    return admintest::openWindow<FrmOutpatient1>("FormOutpatient1");
}

// Shows the stored month of the key the window holds, as a found month is shown.
void showStored(FrmOutpatient1* w, const QString& monthText) {
    // Focus is parked on the New button, away from the month box, before the month text is set
    // directly and LoadMonth is called, so no picker or typing is involved.
    w->newButton()->setFocus();
    box(w, "editMonth")->setText(monthText);
    w->LoadMonth();
}

}  // namespace

// Qt Test runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name.
class MonthlyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSystemWindows(); }
    void opensLockedWithTheEditionsPresets_data();
    void opensLockedWithTheEditionsPresets();
    void captionsInBothLanguagesAndShortCodeTables();
    void captionsAreReadableInFull_data();
    void captionsAreReadableInFull();
    void listLoadResaveDelete();
    void savedHeaderLockedByAnotherKeepsEverything();
    void refusedPrivilegeChangesNothing_data();
    void refusedPrivilegeChangesNothing();
    void rowsFollowTheirCodesNotTheirPlaces();
    void storedMonthsWithGapsAreShownAndCompletedOnSave();
    void checksRunOnStoredMonths_data();
    void checksRunOnStoredMonths();
    void checkWithoutMonthOrHospitalReportsTheFirstEmptyField();
    void monthAlreadyRecorded_data();
    void monthAlreadyRecorded();
    void monthOutsideTheServiceYearIsRefused();
    void leavingTheServiceHospitalLooksItUpEachTime();
    void totalsAddTheRowsShown();
};

// Three editions: the network edition is preset with the main and own sub-hospital codes and
// affiliation "2", the main edition with the main code only, and the agency edition with nothing,
// so it starts on the illness field instead of the month field.
void MonthlyTest::opensLockedWithTheEditionsPresets_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("mainCode");
    QTest::addColumn<QString>("networkCode");
    QTest::addColumn<QString>("affiliation");
    QTest::addColumn<int>("firstField");
    QTest::newRow("network") << kEditionNetwork << kMain << kOwnSub << "2"
                             << int(monthly::FieldMonth);
    QTest::newRow("main") << kEditionMain << kMain << ""
                          << "" << int(monthly::FieldMonth);
    QTest::newRow("agency") << kEditionAgency << ""
                            << ""
                            << "" << int(monthly::FieldIllness);
}

// Whatever the edition, nothing can be typed or picked: the window only finds,
// shows, deletes and saves again stored months.
void MonthlyTest::opensLockedWithTheEditionsPresets() {
    QFETCH(QString, edition);
    QFETCH(QString, mainCode);
    QFETCH(QString, networkCode);
    QFETCH(QString, affiliation);
    QFETCH(int, firstField);
    MonthlyYear year(edition);
    FrmOutpatient1* w = open();
    QVERIFY(w);
    // The count 6 + 11 + 13 * 3 = 56 covers six header boxes, one box per laboratory row and three
    // boxes per service row (visitors, fee, patient paid); every one must be read-only, and a
    // failure names the box.
    const auto boxes = w->findChildren<QLineEdit*>();
    QCOMPARE(boxes.size(), 6 + 11 + 13 * 3);
    for (QLineEdit* b : boxes) QVERIFY2(b->isReadOnly(), qPrintable(b->objectName()));
    for (const char* picker : {"btnMonthList", "btnMainHospitalList", "btnNetworkHospitalList"})
        QVERIFY(!w->findChild<QToolButton*>(picker)->isEnabled());
    QVERIFY(w->newButton()->isEnabled());
    // Toolbar button 3 is shown in every edition except agency; buttons 1, 2, 4 and 5 must be
    // visible and enabled in all three.
    QCOMPARE(ToolbarButton(w->toolbarMenu(), 3)->isVisible(), edition != kEditionAgency);
    for (int index : {1, 2, 4, 5}) {
        QAction* button = ToolbarButton(w->toolbarMenu(), index);
        QVERIFY(button->isVisible());
        QVERIFY(w->toolbarMenu()->widgetForAction(button)->isEnabled());
    }
    // The month box is disabled only for agency, and the network hospital code box is enabled only
    // in the main edition, where that code is not preset.
    QCOMPARE(box(w, "editMonth")->isEnabled(), edition != kEditionAgency);
    QCOMPARE(box(w, "editNetworkHospitalCode")->isEnabled(), edition == kEditionMain);
    QCOMPARE(w->currentFieldId(), firstField);
    QCOMPARE(shown(w, "editMainHospitalCode"), mainCode);
    QCOMPARE(shown(w, "editMainHospitalName"), mainCode.isEmpty() ? "" : "รพ.หลัก");
    QCOMPARE(shown(w, "editNetworkHospitalCode"), networkCode);
    QCOMPARE(shown(w, "editHospitalType"), networkCode.isEmpty() ? "" : "SUB");
    QCOMPARE(w->affiliation(), affiliation);
    QCOMPARE(w->region(), affiliation.isEmpty() ? "" : "5");  // province 20 lies in region 5
    // Empty amounts are shown with two decimals and empty counts as a plain 0.
    QCOMPARE(shown(w, "editNet"), QString("0.00"));
    QCOMPARE(shown(w, "editLab(10)"), QString("0"));
    QCOMPARE(shown(w, "editPatientPaid(12)"), QString("0.00"));
}

// Laboratory codes 10 and 11 are deleted before opening, so rows 9 and 10 fall back to the generic
// "Lab :" caption with no code, while the rows whose codes remain keep the caption from the table.
void MonthlyTest::captionsInBothLanguagesAndShortCodeTables() {
    MonthlyYear year(kEditionNetwork);
    QVERIFY(exec("DELETE FROM Laboratory WHERE LabCode IN ('10', '11')"));
    FrmOutpatient1* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("ข้อมูลผู้ป่วยนอก"));
    QCOMPARE(shown(w, "LabelNet"), QString("รวมค่าใช้จ่ายทั้งหมด :"));
    QCOMPARE(shown(w, "LabelLab(0)"), QString("อายุรกรรม :"));
    QCOMPARE(w->labCode(0), QString("1"));
    QCOMPARE(shown(w, "LabelLab(8)"), QString("จิตเวช :"));
    for (int row : {9, 10}) {
        QCOMPARE(shown(w, QString("LabelLab(%1)").arg(row)), QString("Lab :"));
        QCOMPARE(w->labCode(row), QString());
    }
    QCOMPARE(shown(w, "LabelService(12)"), QString("บริการอื่นๆ :"));
    // Service row 12 holds code "13", one above its zero-based row index, in this seeded table.
    QCOMPARE(w->serviceCode(12), QString("13"));

    // Setting LanguageFlag to 0 switches to English, and the window re-reads its captions on
    // WindowActivate, which sendEvent delivers at once. The find button (4) keeps its Thai text
    // while Save switches.
    state().LanguageFlag = 0;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    QCOMPARE(w->windowTitle(), QString("Outpatient Information"));
    QCOMPARE(shown(w, "LabelMonth"), QString("Month :"));
    QCOMPARE(shown(w, "CaptionPatientPaid"), QString("Patient Paid"));
    QCOMPARE(w->findChild<QGroupBox*>("FrameLaboratory")->title(), QString("Laboratory"));
    QCOMPARE(ToolbarButton(w->toolbarMenu(), 4)->text(), QString("ค้นหา"));
    QCOMPARE(ToolbarButton(w->toolbarMenu(), 2)->text(), QString("Save"));
}

void MonthlyTest::captionsAreReadableInFull_data() {
    QTest::addColumn<QString>("edition");
    QTest::newRow("network") << kEditionNetwork;
    QTest::newRow("main") << kEditionMain;
    QTest::newRow("agency") << kEditionAgency;
}

void MonthlyTest::captionsAreReadableInFull() {
    QFETCH(QString, edition);
    MonthlyYear year(edition);
    FrmOutpatient1* w = open();
    QVERIFY(w);
    // cutCaptions lists captions that do not fit their widgets; the list is joined into the
    // failure message and must be empty in both languages.
    QVERIFY2(vxtest::cutCaptions(w).isEmpty(), qPrintable(vxtest::cutCaptions(w).join(" | ")));
    state().LanguageFlag = 0;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    QVERIFY2(vxtest::cutCaptions(w).isEmpty(), qPrintable(vxtest::cutCaptions(w).join(" | ")));
}

void MonthlyTest::listLoadResaveDelete() {
    MonthlyYear year(kEditionNetwork);
    listLoadResaveDeleteScenario();
}

void MonthlyTest::savedHeaderLockedByAnotherKeepsEverything() {
    MonthlyYear year(kEditionNetwork);
    lockedHeaderScenario(false);
}

// Each row gives the two levels passed to setLevels and the toolbar button pressed: save (2) is
// refused at levels 1 and 3, delete (5) at levels 3 and 2.
void MonthlyTest::refusedPrivilegeChangesNothing_data() {
    QTest::addColumn<int>("formTemp");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("button");
    QTest::newRow("save needs level 2 of the saves' key") << 1 << 3 << 2;
    QTest::newRow("delete needs level 3 of the window's key") << 3 << 2 << 5;
}

// The login box of a refused privilege is cancelled: the month stays as stored
// and on screen.
void MonthlyTest::refusedPrivilegeChangesNothing() {
    QFETCH(int, formTemp);
    QFETCH(int, window);
    QFETCH(int, button);
    MonthlyYear year(kEditionNetwork);
    QVERIFY(store(StoredMonth()));
    setLevels(formTemp, window);
    FrmOutpatient1* w = open();
    QVERIFY(w);
    vxtest::PromptScript script;
    // The picker answers are queued first, and the find button (4) consumes them to show March
    // 2547.
    chooseFromList(script, nullptr, "03/2547", kOwnSub);
    press(w, 4);
    // Delete asks for confirmation first, answered Yes, before the login box; the login box is
    // cancelled in both rows.
    if (button == 5) script.message(kResultYes);
    script.message(kResultCancel);
    press(w, button);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().boxKind, int(BoxLogin));
    // UserRecord still holds "IMPORT" as written by store, and Deleted stays 0, so nothing was
    // written; no write transaction may be left open.
    QCOMPARE(one("SELECT UserRecord FROM OutpatientHdr").toString(), QString("IMPORT"));
    QCOMPARE(one("SELECT Deleted FROM OutpatientHdr").toInt(), 0);
    QCOMPARE(shown(w, "editMonth"), QString("03/2547"));
    QVERIFY(!InWriteTransaction(DataConnection()));
}

// Row codes are the tables' codes, not the numbers 1 to 11: each stored row
// goes to the row of its code and is saved back under it.
void MonthlyTest::rowsFollowTheirCodesNotTheirPlaces() {
    MonthlyYear year(kEditionNetwork);
    // Lab codes become ten times the old code plus 100, e.g. code 1 becomes 110 and code 11
    // becomes 210, and service code "2" becomes "02".
    QVERIFY(exec("UPDATE Laboratory SET LabCode = CAST(LabCode AS INTEGER) * 10 + 100"));
    QVERIFY(exec("UPDATE Services SET ServiceCode = '0' || ServiceCode WHERE ServiceCode = '2'"));
    StoredMonth m;
    m.illness = 8;
    m.visitors = 12;
    m.labs.clear();
    // Labs are stored in reverse order, code i * 10 + 100 with i patients, so row 0 (code 110)
    // must show 1 and row 10 (code 210) must show 11 whatever the stored order.
    for (int i = 11; i >= 1; --i) m.labs.append({QString::number(i * 10 + 100), i});
    for (ServiceValue& service : m.services)
        if (std::get<0>(service) == "2") std::get<0>(service) = "02";
    QVERIFY(store(m));
    FrmOutpatient1* w = open();
    QVERIFY(w);
    QCOMPARE(w->labCode(0), QString("110"));
    QCOMPARE(w->serviceCode(1), QString("02"));
    showStored(w, "03/2547");
    for (int row = 0; row < 11; ++row)
        QCOMPARE(shown(w, QString("editLab(%1)").arg(row)), QString::number(row + 1));
    // Service row 1 now holds code "02"; its visitors and fee come from StoredMonth's own service
    // values, while row 0 shows 0.
    QCOMPARE(shown(w, "editNumberOfVisitor(1)"), QString("5"));
    QCOMPARE(shown(w, "editServiceFee(1)"), QString("100.00"));
    QCOMPARE(shown(w, "editNumberOfVisitor(0)"), QString("0"));

    vxtest::PromptScript script;
    // An empty script means the save must raise no message box at all.
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // Ordering by NumberOfPatients puts the row with i + 1 patients at index i, so index 0 must
    // carry code 110 and index 10 code 210.
    const auto labs = rows(
        "SELECT LabCode, NumberOfPatients FROM OutpatientLabDtl ORDER BY "
        "NumberOfPatients");
    QCOMPARE(labs.size(), 11);
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(labs[i].value(0).toString(), QString::number((i + 1) * 10 + 100));
        QCOMPARE(labs[i].value(1).toInt(), i + 1);
    }
    QCOMPARE(
        one("SELECT NumberOfPatients FROM OutpatientServicesDtl WHERE ServiceCode = '02'").toInt(),
        5);
    QCOMPARE(count("OutpatientServicesDtl", m.month), 13);
}

// Months that imports left with Null amounts or without some detail rows are
// shown with 0 in the gaps; a save writes all 24 rows or nothing.
void MonthlyTest::storedMonthsWithGapsAreShownAndCompletedOnSave() {
    MonthlyYear year(kEditionNetwork);
    StoredMonth gaps;
    // This March month keeps one lab row and two service rows, and service "5" is stored with a
    // Null fee.
    gaps.labs = {{"2", 5}};
    gaps.services = {{"2", 5, 100.0, 20.0}, {"5", 2, QVariant(), 5.0}};
    QVERIFY(store(gaps));
    StoredMonth nulls;
    // A June month with Null header amounts and no detail rows; the window shows it as "06/2547".
    nulls.month = QDate(2004, 6, 1);
    nulls.fee = nulls.paid = nulls.net = QVariant();
    nulls.labs.clear();
    nulls.services.clear();
    QVERIFY(store(nulls));
    FrmOutpatient1* w = open();
    QVERIFY(w);

    showStored(w, "06/2547");
    QCOMPARE(shown(w, "editNet"), QString("0.00"));
    QCOMPARE(shown(w, "editLab(1)"), QString("0"));
    vxtest::PromptScript script;
    // One message box is expected: the save of the all-zero June month is refused, writing no lab
    // rows and leaving UserRecord as "IMPORT".
    script.box();
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ท่านไม่ได้กรอกค่าบริการ"));
    QCOMPARE(count("OutpatientLabDtl", nulls.month), 0);
    QCOMPARE(one("SELECT UserRecord FROM OutpatientHdr WHERE Months = ?", {DateForSql(nulls.month)})
                 .toString(),
             QString("IMPORT"));

    // NewCommand clears the window before the March month is shown.
    w->NewCommand();
    showStored(w, "03/2547");
    QCOMPARE(shown(w, "editLab(1)"), QString("5"));
    QCOMPARE(shown(w, "editLab(0)"), QString("0"));
    // Row 4 holds code "5", whose Null fee is shown as 0.00 beside its stored paid amount of 5.00.
    QCOMPARE(shown(w, "editServiceFee(4)"), QString("0.00"));
    QCOMPARE(shown(w, "editPatientPaid(4)"), QString("5.00"));
    press(w, 2);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The save completes the month to 11 lab rows and 13 service rows, and the Null fee is written
    // back as 0.
    QCOMPARE(count("OutpatientLabDtl", gaps.month), 11);
    QCOMPARE(count("OutpatientServicesDtl", gaps.month), 13);
    QCOMPARE(one("SELECT ServiceFee FROM OutpatientServicesDtl WHERE ServiceCode = '5'").toDouble(),
             0.0);
}

void MonthlyTest::checksRunOnStoredMonths_data() {
    // A field of -1 marks a month that passes; otherwise field and row name where the check leaves
    // the cursor.
    QTest::addColumn<std::function<void(StoredMonth&)>>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("row");
    const QString incomplete = "ข้อมูลไม่สมบูรณ์  กรุณาป้อนข้อมูลให้ครบถ้วนก่อนดำเนินการต่อ";
    using Change = std::function<void(StoredMonth&)>;
    QTest::newRow("valid") << Change([](StoredMonth&) {}) << "" << -1 << 0;
    QTest::newRow("no visits") << Change([](StoredMonth& m) {
        m.illness = m.accident = m.visitors = 0;
        m.labs.clear();
    }) << incomplete << int(monthly::FieldIllness)
                               << 0;
    QTest::newRow("no persons served") << Change([](StoredMonth& m) { m.persons = 0; })
                                       << incomplete << int(monthly::FieldPersonsServed) << 0;
    QTest::newRow("no amounts") << Change([](StoredMonth& m) { m.net = 0.0; })
                                << "ท่านไม่ได้กรอกค่าบริการ" << int(monthly::FieldPatientsColumn) << 0;
    // The stored month counts 7 visits in all, so a lab count of 7 passes and 8 is refused at row
    // 3, the row of code "4".
    QTest::newRow("laboratory equal to all visits")
        << Change([](StoredMonth& m) { m.setLab("4", 7); }) << "" << -1 << 0;
    QTest::newRow("laboratory one above all visits")
        << Change([](StoredMonth& m) { m.setLab("4", 8); })
        << "จำนวนการใช้บริการห้องตรวจ 'กุมารเวชกรรม' มากกว่าจำนวนการใช้บริการทั้งหมด"
        << int(monthly::FieldLabColumn) << 3;
    // Both service "4" and service "7" break a rule, but only the first one found, at row 3, is
    // reported.
    QTest::newRow("patients without amounts, first row only") << Change([](StoredMonth& m) {
        m.setService("4", 5, 0.0, 0.0);
        m.setService("7", 0, 0.0, 10.0);
    }) << "บริการ 'ทำแผล' มีผู้ใช้บริการแต่ไม่มีค่าใช้จ่าย" << int(monthly::FieldPatientsColumn)
                                                              << 3;
    QTest::newRow("amount without patients")
        << Change([](StoredMonth& m) { m.setService("7", 0, 0.0, 10.0); })
        << "บริการ 'ทันตกรรม' มีค่าใช้จ่ายแต่ไม่มีผู้ใช้บริการ" << int(monthly::FieldPatientsColumn) << 6;
}

// The checks of a save, driven on months as they are stored: nothing can be
// typed into the window.
void MonthlyTest::checksRunOnStoredMonths() {
    QFETCH(std::function<void(StoredMonth&)>, change);
    QFETCH(QString, message);
    QFETCH(int, field);
    QFETCH(int, row);
    MonthlyYear year(kEditionNetwork);
    StoredMonth m;
    change(m);
    QVERIFY(store(m));
    FrmOutpatient1* w = open();
    QVERIFY(w);
    showStored(w, "03/2547");
    vxtest::PromptScript script;
    // The illness and persons-served checks show a message answered with OK, the other failing
    // checks show a box, and a passing month shows nothing.
    if (field == monthly::FieldIllness || field == monthly::FieldPersonsServed)
        script.message(kResultOk);
    else if (field >= 0)
        script.box();
    int fieldId = -1;
    // ValidateMonth returns true exactly when fieldId is left at -1.
    QCOMPARE(w->ValidateMonth(fieldId), field < 0);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(fieldId, field);
    if (field < 0) return;
    QCOMPARE(script.last().text, message);
    if (field == monthly::FieldLabColumn) QCOMPARE(w->currentLabRow(), row);
    if (field == monthly::FieldPatientsColumn) QCOMPARE(w->currentServiceRow(), row);
}

// The rule order on the record itself: an empty service hospital is reported
// before a grand total of 0; a row the code table does not fill stops the save
// with a message instead of a key error.
void MonthlyTest::checkWithoutMonthOrHospitalReportsTheFirstEmptyField() {
    // CheckMonth is called on a bare record with no window and empty code lists.
    monthly::MonthlyRecord record;
    record.key = {QDate(2004, 3, 1), kMain, QString()};
    const QStringList none;
    // The sub-hospital code is empty and the net is 0; the empty hospital is reported, with a
    // bilingual box.
    auto problem = monthly::CheckMonth("03/2547", record, none, none);
    QVERIFY(problem);
    QCOMPARE(problem->fieldId, int(monthly::FieldNetworkHospital));
    QCOMPARE(problem->box, monthly::MonthProblem::Box::Bilingual);
    // With the month text empty as well, the month field is reported instead.
    problem = monthly::CheckMonth("", record, none, none);
    QCOMPARE(problem->fieldId, int(monthly::FieldMonth));

    // The smallest record that passes: one visitor, one person served, a net of 100 satang and one
    // service row with one patient and a fee of 100, with every row's code filled.
    record.key.subHospitalCode = kOwnSub;
    record.allVisitors = record.personsServed = 1;
    record.netSatang = 100;
    record.services[0] = {"1", 1, 100, 0};
    for (int i = 0; i < monthly::kLabRows; ++i) record.labs[i].code = QString::number(i + 1);
    for (int i = 0; i < monthly::kServiceRows; ++i)
        record.services[i].code = QString::number(i + 1);
    QVERIFY(!monthly::CheckMonth("03/2547", record, none, none));
    // Clearing the code of lab row 9 makes CheckMonth report that row rather than fail on a
    // missing key.
    record.labs[9].code.clear();
    problem = monthly::CheckMonth("03/2547", record, none, none);
    QVERIFY(problem);
    QCOMPARE(problem->fieldId, int(monthly::FieldLabColumn));
    QCOMPARE(problem->row, 9);
}

void MonthlyTest::monthAlreadyRecorded_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("origin");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("networkKept");
    using O = FrmOutpatient1::CheckOrigin;
    // Each row sets the edition, where the check starts, whether the window has unsaved changes,
    // the answer to the prompt, and whether the month loads and the network code stays.
    QTest::newRow("clean loads without asking")
        << kEditionNetwork << int(O::MonthBox) << false << "" << true << true;
    QTest::newRow("changed, yes loads")
        << kEditionNetwork << int(O::MonthBox) << true << kResultYes << true << true;
    QTest::newRow("changed, no clears the month")
        << kEditionNetwork << int(O::MonthBox) << true << kResultNo << false << true;
    QTest::newRow("main edition, no clears the hospital too")
        << kEditionMain << int(O::MonthBox) << true << kResultNo << false << false;
    QTest::newRow("from the picker, no clears the hospital")
        << kEditionNetwork << int(O::MonthPicker) << true << kResultNo << false << false;
}

void MonthlyTest::monthAlreadyRecorded() {
    QFETCH(QString, edition);
    QFETCH(int, origin);
    QFETCH(bool, dirty);
    QFETCH(QString, answer);
    QFETCH(bool, loaded);
    QFETCH(bool, networkKept);
    MonthlyYear year(edition);
    QVERIFY(store(StoredMonth()));
    // April is stored with Deleted set, so it must not count as already recorded.
    StoredMonth deleted;
    deleted.month = QDate(2004, 4, 1);
    deleted.deleted = 1;
    QVERIFY(store(deleted));
    FrmOutpatient1* w = open();
    QVERIFY(w);
    w->newButton()->setFocus();
    box(w, "editNetworkHospitalCode")->setText(kOwnSub);
    vxtest::PromptScript script;
    // A deleted month is no month already recorded.
    box(w, "editMonth")->setText("04/2547");
    // The window is marked dirty, so a prompt would be raised if April were found; none is queued,
    // and the month text must stay.
    w->setDirty(true);
    w->CheckRecordedMonth(FrmOutpatient1::CheckOrigin::MonthBox);
    QCOMPARE(shown(w, "editMonth"), QString("04/2547"));

    box(w, "editMonth")->setText("03/2547");
    w->setDirty(dirty);
    // The prompt is asked only when the window is dirty; a clean window loads the month without
    // asking.
    if (dirty) script.message(answer);
    w->CheckRecordedMonth(FrmOutpatient1::CheckOrigin(origin));
    QVERIFY2(script.finished(), qPrintable(script.report()));
    if (dirty)
        QCOMPARE(script.last().thaiText,
                 QString("เดือนที่ท่านเลือกมีการบันทึกแล้ว ท่านต้องการเปิดข้อมูลเดือนนั้นหรือไม่ ?"));
    // A loaded month shows its 7 visits and disables the month box; declining clears the month,
    // and in the main edition or from the picker it also clears the network hospital code.
    QCOMPARE(shown(w, "editMonth"), QString(loaded ? "03/2547" : ""));
    QCOMPARE(shown(w, "editNumberOfAllVisitor"), QString(loaded ? "7" : "0"));
    QCOMPARE(shown(w, "editNetworkHospitalCode"), networkKept ? kOwnSub : QString());
    QCOMPARE(box(w, "editMonth")->isEnabled(), !loaded);
    if (loaded) QVERIFY(!w->isDirty());
}

// In the main edition, month 03/2548 lies outside service year 2547, so committing it raises one
// box and empties the month box.
void MonthlyTest::monthOutsideTheServiceYearIsRefused() {
    MonthlyYear year(kEditionMain);
    FrmOutpatient1* w = open();
    QVERIFY(w);
    QLineEdit* month = box(w, "editMonth");
    month->setFocus();
    // enterField followed by commitPendingField stands for entering and leaving the box.
    w->enterField(month);
    month->setText("03/2548");
    vxtest::PromptScript script;
    script.box();
    w->commitPendingField();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ต้องบันทึกวันที่ในปีที่ให้บริการ 2547"));
    QCOMPARE(script.last().caption, QString("ZRN"));
    QCOMPARE(month->text(), QString());
}

void MonthlyTest::leavingTheServiceHospitalLooksItUpEachTime() {
    MonthlyYear year(kEditionMain);
    FrmOutpatient1* w = open();
    QVERIFY(w);
    QLineEdit* code = box(w, "editNetworkHospitalCode");
    // Each call enters the code box, sets its text and commits, so the lookup on leaving runs
    // every time.
    auto leaveWith = [&](const QString& text) {
        code->setFocus();
        w->enterField(code);
        code->setText(text);
        w->commitPendingField();
    };
    leaveWith(kOtherSub);
    QCOMPARE(shown(w, "editNetworkHospitalName"), QString("รพ.อื่น"));
    QCOMPARE(shown(w, "editHospitalType"), QString("SUB"));
    QCOMPARE(w->affiliation(), QString("3"));
    QCOMPARE(w->region(), QString("3"));  // province 30 lies in region 3
    // After the sub-hospital row is deleted, leaving with the same unchanged code clears the code,
    // name, affiliation and region, so the lookup is not skipped for unchanged text.
    QVERIFY(exec("DELETE FROM SubHospital WHERE SubHospitalCode = ?", {kOtherSub}));
    leaveWith(kOtherSub);  // unchanged, yet looked up again
    QCOMPARE(code->text(), QString());
    QCOMPARE(shown(w, "editNetworkHospitalName"), QString());
    QCOMPARE(w->affiliation(), QString());
    QCOMPARE(w->region(), QString());
}

void MonthlyTest::totalsAddTheRowsShown() {
    MonthlyYear year(kEditionNetwork);
    FrmOutpatient1* w = open();
    QVERIFY(w);
    box(w, "editNumberOfIllness")->setText("3");
    box(w, "editNumberOfAccident")->setText("4");
    box(w, "editNumberOfOtherService")->setText("9");
    // All visitors is illness plus accident, 3 + 4 = 7; the 9 other services are not added.
    w->SumVisitors();
    QCOMPARE(shown(w, "editNumberOfAllVisitor"), QString("7"));
    box(w, "editServiceFee(0)")->setText("100.00");
    // Fees accept grouped input: 100.00 + 1,050.005 = 1,150.005, shown rounded as 1,150.01.
    box(w, "editServiceFee(7)")->setText("1,050.005");
    box(w, "editPatientPaid(0)")->setText("20.00");
    box(w, "editPatientPaid(7)")->setText("5.00");
    w->SumServiceFee();
    w->SumPatientPaid();
    QCOMPARE(shown(w, "editTotalServiceFee"), QString("1,150.01"));
    QCOMPARE(shown(w, "editTotalPatientPaid"), QString("25.00"));
    // Net is the fee total plus the patient-paid total, 1,150.005 + 25.00 = 1,175.005, shown as
    // 1,175.01.
    QCOMPARE(shown(w, "editNet"), QString("1,175.01"));
}

// QTEST_MAIN creates the QApplication the windows need, and the moc include is required because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(MonthlyTest)
#include "tst_monthly.moc"
