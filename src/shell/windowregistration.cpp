#include "shell/windowregistration.h"

#include "admin/hospitals/frmthishospital.h"
#include "admin/shortform/frmshortform.h"
#include "core/dispatch/formregistry.h"
#include "imports/hospitallist/hospitallistimport.h"

namespace vx {

void RegisterSystemWindows() {
    // Each module adds its windows here as they are built.
    FormRegistry::registerWindowClass(QStringLiteral("frmShortForm"),
                                      [] { return new FrmShortForm; });
    FormRegistry::registerWindowClass(QStringLiteral("frmThisHospital"),
                                      [] { return new FrmThisHospital; });
    FormRegistry::registerWorker(QStringLiteral("FormUpdateMainHospital"), ImportHospitalList);
}

}  // namespace vx
