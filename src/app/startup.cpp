#include "app/startup.h"

#include "core/state/sharedstate.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace vx {

int RunVexmir(int argc, char** argv, const QString& editionCode) {
    QApplication app(argc, argv);
    InitMessages();
    InitGlobals(editionCode);
    // The full main window replaces this stand-in once it is built.
    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(QStringLiteral("Vexmir"));
    window.setCentralWidget(new QLabel(editionCode, &window));
    window.showMaximized();
    return app.exec();
}

}  // namespace vx
