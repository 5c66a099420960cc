/*
 * Drives the date-picking calendar dialog through Qt Test and checks the text it returns, how it
 * lays out a month and where it is placed on screen. Most tests register a handler with a
 * PromptScript and then call PickDate. The handler receives the dialog PickDate shows, clicks its
 * labels or buttons by object name and closes it. The test then compares the returned text and
 * checks that the script ran to its end. init resets the shared state before each test to language
 * 1, the Gregorian system and a fixed today of 15 May 2024, so results never depend on the real
 * clock. Two tests build a CalendarDialog or call the placement helpers directly instead.
 */
#include "core/pickers/calendardialog.h"
#include "core/pickers/popupplacement.h"
#include "core/state/sharedstate.h"
#include "support/promptscript.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace vx;

namespace {

// Day labels are found by object name with a 1-based index k, counted across the grid from the
// first cell, not by the day number they show.
QLabel* dayLabel(QDialog* d, int k) {
    return d->findChild<QLabel*>(QStringLiteral("DspDay(%1)").arg(k));
}

// The shown day label that carries the day number.
QLabel* labelOfDay(QDialog* d, int number) {
    // Scans every label and skips hidden ones, so only cells of the month shown can match. It
    // returns null when no shown cell matches, which callers either check with QVERIFY or click
    // directly.
    for (int k = 1; k <= CalendarDialog::kDayLabels; ++k) {
        QLabel* label = dayLabel(d, k);
        if (!label->isHidden() && label->text() == QString::number(number)) return label;
    }
    return nullptr;
}

// QVERIFY2 inside a void helper only returns from this helper, so a missing button fails the test
// while the caller's handler carries on past the call.
void press(QDialog* d, const char* name) {
    auto* button = d->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Placement expectations are computed from the primary screen's full geometry, not its available
// area.
QRect screenGeometry() {
    return QGuiApplication::primaryScreen()->geometry();
}

}  // namespace

class CalendarTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void clickDayThenOkReturnsIt();
    void otherWindowsShowTheHourglassMeanwhile();
    void doubleClickAndKeysClose_data();
    void doubleClickAndKeysClose();
    void cancelReturnsInitialOrEmpty_data();
    void cancelReturnsInitialOrEmpty();
    void monthAndYearButtons_data();
    void monthAndYearButtons();
    void dayLabelsOfTheMonth_data();
    void dayLabelsOfTheMonth();
    void namesAndYearsByLanguageAndEra_data();
    void namesAndYearsByLanguageAndEra();
    void calendarStaysOnScreen_data();
    void calendarStaysOnScreen();
    void popupPositionBelowControl();
};

// QtTest runs this before each test function. Later tests change the language and era fields, so
// every field they touch is reset here. TodayText is derived from Today so the two always agree.
void CalendarTest::init() {
    InitMessages();
    SharedState& s = state();
    s.LanguageFlag = 1;
    s.CalendarEraFlag = 0;
    s.BuddhistEra = false;
    s.Today = QDate(2024, 5, 15);
    s.TodayText = ShortDateText(s.Today);
}

// Clicking day 20 moves the box border from today's cell (15) to the clicked one while the dialog
// stays open. Only BtnOk then returns the new day, padded as dd/MM/yyyy.
void CalendarTest::clickDayThenOkReturnsIt() {
    vxtest::PromptScript script;
    bool opened = false;
    script.dialog([&](QDialog* d) {
        opened = d->objectName() == "frmCalendar";
        QLabel* day20 = labelOfDay(d, 20);
        QVERIFY(day20);
        QTest::mouseClick(day20, Qt::LeftButton);
        QCOMPARE(day20->frameShape(), QFrame::Box);
        QCOMPARE(labelOfDay(d, 15)->frameShape(), QFrame::NoFrame);
        press(d, "BtnOk");
    });
    QCOMPARE(PickDate("15/05/2024", 100, 100), QString("20/05/2024"));
    // opened is only set inside the handler, so this proves the handler ran on the dialog named
    // frmCalendar.
    QVERIFY(opened);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// While the calendar is open, other top-level windows show the wait cursor and the calendar keeps
// the arrow. Once PickDate returns, the main window must be back to the arrow even though the
// calendar was cancelled.
void CalendarTest::otherWindowsShowTheHourglassMeanwhile() {
    QWidget mainWindow;
    mainWindow.show();
    Qt::CursorShape meanwhile = Qt::ArrowCursor;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        // The cursor is read inside the handler because it only differs while the dialog is up.
        meanwhile = mainWindow.cursor().shape();
        QCOMPARE(d->cursor().shape(), Qt::ArrowCursor);
        press(d, "BtnCancel");
    });
    PickDate("15/05/2024", 100, 100);
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(meanwhile, Qt::WaitCursor);
    QCOMPARE(mainWindow.cursor().shape(), Qt::ArrowCursor);
}

