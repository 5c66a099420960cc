#pragma once

#include <QRect>
#include <QtMath>

namespace vx {

// Window places and sizes are designed in twips; the screen counts 15 to a pixel.
inline constexpr int kTwipsPerPixel = 15;

inline int TwipsToPixels(double twips) {
    return qRound(twips / kTwipsPerPixel);
}
inline int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

}  // namespace vx
