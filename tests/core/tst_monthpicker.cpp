/*
 * Tests PickMonth and MonthPickerDialog. PickMonth takes a position, an "MM/yyyy" text and two
 * output integers. It hands the text to the dialog through slot 1. While it is shown, the dialog
 * keeps the month in slot 1, the year in slot 2 and the OK flag in slot 3. Afterwards PickMonth
 * returns the new text on OK and the original text otherwise. It fills the outputs with what was
 * shown and empties slots 1 to 3. init fixes today at 15 May 2024, the Gregorian era, Thai
 * captions and a service year of 0, so an empty text opens on index 4 of 2024.
 */
#include "core/pickers/monthpickerdialog.h"
#include "core/state/sharedstate.h"
#include "support/promptscript.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace vx;

namespace {

// Index 0 to 11: label i shows month i + 1.
QLabel* monthLabel(QDialog* d, int index) {
    return d->findChild<QLabel*>(QStringLiteral("btnMonth(%1)").arg(index));
}

QString yearShown(QDialog* d) {
    return d->findChild<QLabel*>("editYear")->text();
}

// Exactly one month label is drawn as chosen.
int chosenIndex(QDialog* d) {
    int chosen = -1;
    for (int i = 0; i < 12; ++i) {
        if (monthLabel(d, i)->frameShape() != QFrame::Box) continue;
        if (chosen != -1) return -2;
        chosen = i;
    }
    return chosen;
}

void press(QDialog* d, const char* name) {
    auto* button = d->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Keys go to the editFocus line edit, not to the dialog itself.
void key(QDialog* d, Qt::Key k) {
    QTest::keyClick(d->findChild<QLineEdit*>("editFocus"), k);
}

}  // namespace

class MonthPickerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void opensOnTheSlotsMonthAndReturnsTheChoice();
    void cancelKeepsTheText();
    void emptyTextOpensOnTheStartMonth_data();
    void emptyTextOpensOnTheStartMonth();
    void emptyTextOpensInTheOpenServiceYear_data();
    void emptyTextOpensInTheOpenServiceYear();
    void textThatNamesNoMonth_data();
    void textThatNamesNoMonth();
    void keysAndYearButtons_data();
    void keysAndYearButtons();
    void doubleClickChoosesAndCloses();
    void captionsByLanguage();
    void closedWithoutAButtonIsCancel();
    void opensWhereAskedWithoutCorrection();
};

void MonthPickerTest::init() {
    InitMessages();
    SharedState& s = state();
    s.LanguageFlag = 1;
    s.BuddhistEra = false;
    s.Today = QDate(2024, 5, 15);
    s.TodayText = ShortDateText(s.Today);
    s.ServiceYearNumber = 0;
    ClearExchangeSlots();
}

void MonthPickerTest::opensOnTheSlotsMonthAndReturnsTheChoice() {
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        QCOMPARE(d->objectName(), QString("frmMonthList"));
        // "03/2567" opens on index 2, and the year is kept as written, with no era conversion.
        QCOMPARE(chosenIndex(d), 2);
        QCOMPARE(yearShown(d), QString("2567"));
        // The picker has taken the text from slot 1 and put month and year there.
        QCOMPARE(ExchangeSlot(1).toInt(), 3);
        QCOMPARE(ExchangeSlot(2).toInt(), 2567);
        // A single click moves the box to label 10 and writes month 11 to slot 1 at once, before
        // any button is pressed.
        QTest::mouseClick(monthLabel(d, 10), Qt::LeftButton);
        QCOMPARE(chosenIndex(d), 10);
        QCOMPARE(ExchangeSlot(1).toInt(), 11);
        press(d, "btnEnter");
        QCOMPARE(ExchangeSlot(3).toBool(), true);
    });
    int month = 0;
    int year = 0;
    QCOMPARE(PickMonth(100, 100, "03/2567", month, year), QString("11/2567"));
    QCOMPARE(month, 11);
    QCOMPARE(year, 2567);
    // Each of the three slots is empty once PickMonth has returned.
    for (int n = 1; n <= 3; ++n) QCOMPARE(ExchangeSlot(n), QVariant(QString()));
    QVERIFY2(script.finished(), qPrintable(script.report()));
}

void MonthPickerTest::cancelKeepsTheText() {
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        QTest::mouseClick(monthLabel(d, 5), Qt::LeftButton);
        press(d, "btnYearInc");
        press(d, "btnEsc");
        QCOMPARE(ExchangeSlot(3).toBool(), false);
    });
    int month = 0;
    int year = 0;
    // The text comes back unchanged, but the outputs report the closing view: label 5 is June, and
    // btnYearInc takes 2024 to 2025.
    QCOMPARE(PickMonth(100, 100, "03/2024", month, year), QString("03/2024"));
    // What the picker showed as it closed.
    QCOMPARE(month, 6);
    QCOMPARE(year, 2025);
    for (int n = 1; n <= 3; ++n) QCOMPARE(ExchangeSlot(n), QVariant(QString()));
}