// Each row names a way to close a calendar opened on 15 May 2024, written without padding, and
// gives the text PickDate must return. Only the double click changes the day, here to the 3rd.
void CalendarTest::doubleClickAndKeysClose_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::newRow("double click") << "dclick"
                                  << "03/05/2024";
    QTest::newRow("Enter") << "enter"
                           << "15/05/2024";
    QTest::newRow("Escape") << "escape"
                            << "15/05/2024";
    QTest::newRow("closed without a button") << "none"
                                             << "15/05/2024";
}

void CalendarTest::doubleClickAndKeysClose() {
    QFETCH(QString, how);
    QFETCH(QString, expected);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        // The branches are independent ifs keyed on how, so only the matching one runs. For none
        // the handler leaves the dialog alone and skips the visibility check.
        if (how == "dclick") QTest::mouseDClick(labelOfDay(d, 3), Qt::LeftButton);
        if (how == "enter") QTest::keyClick(d, Qt::Key_Return);
        if (how == "escape") QTest::keyClick(d, Qt::Key_Escape);
        // Each closing action must already have hidden the dialog before the handler returns.
        if (how != "none") QVERIFY(!d->isVisible());
    });
    // Keys other than the day pick change nothing: Enter accepts the day shown.
    QCOMPARE(PickDate("15/5/2024", 100, 100), expected);
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Rows pair an initial text with what Cancel must give back. A valid date comes back zero-padded,
// so 7/3/2023 becomes 07/03/2023. Empty text, an impossible date such as 31 February, or plain
// words give an empty string.
void CalendarTest::cancelReturnsInitialOrEmpty_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a date") << "7/3/2023"
                            << "07/03/2023";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no date") << "31/02/2023"
                             << "";
    QTest::newRow("words") << "yesterday"
                           << "";
}

void CalendarTest::cancelReturnsInitialOrEmpty() {
    QFETCH(QString, initial);
    QFETCH(QString, expected);
    vxtest::PromptScript script;
    QDate openedOn;
    script.dialog([&](QDialog* d) {
        // Read before any click, so this is the date the calendar opened on.
        openedOn = static_cast<CalendarDialog*>(d)->currentDate();
        // Day 1 is clicked before Cancel to show that a pick made in the dialog is dropped.
        QTest::mouseClick(labelOfDay(d, 1), Qt::LeftButton);
        press(d, "BtnCancel");
    });
    QCOMPARE(PickDate(initial, 100, 100), expected);
    // A text that is no date opens the calendar on today.
    if (expected.isEmpty()) QCOMPARE(openedOn, state().Today);
}

// Month and year steps keep the day unless the target month is shorter; then the day drops to that
// month's last day. So 31 January goes to 29 February in 2024 and to 28 February in 2023, and 29
// February 2024 goes to 28 February one year either side. December forward wraps to January of the
// next year.
void CalendarTest::monthAndYearButtons_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("31 Jan forward, leap year") << "31/01/2024"
                                               << "mIncBtn"
                                               << "29/02/2024";
    QTest::newRow("31 Jan forward") << "31/01/2023"
                                    << "mIncBtn"
                                    << "28/02/2023";
    QTest::newRow("31 Mar back") << "31/03/2023"
                                 << "mDecBtn"
                                 << "28/02/2023";
    QTest::newRow("December forward") << "10/12/2023"
                                      << "mIncBtn"
                                      << "10/01/2024";
    QTest::newRow("29 Feb year forward") << "29/02/2024"
                                         << "YIncBtn"
                                         << "28/02/2025";
    QTest::newRow("year back") << "29/02/2024"
                               << "YDecBtn"
                               << "28/02/2023";
}

