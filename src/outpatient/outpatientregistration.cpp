#include "outpatient/outpatientregistration.h"

#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterOutpatientWindows() {}

}  // namespace vx
