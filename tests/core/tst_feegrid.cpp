/*
 * Drives the fee grid through a small test window. It checks how typed amounts are formatted, the
 * per-payer column totals and the net total, and the warnings for negative amounts and for a
 * watched total above 1,000,000. It also covers the typing limit, keyboard and scroll behaviour,
 * the inpatient day and rate rows, and selection on click. Two option sets describe an outpatient
 * grid with three payer columns and an inpatient grid with four, day rows and a short last row.
 * FeeWindow binds one plain box ahead of the grid, so a test can move the focus out of a cell and
 * set off its leave handling. PromptScript lists the message boxes a step is expected to show and
 * answers them.
 */
#include "core/forms/recordwindow.h"
#include "core/grids/feegrid.h"
#include "core/state/sharedstate.h"
#include "core/ui/windowhelpers.h"
#include "support/promptscript.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace vx;

namespace {

FeeGridOptions outpatientFees() {
    FeeGridOptions o;
    // In the tests, column 0 is the social-security payer, 1 the patient and 2 the other payer.
    // The last string of each entry matches the icon the tests expect on that column's
    // negative-amount warning.
    o.payers = {{"editSocialPaid", "editTotalSocialPaid", "LabelSocialPaid", 1, "question"},
                {"editPatientPaid", "editTotalPatientPaid", "LabelPatientPaid", 2, "information"},
                {"editOtherPaid", "editTotalOtherPaid", "LabelOtherPaid", 4, "information"}};
    // There are 18 rows with nine in view at a time, so the scroll bar runs from 0 to 9.
    o.rows = 18;
    // Text of the warning shown when the grand total rises above 1,000,000; the formatted total
    // goes between this prefix and the suffix.
    o.watchedPrefix = QStringLiteral("ค่าใช้จ่ายรวม : ");
    o.watchedSuffix = QStringLiteral("  บาท ");
    return o;
}

FeeGridOptions inpatientFees() {
    FeeGridOptions o;
    o.payers = {
        {"editSocialPaid", "editTotalSocialPaid", "LabelSocialPaid", 1, "question"},
        {"editPatientPaid", "editTotalPatientPaid", "LabelPatientPaid", 2, "information"},
        {"editInsurancePaid", "editTotalInsurancePaid", "LabelInsurancePaid", 3, "question"},
        {"editOtherPaid", "editTotalOtherPaid", "LabelOtherPaid", 4, "information"}};
    o.rows = 17;
    // Row 16 has a cell only in column 1, so cell(16, 0) and cell(16, 3) are null.
    o.lastRowOnlyColumn = 1;
    // Rows 13 and 14 each get a days box and a rate box. The rate is the row's amounts divided by
    // the days, for example (1000 + 500) / 3 = 500.00.
    o.dayRows = {{13, "editNumberOfPatient", "editPatientService"},
                 {14, "editNumberOfRoom", "editRoomService"}};
    // Here the watched total is the social-security column's total rather than the grand total.
    o.watchedTotal = 0;
    o.watchedPrefix = QStringLiteral("ค่าใช้จ่ายประกันสังคม รวม : ");
    o.watchedSuffix = QStringLiteral("  บาท");
    return o;
}

class FeeWindow : public RecordWindow {
public:
    explicit FeeWindow(const FeeGridOptions& options) {
        // The box lies outside the grid and is bound first, so moving the focus to it leaves
        // whichever grid cell had it.
        before = new QLineEdit(this);
        before->setObjectName("txtBefore");
        before->setGeometry(10, 40, 100, 20);
        fees = new FeeGrid(this, options, this);
        fees->move(10, 70);
        // The window is sized from the grid plus margins, so clicks at the positions of cells in
        // view land inside it.
        resize(fees->width() + 40, fees->height() + 100);
        loadWindow();
    }
    void InitFieldIds() override {
        // Field numbering restarts at 0 for the box, and the grid takes its own field ids after
        // that binding.
        NextControlNumber(0);
        bindField(before, 0, "Trim");
        fees->takeFieldIds();
    }
    void ResetForm() override { fees->Reset(); }
    // Saving always reports success, so the tests never depend on storage.
    bool SaveRecord(int&) override { return true; }

    QLineEdit* before;
    FeeGrid* fees;
};

// Key clicks and QApplication::focusWidget checks need the window to be active. Returns false when
// activation does not arrive in time.
bool showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

// selectAll makes the keys replace the current value. Moving the focus to txtBefore afterwards
// sets off the cell's leave handling, which formats the value, updates the totals and may show
// warnings.
void typeAndLeave(FeeWindow& w, QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    w.before->setFocus();
}

}  // namespace

class FeeGridTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void amountsAreFormattedAndTotalled_data();
    void amountsAreFormattedAndTotalled();
    void negativeAmountIsWarnedOnceAndKept();
    void grandTotalAboveTheLimitIsWarned();
    void typingIsLimitedButShownAmountsStayWhole();
    void arrowsMoveInTheColumnAndKeepTheRowInView();
    void inpatientLayoutHasDaysRatesAndAShortLastRow();
    void clickedBoxTakesWhatIsTyped_data();
    void clickedBoxTakesWhatIsTyped();
    void clickSelectsTheValueUntilSomethingIsTyped();
};

// Runs before each test function, so every test starts from fresh messages and from globals kept
// under the temp folder.
void FeeGridTest::init() {
    InitMessages();
    InitGlobals(kEditionNetwork, QDir::tempPath());
}

void FeeGridTest::amountsAreFormattedAndTotalled_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("net");
    // Each row's net is the shown amount plus the 10.00 typed into column 2, e.g. 1,234.57 + 10.00
    // = 1,244.57. Only a leading number is read, so "abc" counts as 0 and "12abc" as 12.
    QTest::newRow("rounded") << "1234.567"
                             << "1,234.57"
                             << "1,244.57";
    QTest::newRow("letters") << "abc"
                             << "0.00"
                             << "10.00";
    QTest::newRow("leading number") << "12abc"
                                    << "12.00"
                                    << "22.00";
    QTest::newRow("separators") << "1,000"
                                << "1,000.00"
                                << "1,010.00";
}

void FeeGridTest::amountsAreFormattedAndTotalled() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, net);
    FeeWindow w(outpatientFees());
    QVERIFY(showActive(&w));
    FeeGrid* g = w.fees;
    // An untouched cell shows 0.00.
    QCOMPARE(g->amountText(5, 2), QString("0.00"));
    // Column 2 gets 10 first, so the net check proves that two columns are summed.
    typeAndLeave(w, g->cell(3, 2), "10");
    typeAndLeave(w, g->cell(0, 0), typed);
    QCOMPARE(g->amountText(0, 0), shown);
    QCOMPARE(g->totalLabel(0)->text(), shown);
    QCOMPARE(g->totalLabel(2)->text(), QString("10.00"));
    QCOMPARE(g->netLabel()->text(), net);
    // The window must report changes unless cell (0, 0) stays at 0.00.
    QVERIFY(w.isDirty() || shown == "0.00");
}

