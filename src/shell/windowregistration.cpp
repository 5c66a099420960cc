#include "shell/windowregistration.h"

#include "admin/hospitals/frmthishospital.h"
#include "admin/shortform/frmshortform.h"
#include "admin/users/frmchangepassword.h"
#include "admin/users/frmuserprivilege.h"
#include "admin/users/frmusers.h"
#include "core/dispatch/formregistry.h"
#include "imports/hospitallist/hospitallistimport.h"

namespace vx {

void RegisterSystemWindows() {
    // Each module adds its windows here as they are built.
    FormRegistry::registerWindowClass(QStringLiteral("frmShortForm"),
                                      [] { return new FrmShortForm; });
    FormRegistry::registerWindowClass(QStringLiteral("frmUsers"), [] { return new FrmUsers; });
    FormRegistry::registerWindowClass(QStringLiteral("frmUserPrivilege"),
                                      [] { return new FrmUserPrivilege; });
    FormRegistry::registerWindowClass(QStringLiteral("frmChangePassword"),
                                      [] { return new FrmChangePassword; });
    FormRegistry::registerWindowClass(QStringLiteral("frmThisHospital"),
                                      [] { return new FrmThisHospital; });
    FormRegistry::registerWorker(QStringLiteral("FormUpdateMainHospital"), ImportHospitalList);
}

}  // namespace vx
