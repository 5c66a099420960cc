/*
 * Drives RowGrid, a scrolling grid of line-edit boxes, inside a small RecordWindow with one box
 * before it and one after it. The tests check keyboard moves, scrolling, lookups, row shifting,
 * row buttons and tab order. The grid keeps a blank typing row after the loaded rows. cell() reads
 * by row and column, while box() takes a column and a visible row, so what a box shows depends on
 * topRow. Leaving an edited code cell commits it through the column's filter and runs the window's
 * lookup, which fills the description column; refused moves emit beeped.
 */
#include "core/forms/recordwindow.h"
#include "core/grids/rowgrid.h"
#include "core/state/sharedstate.h"
#include "core/ui/windowhelpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace vx;

namespace {

// A record window with a header box, one grid of a code column and its looked-up
// description, and a box after the grid.
class GridWindow : public RecordWindow {
public:
    // With three visible rows, four loaded rows plus the typing row overflow the grid and give a
    // scroll range of 0 to 2.
    explicit GridWindow(int visibleRows = 3) {
        header = new QLineEdit(this);
        header->setObjectName("txtHeader");
        header->setGeometry(10, 40, 100, 20);
        grid = new RowGrid(this, 0,
                           {{"txtCode", 900, true, "TrimCaps", {}, 6},
                            {"lblDescription", 2400, false, "None", {}, 0}},
                           {visibleRows, 405, true, true}, this);
        grid->move(10, 70);
        trailer = new QLineEdit(this);
        trailer->setObjectName("txtTrailer");
        // The trailer is placed 10 pixels under the grid, so the grid must already exist to supply
        // its height.
        trailer->setGeometry(10, 70 + grid->height() + 10, 100, 20);
        // Each call is counted, so tests can tell when a lookup ran; a blank code clears the
        // description instead of writing "Desc ".
        grid->lookup = [this](int row, int column) {
            ++lookups;
            if (column == 0)
                grid->setCell(
                    row, 1,
                    grid->cell(row, 0).isEmpty() ? QString() : "Desc " + grid->cell(row, 0));
        };
        resize(500, 400);
        // loadWindow comes after every child exists, because the overrides below use header, grid
        // and trailer.
        loadWindow();
    }

    // Binds the header, then the grid's cells, then the trailer. The header takes field id 0,
    // which lastCellGoesOnToTheNamedField later names as the grid's next field.
    void InitFieldIds() override {
        NextControlNumber(0);
        bindField(header, 0, "Trim");
        grid->takeFieldIds();
        bindField(trailer, NextControlNumber(1), "Trim");
    }
    void ResetForm() override {
        header->clear();
        trailer->clear();
        grid->Reset();
    }
    bool SaveRecord(int&) override { return true; }
    bool hasRowGrids() const override { return true; }

    QLineEdit* header;
    QLineEdit* trailer;
    RowGrid* grid;
    int lookups = 0;
};

// Focus checks need an active window; the result is false if the window never became active.
bool showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

void typeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    // Selecting everything first makes the typed text replace the box's contents instead of adding
    // to them.
    box->selectAll();
    QTest::keyClicks(box, text);
}

QStringList rowNumbers(const RowGrid* grid) {
    QStringList numbers;
    // Reads labels for the visible rows only, top to bottom; a row beyond the typing row shows an
    // empty label.
    for (int r = 0; r < grid->visibleRows(); ++r) numbers << grid->rowNumberLabel(r)->text();
    return numbers;
}

}  // namespace

class RowGridTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void blankGridDownBeepsAndTypingAppendsARow();
    void rowAfterAnEmptyRowCannotBeEntered();
    void downOnLastVisibleRowScrolls();
    void upAndDownMoveThePointerAndBeepAtTheTop();
    void scrollBarCommitsTheCellAndRepaints();
    void settingTopRowInCodeDoesNotRepaintTwice();
    void loadingFewerRowsWhileScrolledLeavesTheFocusAlone();
    void lookupRunsOnlyWhenTheCodeChanged();
    void shiftRowsOpensAndCloses_data();
    void shiftRowsOpensAndCloses();
    void switchTabLeavesTheGridFromTheLastCell();
    void lastCellGoesOnToTheNamedField_data();
    void lastCellGoesOnToTheNamedField();
    void tabPastTheLastFieldComesBack();
    void rowNumbersWithATrailingBlank();
    void feePageScrollMovesTheFrame();
    void rowButtonsAddInsertAndDelete();
};

void RowGridTest::init() {
    InitMessages();
    InitGlobals(kEditionNetwork, QDir::tempPath());
}

void RowGridTest::blankGridDownBeepsAndTypingAppendsARow() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    QSignalSpy beeps(g, &RowGrid::beeped);
    // A fresh grid holds only the blank typing row.
    QCOMPARE(g->rowCount(), 1);

    g->box(0, 0)->setFocus();
    QTest::keyClick(g->box(0, 0), Qt::Key_Down);
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(QApplication::focusWidget(), g->box(0, 0));
    QCOMPARE(g->rowCount(), 1);

    // The column's TrimCaps filter applies on commit: " a1 " is stored as "A1" once the focus
    // leaves.
    QTest::keyClicks(g->box(0, 0), " a1 ");
    w.trailer->setFocus();
    QCOMPARE(g->cell(0, 0), QString("A1"));
    QCOMPARE(g->descriptionLabel(1, 0)->text(), QString("Desc A1"));
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->rowNumberLabel(1)->text(), QString(" 2"));
    // Two rows fit in three visible rows, so the bar has nothing to scroll.
    QCOMPARE(g->scrollBar()->maximum(), 0);
    QVERIFY(w.isDirty());
}

void RowGridTest::rowAfterAnEmptyRowCannotBeEntered() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    QSignalSpy beeps(g, &RowGrid::beeped);
    w.header->setFocus();
    // One blank row: the second visible row may not be entered.
    g->box(0, 1)->setFocus();
    QCOMPARE(beeps.count(), 1);
    QVERIFY(QApplication::focusWidget() != g->box(0, 1));
    QCOMPARE(g->pointerRow(), 0);
    QCOMPARE(g->rowCount(), 1);

    // Nor a row further on, even after a code was typed in the first.
    typeInto(g->box(0, 0), "A");
    w.header->setFocus();
    // The commit made row 0 a filled row and added a new typing row, so row 1 may now be entered
    // but row 2 still may not.
    QCOMPARE(g->rowCount(), 2);
    g->box(0, 2)->setFocus();
    QCOMPARE(beeps.count(), 2);
    QCOMPARE(g->rowCount(), 2);
    g->box(0, 1)->setFocus();
    QCOMPARE(QApplication::focusWidget(), g->box(0, 1));
    QCOMPARE(g->pointerRow(), 1);
}

void RowGridTest::downOnLastVisibleRowScrolls() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    // Four rows plus the typing row give rowCount 5 and a scroll maximum of 5 - 3 = 2.
    g->LoadRows({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, true);
    QCOMPARE(g->rowCount(), 5);
    QCOMPARE(g->scrollBar()->maximum(), 2);
    g->box(0, 0)->setFocus();
    QTest::keyClick(g->box(0, 0), Qt::Key_Down);
    // The focus moved with the pointer, so later keys go to whichever box is focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(g->pointerRow(), 2);
    // On the bottom visible row, Down scrolls instead of moving the focus: top goes from 0 to 1,
    // and the bottom box now shows row 3, "D".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(g->topRow(), 1);
    QCOMPARE(g->scrollBar()->value(), 1);
    QCOMPARE(rowNumbers(g), QStringList({" 2", " 3", " 4"}));
    QCOMPARE(g->box(0, 2)->text(), QString("D"));
    QCOMPARE(QApplication::focusWidget(), g->box(0, 2));
    // The typing row is last: Down into it is allowed, Down out of it is not.
    QSignalSpy beeps(g, &RowGrid::beeped);
    QTest::keyClick(g->box(0, 2), Qt::Key_Down);
    // With top 2, the visible rows are 2 to 4, and the last of them is the typing row.
    QCOMPARE(g->topRow(), 2);
    QTest::keyClick(g->box(0, 2), Qt::Key_Down);
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(g->topRow(), 2);
    // Up on the first visible row scrolls back one row at a time.
    g->box(0, 0)->setFocus();
    QTest::keyClick(g->box(0, 0), Qt::Key_Up);
    QCOMPARE(g->topRow(), 1);
    QCOMPARE(rowNumbers(g), QStringList({" 2", " 3", " 4"}));
    QCOMPARE(QApplication::focusWidget(), g->box(0, 0));
    QCOMPARE(beeps.count(), 1);
}

