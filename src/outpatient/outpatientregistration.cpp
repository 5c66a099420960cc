/*
 * Maps three window class names onto factories in the form registry. Each factory builds a new
 * window, with no parent, every time it is called and hands it to the caller.
 */
#include "outpatient/outpatientregistration.h"

#include "core/dispatch/formregistry.h"
#include "outpatient/codecorrection/frmediterrorcode.h"
#include "outpatient/monthly/frmoutpatient1.h"
#include "outpatient/visits/frmoutpatient2.h"

namespace vx {

void RegisterOutpatientWindows() {
    FormRegistry::registerWindowClass(QStringLiteral("frmOutpatient1"),
                                      [] { return new FrmOutpatient1; });
    FormRegistry::registerWindowClass(QStringLiteral("frmOutpatient2"),
                                      [] { return new FrmOutpatient2; });
    FormRegistry::registerWindowClass(QStringLiteral("frmEditErrorCode"),
                                      [] { return new FrmEditErrorCode; });
}

}  // namespace vx
