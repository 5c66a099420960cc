#pragma once

namespace vx {

// Registers every window class and worker job with the dispatcher's key table.
void RegisterSystemWindows();

}  // namespace vx
