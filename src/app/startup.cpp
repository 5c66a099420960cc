#include "app/startup.h"

#include "shell/mainwindow/frmmain.h"
#include "shell/mainwindow/singleinstance.h"
#include "shell/schema/schemacolumnfacts.h"
#include "shell/windowregistration.h"

#include <QApplication>
#include <QLockFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace vx {

namespace {

int terminationSockets[2] = {-1, -1};

void onTermination(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationSockets[1], &byte, 1);
}

// The session ending (SIGTERM, SIGHUP) is a close request of the main window, so
// that child windows may still save and the connections close in order.
void closeOnTermination(QWidget* window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationSockets) != 0) return;
    auto* notifier = new QSocketNotifier(terminationSockets[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(terminationSockets[0], &byte, 1);
        window->close();
    });
    struct sigaction action = {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

RunningProgram StartProgram(const QString& editionCode, const QString& programFolder) {
    RunningProgram program;
    program.lock = ClaimSingleInstance(programFolder);
    if (!program.lock) {
        TellAlreadyRunning();
        return program;
    }
    RegisterSystemWindows();
    schema::InstallSchemaColumnFacts();
    program.window = std::make_unique<FrmMain>(editionCode, programFolder);
    program.window->Start();
    program.window->setWindowState(Qt::WindowMaximized);
    return program;
}

int RunVexmir(int argc, char** argv, const QString& editionCode) {
    QApplication app(argc, argv);
    RunningProgram program = StartProgram(editionCode, QApplication::applicationDirPath());
    if (!program.window) return 0;
    closeOnTermination(program.window.get());
    return app.exec();
}

}  // namespace vx
