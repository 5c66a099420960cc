/*
 * Builds a frameless modal month-and-year picker and passes its values through exchange slots.
 * PickMonth puts the initial text in slot 1 and clears slots 2 and 3. The constructor reads and
 * empties slot 1, and from then on each chooseMonth writes the month number, from 1, to slot 1 and
 * the year to slot 2. accept and reject set slot 3, which PickMonth reads as the OK flag before it
 * empties all three slots. Keys reach the picker through editFocus_, whose event filter steps the
 * year and the month.
 */
#include "core/pickers/monthpickerdialog.h"

#include "core/pickers/clicklabel.h"
#include "core/pickers/pickernames.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "core/values/datereading.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace vx {

namespace {

constexpr int kWidthTwips = 1530;
constexpr int kHeightTwips = 3345;
constexpr int kLastYear = 9999;

// Month 3 and year 2567 give "03/2567"; year 5 gives "0005".
QString monthText(int month, int year) {
    return QStringLiteral("%1/%2")
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

// An empty field opens on today's month of the open service year, so that a
// clerk keying in an earlier year's data need not step back to it.
QString startMonthText() {
    const QDate today = ReferenceToday();
    const int serviceYear = state().ServiceYearNumber;
    // A service year of zero or less uses today itself.
    const QDate shown = serviceYear > 0 ? QDate(serviceYear, today.month(), 1) : today;
    return monthText(shown.month(), ShownYear(shown));
}

QToolButton* yearButton(QWidget* parent, const QString& name, Qt::ArrowType arrow,
                        const QRect& place) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setGeometry(place);
    // The buttons take no focus, so focus stays on editFocus_ and the arrow keys keep working.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// Accepts trimmed "m/y" text with a one- or two-digit month from 1 to 12 and a one- to four-digit
// year of at least 1. " 3/2567 " gives 3 and 2567; "13/2020" and "03-2020" are refused. month and
// year are written only on success.
bool ReadMonthText(const QString& text, int& month, int& year) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})/(\\d{1,4})$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const int readMonth = m.captured(1).toInt();
    const int readYear = m.captured(2).toInt();
    if (readMonth < 1 || readMonth > 12 || readYear < 1) return false;
    month = readMonth;
    year = readYear;
    return true;
}

MonthPickerDialog::MonthPickerDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmMonthList"));
    setModal(true);
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));

    // Behind the month frame: it only holds the focus and takes the arrow keys.
    editFocus_ = new QLineEdit(this);
    editFocus_->setObjectName(QStringLiteral("editFocus"));
    editFocus_->setReadOnly(true);
    editFocus_->setGeometry(TwipsRect(1110, 1665, 135, 240));
    // This filter is where the arrow keys are read.
    editFocus_->installEventFilter(this);
    buildYearRow();
    buildMonths();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnEnter"));
    ok->setGeometry(TwipsRect(0, 3090, 765, 255));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnEsc"));
    cancel->setGeometry(TwipsRect(765, 3090, 765, 255));
    connect(ok, &QPushButton::clicked, this, &MonthPickerDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &MonthPickerDialog::reject);

    // Slot 1 carries the initial text in, and is emptied before chooseMonth reuses it for the
    // month number.
    const QVariant initial = ExchangeSlot(1);
    oldValue_ = initial.toString().isEmpty() ? startMonthText() : initial.toString();
    ExchangeSlot(1) = QString();
    int month = 0;
    if (!ReadMonthText(oldValue_, month, year_)) {
        // Text that names no month: open on the month the program started in.
        ReadMonthText(startMonthText(), month, year_);
    }
    year_ = qMin(year_, kLastYear);
    editYear_->setText(QString::number(year_));
    // The opening month is boxed and written to slots 1 and 2 at once, so OK without a click
    // returns it.
    selected_ = month - 1;
    chooseMonth(selected_);
    editFocus_->setFocus();
}

void MonthPickerDialog::buildYearRow() {
    auto* back =
        yearButton(this, QStringLiteral("btnYearDec"), Qt::LeftArrow, TwipsRect(0, 0, 330, 345));
    editYear_ = new QLabel(this);
    editYear_->setObjectName(QStringLiteral("editYear"));
    editYear_->setFrameShape(QFrame::Box);
    editYear_->setAlignment(Qt::AlignCenter);
    QFont yearFont(QStringLiteral("MS Sans Serif"));
    yearFont.setPointSizeF(9.75);
    editYear_->setFont(yearFont);
    editYear_->setGeometry(TwipsRect(315, 0, 885, 345));
    auto* forward = yearButton(this, QStringLiteral("btnYearInc"), Qt::RightArrow,
                               TwipsRect(1200, 0, 345, 345));
    connect(back, &QToolButton::clicked, this, [this] { stepYear(-1); });
    connect(forward, &QToolButton::clicked, this, [this] { stepYear(1); });
}

