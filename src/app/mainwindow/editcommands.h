#pragma once

class QWidget;

namespace vx {

// The Edit menu's commands on a control. Controls without selectable text, and
// a missing control, are passed over without a word.
void CutFromControl(QWidget* control);
void CopyFromControl(QWidget* control);
// Only a text box that is not locked takes the clipboard's text.
void PasteIntoControl(QWidget* control);

}  // namespace vx
