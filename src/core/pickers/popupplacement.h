#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vx {

// Screen position, in pixels, where a popup opens for a place inside form: x and
// y are measured from form's inner top-left (containers' offsets added by the
// caller, or taken from QWidget::mapTo). The popup's corner sits 50 twips right
// of x and 175 twips below y. A null form takes x and y as screen positions.
int PopupLeft(const QWidget* form, int x);
int PopupTop(const QWidget* form, int y);

// Just below control, its left edge 50 twips in: where a picker opened from the
// small button beside a field goes.
int PopupLeft(const QWidget* control);
int PopupTop(const QWidget* control);
// The same places in twips, as the pick lists take them.
double PopupLeftTwips(const QWidget* control);
double PopupTopTwips(const QWidget* control);

// The geometry of the screen that holds point; the primary screen when none does.
QRect ScreenGeometryAt(const QPoint& point);

// Where a popup of size, wanted at wanted, stays on screen: when its bottom would
// leave the screen it opens above the point, gapAbove pixels higher than its own
// height; when its right edge would leave the screen it is moved in to stand
// rightMargin pixels inside the right edge. It never goes above or left of the
// screen.
QPoint KeepPopupOnScreen(const QPoint& wanted, const QSize& size, const QRect& screen, int gapAbove,
                         int rightMargin);

}  // namespace vx
