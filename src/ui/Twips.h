#pragma once
// Window geometry is kept in twips in the program's logic; Qt works in device-independent
// pixels. 15 twips make one pixel (1440 twips an inch at 96 dpi).

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cmath>

namespace korvana::twips {

inline constexpr int TwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel (halves away from zero).
inline int toPx(double twips)
{
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}

inline int toTwips(int px) { return px * TwipsPerPixel; }

inline QRect rectToPx(double left, double top, double width, double height)
{
    return QRect(toPx(left), toPx(top), toPx(width), toPx(height));
}

inline QSize sizeToPx(double width, double height) { return QSize(toPx(width), toPx(height)); }

inline QPoint pointToPx(double left, double top) { return QPoint(toPx(left), toPx(top)); }

} // namespace korvana::twips