void RowGridTest::upAndDownMoveThePointerAndBeepAtTheTop() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    QSignalSpy beeps(g, &RowGrid::beeped);
    g->LoadRows({{"A", ""}, {"B", ""}}, true);
    g->box(0, 0)->setFocus();
    QTest::keyClick(g->box(0, 0), Qt::Key_Up);
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(QApplication::focusWidget(), g->box(0, 0));
    QTest::keyClick(g->box(0, 0), Qt::Key_Down);
    QCOMPARE(g->pointerRow(), 1);
    QCOMPARE(QApplication::focusWidget(), g->box(0, 1));
    // The cell is pending again after the move: an edit there is tracked.
    QCOMPARE(w.pendingField(), g->box(0, 1));
    QTest::keyClick(g->box(0, 1), Qt::Key_Up);
    QCOMPARE(g->pointerRow(), 0);
    // Moving between rows without typing leaves the window unchanged.
    QVERIFY(!w.isDirty());
}

void RowGridTest::scrollBarCommitsTheCellAndRepaints() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    g->LoadRows({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, true);
    // While top is 0, visible row 1 is row 1.
    typeInto(g->box(0, 1), "x9");
    // Moving the bar commits the edit before it repaints, so X9 lands in row 1 and not in row 3,
    // which the box now shows.
    g->scrollBar()->setValue(2);
    QCOMPARE(g->cell(1, 0), QString("X9"));
    QCOMPARE(g->topRow(), 2);
    QCOMPARE(rowNumbers(g), QStringList({" 3", " 4", " 5"}));
    // The focus comes back to the current cell, which now shows another row.
    QCOMPARE(QApplication::focusWidget(), g->box(0, 1));
    QCOMPARE(w.pendingField(), g->box(0, 1));
    QCOMPARE(g->box(0, 1)->text(), QString("D"));
}

void RowGridTest::settingTopRowInCodeDoesNotRepaintTwice() {
    GridWindow w;
    RowGrid* g = w.grid;
    g->LoadRows({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, true);
    QSignalSpy paints(g, &RowGrid::rowsPainted);
    // The window is not shown here. Setting the top row in code must not emit rowsPainted, must
    // move the bar, and must leave the shared ScrollEventsOn flag set.
    g->SetTopRow(2);
    QCOMPARE(paints.count(), 0);
    QCOMPARE(g->scrollBar()->value(), 2);
    QVERIFY(state().ScrollEventsOn);
}

void RowGridTest::loadingFewerRowsWhileScrolledLeavesTheFocusAlone() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    g->LoadRows({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, true);
    g->scrollBar()->setValue(2);
    // The next record, loaded while the user types in another field, has one row.
    typeInto(w.trailer, "typing");
    // One row plus the typing row fit in the grid, so top returns to 0.
    g->LoadRows({{"Z", ""}}, true);
    QCOMPARE(QApplication::focusWidget(), w.trailer);
    QCOMPARE(w.pendingField(), w.trailer);
    QCOMPARE(g->topRow(), 0);
    // The third visible row lies past the typing row, so its label is empty.
    QCOMPARE(rowNumbers(g), QStringList({" 1", " 2", ""}));
    QCOMPARE(g->box(0, 0)->text(), QString("Z"));
}

void RowGridTest::lookupRunsOnlyWhenTheCodeChanged() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    // The loaded description is kept until the code changes.
    g->LoadRows({{"A", "Old description"}}, true);
    g->box(0, 0)->setFocus();
    // Entering the code box and leaving it without an edit must not call the lookup.
    w.header->setFocus();
    QCOMPARE(w.lookups, 0);
    QCOMPARE(g->descriptionLabel(1, 0)->text(), QString("Old description"));
    typeInto(g->box(0, 0), "b");
    w.header->setFocus();
    QCOMPARE(w.lookups, 1);
    QCOMPARE(g->descriptionLabel(1, 0)->text(), QString("Desc B"));
}

