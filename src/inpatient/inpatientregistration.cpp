#include "inpatient/inpatientregistration.h"

#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterInpatientWindows() {}

}  // namespace vx
