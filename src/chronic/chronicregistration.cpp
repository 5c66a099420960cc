#include "chronic/chronicregistration.h"

#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterChronicWindows() {}

}  // namespace vx
