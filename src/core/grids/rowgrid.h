#pragma once

#include "core/state/sharedstate.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollBar;

namespace vx {

class RecordWindow;

// One column of a row grid: a box per visible row, or, for a description that
// the window looks up, a label per visible row.
struct GridColumn {
    QString name;  // objectName stem: the box of visible row i is "<name>_<i>"
    int widthTwips = 1200;
    bool editable = true;
    QString keyword = QStringLiteral("Trim");
    BilingualText prompt;
    int maxLength = 0;  // 0: no limit
};

// A record window's grid of detail rows: a fixed number of visible rows of
// boxes over the rows kept in memory, a scroll bar that pages through them, a
// row pointer beside the current row, and a blank row at the end for typing.
// Moving past either end beeps; a row can be entered only when every row
// before it is filled, so no blank row is ever skipped.
class RowGrid : public QFrame {
    Q_OBJECT
public:
    struct Options {
        int visibleRows = 4;
        int rowPitchTwips = 405;
        bool rowPointer = true;
        // Add, insert and delete buttons beside the scroll bar.
        bool rowButtons = false;
        // The rows come only from a list: no blank row for typing, every listed
        // row may be entered and none counts as empty, and the boxes of lines
        // past the list are disabled.
        bool listOnly = false;
        // Row numbers shown as " 1. " rather than " 1".
        bool numberWithStop = false;
        // Row numbers shown as " 1 " rather than " 1".
        bool numberWithBlank = false;
    };

    RowGrid(RecordWindow* host, int gridIndex, const QList<GridColumn>& columns,
            const Options& options, QWidget* parent);

    // Gives each editable column its field id (NextControlNumber with step 1,
    // in column order); call it from the window's InitFieldIds.
    void takeFieldIds();
    int cellFieldId(int column) const;
    // The column whose cells carry the id; -1 when none.
    int columnOfField(int fieldId) const;
    int lastCellFieldId() const;
    // The field Tab goes on to from the grid's last cell (the first field of the
    // next page); without one it goes to the next control in the tab order.
    void setNextField(int fieldId) { nextField_ = fieldId; }

    int gridIndex() const { return index_; }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int visibleRows() const { return visible_; }
    int topRow() const { return top_; }
    int pointerRow() const { return pointer_; }
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // The rows that are not blank, in order.
    QList<QStringList> filledRows() const;

    // What the window does when a cell's value changed: look the code up and
    // put its description and dependent cells into the row (an unknown code
    // empties them). The row is repainted afterwards.
    std::function<void(int row, int column)> lookup;
    // What the window does once a cell of the column has been entered.
    std::function<void(int column)> entered;
    // With listOnly: whether the boxes of a listed row take input (all do when unset).
    std::function<bool(int row)> rowEditable;

    void SetTopRow(int topRow);
    void PaintRows(int first, int last);
    void MoveRowPointer(int visibleRow);
    void ResizeRows(int count);
    void ClearRows(int first, int last);
    void ShiftRows(int from, int to, int direction);
    bool IsRowEmpty(int row) const;
    bool CanEnterRow(int visibleRow, bool entering);
    bool EnterCell(int column, int visibleRow);
    void EndCellEdit(int column, int visibleRow);
    // Up (38) and Down (40); keyCode becomes 0 when the key was used.
    void CellKeyDown(int column, int visibleRow, int& keyCode);

    // The row buttons: a blank row at the end (shown, and the first cell
    // focused); a blank row before the current one; the current row removed
    // (the only row is blanked), which marks the window changed.
    void AddRow();
    void InsertRow();
    void DeleteRow();

    // One blank row, top row 0, pointer on the first row.
    void Reset();
    // A record's detail rows, plus a blank row for typing when asked.
    void LoadRows(const QList<QStringList>& rows, bool blankTypingRow = true);

    QLineEdit* box(int column, int visibleRow) const;
    QLabel* descriptionLabel(int column, int visibleRow) const;
    QLabel* rowNumberLabel(int visibleRow) const;
    QScrollBar* scrollBar() const { return bar_; }
    QWidget* switchTab() const { return switchTab_; }
    QWidget* rowPointer() const { return pointerMark_; }

signals:
    void beeped();
    void rowsPainted(int first, int last);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void beep();
    void refuseRow();
    void appendBlankRow();
    void setupBar();
    void onScroll(int value);
    void onSwitchTab();
    void placePointer();

    RecordWindow* host_;
    int index_;
    QList<GridColumn> columns_;
    int visible_;
    int pitchTwips_;
    bool withPointer_;
    bool listOnly_;
    bool numberWithStop_;
    bool numberWithBlank_;
    int nextField_ = -1;
    bool withButtons_;
    QList<int> fieldIds_;

    QList<QStringList> rows_;
    int top_ = 0;
    int pointer_ = 0;

    QList<QList<QWidget*>> cells_;  // [column][visible row]
    QList<QLabel*> rowLabels_;
    QScrollBar* bar_ = nullptr;
    QWidget* switchTab_ = nullptr;
    QWidget* pointerMark_ = nullptr;
};

// The fee page of the service windows: its scroll bar moves the frame of fee
// rows by 300 twips a step.
void BindFeePageScroll(QScrollBar* bar, QWidget* frameScroll, int steps);

}  // namespace vx
