/*
 * Builds a frameless modal month calendar from labels and buttons placed in twips, and PickDate
 * runs it beside a date field. The constructor builds the header and the 37 day labels before it
 * reads the initial date, because the day-name loop and drawMonth need those widgets. current_ is
 * the day the calendar stands on. The arrow buttons move it by a month or a year, a day click sets
 * it within firstOfMonth_'s month, and drawMonth redraws the grid from it. The year offset is
 * taken off on entry and added back in accept, so only the shown year and the result carry it.
 */
#include "core/pickers/calendardialog.h"

#include "core/pickers/busywindows.h"
#include "core/pickers/clicklabel.h"
#include "core/pickers/pickernames.h"
#include "core/pickers/popupplacement.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "core/values/datereading.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

namespace vx {

namespace {

// Window size, the gap kept above the point when the calendar opens upward, and the right margin,
// all in twips; TwipsToPixels turns them into pixels.
constexpr int kWidthTwips = 2700;
constexpr int kHeightTwips = 2985;
constexpr int kAboveGapTwips = 330;
constexpr int kRightMarginTwips = 30;

// Day grid of seven columns 360 twips apart and six rows. Label k sits in column (k - 1) % 7 and
// row (k - 1) / 7, so label 37 is the second cell of the sixth row.
constexpr std::array<int, 7> kDayLefts = {30, 390, 750, 1110, 1470, 1830, 2190};
constexpr std::array<int, 6> kDayTops = {30, 330, 630, 930, 1230, 1545};
// Left edges of the seven day-name labels that stand above the day columns.
constexpr std::array<int, 7> kHeaderLefts = {75, 435, 795, 1155, 1545, 1875, 2235};

QFont pickerFont(const QString& family, double points, bool bold = false) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Changes one palette role on the widget and keeps its other colours.
void colour(QWidget* widget, QPalette::ColorRole role, const QColor& value) {
    QPalette p = widget->palette();
    p.setColor(role, value);
    widget->setPalette(p);
}

QToolButton* arrowButton(QWidget* parent, const QString& name, Qt::ArrowType arrow,
                         const QRect& place) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setGeometry(place);
    return button;
}

QLabel* headerLabel(QWidget* parent, const QString& name, const QRect& place, const QColor& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(place);
    label->setFont(pickerFont(QStringLiteral("MS Sans Serif"), 9.75));
    colour(label, QPalette::WindowText, text);
    return label;
}

// True for the first grid column, which drawMonth fills with Sundays because its lead counts from
// Sunday; labels 1, 8, 15 and so on are in it.
bool sundayColumn(int k) {
    return (k - 1) % 7 == 0;
}

}  // namespace

QSize CalendarSize() {
    return QSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
}

// The above-gap and the right margin reach KeepPopupOnScreen in pixels, converted from twips here.
QPoint PlaceCalendar(const QPoint& wanted, const QRect& screen) {
    return KeepPopupOnScreen(wanted, CalendarSize(), screen, TwipsToPixels(kAboveGapTwips),
                             TwipsToPixels(kRightMarginTwips));
}

CalendarDialog::CalendarDialog(const QString& initial, int eraFlag, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmCalendar"));
    setModal(true);
    setFixedSize(CalendarSize());
    setFont(pickerFont(QStringLiteral("Times New Roman"), 8.25, true));
    setAutoFillBackground(true);
    colour(this, QPalette::Window, QColor(128, 128, 128));
    buildHeader();
    buildDays();

    // Only eraFlag 1 shifts the years; any other value shows the calendar's own years.
    yearOffset_ = eraFlag == 1 ? kBuddhistEraShift : 0;
    // selected_ must name an existing label before drawMonth runs, because selectLabel first
    // clears the frame of the old one.
    selected_ = 1;
    // A date the calendar handed out under the offset comes back carrying it.
    const QDate initialDate = ReadShortDate(initial);
    // With the shift, a field year of 2567 puts current_ in 2024, and accept adds the 543 back.
    // Text that is no date opens on ReferenceToday().
    current_ = initialDate.isValid() ? initialDate.addYears(-yearOffset_) : ReferenceToday();
    // The day-name labels exist only after buildHeader, so findChild finds all seven here by
    // object name.
    for (int d = 1; d <= 7; ++d)
        findChild<QLabel*>(QStringLiteral("ShortDate(%1)").arg(d))
            ->setText(CalendarDayName(d, state().LanguageFlag));
    drawMonth();
}

