/*
 * Tests the window helpers: twip-to-pixel conversion, the override busy cursor, record scroll
 * bars, a running control number, the nine- or ten-button toolbar and its captions, placing a
 * child window in its parent or MDI area, turning Enter into a move to the next control, and the
 * four status panels. Data slots feed their rows to the slot of the same name. EntryWindow gives
 * the keyboard tests a shown, active window, because focus only moves between visible widgets of
 * an active window. statusPanels writes LanguageFlag into the shared state, so the caption
 * language follows that setting.
 */
#include "core/state/sharedstate.h"
#include "core/ui/statusbar.h"
#include "core/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

using namespace vx;

namespace {

// A window of three single-line boxes and one multi-line box, shown and active.
struct EntryWindow {
    QWidget window;
    // The boxes are children of window, which owns and deletes them; Qt's default tab order is
    // their creation order (first, second, third, notes), which the Enter tests rely on.
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    QLineEdit* third = new QLineEdit(&window);
    QPlainTextEdit* notes = new QPlainTextEdit(&window);

    // Returns whether the window became active; callers QVERIFY it, since key clicks and focus
    // checks mean nothing before then.
    bool show() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{first, second, third, notes})
            layout->addWidget(w);
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
};

}  // namespace

class WindowHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void twipsToPixels_data();
    void twipsToPixels();
    void busyCursorDoesNotNest();
    void recordScrollBar_data();
    void recordScrollBar();
    void recordScrollBarOverflow();
    void nextControlNumber();
    void toolbarCaptions_data();
    void toolbarCaptions();
    void searchImageOnlyOnTenButtons();
    void placeChildWindow_data();
    void placeChildWindow();
    void placeMdiSubWindow();
    void enterMovesOnAndInsertsNothing();
    void enterKeyCharacter();
    void singleLineScopeKeepsEnterInMultiLineBoxes();
    void statusPanels_data();
    void statusPanels();
};

void WindowHelpersTest::twipsToPixels_data() {
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("one pixel") << 15 << 1;
    QTest::newRow("ten twips round up") << 10 << 1;
    QTest::newRow("seven twips round down") << 7 << 0;
    QTest::newRow("box width") << 5760 << 384;
    QTest::newRow("box height") << 3030 << 202;
}

void WindowHelpersTest::twipsToPixels() {
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips), pixels);
}

// SetBusyCursor keeps at most one override cursor: a second hourglass call stacks nothing, since
// one default call then leaves no override, and a default call with no override active does
// nothing.
void WindowHelpersTest::busyCursorDoesNotNest() {
    SetBusyCursor(kPointerHourglass);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetBusyCursor(kPointerHourglass);
    SetBusyCursor(kPointerDefault);
    QVERIFY(!QApplication::overrideCursor());
    SetBusyCursor(kPointerDefault);
    QVERIFY(!QApplication::overrideCursor());
}

// With 8 rows per page, the maximum is rows minus rows per page (9 - 8 = 1, 100 - 8 = 92), the
// single step 1 and the page step 8; when the rows fit on one page the maximum is 0 and both steps
// are left alone.
void WindowHelpersTest::recordScrollBar_data() {
    QTest::addColumn<int>("rowsPerPage");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("singleStep");
    QTest::addColumn<int>("pageStep");
    // The bar starts with steps 5 and 3: they are kept when nothing scrolls.
    QTest::newRow("8 of 8") << 8 << 8 << 0 << 5 << 3;
    QTest::newRow("8 of 9") << 8 << 9 << 1 << 1 << 8;
    QTest::newRow("8 of 0") << 8 << 0 << 0 << 5 << 3;
    QTest::newRow("8 of 100") << 8 << 100 << 92 << 1 << 8;
}

void WindowHelpersTest::recordScrollBar() {
    QFETCH(int, rowsPerPage);
    QFETCH(int, rows);
    QFETCH(int, maximum);
    QFETCH(int, singleStep);
    QFETCH(int, pageStep);
    // The odd starting range 0..40 and steps 5 and 3 make any value SetupRecordScrollBar writes
    // show up as a change.
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 40);
    bar.setSingleStep(5);
    bar.setPageStep(3);
    SetupRecordScrollBar(&bar, rowsPerPage, rows);
    QCOMPARE(bar.maximum(), maximum);
    QCOMPARE(bar.singleStep(), singleStep);
    QCOMPARE(bar.pageStep(), pageStep);
}

void WindowHelpersTest::recordScrollBarOverflow() {
    QScrollBar bar(Qt::Vertical);
    // A negative page size gives 32767 - (-8) = 32775, past 32767, so the call throws; the maximum
    // stays at QScrollBar's default 99, showing the range was not touched before the throw.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, SetupRecordScrollBar(&bar, -8, 32767));
    QCOMPARE(bar.maximum(), 99);
}

