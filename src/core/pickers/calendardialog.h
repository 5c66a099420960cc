#pragma once

#include <QDate>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

class QLabel;

namespace vx {

class ClickLabel;

// The month calendar (frmCalendar) the small button beside a date field opens.
class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDayLabels = 37;

    // initial: the field's text; the calendar stands on that day, or on today
    // when it is no date. eraFlag 1 shows and returns years 543 after the
    // calendar's own; the initial text is then read back by the same shift.
    CalendarDialog(const QString& initial, int eraFlag, QWidget* parent = nullptr);

    QDate currentDate() const { return current_; }
    int selectedDay() const { return selected_; }
    int yearOffset() const { return yearOffset_; }
    bool cancelled() const { return cancelled_; }
    // The day accepted, moved by the year offset; invalid after Cancel.
    QDate chosenDate() const { return chosen_; }

public slots:
    void accept() override;
    void reject() override;

private:
    void buildHeader();
    void buildDays();
    void drawMonth();
    void selectLabel(int k);
    void clickDay(int k);
    void moveTo(const QDate& date);

    QLabel* year_ = nullptr;
    QLabel* month_ = nullptr;
    std::array<ClickLabel*, kDayLabels + 1> days_{};
    QDate current_;
    QDate firstOfMonth_;
    int selected_ = 1;
    int yearOffset_ = 0;
    bool cancelled_ = true;
    QDate chosen_;
};

// The window size of the calendar, in pixels.
QSize CalendarSize();

// Where the calendar opens when wanted at wanted on screen: above the point when
// it would leave the bottom, in from the right edge when it would leave the right.
QPoint PlaceCalendar(const QPoint& wanted, const QRect& screen);

// Shows the calendar modally with its top-left corner at left, top (screen
// pixels, from PopupLeft and PopupTop) and returns the chosen day as short-date
// text. Cancel returns the initial value as short-date text, or empty text
// when it is no date.
QString PickDate(const QString& initial, int top, int left);

}  // namespace vx