void MonthPickerDialog::buildMonths() {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameMonths"));
    frame->setGeometry(TwipsRect(-15, 240, 1560, 2850));
    frame->setAutoFillBackground(true);
    // The frame is white, so a chosen label, made transparent, shows white behind its box.
    QPalette white = frame->palette();
    white.setColor(QPalette::Window, Qt::white);
    frame->setPalette(white);
    // Labels not chosen are opaque in the standard control colour.
    QPalette standard = white;
    standard.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    for (int i = 0; i < 12; ++i) {
        auto* label = new ClickLabel(MonthListName(i + 1, state().LanguageFlag), frame);
        label->setObjectName(QStringLiteral("btnMonth(%1)").arg(i));
        label->setAlignment(Qt::AlignCenter);
        // Rows are 225 twips apart and 240 high, so neighbours overlap by 15; month 12 (i 11) sits
        // at 2595.
        label->setGeometry(TwipsRect(15, 120 + 225 * i, 1530, 240));
        label->setPalette(standard);
        label->setAutoFillBackground(true);
        connect(label, &ClickLabel::clicked, this, [this, i] { chooseMonth(i); });
        connect(label, &ClickLabel::doubleClicked, this, [this, i] {
            chooseMonth(i);
            accept();
        });
        months_[static_cast<size_t>(i)] = label;
    }
}

void MonthPickerDialog::chooseMonth(int index) {
    // When the month does not change, before and chosen are the same label, and the second half of
    // the step wins.
    ClickLabel* before = months_[static_cast<size_t>(selected_)];
    before->setAutoFillBackground(true);
    before->setFrameShape(QFrame::NoFrame);
    ClickLabel* chosen = months_[static_cast<size_t>(index)];
    chosen->setAutoFillBackground(false);
    chosen->setFrameShape(QFrame::Box);
    // Every choice rewrites both slots, so they always hold the month and year shown.
    ExchangeSlot(1) = index + 1;
    ExchangeSlot(2) = year_;
    selected_ = index;
    // Focus goes back to editFocus_ after a click, so the arrow keys still work.
    editFocus_->setFocus();
}

void MonthPickerDialog::stepYear(int step) {
    // Clamped: stepping back from year 1, or on from 9999, leaves the year as it is. chooseMonth
    // then copies the new year into slot 2.
    year_ = qBound(1, year_ + step, kLastYear);
    editYear_->setText(QString::number(year_));
    chooseMonth(selected_);
}

bool MonthPickerDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on editFocus_ are handled here. Handled keys return true, so the read-only
    // edit does not move its own cursor.
    if (watched != editFocus_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
            stepYear(-1);
            return true;
        case Qt::Key_Right:
            stepYear(1);
            return true;
        case Qt::Key_Up:
            // Up and Down stop at January and December; they never wrap into another year.
            if (selected_ > 0) chooseMonth(selected_ - 1);
            return true;
        case Qt::Key_Down:
            if (selected_ < 11) chooseMonth(selected_ + 1);
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void MonthPickerDialog::accept() {
    // Slot 3 tells PickMonth whether OK closed the dialog.
    ExchangeSlot(3) = true;
    QDialog::accept();
}

void MonthPickerDialog::reject() {
    ExchangeSlot(3) = false;
    QDialog::reject();
}

QString PickMonth(int top, int left, const QString& initialText, int& month, int& year) {
    ExchangeSlot(1) = initialText;
    // Nothing left over from an earlier hand-over may read as OK.
    ExchangeSlot(2) = QString();
    ExchangeSlot(3) = false;
    QString result = initialText;
    {
        // The picker lives in this block, so it is gone before the slots are emptied.
        MonthPickerDialog picker(QApplication::activeWindow());
        // Placed at left, top as given, with no check against the screen.
        picker.move(left, top);
        Prompt::execDialog(&picker);
        // month and year come back even after Cancel, holding the last month the picker stood on;
        // only the result text keeps the initial value.
        month = ExchangeSlot(1).toInt();
        year = ExchangeSlot(2).toInt();
        // OK rewrites the text in the padded form, for example "03/2567"; Cancel returns
        // initialText unchanged.
        if (ExchangeSlot(3).toBool()) result = monthText(month, year);
    }
    // All three slots are emptied so nothing carries over to the next picker.
    for (int n = 1; n <= 3; ++n) ExchangeSlot(n) = QString();
    return result;
}

}  // namespace vx
