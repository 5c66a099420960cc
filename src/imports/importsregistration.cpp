#include "imports/importsregistration.h"

#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterImportsWindows() {}

}  // namespace vx
