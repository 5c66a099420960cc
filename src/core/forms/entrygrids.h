#pragma once

#include <QRect>
#include <QString>
#include <QVariantList>

class QRadioButton;
class QButtonGroup;
class QToolButton;
class QWidget;

namespace vx {

class FeeGrid;
class RowGrid;

// Scrolls the grid so that row shows and puts the row pointer beside it.
void BringRowIntoView(RowGrid* grid, int row);

// The "..." button at the right end of a cell of the grid's visible line, named
// name_<line>.
QToolButton* MakeCellPickButton(RowGrid* grid, int column, int line, const QString& name);

struct PickListSource;

// Picks a code for a cell of the grid's visible line from source: the cell
// takes the focus first (a line the grid refuses gets no pick) and keeps it.
// A physicians' list may instead open the physician window to edit or add one.
// True when the clerk chose a row: its code is in the cell, the row in row.
bool PickForCell(RowGrid* grid, int column, int line, const PickListSource& source, bool physicians,
                 QVariantList& row);

// Names the fee rows by the year's fee table (table with its code column), in
// numeric order of the code; the rows keep their captions when the table is
// empty or cannot be read (it is read again at the next activation). withCodes
// gives the rows their codes too.
void NameFeeRows(FeeGrid* fees, const QString& table, const QString& codeColumn, bool withCodes);

// The patient's sex as two options, "1" male and "2" female, or neither.
class SexOptions {
public:
    SexOptions(QWidget* owner, QWidget* page, const QRect& male, const QRect& female);
    QRadioButton* option(int which) const { return options_[which - 1]; }
    bool chosen() const;
    QString code() const;
    // Checks the option of sex, or neither; a sex read from the stored person
    // (lock) cannot be changed. True when an option is checked.
    bool show(const QString& sex, bool lock);

private:
    QButtonGroup* group_;
    QRadioButton* options_[2];
};

}  // namespace vx