void MonthPickerTest::emptyTextOpensOnTheStartMonth_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<int>("year");
    QTest::newRow("Gregorian") << false << 2024;
    QTest::newRow("Buddhist") << true << 2567;
}

// The era changes here, so TodayText is rebuilt to match; the year shows as 2024 in the Gregorian
// era and 2567 in the Buddhist era.
void MonthPickerTest::emptyTextOpensOnTheStartMonth() {
    QFETCH(bool, buddhist);
    QFETCH(int, year);
    state().BuddhistEra = buddhist;
    state().TodayText = ShortDateText(state().Today);
    // Each pass uses a fresh script. Esc returns the empty input, OK returns "05/<year>", and both
    // give the outputs 5 and the year shown.
    for (const bool ok : {false, true}) {
        vxtest::PromptScript script;
        script.dialog([&](QDialog* d) {
            QCOMPARE(chosenIndex(d), 4);
            QCOMPARE(yearShown(d), QString::number(year));
            press(d, ok ? "btnEnter" : "btnEsc");
        });
        int shownMonth = 0;
        int shownYear = 0;
        const QString result = PickMonth(100, 100, "", shownMonth, shownYear);
        QCOMPARE(result, ok ? QString("05/%1").arg(year) : QString());
        QCOMPARE(shownMonth, 5);
        QCOMPARE(shownYear, year);
    }
}

void MonthPickerTest::emptyTextOpensInTheOpenServiceYear_data() {
    QTest::addColumn<bool>("buddhist");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("openIndex");
    QTest::addColumn<int>("openYear");
    // A service year of 2021 shows as 2564 in the Buddhist era; a filled text "03/2566" ignores
    // the service year and opens on index 2 of 2566.
    QTest::newRow("empty, Gregorian") << false << "" << 4 << 2021;
    QTest::newRow("empty, Buddhist") << true << "" << 4 << 2564;
    QTest::newRow("filled keeps its month") << true << "03/2566" << 2 << 2566;
}

// With an earlier year open, an empty field opens on today's month of that year.
void MonthPickerTest::emptyTextOpensInTheOpenServiceYear() {
    QFETCH(bool, buddhist);
    QFETCH(QString, initial);
    QFETCH(int, openIndex);
    QFETCH(int, openYear);
    state().BuddhistEra = buddhist;
    state().ServiceYearNumber = 2021;
    for (const bool ok : {false, true}) {
        vxtest::PromptScript script;
        script.dialog([&](QDialog* d) {
            QCOMPARE(chosenIndex(d), openIndex);
            QCOMPARE(yearShown(d), QString::number(openYear));
            press(d, ok ? "btnEnter" : "btnEsc");
        });
        int month = 0;
        int year = 0;
        const QString result = PickMonth(100, 100, initial, month, year);
        // For example, index 4 in 2021 gives "05/2021" on OK.
        QCOMPARE(result, ok ? QString("%1/%2").arg(openIndex + 1, 2, 10, QChar('0')).arg(openYear)
                            : initial);
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
}

void MonthPickerTest::textThatNamesNoMonth_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("openIndex");
    QTest::addColumn<QString>("openYear");
    // Text that names no month opens on today's month, index 4 of 2024, and Esc gives it back
    // untouched.
    QTest::newRow("letters") << "ab/cdef" << 4 << "2024";
    QTest::newRow("month 13") << "13/2024" << 4 << "2024";
    QTest::newRow("month 0") << "00/2024" << 4 << "2024";
    QTest::newRow("no slash") << "2024" << 4 << "2024";
    QTest::newRow("a full date") << "15/03/2024" << 4 << "2024";
    QTest::newRow("blanks") << "   " << 4 << "2024";
    // "3/2024" is accepted as March, and OK returns it padded as "03/2024".
    QTest::newRow("one-digit month") << "3/2024" << 2 << "2024";
}

