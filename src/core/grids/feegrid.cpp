/*
 * Lays out a scrolling grid of fee amounts, with one row per fee and one column per payer, and
 * shows each column's total and the net below the grid. build() makes every control once, and
 * takeFieldIds() then binds each amount cell and day box to the host window's field ids. After
 * that, the host's focus handling drives enterCell and leaveCell, or the day-box lambdas. Leaving
 * a cell recomputes its payer's totals, the net and the amount per day of any day row on the same
 * row. currentRow_ is shared state: it is set on entering a field and is read both by the focus
 * targets and by ShowFeeRow.
 */
#include "core/grids/feegrid.h"

#include "core/forms/recordwindow.h"
#include "core/grids/clickselect.h"
#include "core/ui/prompt.h"
#include "core/ui/windowhelpers.h"
#include "core/values/amounts.h"
#include "core/values/multifunction.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace vx {

namespace {

constexpr int kPitchTwips = 300;
// The cell height is 15 twips more than the 300-twip pitch, so neighbouring rows overlap by 15
// twips and share their borders.
constexpr int kCellHeightTwips = 315;
constexpr int kIndexWidthTwips = 420;
constexpr int kCaptionLeftTwips = 405;
constexpr int kCaptionWidthTwips = 5220;
// The payers' columns start just inside the end of the captions' column.
constexpr int kPayerOverlapTwips = 15;
// The payer columns also overlap their neighbours by 15 twips, because the 1185 step is shorter
// than the 1200 width.
constexpr int kPayerStepTwips = 1185;
constexpr int kPayerWidthTwips = 1200;
constexpr int kDaysLeftTwips = 3000;
constexpr int kDaysWidthTwips = 420;
constexpr int kRateLeftTwips = 4200;
constexpr int kRateWidthTwips = 900;
constexpr int kHeadHeightTwips = 300;
constexpr int kBarWidthTwips = 255;
// Typed amounts are kept short; the formatted amount may be longer.
constexpr int kTypedAmountLength = 9;

const QString kCurrency = QStringLiteral("Currency");
const QString kNumberic = QStringLiteral("Numberic");

// A sunken label is a read-only value panel whose text is right-aligned like the amounts; a plain
// label is a caption or a heading.
QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& place, bool sunken) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    if (sunken) {
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return label;
}

QLineEdit* makeAmountBox(QWidget* parent, const QString& name, const QRect& place) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    box->setAlignment(Qt::AlignRight);
    // A click into "0.00" would put the cursor before it, and 150 typed
    // there would be kept as 1,500.00.
    SelectWholeTextOnClickIn(box);
    return box;
}

}  // namespace

FeeGrid::FeeGrid(RecordWindow* host, const FeeGridOptions& options, QWidget* parent)
    : QFrame(parent), host_(host), options_(options), rows_(std::max(options.rows, 1)) {
    setObjectName(QStringLiteral("FrameFee"));
    // The view shows between one row and all the rows; build() sizes the border and the scroll
    // range from this clamped value.
    options_.visibleRows = std::clamp(options_.visibleRows, 1, rows_);
    // Reset fills the cells that build makes, so build must run first.
    build();
    Reset();
}

