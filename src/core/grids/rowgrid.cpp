/*
 * Builds and drives a record window's grid of detail rows. rows_ holds every row's cell texts in
 * memory, while a fixed set of visible boxes shows the rows from top_ down, and PaintRows copies
 * the texts into those boxes. The host window binds each editable box to a field id. Entering a
 * box goes through EnterCell and CanEnterRow, which may append the blank typing row or refuse the
 * row; leaving it goes through EndCellEdit, which stores the text and may run lookup. Up and Down
 * are caught by the event filter and become pointer moves or one-row scrolls. Scrolling by the
 * user is told apart from code setting the bar through state().ScrollEventsOn.
 */
#include "core/grids/rowgrid.h"

#include "core/forms/recordwindow.h"
#include "core/ui/windowhelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace vx {

namespace {

// Key codes that CellKeyDown works with; the event filter maps Qt::Key_Up and Qt::Key_Down onto
// them before calling it.
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
// Layout sizes in twips, turned into pixels by TwipsRect and TwipsToPixels: visible line i starts
// at kFirstRowTwips + i * pitch and is kBoxHeightTwips high.
constexpr int kFirstRowTwips = 525;
constexpr int kNumberWidthTwips = 375;
constexpr int kPointerTwips = 120;
constexpr int kBoxHeightTwips = 315;
constexpr int kBarWidthTwips = 255;

// The focus bridge after a grid's last cell.
class SwitchTabBridge : public QWidget {
public:
    using QWidget::QWidget;
    // focusNextPrevChild is protected in QWidget; this wrapper lets onSwitchTab send the focus on
    // to the next control in the tab order.
    void passOn() { focusNextPrevChild(true); }
};

}  // namespace

// visibleRows below 1 is raised to 1, so the bar height, the PaintRows range and the pointer line
// always cover at least one line.
RowGrid::RowGrid(RecordWindow* host, int gridIndex, const QList<GridColumn>& columns,
                 const Options& options, QWidget* parent)
    : QFrame(parent),
      host_(host),
      index_(gridIndex),
      columns_(columns),
      visible_(std::max(options.visibleRows, 1)),
      pitchTwips_(options.rowPitchTwips),
      withPointer_(options.rowPointer),
      listOnly_(options.listOnly),
      numberWithStop_(options.numberWithStop),
      numberWithBlank_(options.numberWithBlank),

      withButtons_(options.rowButtons) {
    setObjectName(QStringLiteral("Frame_%1").arg(gridIndex));
    setFrameShape(QFrame::StyledPanel);
    // Outside listOnly the grid starts with its blank typing row, one empty string per column; a
    // list starts with no rows.
    if (!listOnly_) rows_.append(QStringList(columns_.size(), QString()));
    build();
}

