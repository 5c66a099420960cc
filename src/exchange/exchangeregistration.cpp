/*
 * Registers the monthly exchange modes, then ties three window-class names to factories that each
 * build a new window of that class, so that the form registry can create these windows by name.
 */
#include "exchange/exchangeregistration.h"

#include "core/dispatch/formregistry.h"
#include "exchange/packages/frmcreatesoftwarefornetwork.h"
#include "exchange/receipt/frmimporttokov.h"
#include "exchange/window/exchangemodes.h"
#include "exchange/window/frmimportexport.h"

namespace vx {

void RegisterExchangeWindows() {
    RegisterMonthlyExchangeModes();
    FormRegistry::registerWindowClass(QStringLiteral("frmImportExport"),
                                      [] { return new FrmImportExport; });
    FormRegistry::registerWindowClass(QStringLiteral("frmCreateSoftwareForNetwork"),
                                      [] { return new FrmCreateSoftwareForNetwork; });
    FormRegistry::registerWindowClass(QStringLiteral("frmImportToKOV"),
                                      [] { return new FrmImportToKov; });
}

}  // namespace vx