// Builds a year row on top and a month row below it, each a label between two arrow buttons. The
// arrows move current_ through moveTo, which redraws the month.
void CalendarDialog::buildHeader() {
    const QColor lightGrey(224, 224, 224);
    auto* yearBack =
        arrowButton(this, QStringLiteral("YDecBtn"), Qt::LeftArrow, TwipsRect(150, 45, 375, 300));
    auto* yearForward =
        arrowButton(this, QStringLiteral("YIncBtn"), Qt::RightArrow, TwipsRect(2190, 45, 375, 300));
    year_ = headerLabel(this, QStringLiteral("TeYear"), TwipsRect(495, 75, 1755, 255), lightGrey);
    auto* monthBack =
        arrowButton(this, QStringLiteral("mDecBtn"), Qt::LeftArrow, TwipsRect(150, 390, 375, 300));
    auto* monthForward = arrowButton(this, QStringLiteral("mIncBtn"), Qt::RightArrow,
                                     TwipsRect(2190, 390, 375, 300));
    month_ = headerLabel(this, QStringLiteral("TeMonth"), TwipsRect(495, 405, 1755, 315),
                         QColor(0, 255, 255));
    // addMonths and addYears pull the day back to the month's last day when needed: 31 January
    // moved forward a month gives 28 or 29 February.
    connect(yearBack, &QToolButton::clicked, this, [this] { moveTo(current_.addYears(-1)); });
    connect(yearForward, &QToolButton::clicked, this, [this] { moveTo(current_.addYears(1)); });
    connect(monthBack, &QToolButton::clicked, this, [this] { moveTo(current_.addMonths(-1)); });
    connect(monthForward, &QToolButton::clicked, this, [this] { moveTo(current_.addMonths(1)); });

    // The day names are filled in later by the constructor, which finds these labels by object
    // name.
    for (int d = 1; d <= 7; ++d) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("ShortDate(%1)").arg(d));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(TwipsRect(kHeaderLefts[static_cast<size_t>(d - 1)], 720, 375, 240));
        label->setFont(pickerFont(QStringLiteral("MS Sans Serif"), 8.25));
        colour(label, QPalette::WindowText, Qt::black);
    }
}

