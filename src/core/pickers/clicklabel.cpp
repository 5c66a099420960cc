/*
 * Emits clicked or doubleClicked for the left button, and accepts every press and double-click so
 * none passes to the parent.
 */
#include "core/pickers/clicklabel.h"

#include <QMouseEvent>

namespace vx {

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    event->accept();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
    event->accept();
}

}  // namespace vx
