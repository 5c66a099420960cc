#pragma once

// What the tests of the record windows do as a clerk: find a box, read what a
// label or box shows, type into a box and leave it, take the first row of a
// pick list.

#include <QString>

class QLineEdit;
class QWidget;

namespace vx {
class RecordWindow;
}

namespace vxtest {

class PromptScript;

// The box of the window by its objectName; a warning names a box not found.
QLineEdit* findBox(QWidget* window, const QString& name);
// What the label, or else the box, of that name shows; "<none>" without either.
QString shownText(QWidget* window, const QString& name);
// Types into the box and leaves it, as a clerk does with Tab. Thai is put in
// as a keyboard method would; the test keyboard types only Latin text.
void typeAndLeave(vx::RecordWindow* window, const QString& name, const QString& text);
// The next pick list is left with OK on its first row.
void pickFirstRow(PromptScript& script);

}  // namespace vxtest
