#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;
class QWidget;

namespace vx {

class FrmMain;

// Starts the program in the given edition and runs it until its main window closes.
int RunVexmir(int argc, char** argv, const QString& editionCode);

// What a start leaves running: the main window and the lock that keeps a second
// instance away. Empty when another instance runs on this machine for the
// program folder, when the program folder cannot be written, or when SQLite
// cannot take the layer that opens its files safely (the clerk has been told
// so).
struct RunningProgram {
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<FrmMain> window;
};
// beforeCaptions runs before the first Thai text is measured: once the main
// window is built, or before the message that another instance runs.
RunningProgram StartProgram(const QString& editionCode, const QString& programFolder,
                            const std::function<void()>& beforeCaptions = {});

// SIGTERM and SIGHUP end the session: open dialogs are answered as Cancel, then
// window gets its close request (see startup.cpp).
void CloseOnTermination(QWidget* window);

}  // namespace vx
