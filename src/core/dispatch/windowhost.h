#pragma once

#include <QList>
#include <QString>

class QMdiArea;
class QWidget;

namespace vx {

// Where dispatched windows live: inside the main window's document area once
// the main window has attached it, as top-level windows otherwise (tests).
namespace WindowHost {

void attach(QMdiArea* area);
QMdiArea* area();

// Shows a new window as a child of the main window.
void addWindow(QWidget* window);
// Every loaded window that carries a form key, in the order they were added.
QList<QWidget*> loadedWindows();
// The collection the dispatcher searches: the main window first (when one is
// attached), then loadedWindows().
QList<QWidget*> loadedForms();
// The key a window was dispatched under (its Tag).
QString tagOf(const QWidget* window);
void setTag(QWidget* window, const QString& key);
// Restores a minimised or maximised window to normal and brings it forward.
void bringForward(QWidget* window);
// Asks every window to close (each may refuse); true when all closed.
bool closeAll();

}  // namespace WindowHost

}  // namespace vx
