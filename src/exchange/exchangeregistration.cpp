#include "exchange/exchangeregistration.h"

#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterExchangeWindows() {}

}  // namespace vx
