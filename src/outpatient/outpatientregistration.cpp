#include "outpatient/outpatientregistration.h"

#include "core/dispatch/formregistry.h"
#include "outpatient/monthly/frmoutpatient1.h"

namespace vx {

void RegisterOutpatientWindows() {
    FormRegistry::registerWindowClass(QStringLiteral("frmOutpatient1"),
                                      [] { return new FrmOutpatient1; });
}

}  // namespace vx
