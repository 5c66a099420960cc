// The yardstick of the start-up benchmark: an empty main window with a document
// area, shown maximised, which prints the monotonic clock (ns) once its first
// expose has painted it, and ends at once.

#include "app/firstpaintexit.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QMdiArea(&window));
    window.showMaximized();
    vx::ExitAtFirstPaint firstPaint(window.windowHandle());
    return app.exec();
}