void RowGridTest::shiftRowsOpensAndCloses_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("codes");
    // Opening at 1 puts a blank at 1, moves the rows below it down, and drops D off the end of the
    // four rows. Closing at 1 removes B, moves the rows up and leaves a blank at the end.
    QTest::newRow("open at 1") << 1 << 1 << QStringList{"A", "", "B", "C"};
    QTest::newRow("close at 1") << 1 << -1 << QStringList{"A", "C", "D", ""};
    QTest::newRow("open at 0") << 0 << 1 << QStringList{"", "A", "B", "C"};
}

void RowGridTest::shiftRowsOpensAndCloses() {
    QFETCH(int, from);
    QFETCH(int, direction);
    QFETCH(QStringList, codes);
    GridWindow w;
    RowGrid* g = w.grid;
    // Loading with false adds no typing row, so rowCount stays at 4 through the shift.
    g->LoadRows({{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}}, false);
    g->ShiftRows(from, 4, direction);
    QStringList got;
    for (int r = 0; r < 4; ++r) got << g->cell(r, 0);
    QCOMPARE(got, codes);
    QCOMPARE(g->rowCount(), 4);
}

void RowGridTest::switchTabLeavesTheGridFromTheLastCell() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    g->LoadRows({{"A", ""}}, true);
    g->box(0, 0)->setFocus();
    // Tab from the code box goes to the code box of the next visible row, which is the blank
    // typing row.
    QTest::keyClick(g->box(0, 0), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), g->box(0, 1));
    // The row after the blank typing row is refused; the bridge passes the
    // focus on to the field after the grid.
    QSignalSpy beeps(g, &RowGrid::beeped);
    QTest::keyClick(g->box(0, 1), Qt::Key_Tab);
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(QApplication::focusWidget(), w.trailer);
    QCOMPARE(g->rowCount(), 2);
}

void RowGridTest::lastCellGoesOnToTheNamedField_data() {
    QTest::addColumn<bool>("refusedLine");
    QTest::newRow("Tab from the last line's cell") << false;
    QTest::newRow("Tab into a refused line") << true;
}

// A grid whose next field lies on another page sends Tab there, whether the
// last cell is left on its last line or towards a line the grid refuses.
void RowGridTest::lastCellGoesOnToTheNamedField() {
    QFETCH(bool, refusedLine);
    // One visible row makes row 0 the last line. With three rows, Tab first reaches the blank
    // typing row, and the row after it is refused.
    GridWindow w(refusedLine ? 3 : 1);
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    g->setNextField(0);  // the header box stands for the next page's first field
    g->box(0, 0)->setFocus();
    QTest::keyClicks(g->box(0, 0), "a1");
    if (refusedLine) {
        QTest::keyClick(g->box(0, 0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), g->box(0, 1));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.header);
    QCOMPARE(g->cell(0, 0), QString("A1"));
    // The pending field moves to the header with the focus, so edits there are tracked.
    QCOMPARE(w.pendingField(), w.header);
}