// NextControlNumber(0) resets the counter and returns 0, and any other argument is added to the
// counter and the sum returned (1, 2, 3); 32767 + 1 would exceed 32767, so the call throws and
// leaves the counter at 32767, as the following -1 giving 32766 shows.
void WindowHelpersTest::nextControlNumber() {
    QCOMPARE(NextControlNumber(0), 0);
    QCOMPARE(NextControlNumber(1), 1);
    QCOMPARE(NextControlNumber(1), 2);
    QCOMPARE(NextControlNumber(1), 3);
    QCOMPARE(NextControlNumber(0), 0);
    QCOMPARE(NextControlNumber(32767), 32767);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, NextControlNumber(1));
    QCOMPARE(NextControlNumber(-1), 32766);
    QCOMPARE(NextControlNumber(0), 0);
}

// The English Close caption is padded with three spaces on each side; flag 1 chooses Thai and
// every other flag English.
void WindowHelpersTest::toolbarCaptions_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<QStringList>("captions");
    const QStringList english = {"   Close   ", "Save", "New",    "Edit", "Delete",
                                 "Print",       "Copy", "Import", "Help"};
    QTest::newRow("thai") << 1 << QStringList{"   ออก   ", "บันทึก",  "เพิ่มใหม่", "แก้ไข",   "ลบข้อมูล",
                                              "พิมพ์",       "คัดลอก", "นำเข้า",  "ช่วยเหลือ"};
    QTest::newRow("english") << 0 << english;
    QTest::newRow("any other flag is english") << 2 << english;
}

void WindowHelpersTest::toolbarCaptions() {
    QFETCH(int, flag);
    QFETCH(QStringList, captions);
    QWidget window;
    // CreateToolbarMenu builds the toolbar on the given window; ToolbarButton looks buttons up by
    // 1-based index and returns null past the last one.
    QToolBar* toolbar = CreateToolbarMenu(&window);
    QCOMPARE(toolbar->objectName(), QString("ToolbarMenu"));
    SetupToolbar(toolbar, 1 - flag);  // a language switch re-captions the same toolbar
    SetupToolbar(toolbar, flag);
    const QStringList keys = {"Close", "Save", "New",    "Edit", "Delete",
                              "Print", "Copy", "Import", "Help"};
    for (int index = 1; index <= 9; ++index) {
        QAction* button = ToolbarButton(toolbar, index);
        QCOMPARE(button->objectName(), keys[index - 1]);
        QCOMPARE(ToolbarButtonIndex(toolbar, button), index);
        QCOMPARE(button->text(), captions[index - 1]);
        QVERIFY(!button->icon().isNull());
        // Every button's widget is at least 800 twips wide, which is 800/15 = 53 pixels after
        // rounding.
        QCOMPARE(toolbar->widgetForAction(button)->minimumWidth(), TwipsToPixels(800));
    }
    // The Thai Close text is 3 + 3 + 3 = 9 characters and the English one 3 + 5 + 3 = 11, so the
    // padding survives captioning.
    QCOMPARE(ToolbarButton(toolbar, 1)->text().size(), flag == 1 ? 9 : 11);
    QVERIFY(!ToolbarButton(toolbar, 10));
}

// Passing true adds a tenth Search button with an icon and no caption; once an eleventh action is
// added by hand, SetupToolbar gives button 10 no icon, so the image is set only when there are
// exactly ten buttons.
void WindowHelpersTest::searchImageOnlyOnTenButtons() {
    QWidget window;
    QToolBar* ten = CreateToolbarMenu(&window, true);
    SetupToolbar(ten, 1);
    QCOMPARE(ToolbarButton(ten, 10)->objectName(), QString("Search"));
    QVERIFY(!ToolbarButton(ten, 10)->icon().isNull());
    QVERIFY(ToolbarButton(ten, 10)->text().isEmpty());

    QToolBar* eleven = CreateToolbarMenu(&window, true);
    eleven->addAction("Extra");
    SetupToolbar(eleven, 1);
    QVERIFY(ToolbarButton(eleven, 10)->icon().isNull());
}

// The area is 600x400; a child that fits is centred ((600 - 200)/2 = 200, (400 - 100)/2 = 150),
// while on an axis where it is as large as the area or larger it goes TwipsToPixels(10) from that
// edge; the size never changes.
void WindowHelpersTest::placeChildWindow_data() {
    QTest::addColumn<QSize>("child");
    QTest::addColumn<QPoint>("place");
    const int least = TwipsToPixels(10);
    QTest::newRow("fits") << QSize(200, 100) << QPoint(200, 150);
    QTest::newRow("taller than the area") << QSize(200, 500) << QPoint(200, least);
    QTest::newRow("wider than the area") << QSize(700, 100) << QPoint(least, 150);
    QTest::newRow("same size") << QSize(600, 400) << QPoint(least, least);
}

