/*
 * Registers the two chronic windows under their keys in the dispatcher's table.
 * RegisterSystemWindows calls this, and each factory builds a fresh window per call.
 */
#include "chronic/chronicregistration.h"

#include "chronic/register/frmchronicpatientinformation.h"
#include "chronic/services/frmchronicpatient.h"
#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterChronicWindows() {
    FormRegistry::registerWindowClass(QStringLiteral("frmChronicPatientInformation"),
                                      [] { return new FrmChronicPatientInformation(); });
    FormRegistry::registerWindowClass(QStringLiteral("frmChronicPatient"),
                                      [] { return new FrmChronicPatient(); });
}

}  // namespace vx
