#include "chronic/chronicregistration.h"

#include "chronic/register/frmchronicpatientinformation.h"
#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterChronicWindows() {
    FormRegistry::registerWindowClass(QStringLiteral("frmChronicPatientInformation"),
                                      [] { return new FrmChronicPatientInformation(); });
}

}  // namespace vx