void CalendarTest::monthAndYearButtons() {
    QFETCH(QString, initial);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        press(d, qPrintable(button));
        // The day reached carries the border.
        auto* calendar = static_cast<CalendarDialog*>(d);
        // selectedDay is a label index, not a day number, so the label it names must show the
        // current day. This ties the border to the date reached after the step.
        QCOMPARE(dayLabel(d, calendar->selectedDay())->text(),
                 QString::number(calendar->currentDate().day()));
        press(d, "BtnOk");
    });
    QCOMPARE(PickDate(initial, 100, 100), expected);
}

// firstShown is the label index holding day 1, lastShown the one holding the month's last day, and
// bordered the index of the initial day. 1 March 2025 is a Saturday, so day 1 sits in label 7 and
// day 31 in 7+30=37. 1 February 2015 is a Sunday, so days fill labels 1 to 28. 1 May 2024 is a
// Wednesday, so day 1 is label 4, day 15 is label 4+14=18 and day 31 is label 34.
void CalendarTest::dayLabelsOfTheMonth_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("firstShown");
    QTest::addColumn<int>("lastShown");
    QTest::addColumn<int>("bordered");
    QTest::newRow("31 days from a Saturday") << "01/03/2025" << 7 << 37 << 7;
    QTest::newRow("28 days from a Sunday") << "01/02/2015" << 1 << 28 << 1;
    QTest::newRow("mid month") << "15/05/2024" << 4 << 34 << 18;
}

void CalendarTest::dayLabelsOfTheMonth() {
    QFETCH(QString, initial);
    QFETCH(int, firstShown);
    QFETCH(int, lastShown);
    QFETCH(int, bordered);
    // Built directly without a PromptScript and never exec'd, because only the layout made in the
    // constructor is checked.
    CalendarDialog calendar(initial, 0);
    for (int k = 1; k <= CalendarDialog::kDayLabels; ++k) {
        QLabel* label = dayLabel(&calendar, k);
        // Every label outside the month's range must be hidden, and exactly one label may carry
        // the box border.
        const bool shown = k >= firstShown && k <= lastShown;
        QCOMPARE(!label->isHidden(), shown);
        if (shown) QCOMPARE(label->text(), QString::number(k - firstShown + 1));
        QCOMPARE(label->frameShape() == QFrame::Box, k == bordered);
    }
    QCOMPARE(calendar.selectedDay(), bordered);
    // The Sunday column is red.
    QCOMPARE(dayLabel(&calendar, 8)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QVERIFY(dayLabel(&calendar, 9)->palette().color(QPalette::WindowText) != QColor(255, 0, 0));
}

// Each row sets language, era and flag, checks the header labels, then steps one month forward and
// clicks day 20 before checking the returned text. Language 0 gives English names and 1 Thai
// names. Under the Buddhist setting both the year label and the returned year are Buddhist, so
// 2024 shows as 2567 (2024+543).
void CalendarTest::namesAndYearsByLanguageAndEra_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<int>("eraFlag");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("sunday");
    QTest::addColumn<QString>("saturday");
    QTest::addColumn<QString>("picked");  // day 20 after one month forward
    QTest::newRow("English, Gregorian") << 0 << false << 0 << "15/02/2024"
                                        << "2024"
                                        << "Febuary"
                                        << "Sun"
                                        << "Sat"
                                        << "20/03/2024";
    QTest::newRow("Thai, Gregorian") << 1 << false << 0 << "15/02/2024"
                                     << "2024"
                                     << "กุมภาพันธุ์"
                                     << "อา"
                                     << "ส"
                                     << "20/03/2024";
    QTest::newRow("Thai, Buddhist") << 1 << true << 0 << "15/02/2567"
                                    << "2567"
                                    << "กุมภาพันธุ์"
                                    << "อา"
                                    << "ส"
                                    << "20/03/2567";
    QTest::newRow("English, Buddhist") << 0 << true << 0 << "15/02/2567"
                                       << "2567"
                                       << "Febuary"
                                       << "Sun"
                                       << "Sat"
                                       << "20/03/2567";
    // The era flag shows and returns years 543 ahead on a Gregorian system; a
    // date it handed out reads back to the same day.
    QTest::newRow("Thai, Gregorian, era flag") << 1 << false << 1 << "15/02/2567"
                                               << "2567"
                                               << "กุมภาพันธุ์"
                                               << "อา"
                                               << "ส"
                                               << "20/03/2567";
}