void RowGrid::build() {
    // The number labels start right of the pointer mark, which is 120 twips wide and placed at x =
    // 30.
    int left = kPointerTwips + 60;
    for (int r = 0; r < visible_; ++r) {
        auto* number = new QLabel(this);
        number->setObjectName(QStringLiteral("RowNumber%1_%2").arg(index_).arg(r));
        number->setGeometry(
            TwipsRect(left, kFirstRowTwips + r * pitchTwips_, kNumberWidthTwips, kBoxHeightTwips));
        rowLabels_.append(number);
    }
    left += kNumberWidthTwips;
    // cells_ is [column][visible line]: each column's list gets one widget per line, appended in
    // line order, so cells_[c].at(r) is the widget of column c on line r.
    cells_.resize(columns_.size());
    for (int r = 0; r < visible_; ++r) {
        int x = left;
        for (int c = 0; c < columns_.size(); ++c) {
            const GridColumn& column = columns_.at(c);
            QWidget* cell = nullptr;
            // Editable columns get line edits watched by this grid's event filter (FocusIn and
            // Up/Down). Other columns get sunken labels, for which box() gives nullptr and
            // descriptionLabel() gives the label.
            if (column.editable) {
                auto* edit = new QLineEdit(this);
                if (column.maxLength > 0) edit->setMaxLength(column.maxLength);
                edit->installEventFilter(this);
                cell = edit;
            } else {
                auto* label = new QLabel(this);
                label->setFrameShape(QFrame::Panel);
                label->setFrameShadow(QFrame::Sunken);
                cell = label;
            }
            cell->setObjectName(QStringLiteral("%1_%2").arg(column.name).arg(r));
            cell->setGeometry(
                TwipsRect(x, kFirstRowTwips + r * pitchTwips_, column.widthTwips, kBoxHeightTwips));
            cells_[c].append(cell);
            x += column.widthTwips;
        }
    }
    // right is the x where the last column ends; the tab bridge, the bar and the buttons are
    // placed from it.
    int right = left;
    for (const GridColumn& column : columns_) right += column.widthTwips;

    // A 1×1 focusable widget after the last column; when the focus arrives on it, the event filter
    // runs onSwitchTab.
    switchTab_ = new SwitchTabBridge(this);
    switchTab_->setObjectName(QStringLiteral("SwitchTab_%1").arg(index_));
    switchTab_->setFocusPolicy(Qt::TabFocus);
    switchTab_->setGeometry(TwipsToPixels(right), 0, 1, 1);
    switchTab_->installEventFilter(this);

    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName(QStringLiteral("VScroll_%1").arg(index_));
    // The bar runs from the top of the first line to the bottom of the last: with 4 lines at a
    // pitch of 405 that is 3 * 405 + 315 = 1530 twips.
    bar_->setGeometry(TwipsRect(right + 30, kFirstRowTwips, kBarWidthTwips,
                                (visible_ - 1) * pitchTwips_ + kBoxHeightTwips));
    // The maximum stays 0 until setupBar sizes it from the row count.
    bar_->setMaximum(0);
    connect(bar_, &QScrollBar::valueChanged, this, &RowGrid::onScroll);

    if (withButtons_) {
        // Member-function pointers let one loop make all three buttons, each 300 twips square and
        // 330 twips below the one before. NoFocus keeps a click from taking the focus away from
        // the cell.
        const struct {
            const char* name;
            const char* text;
            const char* tip;
            void (RowGrid::*action)();
        } buttons[] = {{"BtnAddRow", "+", "Add New Row", &RowGrid::AddRow},
                       {"BtnInstRow", "^", "Insert New Row", &RowGrid::InsertRow},
                       {"BtnDelRow", "-", "Delete Current Row", &RowGrid::DeleteRow}};
        int top = kFirstRowTwips;
        for (const auto& b : buttons) {
            auto* button = new QPushButton(QString::fromLatin1(b.text), this);
            button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(b.name)).arg(index_));
            button->setToolTip(QString::fromLatin1(b.tip));
            button->setFocusPolicy(Qt::NoFocus);
            button->setGeometry(TwipsRect(right + 30 + kBarWidthTwips + 60, top, 300, 300));
            connect(button, &QPushButton::clicked, this, b.action);
            top += 330;
        }
    }

    pointerMark_ = new QLabel(this);
    pointerMark_->setObjectName(QStringLiteral("LinePointer_%1").arg(index_));
    // A border radius of half the side turns the square label into a round mark. When rowPointer
    // is off, the mark is hidden but still positioned.
    const int size = TwipsToPixels(kPointerTwips);
    pointerMark_->setFixedSize(size, size);
    pointerMark_->setStyleSheet(
        QStringLiteral("background-color: red; border-radius: %1px;").arg(size / 2));
    pointerMark_->setVisible(withPointer_);
    placePointer();

    // The width leaves a 360-twip strip for the buttons only when they exist; the height ends 90
    // twips below the last visible line.
    resize(TwipsToPixels(right + 30 + kBarWidthTwips + 60 + (withButtons_ ? 360 : 0)),
           TwipsToPixels(kFirstRowTwips + (visible_ - 1) * pitchTwips_ + kBoxHeightTwips + 90));
    PaintRows(0, visible_ - 1);
}