void FeeGrid::build() {
    const int columns = columnCount();
    // For example, a 5220-twip caption column gives a first payer left edge of 405 + 5220 - 15 =
    // 5610; with three payers the right edge is 5610 + 3 * 1185 = 9165.
    const int right = firstPayerLeft() + columns * kPayerStepTwips;

    auto* hash = makeLabel(this, QStringLiteral("LabelFeeIndex"),
                           TwipsRect(0, 0, kIndexWidthTwips, kHeadHeightTwips), false);
    hash->setText(QStringLiteral("#"));
    makeLabel(this, QStringLiteral("LabelMedicalServiceFee"),
              TwipsRect(kCaptionLeftTwips, 0, options_.captionWidthTwips, kHeadHeightTwips), false)
        ->setText(QStringLiteral("Medical Service Fee"));
    for (int c = 0; c < columns; ++c)
        heads_.append(makeLabel(this, options_.payers.at(c).headName,
                                TwipsRect(firstPayerLeft() + c * kPayerStepTwips, 0,
                                          kPayerWidthTwips, kHeadHeightTwips),
                                false));

    // For example, five visible rows give 4 * 300 + 315 = 1515 twips. The border clips
    // frameScroll_, which is as tall as all the rows, and scrolling moves frameScroll_ inside the
    // border.
    const int viewHeight = (options_.visibleRows - 1) * kPitchTwips + kCellHeightTwips;
    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("FrameBorder"));
    border->setGeometry(TwipsRect(0, kHeadHeightTwips, right, viewHeight));
    frameScroll_ = new QWidget(border);
    frameScroll_->setObjectName(QStringLiteral("FrameScroll"));
    frameScroll_->setGeometry(TwipsRect(0, 0, right, (rows_ - 1) * kPitchTwips + kCellHeightTwips));

    // Each column keeps one entry per row, with nullptr for a shaded slot, so cells_.at(c).at(r)
    // always lines up with row r.
    cells_.resize(columns);
    for (int r = 0; r < rows_; ++r) {
        const int top = r * kPitchTwips;
        indexLabels_.append(makeLabel(frameScroll_, QStringLiteral("editFeeIndex_%1").arg(r),
                                      TwipsRect(0, top, kIndexWidthTwips, kCellHeightTwips),
                                      false));
        indexLabels_.last()->setText(QStringLiteral("%1.").arg(r + 1));
        captions_.append(makeLabel(
            frameScroll_, QStringLiteral("editMedicalServiceFee_%1").arg(r),
            TwipsRect(kCaptionLeftTwips, top, options_.captionWidthTwips, kCellHeightTwips),
            false));
        for (int c = 0; c < columns; ++c) {
            const QRect place = TwipsRect(firstPayerLeft() + c * kPayerStepTwips, top,
                                          kPayerWidthTwips, kCellHeightTwips);
            // A slot with no cell shows a sunken, shaded panel and takes no input or focus.
            if (!hasCell(r, c)) {
                auto* shade = makeLabel(
                    frameScroll_,
                    QStringLiteral("%1Shade_%2").arg(options_.payers.at(c).cellName).arg(r), place,
                    true);
                shade->setStyleSheet(QStringLiteral("background-color: palette(mid);"));
                cells_[c].append(nullptr);
                continue;
            }
            QLineEdit* box = makeAmountBox(
                frameScroll_, QStringLiteral("%1_%2").arg(options_.payers.at(c).cellName).arg(r),
                place);
            // The grid filters the keys of each amount cell to handle arrow movement and to limit
            // what can be typed.
            box->installEventFilter(this);
            cells_[c].append(box);
        }
    }
    // The rate column moves by half of the caption width's difference from 5220. For example, a
    // width of 6000 gives 4200 + 390 = 4590, while the days column stays at 3000.
    const int rateLeft = kRateLeftTwips + (options_.captionWidthTwips - kCaptionWidthTwips) / 2;
    for (const FeeDayRow& dayRow : options_.dayRows) {
        const int top = dayRow.row * kPitchTwips;
        days_.append(
            makeAmountBox(frameScroll_, dayRow.daysName,
                          TwipsRect(kDaysLeftTwips, top, kDaysWidthTwips, kCellHeightTwips)));
        QLineEdit* rate =
            makeAmountBox(frameScroll_, dayRow.rateName,
                          TwipsRect(rateLeft, top, kRateWidthTwips, kCellHeightTwips));
        // The amount per day is computed only, so it is made read-only and disabled, and it never
        // takes the focus.
        rate->setReadOnly(true);
        rate->setEnabled(false);
        rates_.append(rate);
    }
    orderTabs();

    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName(QStringLiteral("VScroll_2"));
    bar_->setGeometry(TwipsRect(right + 30, kHeadHeightTwips, kBarWidthTwips, viewHeight));
    // For example, 12 rows with 5 visible give a range of 0 to 7; each step moves the view by one
    // row, and a page moves it by a whole view.
    bar_->setRange(0, rows_ - options_.visibleRows);
    bar_->setSingleStep(1);
    bar_->setPageStep(options_.visibleRows);
    connect(bar_, &QScrollBar::valueChanged, this, &FeeGrid::placeFrame);

    // The totals row sits 60 twips below the view, and the net sits one pitch plus 60 twips below
    // the totals.
    const int totalsTop = kHeadHeightTwips + viewHeight + 60;
    makeLabel(this, QStringLiteral("LabelTotal"),
              TwipsRect(kCaptionLeftTwips, totalsTop, options_.captionWidthTwips, kCellHeightTwips),
              false)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 0; c < columns; ++c)
        totals_.append(makeLabel(this, options_.payers.at(c).totalName,
                                 TwipsRect(firstPayerLeft() + c * kPayerStepTwips, totalsTop,
                                           kPayerWidthTwips, kCellHeightTwips),
                                 true));
    const int netTop = totalsTop + kPitchTwips + 60;
    makeLabel(this, QStringLiteral("LabelNet"),
              TwipsRect(kCaptionLeftTwips, netTop, options_.captionWidthTwips, kCellHeightTwips),
              false)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    net_ = makeLabel(this, QStringLiteral("editNet"),
                     TwipsRect(firstPayerLeft(), netTop, kPayerWidthTwips, kCellHeightTwips), true);
    resize(TwipsToPixels(right + 60 + kBarWidthTwips),
           TwipsToPixels(netTop + kCellHeightTwips + 60));
}

