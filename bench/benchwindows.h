#pragma once

// What the window benches share: where they run, the main window the program
// has up before any other opens, and the measure of opening: a window counts
// as open once it has painted, which on an X display is when the server has
// exposed it, later than show() returns.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QObject>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace vxbench {

// Where the window benches run: the X display when there is one.
inline void ChooseWindowPlatform() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline void PrintWindowPlatform() {
    std::printf("(windows on the %s platform)\n", qPrintable(QGuiApplication::platformName()));
}

// Processes events until window has painted (it is shown if it is not).
inline void WaitForPaint(QWidget* window) {
    class PaintSeen : public QObject {
    public:
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted = true;
            return false;
        }
    } seen;
    window->installEventFilter(&seen);
    if (!window->isVisible()) window->show();
    // A window that never paints is a fault of the bench's run, not a figure.
    bool stuck = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&stuck] { stuck = true; });
    guard.start(10000);
    while (!seen.painted && !stuck) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window->removeEventFilter(&seen);
    if (!seen.painted) std::fprintf(stderr, "a window did not paint within 10 s\n");
}

// The program's main window with its Thai texts, shown and painted, and the
// hourglass it shows while a service year is chosen and opened: an X display
// reads a cursor's images the first time a window shows it.
inline void ShowMainWindow(QMainWindow& main) {
    main.setCentralWidget(new QMdiArea(&main));
    main.statusBar()->showMessage(QStringLiteral("ปีงบประมาณ 2567"));
    main.resize(1024, 700);
    WaitForPaint(&main);
    main.setCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    main.unsetCursor();
}

// Processes the events a step left behind, its repaint among them.
inline void Settle() {
    QCoreApplication::processEvents();
}

}  // namespace vxbench