// A non-editable column gets -1 and uses no number, so the ids run consecutively over the editable
// columns only. The field target returns the box on the pointer line, so focusing the id lands in
// the current row. Every visible box of the column shares the id, and each box's enter and leave
// callbacks carry its own column and line.
void RowGrid::takeFieldIds() {
    fieldIds_.clear();
    for (int c = 0; c < columns_.size(); ++c) {
        fieldIds_.append(columns_.at(c).editable ? NextControlNumber(1) : -1);
        if (!columns_.at(c).editable) continue;
        const int id = fieldIds_.last();
        host_->setFieldTarget(id, [this, c] { return box(c, pointer_); });
        for (int r = 0; r < visible_; ++r)
            host_->bindField(
                box(c, r), id, [this, c, r] { return EnterCell(c, r); },
                [this, c, r] { EndCellEdit(c, r); });
    }
}

int RowGrid::cellFieldId(int column) const {
    return column >= 0 && column < fieldIds_.size() ? fieldIds_.at(column) : -1;
}

int RowGrid::columnOfField(int fieldId) const {
    // Negative ids return -1 directly, so they never match the -1 entries of the label columns; an
    // unknown id gets -1 from indexOf.
    return fieldId < 0 ? -1 : static_cast<int>(fieldIds_.indexOf(fieldId));
}

// Scans from the right and skips the -1 of label columns, so the result is the id of the rightmost
// editable column.
int RowGrid::lastCellFieldId() const {
    for (qsizetype c = fieldIds_.size() - 1; c >= 0; --c)
        if (fieldIds_.at(c) >= 0) return fieldIds_.at(c);
    return -1;
}

QString RowGrid::cell(int row, int column) const {
    // Out-of-range positions give an empty string, so IsRowEmpty reads a row past the end as
    // empty.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return {};
    return rows_.at(row).at(column);
}

void RowGrid::setCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return;
    rows_[row][column] = text;
}

// A row counts as filled when any cell is non-empty, description columns included. Blank rows are
// dropped wherever they stand.
QList<QStringList> RowGrid::filledRows() const {
    QList<QStringList> filled;
    for (const QStringList& row : rows_)
        if (std::any_of(row.begin(), row.end(), [](const QString& c) { return !c.isEmpty(); }))
            filled.append(row);
    return filled;
}

QLineEdit* RowGrid::box(int column, int visibleRow) const {
    if (column < 0 || column >= cells_.size() || visibleRow < 0 || visibleRow >= visible_)
        return nullptr;
    // qobject_cast yields nullptr on a description column's label.
    return qobject_cast<QLineEdit*>(cells_.at(column).at(visibleRow));
}

QLabel* RowGrid::descriptionLabel(int column, int visibleRow) const {
    if (column < 0 || column >= cells_.size() || visibleRow < 0 || visibleRow >= visible_)
        return nullptr;
    return qobject_cast<QLabel*>(cells_.at(column).at(visibleRow));
}

QLabel* RowGrid::rowNumberLabel(int visibleRow) const {
    return visibleRow >= 0 && visibleRow < visible_ ? rowLabels_.at(visibleRow) : nullptr;
}

// Turning ScrollEventsOn off makes onScroll ignore the valueChanged that setValue may emit, so
// nothing is committed and the focus is not moved; top_ is set here instead, and the flag ends up
// on.
void RowGrid::SetTopRow(int topRow) {
    state().ScrollEventsOn = false;
    bar_->setValue(topRow);
    top_ = topRow;
    state().ScrollEventsOn = true;
}

void RowGrid::PaintRows(int first, int last) {
    for (int i = std::max(first, 0); i <= std::min(last, visible_ - 1); ++i) {
        const int row = top_ + i;
        const bool shown = row < rows_.size();
        const QString number = numberWithStop_    ? QStringLiteral(" %1. ")
                               : numberWithBlank_ ? QStringLiteral(" %1 ")
                                                  : QStringLiteral(" %1");
        rowLabels_.at(i)->setText(shown ? number.arg(row + 1) : QString());
        // Boxes are enabled or disabled only in listOnly mode; with rowEditable unset, every
        // listed row takes input.
        const bool editable = shown && (!rowEditable || rowEditable(row));
        for (int c = 0; c < columns_.size(); ++c) {
            const QString text = shown ? rows_.at(row).at(c) : QString();
            QWidget* cellWidget = cells_.at(c).at(i);
            if (auto* edit = qobject_cast<QLineEdit*>(cellWidget)) {
                edit->setText(text);
                if (listOnly_) edit->setEnabled(editable);
            } else if (auto* label = qobject_cast<QLabel*>(cellWidget))
                label->setText(text);
        }
    }
    emit rowsPainted(first, last);
}

