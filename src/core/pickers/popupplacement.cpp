/*
 * Converts a spot in a form, or a control's corner, into screen pixels for a popup by adding fixed
 * twip offsets. It also offers a screen lookup and a clamp that callers combine to keep a popup of
 * known size visible. PopupLeft and PopupTop are computed independently, so each passes a zero for
 * the coordinate it ignores.
 */
#include "core/pickers/popupplacement.h"

#include "core/ui/windowhelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vx {

namespace {

// With TwipsToPixels dividing by 15 and rounding, 50 twips come to 3 pixels and 175 twips to 12.
constexpr int kLeftOffsetTwips = 50;
constexpr int kTopOffsetTwips = 175;

QPoint screenPoint(const QWidget* form, const QPoint& inForm) {
    return form ? form->mapToGlobal(inForm) : inForm;
}

}  // namespace

int PopupLeft(const QWidget* form, int x) {
    return screenPoint(form, QPoint(x, 0)).x() + TwipsToPixels(kLeftOffsetTwips);
}

int PopupTop(const QWidget* form, int y) {
    return screenPoint(form, QPoint(0, y)).y() + TwipsToPixels(kTopOffsetTwips);
}

int PopupLeft(const QWidget* control) {
    return screenPoint(control, QPoint(0, 0)).x() + TwipsToPixels(kLeftOffsetTwips);
}

int PopupTop(const QWidget* control) {
    return control ? control->mapToGlobal(QPoint(0, control->height())).y() : 0;
}

double PopupLeftTwips(const QWidget* control) {
    return double(PopupLeft(control)) * kTwipsPerPixel;
}

double PopupTopTwips(const QWidget* control) {
    return double(PopupTop(control)) * kTwipsPerPixel;
}

QRect ScreenGeometryAt(const QPoint& point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QPoint KeepPopupOnScreen(const QPoint& wanted, const QSize& size, const QRect& screen, int gapAbove,
                         int rightMargin) {
    int top = wanted.y();
    int left = wanted.x();
    const int screenBottom = screen.y() + screen.height();
    const int screenRight = screen.x() + screen.width();
    // On a 1920x1080 screen at the origin, a 300x200 popup wanted at (1800, 1000) with gapAbove 23
    // and rightMargin 7 ends at top 777 and left 1613.
    if (top + size.height() > screenBottom) top = top - size.height() - gapAbove;
    if (left + size.width() > screenRight) left = screenRight - size.width() - rightMargin;
    return QPoint(qMax(left, screen.x()), qMax(top, screen.y()));
}

}  // namespace vx
