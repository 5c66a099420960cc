#pragma once

#include <QString>

class QWidget;

namespace vx {

// The record windows' common questions and warnings, shown under caption.

// Asks the standard delete question; true when the user answers yes.
bool ConfirmDelete(const QString& caption);

// Tells the user a field needed for the save is still empty.
void ShowIncompleteField(const QString& caption);

// Whether target, a control of window, can take the focus; when it cannot, the
// user is warned with errorText, as the windows always did.
bool FocusTargetUsable(const QWidget* target, const QWidget* window, const QString& errorText);

}  // namespace vx