void RowGrid::placePointer() {
    // Centres the mark on the pointer line's box: (315 - 120) / 2 = 97 twips below the box top, by
    // integer division.
    const int y = TwipsToPixels(kFirstRowTwips + pointer_ * pitchTwips_ +
                                (kBoxHeightTwips - kPointerTwips) / 2);
    pointerMark_->move(TwipsToPixels(30), y);
}

void RowGrid::MoveRowPointer(int visibleRow) {
    if (visibleRow == pointer_) return;
    pointer_ = visibleRow;
    placePointer();
}

// Never below one row outside listOnly, so the typing row cannot vanish. Shrinking drops rows from
// the end; growing appends blank rows.
void RowGrid::ResizeRows(int count) {
    count = std::max(count, listOnly_ ? 0 : 1);
    while (rows_.size() > count) rows_.removeLast();
    while (rows_.size() < count) rows_.append(QStringList(columns_.size(), QString()));
}

void RowGrid::ClearRows(int first, int last) {
    // Clamped to the rows that exist, so a range past the end clears nothing.
    for (int row = std::max(first, 0); row <= std::min<int>(last, rows_.size() - 1); ++row)
        rows_[row] = QStringList(columns_.size(), QString());
}

// With direction 1, rows from..to-1 move down one; row to is lost and row from is blanked. With -1
// they move up; row from is lost and row to is blanked. Example: rows A,B,C with ShiftRows(0,2,1)
// become blank,A,B. Any other direction changes nothing.
void RowGrid::ShiftRows(int from, int to, int direction) {
    to = std::min<int>(to, rows_.size() - 1);
    if (from < 0 || from > to) return;
    if (direction == 1) {
        for (int b = to; b > from; --b) rows_[b] = rows_.at(b - 1);
        ClearRows(from, from);
    } else if (direction == -1) {
        for (int b = from; b < to; ++b) rows_[b] = rows_.at(b + 1);
        ClearRows(to, to);
    }
}

// Only the first column decides. A list row never counts as empty.
bool RowGrid::IsRowEmpty(int row) const {
    if (listOnly_) return false;
    return cell(row, 0).isEmpty();
}

void RowGrid::beep() {
    QApplication::beep();
    emit beeped();
}

// Moving the focus to the bridge takes it from the refused cell. Because the reason is
// OtherFocusReason, the bridge's FocusIn runs onSwitchTab.
void RowGrid::refuseRow() {
    beep();
    switchTab_->setFocus(Qt::OtherFocusReason);
}

// A smaller maximum pulls the bar's value down with it: that is the code
// moving the bar, not the user paging, so the focus stays where it is.
void RowGrid::setupBar() {
    // The flag's earlier value is restored at the end rather than forced on, so a caller that had
    // it off keeps it off.
    const bool eventsOn = state().ScrollEventsOn;
    state().ScrollEventsOn = false;
    if (listOnly_) {
        // A list has no 16-bit row limit.
        const int rows = rowCount();
        bar_->setMaximum(rows > visible_ ? rows - visible_ : 0);
        if (rows > visible_) {
            bar_->setSingleStep(1);
            bar_->setPageStep(visible_);
        }
    } else {
        SetupRecordScrollBar(bar_, visible_, rowCount());
    }
    state().ScrollEventsOn = eventsOn;
}

void RowGrid::appendBlankRow() {
    // The bar is resized after the row is added, so the new row can be scrolled to.
    ResizeRows(rowCount() + 1);
    ClearRows(rowCount() - 1, rowCount() - 1);
    setupBar();
}

bool RowGrid::CanEnterRow(int visibleRow, bool entering) {
    const int row = top_ + visibleRow;
    if (listOnly_) {
        if (entering) MoveRowPointer(visibleRow);
        return true;
    }
    if (!entering) {
        if (row == rowCount() - 1 && !IsRowEmpty(row)) {
            appendBlankRow();
            // The new row appears on the next line only when that line is on screen.
            if (visibleRow < visible_ - 1) PaintRows(visibleRow + 1, visibleRow + 1);
        }
        return true;
    }
    if (row > rowCount()) {
        refuseRow();
        return false;
    }
    if (row == rowCount()) {
        if (visibleRow > 0 && IsRowEmpty(row - 1)) {
            refuseRow();
            return false;
        }
        appendBlankRow();
        PaintRows(visibleRow, visibleRow);
    }
    MoveRowPointer(visibleRow);
    return true;
}