// Tab runs row by row; a day row's count of days comes before its amounts.
void FeeGrid::orderTabs() {
    QList<QWidget*> chain;
    for (int r = 0; r < rows_; ++r) {
        for (int d = 0; d < days_.size(); ++d)
            if (options_.dayRows.at(d).row == r) chain.append(days_.at(d));
        for (int c = 0; c < columnCount(); ++c)
            if (QLineEdit* box = cell(r, c)) chain.append(box);
    }
    // Each widget in the chain is linked to the next one, so Tab follows rows top to bottom and
    // within a row goes from its day box to its payer cells, left to right.
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

void FeeGrid::takeFieldIds() {
    payerIds_.clear();
    dayIds_.clear();
    for (int c = 0; c < columnCount(); ++c) {
        // Every row of a column shares one field id. The focus target reads currentRow_ when it is
        // called, so FocusField on a column's id lands on the cell of the current row.
        const int id = NextControlNumber(1);
        payerIds_.append(id);
        host_->setFieldTarget(id, [this, c] { return cell(currentRow_, c); });
        // This binds cells made by build(), which the constructor has already run; a shaded slot
        // has no cell and is not bound.
        for (int r = 0; r < rows_; ++r)
            if (QLineEdit* box = cell(r, c))
                host_->bindField(
                    box, id, [this, r, c] { return enterCell(r, c); },
                    [this, r, c] { leaveCell(r, c); });
    }
    for (int d = 0; d < days_.size(); ++d) {
        const int id = NextControlNumber(1);
        dayIds_.append(id);
        // A second number is taken and left unused, so each day row uses up two numbers, its own
        // and one for its rate box.
        NextControlNumber(1);  // the amount-per-day box never takes the focus
        QLineEdit* box = days_.at(d);
        host_->setFieldTarget(id, [box] { return box; });
        host_->bindField(
            box, id,
            [this, box, id, d] {
                host_->FieldEnter(box, id, kNumberic, {});
                setCurrentFeeRow(options_.dayRows.at(d).row);
                ShowFeeRow(currentRow_);
                return true;
            },
            [this, box, d] {
                host_->FieldLeave(box, kNumberic);
                // A day count that the leave changed gives a new amount per day at once.
                RecalcRate(d);
            });
    }
}

int FeeGrid::payerFieldId(int column) const {
    // This returns -1 for a column out of range, and also before takeFieldIds has run.
    return column >= 0 && column < payerIds_.size() ? payerIds_.at(column) : -1;
}

int FeeGrid::firstPayerLeft() const {
    return kCaptionLeftTwips + options_.captionWidthTwips - kPayerOverlapTwips;
}

int FeeGrid::daysFieldId(int dayRow) const {
    return dayRow >= 0 && dayRow < dayIds_.size() ? dayIds_.at(dayRow) : -1;
}

int FeeGrid::columnOfField(int fieldId) const {
    // A negative id gives -1, and so does an id that belongs to no payer column, because indexOf
    // finds nothing.
    return fieldId < 0 ? -1 : static_cast<int>(payerIds_.indexOf(fieldId));
}

bool FeeGrid::hasCell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount()) return false;
    // With lastRowOnlyColumn below zero, every slot has a cell. Otherwise the last row holds only
    // that column. For example, with 5 rows and lastRowOnlyColumn 2, row 4 has a cell only in
    // column 2.
    return options_.lastRowOnlyColumn < 0 || row < rows_ - 1 ||
           column == options_.lastRowOnlyColumn;
}

int FeeGrid::lastRowOf(int column) const {
    // This is the lowest row that has a cell in the column, and Down stops there.
    return hasCell(rows_ - 1, column) ? rows_ - 1 : rows_ - 2;
}

QLineEdit* FeeGrid::cell(int row, int column) const {
    if (!hasCell(row, column)) return nullptr;
    return cells_.at(column).at(row);
}

QLineEdit* FeeGrid::daysBox(int dayRow) const {
    return dayRow >= 0 && dayRow < days_.size() ? days_.at(dayRow) : nullptr;
}

