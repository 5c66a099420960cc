/*
 * Fills the dispatcher's key table once at start, before StartProgram builds the main window. Five
 * administration windows are registered here, each with a factory lambda. The first-time dialog
 * function is handed to the dispatch layer, and each module's own registration call then adds its
 * entries in a fixed order.
 */
#include "app/windowregistration.h"

#include "admin/firsttime/firsttime.h"
#include "admin/hospitals/frmthishospital.h"
#include "admin/shortform/frmshortform.h"
#include "admin/users/frmchangepassword.h"
#include "admin/users/frmuserprivilege.h"
#include "admin/users/frmusers.h"
#include "chronic/chronicregistration.h"
#include "core/dispatch/firsttimechoice.h"
#include "core/dispatch/formregistry.h"
#include "exchange/exchangeregistration.h"
#include "imports/importsregistration.h"
#include "inpatient/inpatientregistration.h"
#include "outpatient/outpatientregistration.h"
#include "reports/reportsregistration.h"

namespace vx {

void RegisterSystemWindows() {
    // The earlier modules register here; each later module registers its own.
    FormRegistry::registerWindowClass(QStringLiteral("frmShortForm"),
                                      [] { return new FrmShortForm; });
    // Each factory returns a newly allocated window on every call and passes no parent. The string
    // is the key the window is found by.
    FormRegistry::registerWindowClass(QStringLiteral("frmUsers"), [] { return new FrmUsers; });
    FormRegistry::registerWindowClass(QStringLiteral("frmUserPrivilege"),
                                      [] { return new FrmUserPrivilege; });
    FormRegistry::registerWindowClass(QStringLiteral("frmChangePassword"),
                                      [] { return new FrmChangePassword; });
    FormRegistry::registerWindowClass(QStringLiteral("frmThisHospital"),
                                      [] { return new FrmThisHospital; });
    // This passes the function itself to the dispatch layer; RunFirstTimeDialog is not run here.
    SetFirstTimeChoice(&RunFirstTimeDialog);
    RegisterOutpatientWindows();
    RegisterInpatientWindows();
    RegisterChronicWindows();
    RegisterExchangeWindows();
    RegisterImportsWindows();
    RegisterReportsWindows();
}

}  // namespace vx
