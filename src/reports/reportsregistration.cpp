#include "reports/reportsregistration.h"

#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterReportsWindows() {}

}  // namespace vx
