#pragma once

#include <QPointF>
#include <QString>
#include <QVariantList>

class QWidget;

namespace vx {

class RecordWindow;

// Where a window's list of stored records opens, in twips as the pick lists
// take them: just below the window's toolbar.
QPointF ToolbarListPlace(const RecordWindow* window);

// Shows a window's list of its stored records below its toolbar, under the
// pick lists' own privilege key; true when the user chose one, whose values
// are then in row. A privilege failure is shown under caption and chooses
// nothing.
bool ChooseStoredRecord(const RecordWindow* window, const QString& sql, const QStringList& fields,
                        QVariantList& row, const QList<QStringList>& captions, int lastColumn,
                        const QString& caption);

enum class HospitalTable { Main, Network };

// The pick list of main or network hospitals (code, name, type, regiment),
// opened below button; row receives the chosen hospital. Returns the pick
// list's answer; a privilege failure reaches the caller.
QString ShowHospitalPickList(HospitalTable table, const QWidget* button, QVariantList& row,
                             const QString& searchText);

}  // namespace vx
