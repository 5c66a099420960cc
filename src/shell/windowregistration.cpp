#include "shell/windowregistration.h"

#include "admin/shortform/frmshortform.h"
#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterSystemWindows() {
    // Each module adds its windows here as they are built.
    FormRegistry::registerWindowClass(QStringLiteral("frmShortForm"),
                                      [] { return new FrmShortForm; });
}

}  // namespace vx
