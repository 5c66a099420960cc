#include "shell/windowregistration.h"

#include "core/dispatch/formregistry.h"

namespace vx {

void RegisterSystemWindows() {
    // Each module adds its windows here as they are built.
}

}  // namespace vx
