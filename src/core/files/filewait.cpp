/*
 * Polls for a file, with every pause going through one shared settings object so that tests can
 * shorten the pauses or take them over. WaitForFile looks, pauses briefly between looks, and after
 * a find makes the long pause of ten short ones.
 */
#include "core/files/filewait.h"

#include <QFileInfo>
#include <QThread>

namespace vx {

namespace {

constexpr std::chrono::milliseconds kDefaultShortPause{50};

struct FileWaitSettings {
    std::chrono::milliseconds shortPause = kDefaultShortPause;
    FileWaitPause pause;
};

FileWaitSettings& settings() {
    static FileWaitSettings current;
    return current;
}

// An installed pause gets every length, even zero; otherwise the thread sleeps, and a zero or
// negative length does not sleep at all.
void pauseFor(std::chrono::milliseconds length) {
    if (settings().pause) {
        settings().pause(length);
        return;
    }
    if (length.count() > 0) QThread::msleep(static_cast<unsigned long>(length.count()));
}

bool fileIsThere(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace

bool WaitForFile(const QString& path) {
    for (int attempt = 1;; ++attempt) {
        if (fileIsThere(path)) {
            pauseFor(FileWaitLongPause());
            return true;
        }
        // With 200 attempts and the default 50 ms, a file that never appears costs 199 short
        // pauses, about ten seconds.
        if (attempt >= kFileWaitAttempts) return false;
        pauseFor(FileWaitShortPause());
    }
}

void SetFileWaitPauses(std::chrono::milliseconds shortPause, FileWaitPause pause) {
    settings().shortPause = shortPause;
    settings().pause = std::move(pause);
}

void ResetFileWaitPauses() {
    SetFileWaitPauses(kDefaultShortPause);
}

std::chrono::milliseconds FileWaitShortPause() {
    return settings().shortPause;
}
std::chrono::milliseconds FileWaitLongPause() {
    return settings().shortPause * 10;
}

}  // namespace vx
