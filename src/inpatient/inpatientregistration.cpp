/*
 * Registers the inpatient admission window with the form registry, so that the name "frmInpatient"
 * builds a new FrmInpatient.
 */
#include "inpatient/inpatientregistration.h"

#include "core/dispatch/formregistry.h"
#include "inpatient/admissions/frminpatient.h"

namespace vx {

void RegisterInpatientWindows() {
    FormRegistry::registerWindowClass(QStringLiteral("frmInpatient"),
                                      [] { return new FrmInpatient; });
}

}  // namespace vx
