#pragma once

#include <functional>

namespace vx {

// Runs one step of a write on DataConnection. A database error goes to
// HandleDataError: its retry runs the step again; otherwise the step failed
// and the transaction, if any, has been rolled back. A failure while checking
// a privilege is shown with its number and ends the step the same way.
bool RunDataStep(const std::function<void()>& step);

}  // namespace vx