void FeeGridTest::negativeAmountIsWarnedOnceAndKept() {
    FeeWindow w(outpatientFees());
    QVERIFY(showActive(&w));
    vxtest::PromptScript script;
    // One box is expected and is answered with Ok. finished() fails with the report if it was not
    // shown.
    script.box("Ok");
    typeAndLeave(w, w.fees->cell(4, 1), "-50");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    // The warning shows the formatted amount between fixed words. The amount is kept rather than
    // cleared, as the column total proves.
    QCOMPARE(script.last().text, QString("จำนวนเงิน :  -50.00  บาท"));
    QCOMPARE(script.last().caption, QString("KOV"));
    QCOMPARE(script.last().icon, QString("information"));
    QCOMPARE(w.fees->totalLabel(1)->text(), QString("-50.00"));
    // Left again unchanged: no second warning.
    w.fees->cell(4, 1)->setFocus();
    w.before->setFocus();
    QCOMPARE(script.shown().size(), 1);
    // The social-security column warns with the question icon.
    script.box("Ok");
    typeAndLeave(w, w.fees->cell(0, 0), "-1");
    QCOMPARE(script.last().icon, QString("question"));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void FeeGridTest::grandTotalAboveTheLimitIsWarned() {
    FeeWindow w(outpatientFees());
    QVERIFY(showActive(&w));
    vxtest::PromptScript script;
    // Two amounts of 500000 reach exactly 1,000,000.00 without a warning, so only a higher total
    // passes the limit.
    typeAndLeave(w, w.fees->cell(0, 0), "500000");
    typeAndLeave(w, w.fees->cell(0, 1), "500000");
    QCOMPARE(w.fees->netLabel()->text(), QString("1,000,000.00"));
    QCOMPARE(script.shown().size(), 0);
    script.box("Ok");
    // 0.01 more in column 2 lifts the grand total to 1,000,000.01. This warns with the question
    // icon, even though that column's own icon is information.
    typeAndLeave(w, w.fees->cell(1, 2), "0.01");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ค่าใช้จ่ายรวม : 1,000,000.01  บาท "));
    QCOMPARE(script.last().icon, QString("question"));
    // A stored record above the limit warns as it is shown.
    script.box("Ok");
    // setTotals loads stored column totals and a grand total. 2000000 is above the limit, so the
    // warning comes without any typing.
    w.fees->setTotals({"2000000", "0", "0"}, "2000000");
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void FeeGridTest::typingIsLimitedButShownAmountsStayWhole() {
    FeeWindow w(outpatientFees());
    QVERIFY(showActive(&w));
    vxtest::PromptScript script;
    script.box("Ok");  // the grand total is above the limit
    // Eleven digits are typed but only nine are taken, giving 123,456,789.00. That amount alone
    // lifts the grand total past the limit.
    typeAndLeave(w, w.fees->cell(2, 0), "12345678901");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(w.fees->amountText(2, 0), QString("123,456,789.00"));
    // An amount set from code, with seven whole digits and decimals, is shown in full both while
    // focused and after leaving. The typing limit therefore does not cut stored values.
    w.fees->setAmount(3, 0, 1234567.89);
    w.fees->cell(3, 0)->setFocus();
    QCOMPARE(w.fees->amountText(3, 0), QString("1,234,567.89"));
    w.before->setFocus();
    QCOMPARE(w.fees->amountText(3, 0), QString("1,234,567.89"));
}

void FeeGridTest::arrowsMoveInTheColumnAndKeepTheRowInView() {
    FeeWindow w(outpatientFees());
    QVERIFY(showActive(&w));
    FeeGrid* g = w.fees;
    // With 18 rows and a maximum of 9, nine rows are in view at a time.
    QCOMPARE(g->scrollBar()->maximum(), 9);
    g->cell(0, 1)->setFocus();
    // Up from the first row has nowhere to go, so the focus stays.
    QTest::keyClick(g->cell(0, 1), Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), g->cell(0, 1));
    g->cell(8, 1)->setFocus();
    QCOMPARE(g->firstVisibleRow(), 0);
    // Down from row 8, the last row in view, moves to row 9 and scrolls by one row.
    QTest::keyClick(g->cell(8, 1), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), g->cell(9, 1));
    QCOMPARE(g->currentFeeRow(), 9);
    QCOMPARE(g->firstVisibleRow(), 1);
    // The inner frame moves up by one row height, which is 300 twips.
    QCOMPARE(g->findChild<QWidget*>("FrameScroll")->y(), -TwipsToPixels(300));
    g->cell(11, 0)->setFocus();
    // Focusing row 11 scrolls only as far as needed to show it, so the first visible row is 11 - 8
    // = 3.
    QCOMPARE(g->firstVisibleRow(), 3);
    g->cell(17, 0)->setFocus();
    // Down from the last row keeps the focus, and the view stays at its maximum of 9.
    QTest::keyClick(g->cell(17, 0), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), g->cell(17, 0));
    QCOMPARE(g->firstVisibleRow(), 9);
    // A row above the view comes back into it.
    g->cell(6, 0)->setFocus();
    QCOMPARE(g->firstVisibleRow(), 6);
    // FocusField of a column lands on the current fee row.
    w.before->setFocus();
    // FocusField takes a column's field id, and the grid picks the row from its current fee row,
    // which the last focus set to 6.
    w.FocusField(g->payerFieldId(2));
    QCOMPARE(QApplication::focusWidget(), g->cell(6, 2));
}

void FeeGridTest::inpatientLayoutHasDaysRatesAndAShortLastRow() {
    FeeWindow w(inpatientFees());
    QVERIFY(showActive(&w));
    FeeGrid* g = w.fees;
    // 17 rows with a maximum of 8 again keep nine rows in view.
    QCOMPARE(g->scrollBar()->maximum(), 8);
    QVERIFY(!g->cell(16, 0));
    QVERIFY(g->cell(16, 1));
    QVERIFY(!g->cell(16, 3));
    // Days start at 0, and the rate boxes cannot be edited.
    QCOMPARE(g->daysBox(0)->text(), QString("0"));
    QVERIFY(!g->rateBox(1)->isEnabled());

    typeAndLeave(w, g->cell(13, 0), "1000");
    typeAndLeave(w, g->cell(13, 1), "500");
    // With 0 days the rate stays 0.00 instead of dividing by zero.
    QCOMPARE(g->rateBox(0)->text(), QString("0.00"));
    typeAndLeave(w, g->daysBox(0), "3");
    // Three days over 1000 + 500 gives 500.00.
    QCOMPARE(g->rateBox(0)->text(), QString("500.00"));
    typeAndLeave(w, g->cell(14, 2), "100");
    typeAndLeave(w, g->daysBox(1), "3");
    // 100 over 3 days rounds to 33.33.
    QCOMPARE(g->rateBox(1)->text(), QString("33.33"));
    typeAndLeave(w, g->cell(16, 1), "7");
    // Column 1 holds 500 + 7 = 507.00, and the net adds 1000 and 100 to give 1,607.00. Days and
    // rates are not counted in the totals.
    QCOMPARE(g->totalLabel(1)->text(), QString("507.00"));
    QCOMPARE(g->netLabel()->text(), QString("1,607.00"));

    g->cell(15, 0)->setFocus();
    // Row 16 has no cell in column 0, so Down from row 15 stays put there. In column 1 it reaches
    // row 16 and scrolls to the end, 8.
    QTest::keyClick(g->cell(15, 0), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), g->cell(15, 0));
    g->cell(15, 1)->setFocus();
    QTest::keyClick(g->cell(15, 1), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), g->cell(16, 1));
    QCOMPARE(g->firstVisibleRow(), 8);

    // The social-security total is the watched one here.
    vxtest::PromptScript script;
    script.box("Ok");
    // Column 0 already holds 1000, so 999999 more puts the social-security total at 1,000,999.00,
    // above the limit.
    typeAndLeave(w, g->cell(0, 0), "999999");
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(script.last().text, QString("ค่าใช้จ่ายประกันสังคม รวม : 1,000,999.00  บาท"));
    // The code for row 16 is 17, one more than its index.
    QCOMPARE(g->rowCode(16), QString("17"));
}