void WindowHelpersTest::placeChildWindow() {
    QFETCH(QSize, child);
    QFETCH(QPoint, place);
    QWidget area;
    area.resize(600, 400);
    QWidget window(&area);
    window.resize(child);
    PlaceChildWindow(&window, "Mid");
    QCOMPARE(window.pos(), place);
    QCOMPARE(window.size(), child);
}

// For an MDI subwindow the space is the area's viewport, so x is centred on the viewport width;
// 900 is taller than 480, so y falls back to the TwipsToPixels(10) offset.
void WindowHelpersTest::placeMdiSubWindow() {
    QMdiArea area;
    area.resize(640, 480);
    area.show();
    QMdiSubWindow* sub = area.addSubWindow(new QWidget);
    sub->show();
    sub->resize(300, 900);
    PlaceChildWindow(sub);
    QCOMPARE(sub->pos(), QPoint((area.viewport()->width() - 300) / 2, TwipsToPixels(10)));
    QCOMPARE(sub->size(), QSize(300, 900));
}

// With the filter on the whole window, Return and keypad Enter both move focus to the next box and
// type nothing into the box they left, which is why second stays empty.
void WindowHelpersTest::enterMovesOnAndInsertsNothing() {
    EntryWindow w;
    EnterAsTabFilter::install(&w.window);
    QVERIFY(w.show());
    w.first->setFocus();
    QTest::keyClicks(w.first, "12");
    QTest::keyClick(w.first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.second);
    QTest::keyClick(w.second, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), w.third);
    QTest::keyClicks(w.third, "ab");
    QCOMPARE(w.first->text(), QString("12"));
    QVERIFY(w.second->text().isEmpty());
    QCOMPARE(w.third->text(), QString("ab"));
    // In any control, multi-line boxes included.
    w.notes->setFocus();
    QTest::keyClick(w.notes, Qt::Key_Return);
    QVERIFY(w.notes->toPlainText().isEmpty());
    QVERIFY(QApplication::focusWidget() != w.notes);
}

// EnterAsTab takes the key code by reference: any code but 13 is left as it is and focus stays,
// while 13 moves focus to the next control and is set to 0.
void WindowHelpersTest::enterKeyCharacter() {
    EntryWindow w;
    QVERIFY(w.show());
    w.first->setFocus();
    int key = 'a';
    EnterAsTab(key);
    QCOMPARE(key, int('a'));
    QCOMPARE(QApplication::focusWidget(), w.first);
    key = 13;
    EnterAsTab(key);
    QCOMPARE(key, 0);
    QCOMPARE(QApplication::focusWidget(), w.second);
}

// SingleLineOnly leaves Return to multi-line boxes, so notes gets a newline and keeps focus, while
// a single-line box still moves on, here from third to notes.
void WindowHelpersTest::singleLineScopeKeepsEnterInMultiLineBoxes() {
    EntryWindow w;
    EnterAsTabFilter::install(&w.window, EnterAsTabFilter::Scope::SingleLineOnly);
    QVERIFY(w.show());
    w.notes->setFocus();
    QTest::keyClicks(w.notes, "a");
    QTest::keyClick(w.notes, Qt::Key_Return);
    QTest::keyClicks(w.notes, "b");
    QCOMPARE(w.notes->toPlainText(), QString("a\nb"));
    QCOMPARE(QApplication::focusWidget(), w.notes);
    w.third->setFocus();
    QTest::keyClick(w.third, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w.notes);
}

// Flag 1 gives the Thai label and 0 the English; names match only with exact case, so group and
// Year change no panel. Group writes panel 1 and User panel 3, each as label, " : " and the
// number.
void WindowHelpersTest::statusPanels_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("text");  // empty: nothing changes
    QTest::newRow("group thai") << 1 << "Group" << 1 << "ปีการใช้บริการ : 2567";
    QTest::newRow("group english") << 0 << "Group" << 1 << "Service Year : 2567";
    QTest::newRow("user english") << 0 << "User" << 3 << "User : 2567";
    QTest::newRow("group lower case") << 1 << "group" << 1 << "";
    QTest::newRow("unknown name") << 1 << "Year" << 1 << "";
}

void WindowHelpersTest::statusPanels() {
    QFETCH(int, flag);
    QFETCH(QString, name);
    QFETCH(int, panel);
    QFETCH(QString, text);
    state().LanguageFlag = flag;
    // Every panel first holds a marker, so a write to the wrong panel or an unwanted write shows
    // up as a changed marker.
    for (int n = 1; n <= 4; ++n) StatusPanels::set(n, "before");
    SetStatusPanel(name, 2567);
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(StatusPanels::text(n), n == panel && !text.isEmpty() ? text : QString("before"));
}

QTEST_MAIN(WindowHelpersTest)
#include "tst_windowhelpers.moc"
