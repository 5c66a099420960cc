/*
 * Sets the wait cursor on each top-level window open at construction, and restores every one still
 * alive on destruction.
 */
#include "core/pickers/busywindows.h"

#include <QApplication>

namespace vx {

BusyWindows::BusyWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->setCursor(Qt::WaitCursor);
        windows_.append(window);
    }
}

BusyWindows::~BusyWindows() {
    for (const QPointer<QWidget>& window : windows_)
        if (window) window->unsetCursor();
}

}  // namespace vx
