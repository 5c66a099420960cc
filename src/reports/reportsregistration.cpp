/*
 * Connects the reports module at start-up. It installs ShowReportRunner and PreviewReport as the
 * report runner and previewer, then registers a factory for each of the five report windows under
 * its name string, so the form registry can create those windows by that name.
 */
#include "reports/reportsregistration.h"

#include "core/dispatch/formregistry.h"
#include "core/files/reporthandoff.h"
#include "reports/agency/frmquerykovreport.h"
#include "reports/checks/frmquerycheckdata.h"
#include "reports/frmreports.h"
#include "reports/layer/reportoutput.h"
#include "reports/oldregister/frmreportoldchronicregistor.h"
#include "reports/query/frmqueryreport.h"
#include "reports/summary/frmquerysumreport.h"

namespace vx {

void RegisterReportsWindows() {
    SetReportRunner(&ShowReportRunner);
    SetReportPreviewer(&PreviewReport);
    // Each lambda creates a new window with no parent each time it is called; the string is the
    // key the registry looks it up by.
    FormRegistry::registerWindowClass(QStringLiteral("frmQueryReport"),
                                      [] { return new FrmQueryReport; });
    FormRegistry::registerWindowClass(QStringLiteral("frmQueryCheckData"),
                                      [] { return new FrmQueryCheckData; });
    FormRegistry::registerWindowClass(QStringLiteral("frmQueryKOVReport"),
                                      [] { return new FrmQueryKOVReport; });
    FormRegistry::registerWindowClass(QStringLiteral("frmReportOldChronicRegistor"),
                                      [] { return new FrmReportOldChronicRegistor; });
    FormRegistry::registerWindowClass(QStringLiteral("frmQuerySumReport"),
                                      [] { return new FrmQuerySumReport; });
}

}  // namespace vx
