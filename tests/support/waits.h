#pragma once

namespace vxtest {

// The limit of a test's wait for something another process, thread or server
// is sure to do. Every wait ends at the event itself; this limit only ends a
// hang, so it lies far beyond what a slow machine busy with other work takes.
inline constexpr int kHangMs = 3 * 60 * 1000;

}  // namespace vxtest