QLineEdit* FeeGrid::rateBox(int dayRow) const {
    return dayRow >= 0 && dayRow < rates_.size() ? rates_.at(dayRow) : nullptr;
}

QLabel* FeeGrid::totalLabel(int column) const {
    return column >= 0 && column < totals_.size() ? totals_.at(column) : nullptr;
}

QLabel* FeeGrid::captionLabel(int row) const {
    return row >= 0 && row < captions_.size() ? captions_.at(row) : nullptr;
}

QLabel* FeeGrid::headLabel(int column) const {
    return column >= 0 && column < heads_.size() ? heads_.at(column) : nullptr;
}

void FeeGrid::setCurrentFeeRow(int row) {
    // Out-of-range rows are pulled to the first or the last row, so currentRow_ always names an
    // existing row.
    currentRow_ = std::clamp(row, 0, rows_ - 1);
}

int FeeGrid::firstVisibleRow() const {
    return bar_->value();
}

void FeeGrid::Reset() {
    const QString zero = QStringLiteral("0.00");
    for (int c = 0; c < columnCount(); ++c)
        for (int r = 0; r < rows_; ++r)
            if (QLineEdit* box = cell(r, c)) box->setText(zero);
    for (QLineEdit* box : days_) box->setText(QStringLiteral("0"));
    for (QLineEdit* box : rates_) box->setText(zero);
    // Each column's total, and the net, is passed with whether it is the watched total; a negative
    // watchedTotal makes the net the watched one.
    for (int c = 0; c < totals_.size(); ++c)
        setTotalText(totals_.at(c), zero, options_.watchedTotal == c);
    setTotalText(net_, zero, options_.watchedTotal < 0);
}

QString FeeGrid::amountText(int row, int column) const {
    const QLineEdit* box = cell(row, column);
    return box ? box->text() : QString();
}

qint64 FeeGrid::amountSatang(int row, int column) const {
    return AmountSatang(amountText(row, column));
}

void FeeGrid::setAmount(int row, int column, const QVariant& value) {
    if (QLineEdit* box = cell(row, column))
        box->setText(MultiFunction(kCurrency, value).toString());
}

void FeeGrid::setDays(int dayRow, const QVariant& days) {
    if (QLineEdit* box = daysBox(dayRow)) box->setText(MultiFunction(kNumberic, days).toString());
}

void FeeGrid::setRate(int dayRow, const QVariant& rate) {
    if (QLineEdit* box = rateBox(dayRow)) box->setText(MultiFunction(kCurrency, rate).toString());
}

void FeeGrid::setTotals(const QVariantList& totals, const QVariant& grandTotal) {
    for (int c = 0; c < totals_.size() && c < totals.size(); ++c)
        setTotalText(totals_.at(c), MultiFunction(kCurrency, totals.at(c)).toString(),
                     options_.watchedTotal == c);
    setTotalText(net_, MultiFunction(kCurrency, grandTotal).toString(), options_.watchedTotal < 0);
}

qint64 FeeGrid::totalSatang(int column) const {
    const QLabel* label = totalLabel(column);
    return label ? AmountSatang(label->text()) : 0;
}

qint64 FeeGrid::netSatang() const {
    return AmountSatang(net_->text());
}

void FeeGrid::RecalcTotals(int payerNumber) {
    for (int c = 0; c < columnCount(); ++c) {
        if (options_.payers.at(c).payerNumber != payerNumber) continue;
        qint64 sum = 0;
        // The sum covers every row of the column, including a shaded slot, which has no box and
        // gives an empty text.
        for (int r = 0; r < rows_; ++r) sum += amountSatang(r, c);
        setTotalText(totals_.at(c), FormatSatang(sum), options_.watchedTotal == c);
    }
    qint64 net = 0;
    // The net adds up the totals as shown in the labels, so columns of other payers that were not
    // recomputed keep their earlier totals.
    for (int c = 0; c < columnCount(); ++c) net += totalSatang(c);
    setTotalText(net_, FormatSatang(net), options_.watchedTotal < 0);
}

void FeeGrid::setTotalText(QLabel* label, const QString& text, bool watched) {
    // An unchanged text returns at once, so the warning for a watched total appears only when the
    // shown amount changes, not on every recalculation.
    if (label->text() == text) return;
    label->setText(text);
    if (watched && AmountSatang(text) > kWatchedLimitSatang)
        PlatformMessageBox(options_.watchedPrefix + text + options_.watchedSuffix,
                           options_.watchedCaption, QStringLiteral("question"));
}

