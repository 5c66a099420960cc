#pragma once

#include <thread>

namespace vx {

// Work that Qt does on the way to the main window's first paint, done ahead on
// worker threads while the main thread goes on; each library keeps what it
// read, and Qt then finds it ready.

// Before the QApplication: the font configuration and libthai's word-break
// dictionary, read on the first measure of text and of Thai text.
std::thread WarmUpTextSupport();

// Once the QApplication exists: the image format plugins, which the menu bar's
// extension icon probes when the menu bar is made.
std::thread WarmUpImagePlugins();

// Once the QApplication exists and when no session bus can answer: the
// attempt to reach one, which the accessibility bridge makes on the first show
// and which costs a process start of its own. The menu bar, which would make
// the attempt first, then keeps to the window at once, as it would after the
// attempt failed. No thread (not joinable) when a session bus may answer.
std::thread WarmUpMissingSessionBus();

}  // namespace vx
