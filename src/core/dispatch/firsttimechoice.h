#pragma once

#include <functional>

namespace vx {

// The first-time choice of this hospital, asked when an opened year has no own
// hospital row. Opening a year sits below the window that asks, so the window's
// module installs it at start; until then nothing is asked.
void AskFirstTimeChoice();

using FirstTimeChoice = std::function<void()>;
void SetFirstTimeChoice(FirstTimeChoice choice);  // an empty choice withdraws it

}  // namespace vx