void FeeGridTest::clickedBoxTakesWhatIsTyped_data() {
    QTest::addColumn<QString>("name");  // the box clicked
    QTest::addColumn<int>("row");       // its fee row
    QTest::addColumn<bool>("atLeft");   // clicked before the shown value, else after it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // what the box shows once left
    // Amount boxes are named by field and row joined with an underscore. Each days box has a
    // single name, since there is one per row.
    QTest::newRow("amount, before the value") << "editSocialPaid_0" << 0 << true << "150"
                                              << "150.00";
    QTest::newRow("amount, after the value") << "editPatientPaid_3" << 3 << false << "150"
                                             << "150.00";
    QTest::newRow("amount of the short last row") << "editPatientPaid_16" << 16 << true << "7.5"
                                                  << "7.50";
    // The days box shows a whole number with no decimals.
    QTest::newRow("days") << "editNumberOfPatient" << 13 << true << "3"
                          << "3";
}

// A box entered with a click shows its value selected, as Tab leaves it, so
// what the clerk types replaces "0.00" (150 was kept as 1,500.00).
void FeeGridTest::clickedBoxTakesWhatIsTyped() {
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(bool, atLeft);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    FeeWindow w(inpatientFees());
    QVERIFY(showActive(&w));
    // Making the row current and scrolling it into view lets a click at the box's position hit the
    // box.
    w.fees->setCurrentFeeRow(row);
    w.fees->ShowFeeRow(row);
    auto* box = w.findChild<QLineEdit*>(name);
    QVERIFY(box);
    const QPoint at(atLeft ? 2 : box->width() - 2, box->height() / 2);
    // Checks that nothing covers the point, so the click really lands on the box.
    QCOMPARE(w.childAt(box->mapTo(&w, at)), box);
    QTest::mouseClick(box, Qt::LeftButton, {}, at);
    QCOMPARE(QApplication::focusWidget(), box);
    // The whole value is selected whether the click was before or after it.
    QCOMPARE(box->selectedText(), box->text());
    QTest::keyClicks(box, typed);
    w.before->setFocus();
    QCOMPARE(box->text(), shown);
}

// A click into the box that has the focus selects its value whole while
// nothing was typed there (the clerk clicks the cell Tab already selected);
// once typed in, a click places the cursor for a correction, and a drag
// selects what it covers.
void FeeGridTest::clickSelectsTheValueUntilSomethingIsTyped() {
    FeeWindow w(outpatientFees());
    QVERIFY(showActive(&w));
    QLineEdit* box = w.fees->cell(0, 0);
    // Tab focus selects the value, and the click that follows must keep the whole value selected.
    box->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
    QCOMPARE(box->selectedText(), QString("0.00"));
    QTest::keyClicks(box, "150");
    // Once 150 has been typed, a click at the left edge puts the cursor before it without
    // selecting. The 2 then goes in front: 2150, shown as 2,150.00.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
    QVERIFY(!box->hasSelectedText());
    QTest::keyClicks(box, "2");
    w.before->setFocus();
    QCOMPARE(w.fees->amountText(0, 0), QString("2,150.00"));

    // A drag over part of the value entering the box keeps that part selected.
    QLineEdit* other = w.fees->cell(1, 0);
    w.fees->setAmount(1, 0, 1234);
    const int y = other->height() / 2;
    // Pressing near the right end and releasing at the middle selects only the right part, so the
    // selection differs from the full text.
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(other->width() - 2, y));
    QTest::mouseMove(other, QPoint(other->width() / 2, y));
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(other->width() / 2, y));
    QVERIFY(other->hasSelectedText());
    QVERIFY(other->selectedText() != other->text());
}

QTEST_MAIN(FeeGridTest)
#include "tst_feegrid.moc"
