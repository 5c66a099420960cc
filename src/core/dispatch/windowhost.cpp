#include "core/dispatch/windowhost.h"

#include "core/ui/windowhelpers.h"

#include <algorithm>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace vx::WindowHost {

namespace {

const char* const kTagProperty = "Tag";

QPointer<QMdiArea>& attachedArea() {
    static QPointer<QMdiArea> instance;
    return instance;
}

QList<QPointer<QWidget>>& windows() {
    static QList<QPointer<QWidget>> list;
    return list;
}

// The frame the user sees: the sub-window inside the document area, or the
// window itself when it is top-level.
QWidget* frameOf(QWidget* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) return sub;
    return window;
}

}  // namespace

void attach(QMdiArea* area) {
    attachedArea() = area;
}
QMdiArea* area() {
    return attachedArea();
}

void addWindow(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    windows().append(window);
    if (QMdiArea* mdi = attachedArea()) {
        // Record windows size and place themselves while they load, before they
        // have a frame; the frame takes that size, and a window that did not ask
        // for the top left corner is centred in the document area.
        const QSize size = window->size();
        const bool atCorner = window->pos().isNull() && !window->property(kCentreInHost).toBool();
        QMdiSubWindow* sub = mdi->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(size.grownBy(sub->contentsMargins()));
        const QSize room = mdi->viewport()->size();
        sub->move(atCorner ? QPoint(0, 0)
                           : QPoint(std::max((room.width() - sub->width()) / 2, 0),
                                    std::max((room.height() - sub->height()) / 2, 0)));
        sub->show();
    } else {
        window->show();
    }
}

QList<QWidget*> loadedWindows() {
    QList<QWidget*> list;
    windows().removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    for (const QPointer<QWidget>& w : windows()) list.append(w.data());
    return list;
}

QList<QWidget*> loadedForms() {
    QList<QWidget*> forms;
    if (QMdiArea* mdi = attachedArea()) forms.append(mdi->window());
    forms.append(loadedWindows());
    return forms;
}

QString tagOf(const QWidget* window) {
    return window->property(kTagProperty).toString();
}

void setTag(QWidget* window, const QString& key) {
    window->setProperty(kTagProperty, key);
}

void bringForward(QWidget* window) {
    QWidget* frame = frameOf(window);
    frame->setWindowState(frame->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    frame->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && attachedArea())
        attachedArea()->setActiveSubWindow(sub);
    frame->raise();
    frame->activateWindow();
    window->setFocus();
}

bool closeAll() {
    for (QWidget* window : loadedWindows()) {
        QPointer<QWidget> guard(window);
        if (!frameOf(window)->close()) return false;
        QApplication::processEvents();
    }
    return loadedWindows().isEmpty();
}

}  // namespace vx::WindowHost