void MonthPickerTest::textThatNamesNoMonth() {
    QFETCH(QString, initial);
    QFETCH(int, openIndex);
    QFETCH(QString, openYear);
    for (const bool ok : {false, true}) {
        vxtest::PromptScript script;
        script.dialog([&](QDialog* d) {
            QCOMPARE(chosenIndex(d), openIndex);
            QCOMPARE(yearShown(d), openYear);
            press(d, ok ? "btnEnter" : "btnEsc");
        });
        int month = 0;
        int year = 0;
        const QString result = PickMonth(100, 100, initial, month, year);
        QCOMPARE(result, ok ? QString("%1/%2").arg(openIndex + 1, 2, 10, QChar('0')).arg(openYear)
                            : initial);
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
}

void MonthPickerTest::keysAndYearButtons_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("shown");  // month and year as the picker closed
    // Right and Left change the year and keep the month; Up and Down step one month without
    // wrapping into another year.
    QTest::newRow("year forward keeps December")
        << "12/2024" << QList<int>{Qt::Key_Right} << "12/2025"
        << "12/2025";
    QTest::newRow("year back") << "01/2024" << QList<int>{Qt::Key_Left} << "01/2023"
                               << "01/2023";
    QTest::newRow("up in January") << "01/2024" << QList<int>{Qt::Key_Up} << "01/2024"
                                   << "01/2024";
    QTest::newRow("down in December") << "12/2024" << QList<int>{Qt::Key_Down} << "12/2024"
                                      << "12/2024";
    // 03 goes to 02, then 01, then back to 02.
    QTest::newRow("up and down") << "03/2024" << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}
                                 << "02/2024"
                                 << "02/2024";
    QTest::newRow("Enter accepts")
        << "07/2024" << QList<int>{Qt::Key_Down, Qt::Key_Return} << "08/2024"
        << "08/2024";
    // Escape returns the original "07/2024", while the outputs show the August the picker had
    // moved to.
    QTest::newRow("Escape cancels")
        << "07/2024" << QList<int>{Qt::Key_Down, Qt::Key_Escape} << "07/2024"
        << "08/2024";
}

void MonthPickerTest::keysAndYearButtons() {
    QFETCH(QString, initial);
    QFETCH(QList<int>, keys);
    QFETCH(QString, expected);
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        for (const int k : keys) key(d, static_cast<Qt::Key>(k));
        // Rows whose keys did not close the dialog end with OK, so only the Escape row cancels.
        if (d->isVisible()) press(d, "btnEnter");
    });
    int month = 0;
    int year = 0;
    QCOMPARE(PickMonth(100, 100, initial, month, year), expected);
    // QTEST compares the closing month and year with the row's "shown" column.
    QTEST(QString("%1/%2").arg(month, 2, 10, QChar('0')).arg(year), "shown");
}

void MonthPickerTest::doubleClickChoosesAndCloses() {
    vxtest::PromptScript script;
    script.dialog([&](QDialog* d) {
        // 2567 becomes 2566; double-clicking label 8 picks September and accepts, giving
        // "09/2566".
        press(d, "btnYearDec");
        QTest::mouseDClick(monthLabel(d, 8), Qt::LeftButton);
        QVERIFY(!d->isVisible());
    });
    int month = 0;
    int year = 0;
    QCOMPARE(PickMonth(100, 100, "01/2567", month, year), QString("09/2566"));
}

void MonthPickerTest::captionsByLanguage() {
    const QStringList english = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                 "MAY",       "JUNE",     "JULY",     "AUGUST",
                                 "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
    const QStringList thai = {"มกราคม",  "กุมภาพันธ์", "มีนาคม",  "เมษายน", "พฤษภาคม",  "มิถุนายน",
                              "กรกฎาคม", "สิงหาคม",  "กันยายน", "ตุลาคม",  "พฤศจิกายน", "ธันวาคม"};
    // Language 0 gives the English captions and 1 the Thai ones. Slot 1 is filled before the
    // dialog is built, as PickMonth would fill it.
    for (const int language : {0, 1}) {
        state().LanguageFlag = language;
        ExchangeSlot(1) = QString("06/2024");
        MonthPickerDialog picker;
        for (int i = 0; i < 12; ++i)
            QCOMPARE(monthLabel(&picker, i)->text(), (language == 1 ? thai : english).at(i));
    }
}

void MonthPickerTest::closedWithoutAButtonIsCancel() {
    // A result left in slot 3 by an earlier hand-over must not count as OK.
    ExchangeSlot(3) = true;
    vxtest::PromptScript script;
    // The empty callback presses nothing, so the dialog ends without OK. "4/2024" comes back
    // exactly as given, with no padding, and the outputs are 4 and 2024.
    script.dialog([](QDialog*) {});
    int month = 0;
    int year = 0;
    QCOMPARE(PickMonth(100, 100, "4/2024", month, year), QString("4/2024"));
    QCOMPARE(month, 4);
    QCOMPARE(year, 2024);
}

void MonthPickerTest::opensWhereAskedWithoutCorrection() {
    vxtest::PromptScript script;
    QPoint placed;
    script.dialog([&](QDialog* d) {
        placed = d->pos();
        QCOMPARE(d->size(), QSize(102, 223));
    });
    int month = 0;
    int year = 0;
    // Past the offscreen screen's bottom right: no move back onto the screen.
    PickMonth(590, 790, "04/2024", month, year);
    // Asked for (590, 790), the dialog stands at (790, 590): PickMonth's first number is the
    // vertical position and its second the horizontal one.
    QCOMPARE(placed, QPoint(790, 590));
}

QTEST_MAIN(MonthPickerTest)
#include "tst_monthpicker.moc"