void CalendarTest::namesAndYearsByLanguageAndEra() {
    QFETCH(int, language);
    QFETCH(bool, buddhist);
    QFETCH(int, eraFlag);
    QFETCH(QString, initial);
    state().LanguageFlag = language;
    state().BuddhistEra = buddhist;
    state().CalendarEraFlag = eraFlag;
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        // QTEST compares against the current row's column of that name, so these columns need no
        // QFETCH.
        QTEST(d->findChild<QLabel*>("TeYear")->text(), "year");
        QTEST(d->findChild<QLabel*>("TeMonth")->text(), "month");
        QTEST(d->findChild<QLabel*>("ShortDate(1)")->text(), "sunday");
        QTEST(d->findChild<QLabel*>("ShortDate(7)")->text(), "saturday");
        press(d, "mIncBtn");
        QTest::mouseClick(labelOfDay(d, 20), Qt::LeftButton);
        press(d, "BtnOk");
    });
    QTEST(PickDate(initial, 100, 100), "picked");
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

// Rows are built from the live screen and CalendarSize, so they hold at any resolution. On a
// 1920x1080 screen at the origin, the near-the-bottom row wants y=1030 and expects
// 1030-199-22=809, and the near-the-right row wants x=1900 and expects 1920-180-2=1738.
void CalendarTest::calendarStaysOnScreen_data() {
    const QRect screen = screenGeometry();
    const QSize size = CalendarSize();
    const int bottom = screen.y() + screen.height();
    const int right = screen.x() + screen.width();
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("fits") << QPoint(100, 100) << QPoint(100, 100);
    QTest::newRow("just fits") << QPoint(right - size.width(), bottom - size.height())
                               << QPoint(right - size.width(), bottom - size.height());
    // 330 twips above the point, 30 twips in from the right edge.
    QTest::newRow("near the bottom")
        << QPoint(100, bottom - 50) << QPoint(100, bottom - 50 - size.height() - 22);
    QTest::newRow("near the right")
        << QPoint(right - 20, 100) << QPoint(right - size.width() - 2, 100);
    QTest::newRow("bottom right corner")
        << QPoint(right - 5, bottom - 5)
        << QPoint(right - size.width() - 2, bottom - 5 - size.height() - 22);
}

// In the direct PlaceCalendar call, 150+199 overruns the 300-pixel screen, and 150-199-22=-71
// would put the calendar above the screen's top, so the top is clamped to 0 while x stays 10.
void CalendarTest::calendarStaysOnScreen() {
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, expected);
    // Pins the calendar size so the placement offsets are checked against known numbers.
    QCOMPARE(CalendarSize(), QSize(180, 199));
    vxtest::PromptScript script;
    QPoint placed;
    script.dialog([&](QDialog* d) { placed = d->pos(); });
    // PickDate takes the top before the left, so y is passed first.
    PickDate("15/05/2024", wanted.y(), wanted.x());
    QCOMPARE(placed, expected);
    // A screen too small to open above the point keeps the calendar on it.
    QCOMPARE(PlaceCalendar(QPoint(10, 150), QRect(0, 0, 300, 300)), QPoint(10, 0));
}

// Builds a button two widgets deep inside a form at known offsets, so its global corner is the
// form's origin plus 30+50=80 across and 40+60=100 down. For a control, the popup opens 3 pixels
// right of its left edge and 22 below its top, which is its height here. Given a form and a place
// inside it, 3 is added across and 12 down from that place. With no form the place itself is
// offset, so 100 gives 112.
void CalendarTest::popupPositionBelowControl() {
    QWidget form;
    form.setGeometry(120, 80, 400, 300);
    auto* tab = new QWidget(&form);
    tab->setGeometry(30, 40, 300, 200);
    auto* button = new QPushButton("...", tab);
    button->setGeometry(50, 60, 20, 22);
    // Shown so the widgets have a window position before global coordinates are read.
    form.show();
    const QPoint corner = button->mapToGlobal(QPoint(0, 0));
    QCOMPARE(corner, form.mapToGlobal(QPoint(80, 100)));
    QCOMPARE(PopupLeft(button), corner.x() + 3);
    QCOMPARE(PopupTop(button), corner.y() + 22);
    // A place named in the form: 50 twips right, 175 twips down.
    QCOMPARE(PopupLeft(&form, 80), corner.x() + 3);
    QCOMPARE(PopupTop(&form, 100), corner.y() + 12);
    QCOMPARE(PopupTop(nullptr, 100), 112);
}

QTEST_MAIN(CalendarTest)
#include "tst_calendar.moc"