// Tab from the window's last field runs onto the hidden New button, which
// gives the focus straight back; nothing is left focused that cannot be seen.
void RowGridTest::tabPastTheLastFieldComesBack() {
    GridWindow w;
    QVERIFY(showActive(&w));
    typeInto(w.trailer, "t");
    QTest::keyClick(w.trailer, Qt::Key_Tab);
    // Lets any queued focus changes run before the focus is checked.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), w.trailer);
    QCOMPARE(w.pendingField(), w.trailer);
    w.header->setFocus();
    QTest::keyClick(w.header, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), w.header);
}

void RowGridTest::rowNumbersWithATrailingBlank() {
    GridWindow w;
    // A second grid with index 1 on the same window; its option list differs from GridWindow's,
    // and its row labels are expected to carry a trailing blank.
    RowGrid spaced(&w, 1, {{"txtOther", 900, true, "TrimCaps", {}, 6}},
                   {3, 405, true, false, false, false, true}, &w);
    spaced.LoadRows({{"A"}, {"B"}}, true);
    // Two rows plus the typing row fill all three visible rows.
    QCOMPARE(rowNumbers(&spaced), QStringList({" 1 ", " 2 ", " 3 "}));
    w.grid->LoadRows({{"A", ""}}, true);
    QCOMPARE(rowNumbers(w.grid), QStringList({" 1", " 2", ""}));
}

void RowGridTest::feePageScrollMovesTheFrame() {
    QWidget page;
    auto* frame = new QWidget(&page);
    auto* bar = new QScrollBar(Qt::Vertical, &page);
    // With a range of 9 steps, value 9 moves the frame up 2700 twips, which is 300 twips per step.
    BindFeePageScroll(bar, frame, 9);
    bar->setValue(9);
    QCOMPARE(frame->y(), TwipsToPixels(-2700));
    QCOMPARE(bar->maximum(), 9);
}

// Lists column 0 of every row, including rows that are scrolled out of view.
QStringList codes(const RowGrid* g) {
    QStringList all;
    for (int r = 0; r < g->rowCount(); ++r) all << g->cell(r, 0);
    return all;
}

void RowGridTest::rowButtonsAddInsertAndDelete() {
    GridWindow w;
    QVERIFY(showActive(&w));
    RowGrid* g = w.grid;
    auto button = [g](const char* name) {
        // Each row button's name ends with the grid's index, here "_0".
        return g->findChild<QPushButton*>(QString(name) + "_0");
    };
    // Add with rows A to D and a blank row: the last three rows are shown, no row is added.
    g->LoadRows({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, true);
    // With five rows, Add scrolls so that the last three show (top 5 - 3 = 2) and focuses the
    // typing row's box, without adding a row.
    button("BtnAddRow")->click();
    QCOMPARE(g->rowCount(), 5);
    QCOMPARE(g->topRow(), 2);
    QCOMPARE(g->pointerRow(), 2);
    QCOMPARE(QApplication::focusWidget(), g->box(0, 2));

    // Insert before a filled row opens a blank one and does not mark the window changed.
    w.header->setFocus();
    g->LoadRows({{"A", ""}, {"B", ""}, {"C", ""}}, true);
    // The dirty flag is cleared after the load, so the Insert step alone is checked.
    w.setDirty(false);
    g->MoveRowPointer(1);
    // Insert acts at row 1, where the pointer was moved, and opens a blank row before B.
    button("BtnInstRow")->click();
    QCOMPARE(codes(g), QStringList({"A", "", "B", "C", ""}));
    QVERIFY(!w.isDirty());
    QCOMPARE(QApplication::focusWidget(), g->box(0, 1));

    // Delete removes the current row and marks the window changed.
    button("BtnDelRow")->click();
    QCOMPARE(codes(g), QStringList({"A", "B", "C", ""}));
    QVERIFY(w.isDirty());
    // The only row is blanked, never removed.
    g->LoadRows({{"A", "x"}}, false);
    g->MoveRowPointer(0);
    button("BtnDelRow")->click();
    QCOMPARE(codes(g), QStringList({""}));
}

QTEST_MAIN(RowGridTest)
#include "tst_rowgrid.moc"
