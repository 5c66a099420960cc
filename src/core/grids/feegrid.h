#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QScrollBar;

namespace vx {

class RecordWindow;

// One payer column of a fee grid: an amount cell per fee row, a total under it.
struct FeePayer {
    QString cellName;     // objectName stem: the cell of fee row i is "<cellName>_<i>"
    QString totalName;    // objectName of the total label
    QString headName;     // objectName of the column heading
    int payerNumber = 1;  // the number RecalcTotals takes for the column
    // Icon of the negative-amount warning: "question" or "information".
    QString negativeIcon = QStringLiteral("information");
};

// A fee row that also counts days and shows the amount per day.
struct FeeDayRow {
    int row = 0;       // fee row index
    QString daysName;  // objectName of the day-count box
    QString rateName;  // objectName of the (read-only) amount-per-day box
};

struct FeeGridOptions {
    QList<FeePayer> payers;
    int rows = 18;
    int visibleRows = 9;
    // Column index of the one payer that the last row holds (the others stand
    // shaded and empty there); -1 when the last row is like the others.
    int lastRowOnlyColumn = -1;
    QList<FeeDayRow> dayRows;
    // Width of the fee captions' column (twips); the payers' columns follow it.
    // A wider column moves the day rows' amount-per-day boxes right by half the
    // extra width, leaving room for the words between the boxes.
    int captionWidthTwips = 5220;
    // The total whose size is warned about: a column index, or -1 for the grand total.
    int watchedTotal = -1;
    QString watchedPrefix;  // text before the amount of the warning
    QString watchedSuffix;  // text after it
    QString watchedCaption;
};

// The fee page of a service window: fee rows by payer columns, laid in a frame
// that scrolls behind a fixed view, with one total per payer and a grand total.
// Each cell formats its amount when left, keeps its column's total and the grand
// total current, warns about a negative amount it was changed to, and keeps the
// focused row in view; a fee row with days shows its amount per day. Up and Down
// move between the rows of a column. Nothing here touches the database: the
// window fills it from a record and reads it back to save.
class FeeGrid : public QFrame {
    Q_OBJECT
public:
    static constexpr qint64 kWatchedLimitSatang = 100000000;  // 1,000,000.00

    FeeGrid(RecordWindow* host, const FeeGridOptions& options, QWidget* parent);

    // Gives each payer column one field id, then each day row its day and rate
    // ids (NextControlNumber with step 1); call it from the window's InitFieldIds.
    void takeFieldIds();
    int payerFieldId(int column) const;
    int daysFieldId(int dayRow) const;
    // The payer column of a field id; -1 when none.
    int columnOfField(int fieldId) const;

    int rowCount() const { return rows_; }
    int columnCount() const { return static_cast<int>(options_.payers.size()); }
    int visibleRows() const { return options_.visibleRows; }
    // False for the shaded cells of the last row.
    bool hasCell(int row, int column) const;
    QLineEdit* cell(int row, int column) const;
    QLineEdit* daysBox(int dayRow) const;
    QLineEdit* rateBox(int dayRow) const;
    QLabel* totalLabel(int column) const;
    QLabel* netLabel() const { return net_; }
    QLabel* captionLabel(int row) const;
    QLabel* headLabel(int column) const;
    QScrollBar* scrollBar() const { return bar_; }
    // The fee row whose cell last took the focus.
    int currentFeeRow() const { return currentRow_; }
    void setCurrentFeeRow(int row);
    // The first row in view.
    int firstVisibleRow() const;

    // Every amount, rate and total "0.00", every day count "0". The view stays.
    void Reset();
    QString amountText(int row, int column) const;
    qint64 amountSatang(int row, int column) const;
    // Puts a stored amount into a cell, formatted; totals are not recomputed.
    void setAmount(int row, int column, const QVariant& value);
    void setDays(int dayRow, const QVariant& days);
    void setRate(int dayRow, const QVariant& rate);
    // Puts stored totals into the total labels (one per column, then the grand total).
    void setTotals(const QVariantList& totals, const QVariant& grandTotal);
    qint64 totalSatang(int column) const;
    qint64 netSatang() const;

    // Sums the cells of the column with the payer number into its total (any
    // other number sums none), then the grand total from the total labels.
    void RecalcTotals(int payerNumber);
    // Scrolls so that the current fee row is in view.
    void ShowFeeRow(int row);
    // The amount per day of a day row: the row's amounts over its days, 0.00 for no days.
    void RecalcRate(int dayRow);

    // Row captions: one blank and each description, in order; rows beyond the
    // list keep what they show. codes, when given, are the rows' fee codes.
    void setRowCaptions(const QStringList& descriptions, const QStringList& codes = {});
    // The fee code of a row: the one given with the captions, else row + 1.
    QString rowCode(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void orderTabs();
    void build();
    int firstPayerLeft() const;
    int lastRowOf(int column) const;
    bool enterCell(int row, int column);
    void leaveCell(int row, int column);
    void moveInColumn(int row, int column, int step);
    void setTotalText(QLabel* label, const QString& text, bool watched);
    void placeFrame(int value);

    RecordWindow* host_;
    FeeGridOptions options_;
    int rows_;
    QList<QList<QLineEdit*>> cells_;  // [column][row]; nullptr for shaded cells
    QList<QLabel*> indexLabels_;
    QList<QLabel*> captions_;
    QStringList codes_;
    QList<QLabel*> heads_;
    QList<QLabel*> totals_;
    QLabel* net_ = nullptr;
    QList<QLineEdit*> days_;
    QList<QLineEdit*> rates_;
    QList<int> payerIds_;
    QList<int> dayIds_;
    QWidget* frameScroll_ = nullptr;
    QScrollBar* bar_ = nullptr;
    int currentRow_ = 0;
};

}  // namespace vx