bool RowGrid::EnterCell(int column, int visibleRow) {
    // A refused row gets no FieldEnter and no entered callback.
    if (!CanEnterRow(visibleRow, true)) return false;
    const GridColumn& spec = columns_.at(column);
    host_->FieldEnter(box(column, visibleRow), cellFieldId(column), spec.keyword, spec.prompt);
    if (entered) entered(column);
    return true;
}

void RowGrid::EndCellEdit(int column, int visibleRow) {
    const int row = top_ + visibleRow;
    // Leaving a line past the rows does nothing.
    if (row >= rowCount()) return;
    QLineEdit* edit = box(column, visibleRow);
    host_->FieldLeave(edit, columns_.at(column).keyword);
    // The text is stored before lookup runs, so lookup reads the new value. Lookup and the repaint
    // run only when the host reports a change.
    rows_[row][column] = edit->text();
    if (host_->isChanged()) {
        if (lookup) lookup(row, column);
        PaintRows(visibleRow, visibleRow);
    }
    CanEnterRow(visibleRow, false);
}

void RowGrid::CellKeyDown(int column, int visibleRow, int& keyCode) {
    if (keyCode != kKeyUp && keyCode != kKeyDown) return;
    const bool up = keyCode == kKeyUp;
    // Both keys are always consumed, even when the move is refused.
    keyCode = 0;
    const int id = cellFieldId(column);
    // The host's pending edit is committed first, so the cell's leave handler stores its text
    // before the pointer or the view moves.
    QLineEdit* edit = box(column, visibleRow);
    // Leaving the cell runs its leave handler; where the focus stays in it, it
    // is entered again so that its next edit is tracked.
    host_->commitPendingField();
    auto stay = [this, edit] { host_->enterField(edit); };
    if (up) {
        // Moving up within the screen moves the pointer and refocuses the column's id, whose
        // target is the box on the new pointer line.
        if (visibleRow > 0) {
            MoveRowPointer(visibleRow - 1);
            host_->FocusField(id);
        } else if (top_ == 0) {
            beep();
            stay();
        } else {
            SetTopRow(top_ - 1);
            PaintRows(0, visible_ - 1);
            stay();
        }
        return;
    }
    const int row = top_ + visibleRow;
    if (listOnly_ && row >= rowCount() - 1) {
        stay();
    } else if (row >= rowCount() - 1 && IsRowEmpty(row)) {
        beep();
        stay();
    } else if (visibleRow < visible_ - 1) {
        MoveRowPointer(visibleRow + 1);
        host_->FocusField(id);
    } else {
        SetTopRow(top_ + 1);
        PaintRows(0, visible_ - 1);
        stay();
    }
}

void RowGrid::AddRow() {
    host_->commitPendingField();
    if (!IsRowEmpty(rowCount() - 1)) appendBlankRow();
    const bool scrolls = rowCount() > visible_;
    const int top = scrolls ? rowCount() - visible_ : 0;
    MoveRowPointer(scrolls ? visible_ - 1 : rowCount() - 1);
    SetTopRow(top);
    PaintRows(0, visible_ - 1);
    host_->FocusField(cellFieldId(0));
}

void RowGrid::InsertRow() {
    host_->commitPendingField();
    const int current = top_ + pointer_;
    // A blank current row is left as it is. Otherwise the current row and those below move down,
    // leaving a blank row at the current position; only the lines from the pointer down change, so
    // only those are repainted.
    if (!IsRowEmpty(current)) {
        ResizeRows(rowCount() + 1);
        ShiftRows(current, rowCount() - 1, 1);
        PaintRows(pointer_, visible_ - 1);
        setupBar();
    }
    host_->FocusField(cellFieldId(0));
}

