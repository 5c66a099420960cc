/*
 * Shows the first-time hospital dialog modally over the active window, with HospitalIsSet cleared
 * beforehand.
 */
#include "admin/firsttime/firsttime.h"

#include "admin/firsttime/frmfirsttime.h"
#include "core/state/sharedstate.h"
#include "core/ui/prompt.h"

#include <QApplication>

namespace vx {

void RunFirstTimeDialog() {
    // Cleared first, so afterwards the flag reflects only what this dialog did.
    state().HospitalIsSet = false;
    FrmFirstTime dialog(QApplication::activeWindow());
    Prompt::execDialog(&dialog);
}

}  // namespace vx
