#pragma once

namespace vx {

// Registers this module's window classes and worker jobs with the dispatcher.
void RegisterReportsWindows();

}  // namespace vx