void RowGrid::DeleteRow() {
    host_->commitPendingField();
    const int current = top_ + pointer_;
    // The only row is blanked, not removed.
    if (rowCount() == 1) {
        ClearRows(0, 0);
    } else {
        ShiftRows(current, rowCount() - 1, -1);
        ResizeRows(rowCount() - 1);
        setupBar();
        if (current >= rowCount()) {
            if (top_ > 0)
                SetTopRow(top_ - 1);
            else
                MoveRowPointer(pointer_ - 1);
        }
        // A grid scrolled to its end stays within the bar's new range.
        const int lastTop = std::max(rowCount() - visible_, 0);
        if (top_ > lastTop) SetTopRow(lastTop);
    }
    host_->setDirty(true);
    PaintRows(0, visible_ - 1);
    host_->FocusField(cellFieldId(0));
}

void RowGrid::Reset() {
    // For an empty list ClearRows finds no row and does nothing.
    ResizeRows(listOnly_ ? 0 : 1);
    ClearRows(0, 0);
    setupBar();
    MoveRowPointer(0);
    SetTopRow(0);
    PaintRows(0, visible_ - 1);
}

void RowGrid::LoadRows(const QList<QStringList>& rows, bool blankTypingRow) {
    rows_.clear();
    for (QStringList row : rows) {
        // Each row is padded or cut to the column count, so cell() and PaintRows can index any
        // column.
        row.resize(columns_.size());
        rows_.append(row);
    }
    // A non-list grid keeps one row even when blankTypingRow is false and the list is empty.
    if (!listOnly_ && (blankTypingRow || rows_.isEmpty()))
        rows_.append(QStringList(columns_.size(), QString()));
    setupBar();
    MoveRowPointer(0);
    SetTopRow(0);
    PaintRows(0, visible_ - 1);
}

void RowGrid::onScroll(int value) {
    // Only bar moves made by the user get past this check.
    if (!state().ScrollEventsOn) return;
    host_->commitPendingField();
    host_->newButton()->setFocus(Qt::OtherFocusReason);
    // The new top row comes straight from the bar value before the repaint.
    top_ = value;
    PaintRows(0, visible_ - 1);
    // The focus was parked only so that the cell finished; it goes back.
    host_->FocusField(host_->currentFieldId());
}

void RowGrid::onSwitchTab() {
    // From the last editable cell, Tab goes on to nextField_ or to the next control in the tab
    // order. From any other field, such as after refuseRow parked the focus here, the focus goes
    // to the last editable column on the pointer line.
    if (host_->currentFieldId() == lastCellFieldId()) {
        if (nextField_ >= 0)
            host_->FocusField(nextField_);
        else
            static_cast<SwitchTabBridge*>(switchTab_)->passOn();
        return;
    }
    int lastColumn = columnOfField(lastCellFieldId());
    if (QLineEdit* last = box(lastColumn, pointer_)) last->setFocus(Qt::OtherFocusReason);
}

bool RowGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == switchTab_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that comes back through window activation or after a popup does not move the focus
        // on.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) onSwitchTab();
        return false;
    }
    // A refused row sends the focus on while its cell's FocusIn is still being
    // delivered (the window's entry filter runs first); the cell, no longer
    // focused, must not take the event and start a caret that nothing stops.
    if (event->type() == QEvent::FocusIn && QApplication::focusWidget() != watched) return true;
    // Events other than key presses go to the base filter.
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    // Finds the watched box's column and line. The key is swallowed when CellKeyDown set the code
    // to 0.
    for (int c = 0; c < cells_.size(); ++c) {
        const int r = static_cast<int>(cells_.at(c).indexOf(static_cast<QWidget*>(watched)));
        if (r < 0) continue;
        int code = key == Qt::Key_Up ? kKeyUp : kKeyDown;
        CellKeyDown(c, r, code);
        return code == 0;
    }
    return false;
}

void BindFeePageScroll(QScrollBar* bar, QWidget* frameScroll, int steps) {
    // Value v moves the frame up by 300 * v twips and keeps its x. Example: value 3 puts its top
    // at −900 twips, and value 0 puts it back at 0.
    bar->setMinimum(0);
    bar->setMaximum(steps);
    bar->setSingleStep(1);
    QObject::connect(bar, &QScrollBar::valueChanged, frameScroll, [frameScroll](int value) {
        frameScroll->move(frameScroll->x(), -TwipsToPixels(300 * value));
    });
}

}  // namespace vx
