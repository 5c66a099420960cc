#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace vx {

// Attempts WaitForFile makes before it gives up.
inline constexpr int kFileWaitAttempts = 200;

// Waits for a file that another writer may still be producing: up to
// kFileWaitAttempts looks with a short pause between them, then, once the file
// is there, a long pause (ten short ones) so that the writer can finish it.
// True when the file exists. The pauses block the calling thread.
bool WaitForFile(const QString& path);

// How WaitForFile pauses. Tests shorten the pause or take it over (pause gets
// the length asked for and may, for example, create the awaited file).
using FileWaitPause = std::function<void(std::chrono::milliseconds)>;
void SetFileWaitPauses(std::chrono::milliseconds shortPause, FileWaitPause pause = {});
void ResetFileWaitPauses();
std::chrono::milliseconds FileWaitShortPause();
std::chrono::milliseconds FileWaitLongPause();

}  // namespace vx
