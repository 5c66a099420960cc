/*
 * Helpers for grid-based entry windows. They scroll a RowGrid to a row, give a cell a "..." pick
 * button that shows only while the cell is being typed in, and fill a cell from a pick list. They
 * also caption a FeeGrid's rows from a code table and keep a male/female option pair. PickForCell
 * goes through RunPickList. For physicians it can also open the physician form to add or edit one
 * instead of filling the cell.
 */
#include "core/forms/entrygrids.h"

#include "core/data/dataerror.h"
#include "core/data/sqldialect.h"
#include "core/data/sqlexec.h"
#include "core/dispatch/dispatcher.h"
#include "core/forms/codepicklists.h"
#include "core/forms/controls.h"
#include "core/grids/feegrid.h"
#include "core/grids/rowgrid.h"
#include "core/picklist/picklist.h"
#include "core/state/sharedstate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>

#include <algorithm>

namespace vx {

void BringRowIntoView(RowGrid* g, int row) {
    row = std::clamp(row, 0, g->rowCount() - 1);
    int top = g->topRow();
    if (row < top) top = row;
    if (row > top + g->visibleRows() - 1) top = row - g->visibleRows() + 1;
    g->SetTopRow(top);
    g->MoveRowPointer(row - top);
    g->PaintRows(0, g->visibleRows() - 1);
}

namespace {

// Shows a cell's "..." button only while the cell has the focus, so a line
// shows no more than the one button of the cell being typed in. A prompt or a
// pick list taking the focus for a while does not hide it; the focus coming
// back to another control of the window does, even one the cell never lost
// it to directly.
class CellButtonShower : public QObject {
public:
    // Parented to the button, so the shower is deleted with it. The button starts hidden until the
    // cell first takes the focus.
    CellButtonShower(QWidget* cell, QWidget* button)
        : QObject(button), cell_(cell), button_(button) {
        cell->installEventFilter(this);
        button_->hide();
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // Focus arriving at any other widget of the same window hides the button. This covers
            // the case where the cell lost the focus to a prompt or pick list and the focus then
            // returns elsewhere.
            if (now && now != cell_ && now != button_ && now->window() == cell_->window())
                button_->hide();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            button_->show();
            button_->raise();
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus taken by another window or a popup, such as a prompt or the pick list, keeps
            // the button shown.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                button_->hide();
        }
        // Passing the event on means the cell still receives its focus events.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* cell_;
    QWidget* button_;
};

}  // namespace

QToolButton* MakeCellPickButton(RowGrid* grid, int column, int line, const QString& name) {
    QLineEdit* cell = grid->box(column, line);
    const QRect r = cell->geometry();
    QToolButton* button = MakePickButton(grid, name + QStringLiteral("_%1").arg(line),
                                         QRect(r.right() - 15, r.top(), 16, r.height()));
    new CellButtonShower(cell, button);
    return button;
}

bool PickForCell(RowGrid* grid, int column, int line, const PickListSource& source, bool physicians,
                 QVariantList& row) {
    const QString physicianKey = QStringLiteral("FormPhysician");
    QLineEdit* cell = grid->box(column, line);
    if (!cell || !cell->isEnabled()) return false;
    cell->setFocus(Qt::OtherFocusReason);
    // setFocus can be refused or taken back by another widget. The list opens only once the focus
    // is really in the cell, since RunPickList places it below that cell.
    if (QApplication::focusWidget() != cell) return false;
    QString answer;
    if (!RunPickList(source, cell, row, answer,
                     physicians ? physicianKey : QStringLiteral("FormTemp"), physicians))
        return false;
    // The list had the focus, so the focus is put back in the cell before it is filled or left.
    cell->setFocus(Qt::OtherFocusReason);
    if (answer == kPickOk) {
        cell->setText(row.value(0).toString());
        return true;
    }
    // For physicians, Edit opens the physician form on the chosen code and New opens it empty. In
    // both cases false is returned because the cell was not filled.
    if (physicians && answer == kPickEdit)
        OpenFormByKey(physicianKey, row.value(0).toString(), true);
    else if (physicians && answer == kPickNew)
        OpenFormByKey(physicianKey, QString(), false);
    return false;
}

void NameFeeRows(FeeGrid* fees, const QString& table, const QString& codeColumn, bool withCodes) {
    // With no open connection the row captions stay as they are.
    if (!DataConnection().isOpen()) return;
    try {
        const SqlDialect dialect(DataConnection());
        // Rows are ordered by the dialect's numericValue form of the code column rather than by
        // the raw column.
        QSqlQuery rows = ExecuteSql(DataConnection(), QStringLiteral("SELECT ") + codeColumn +
                                                          QStringLiteral(", Description FROM ") +
                                                          table + QStringLiteral(" ORDER BY ") +
                                                          dialect.numericValue(codeColumn));
        QStringList descriptions;
        QStringList codes;
        while (rows.next()) {
            codes << rows.value(0).toString();
            descriptions << rows.value(1).toString();
        }
        // An empty table leaves the existing captions. Codes go along only when withCodes is set.
        if (!descriptions.isEmpty())
            fees->setRowCaptions(descriptions, withCodes ? codes : QStringList());
    } catch (const DataError&) {
        // The captions stay; the table is read again at the next activation.
    }
}

// The group is owned by owner and the options by page. The button ids 1 and 2 match the codes that
// code() returns.
SexOptions::SexOptions(QWidget* owner, QWidget* page, const QRect& male, const QRect& female)
    : group_(new QButtonGroup(owner)) {
    options_[0] = MakeOption(page, QStringLiteral("optSex_1"), QStringLiteral("ชาย"), male);
    options_[1] = MakeOption(page, QStringLiteral("optSex_2"), QStringLiteral("หญิง"), female);
    group_->addButton(options_[0], 1);
    group_->addButton(options_[1], 2);
}

bool SexOptions::chosen() const {
    return options_[0]->isChecked() || options_[1]->isChecked();
}

QString SexOptions::code() const {
    return options_[0]->isChecked()   ? QStringLiteral("1")
           : options_[1]->isChecked() ? QStringLiteral("2")
                                      : QString();
}

bool SexOptions::show(const QString& sex, bool lock) {
    // A string that is not a number converts to 0, which counts as unknown; " 2 " gives 2.
    const int which = sex.trimmed().toInt();
    const bool known = which == 1 || which == 2;
    if (known) {
        options_[which - 1]->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment to clear both.
        group_->setExclusive(false);
        options_[0]->setChecked(false);
        options_[1]->setChecked(false);
        group_->setExclusive(true);
    }
    // Only a known sex is locked; an unknown one stays open for the clerk to choose.
    options_[0]->setEnabled(!(lock && known));
    options_[1]->setEnabled(!(lock && known));
    return known;
}

}  // namespace vx
