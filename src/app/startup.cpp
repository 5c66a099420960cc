#include "app/startup.h"

#include "shell/mainwindow/frmmain.h"
#include "shell/mainwindow/singleinstance.h"
#include "shell/windowregistration.h"

#include <QApplication>
#include <QLockFile>

namespace vx {

RunningProgram StartProgram(const QString& editionCode, const QString& programFolder) {
    RunningProgram program;
    program.lock = ClaimSingleInstance(programFolder);
    if (!program.lock) {
        TellAlreadyRunning();
        return program;
    }
    RegisterSystemWindows();
    program.window = std::make_unique<FrmMain>(editionCode, programFolder);
    program.window->Start();
    program.window->setWindowState(Qt::WindowMaximized);
    return program;
}

int RunVexmir(int argc, char** argv, const QString& editionCode) {
    QApplication app(argc, argv);
    RunningProgram program = StartProgram(editionCode, QApplication::applicationDirPath());
    if (!program.window) return 0;
    return app.exec();
}

}  // namespace vx
