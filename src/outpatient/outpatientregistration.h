#pragma once

namespace vx {

// Registers this module's window classes and worker jobs with the dispatcher.
void RegisterOutpatientWindows();

}  // namespace vx