// A row above the view is brought to its top, a row below it to its bottom.
void FeeGrid::ShowFeeRow(int row) {
    Q_UNUSED(row);
    int value = bar_->value();
    // For example, with 5 visible rows, a bar value of 3 and current row 10, the value becomes 10
    // - 4 = 6, so rows 6 to 10 are shown; with current row 1, the value becomes 1.
    if (currentRow_ < value) value = currentRow_;
    if (value < currentRow_ - (options_.visibleRows - 1))
        value = currentRow_ - (options_.visibleRows - 1);
    bar_->setValue(value);
}

void FeeGrid::RecalcRate(int dayRow) {
    if (dayRow < 0 || dayRow >= options_.dayRows.size()) return;
    const qint64 days = AmountSatang(daysBox(dayRow)->text());
    // Zero days shows a zero rate and avoids dividing by zero.
    if (days == 0) {
        setRate(dayRow, 0);
        return;
    }
    const int row = options_.dayRows.at(dayRow).row;
    qint64 sum = 0;
    // The amounts of every payer column in the day row are added together.
    for (int c = 0; c < columnCount(); ++c) sum += amountSatang(row, c);
    // Both in satang: the quotient is baht per day, rounded to the satang.
    const double perDay = static_cast<double>(sum) / static_cast<double>(days);
    setRate(dayRow, perDay);
}

void FeeGrid::setRowCaptions(const QStringList& descriptions, const QStringList& codes) {
    for (int r = 0; r < rows_ && r < descriptions.size(); ++r)
        captions_.at(r)->setText(QStringLiteral(" ") + descriptions.at(r));
    codes_ = codes;
}

QString FeeGrid::rowCode(int row) const {
    // A row without a code, or with an empty code, falls back to its one-based number, so row 0
    // gives "1".
    if (row >= 0 && row < codes_.size() && !codes_.at(row).isEmpty()) return codes_.at(row);
    return QString::number(row + 1);
}

bool FeeGrid::enterCell(int row, int column) {
    QLineEdit* box = cell(row, column);
    // The host's current field becomes the column's id, and its remembered value is this cell's
    // value, which the leave compares against.
    host_->FieldEnter(box, payerFieldId(column), kCurrency, {});
    setCurrentFeeRow(row);
    ShowFeeRow(row);
    return true;
}

void FeeGrid::leaveCell(int row, int column) {
    QLineEdit* box = cell(row, column);
    host_->FieldLeave(box, kCurrency);
    RecalcTotals(options_.payers.at(column).payerNumber);
    for (int d = 0; d < options_.dayRows.size(); ++d)
        if (options_.dayRows.at(d).row == row) RecalcRate(d);
    // The warning about a negative amount appears only when the leave found the value changed, so
    // a negative amount that was only passed through stays silent.
    if (host_->isChanged() && AmountSatang(box->text()) < 0)
        PlatformMessageBox(QStringLiteral("จำนวนเงิน :  ") + box->text() + QStringLiteral("  บาท"),
                           QStringLiteral("KOV"), options_.payers.at(column).negativeIcon);
}

void FeeGrid::moveInColumn(int row, int column, int step) {
    setCurrentFeeRow(row + step);
    // FocusField goes through the column's target, which now resolves to the cell of the new
    // current row, and the host's focus watching then runs the leave and enter handlers.
    host_->FocusField(payerFieldId(column));
}

void FeeGrid::placeFrame(int value) {
    // The frame moves up by one pitch for each row scrolled. For example, a value of 3 moves it up
    // by the pixels of 900 twips.
    frameScroll_->move(0, -TwipsToPixels(kPitchTwips * value));
}

bool FeeGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return false;
    int row = -1;
    int column = -1;
    for (int c = 0; c < cells_.size() && row < 0; ++c) {
        row = static_cast<int>(cells_.at(c).indexOf(box));
        column = c;
    }
    // Day boxes are not in cells_, so they get neither arrow movement nor the length limit.
    if (row < 0) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up) {
        // At the top row, Up is passed on to the box as usual.
        if (row == 0) return false;
        moveInColumn(row, column, -1);
        return true;
    }
    if (key->key() == Qt::Key_Down) {
        if (row >= lastRowOf(column)) return false;
        moveInColumn(row, column, 1);
        return true;
    }
    // Only typing is limited: a formatted amount may be longer than what can be typed.
    const QString typed = key->text();
    // For example, a box holding 9 characters with nothing selected swallows a printable key, but
    // with the whole text selected the key goes through and replaces the text.
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        box->text().size() - box->selectedText().size() >= kTypedAmountLength)
        return true;
    return false;
}

}  // namespace vx
