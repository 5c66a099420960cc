/*
 * Shows the record windows' shared prompts. The delete question and the incomplete-field warning
 * take their English and Thai text from the shared state, and FocusTargetUsable warns through a
 * platform message box when a control cannot take the focus.
 */
#include "core/forms/recordprompts.h"

#include "core/state/sharedstate.h"
#include "core/ui/msgbox.h"
#include "core/ui/prompt.h"

#include <QWidget>

namespace vx {

bool ConfirmDelete(const QString& caption) {
    const BilingualText& question = state().MsgConfirmDelete;
    return ShowMessage(BoxYesNo, question.english, question.thai, caption) == kResultYes;
}

void ShowIncompleteField(const QString& caption) {
    const BilingualText& incomplete = state().MsgIncompleteField;
    ShowMessage(BoxOk, incomplete.english, incomplete.thai, caption);
}

bool FocusTargetUsable(const QWidget* target, const QWidget* window, const QString& errorText) {
    if (target->isEnabled() && target->isVisibleTo(window)) return true;
    PlatformMessageBox(errorText, QStringLiteral("SetFocus"), QStringLiteral("warning"));
    return false;
}

}  // namespace vx
