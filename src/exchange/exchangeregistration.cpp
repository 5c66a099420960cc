#include "exchange/exchangeregistration.h"

#include "core/dispatch/formregistry.h"
#include "exchange/window/exchangemodes.h"
#include "exchange/window/frmimportexport.h"

namespace vx {

void RegisterExchangeWindows() {
    RegisterMonthlyExchangeModes();
    FormRegistry::registerWindowClass(QStringLiteral("frmImportExport"),
                                      [] { return new FrmImportExport; });
}

}  // namespace vx
