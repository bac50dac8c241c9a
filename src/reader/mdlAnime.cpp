/*
 * Plays a reveal animation by masking a window. RevealFrame gives the visible rectangle for each
 * frame. AnimateRegion first hides the whole window behind a mask, shows it, and then sets each
 * frame's rectangle as the mask in turn, repainting and running pending events between frames. A
 * guarded pointer stops the loop if the window is destroyed during those events.
 */
#include "reader/mdlAnime.h"

#include <QApplication>
#include <QPointer>
#include <QRegion>
#include <QThread>
#include <QWidget>

#include <cmath>

namespace mdlAnime {
namespace {

// Whole pixels as the platform's region calls take them: halves round to even.
int px(double v)
{
    // std::nearbyint uses the current rounding mode, which is round-half-to-even by default: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

QRect RevealFrame(int style, int i, int steps, int width, int height)
{
    if (steps <= 0)
        return QRect(0, 0, width, height);
    // Style 10 on a 200 x 100 window at frame 1 of 4: w 50 and h 25 give left 75, right 125, top
    // 38 (37.5 rounds to even) and bottom 62 (62.5 rounds to even).
    const double w = px(static_cast<double>(i) * width / steps);
    const double h = px(static_cast<double>(i) * height / steps);
    int left = 0, top = 0, right = width, bottom = height;
    switch (style) {
    case 8:
        left = px((width - w) / 2);
        right = px(width - (width - w) / 2);
        break;
    case 9:
        top = px((height - h) / 2);
        bottom = px((height + h) / 2);
        break;
    case 10:
        left = px((width - w) / 2);
        top = px((height - h) / 2);
        right = px((width + w) / 2);
        bottom = px((height + h) / 2);
        break;
    // Any other style shows the whole window in every frame.
    default:
        break;
    }
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

bool AnimateRegion(QWidget *window, int showFlag, int style, int pauseMs, int steps)
{
    if (!window || showFlag != 1)
        return false;
    QPointer<QWidget> guard(window);
    const int width = window->width();
    const int height = window->height();
    // An empty mask would mean "no mask" to Qt; a pixel outside the window shows nothing.
    window->setMask(QRegion(-1, -1, 1, 1));
    window->show();
    for (int i = 0; i <= steps; ++i) {
        const QRect r = RevealFrame(style, i, steps, width, height);
        // guard is used because processEvents may have destroyed the window. An empty frame, such
        // as frame 0, gets the off-window pixel again.
        guard->setMask(r.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(r));
        guard->repaint();
        QApplication::processEvents();
        // If the window was deleted while events ran, the animation stops and reports that it did
        // not finish.
        if (!guard)
            return false;
        if (pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
    guard->setMask(QRegion(0, 0, width, height));
    return true;
}

} // namespace mdlAnime