// Builds the day area: 37 click labels in a seven-column grid, then OK and Cancel at its foot.
void CalendarDialog::buildDays() {
    auto* picture = new QWidget(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(TwipsRect(60, 1020, 2580, 1905));
    picture->setAutoFillBackground(true);
    // The day area keeps the standard control colour, not the window's grey.
    QPalette standard = picture->palette();
    standard.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    picture->setPalette(standard);
    const QFont dayFont = pickerFont(QStringLiteral("MS Sans Serif"), 8.25);
    // Labels 1 to 37 go into days_ at their own index, so every k in this file indexes days_
    // directly and days_[0] stays null.
    for (int k = 1; k <= kDayLabels; ++k) {
        auto* label = new ClickLabel(picture);
        label->setObjectName(QStringLiteral("DspDay(%1)").arg(k));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(dayFont);
        label->setGeometry(TwipsRect(kDayLefts[static_cast<size_t>((k - 1) % 7)],
                                     kDayTops[static_cast<size_t>((k - 1) / 7)], 360, 300));
        // Labels in the first column get red text for Sundays.
        if (sundayColumn(k)) {
            label->setAutoFillBackground(true);
            colour(label, QPalette::WindowText, QColor(255, 0, 0));
        }
        // Hidden until drawMonth shows the labels that hold a day of the month.
        label->hide();
        connect(label, &ClickLabel::clicked, this, [this, k] { clickDay(k); });
        // A double-click selects the day and closes the dialog as OK at once.
        connect(label, &ClickLabel::doubleClicked, this, [this, k] {
            clickDay(k);
            accept();
        });
        days_[static_cast<size_t>(k)] = label;
    }
    const QFont buttonFont = pickerFont(QStringLiteral("MS Serif"), 6.75);
    auto* ok = new QPushButton(QStringLiteral("OK"), picture);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setGeometry(TwipsRect(1335, 1575, 585, 270));
    ok->setFont(buttonFont);
    // Default button, so Enter accepts the day the calendar stands on.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), picture);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setGeometry(TwipsRect(1905, 1575, 585, 270));
    cancel->setFont(buttonFont);
    connect(ok, &QPushButton::clicked, this, &CalendarDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CalendarDialog::reject);
}

// An invalid date leaves the shown month as it is.
void CalendarDialog::moveTo(const QDate& date) {
    if (!date.isValid()) return;
    current_ = date;
    drawMonth();
}

// Relays the grid for current_'s month and boxes current_'s day.
void CalendarDialog::drawMonth() {
    firstOfMonth_ = QDate(current_.year(), current_.month(), 1);
    // dayOfWeek is 1 for Monday through 7 for Sunday, so lead is the count of empty cells before
    // day 1. A month starting on Wednesday gives lead 3 and puts day 1 in label 4; a 31-day month
    // starting on Saturday ends in label 37.
    const int lead = firstOfMonth_.dayOfWeek() % 7;  // Sunday first
    const int days = firstOfMonth_.daysInMonth();
    // Only the shown year carries the offset; current_ stays in the calendar's own years.
    year_->setText(QString::number(ShownYear(current_) + yearOffset_));
    month_->setText(CalendarMonthName(current_.month(), state().LanguageFlag));
    for (int k = 1; k <= kDayLabels; ++k) {
        ClickLabel* label = days_[static_cast<size_t>(k)];
        const int number = k - lead;
        const bool shown = number >= 1 && number <= days;
        label->setText(shown ? QString::number(number) : QString());
        label->setVisible(shown);
    }
    // Boxes the label of current_'s day; for example, the 10th with lead 3 is label 13.
    selectLabel(lead + current_.day());
}

// Moves the box from the previously selected label to label k.
void CalendarDialog::selectLabel(int k) {
    days_[static_cast<size_t>(selected_)]->setFrameShape(QFrame::NoFrame);
    days_[static_cast<size_t>(k)]->setFrameShape(QFrame::Box);
    selected_ = k;
}

void CalendarDialog::clickDay(int k) {
    // Blank labels read as 0 and change nothing. Otherwise current_ becomes that day of the shown
    // month.
    const int number = days_[static_cast<size_t>(k)]->text().toInt();
    if (number < 1) return;
    current_ = firstOfMonth_.addDays(number - 1);
    selectLabel(k);
}

// Adds the year offset back, so the caller gets the year as it was shown.
void CalendarDialog::accept() {
    cancelled_ = false;
    chosen_ = current_.addYears(yearOffset_);
    QDialog::accept();
}

void CalendarDialog::reject() {
    cancelled_ = true;
    // chosen_ becomes invalid, which is what chosenDate reports after Cancel.
    chosen_ = QDate();
    QDialog::reject();
}

QString PickDate(const QString& initial, int top, int left) {
    // busy is declared first so it outlives the calendar and restores the cursors after it on
    // either return.
    const BusyWindows busy;
    CalendarDialog calendar(initial, state().CalendarEraFlag, QApplication::activeWindow());
    const QPoint wanted(left, top);
    // Placement uses the screen under the wanted point, so the calendar stays on the monitor the
    // field is on.
    calendar.move(PlaceCalendar(wanted, ScreenGeometryAt(wanted)));
    Prompt::execDialog(&calendar);
    // cancelled_ starts true, so only accept() leads to the chosen date. Otherwise the initial
    // text is read and written back in short-date form.
    if (calendar.cancelled()) return ShortDateText(ReadShortDate(initial));
    return ShortDateText(calendar.chosenDate());
}

}  // namespace vx
