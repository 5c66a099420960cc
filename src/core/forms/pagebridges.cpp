/*
 * Puts invisible 1-pixel tab stops between pages and filters their focus events to move the focus
 * to a record window field. Bridges made by add sit in both bridges_ and own_. Watched bridges sit
 * only in bridges_, and that difference decides whether a bridge reached from elsewhere sends the
 * focus back.
 */
#include "core/forms/pagebridges.h"

#include "core/forms/recordwindow.h"

#include <QFocusEvent>
#include <QWidget>

namespace vx {

PageBridges::PageBridges(RecordWindow* window) : QObject(window), window_(window) {}

QWidget* PageBridges::add(QWidget* page, const QString& name, int last, int first) {
    auto* bridge = new QWidget(page);
    bridge->setObjectName(name);
    // With TabFocus only keyboard traversal reaches a bridge, never a mouse click.
    bridge->setFocusPolicy(Qt::TabFocus);
    bridge->setGeometry(0, 0, 1, 1);
    own_.insert(bridge);
    watch(bridge, last, first);
    return bridge;
}

void PageBridges::watch(QWidget* bridge, int last, int first) {
    bridge->installEventFilter(this);
    bridges_.insert(bridge, {last, first});
}

bool PageBridges::eventFilter(QObject* watched, QEvent* event) {
    auto* bridge = qobject_cast<QWidget*>(watched);
    if (!bridge || event->type() != QEvent::FocusIn || !bridges_.contains(bridge)) return false;
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus that returns on window activation or after a popup closes is not a traversal, so it is
    // passed on without a redirect.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    const auto [last, first] = bridges_.value(bridge);
    // Example: bridge {5, 6} reached while field 5 is current moves the focus to 6. From any other
    // field, an owned bridge sends it back to 5.
    if (window_->currentFieldId() == last) {
        window_->FocusField(first);
        return true;
    }
    if (own_.contains(bridge)) {
        window_->FocusField(last);
        return true;
    }
    return false;
}

}  // namespace vx
