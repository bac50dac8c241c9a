/*
 * Pure twip arithmetic for the animation window. The list and title keep fixed positions while
 * their sizes stretch with the window, and frames map linearly to bar widths and back, rounded to
 * the nearest value.
 */
#include "extras/AnimationRules.h"

#include <algorithm>
#include <cmath>

namespace korvana::extras {

AnimationLayout LayOutAnimationWindow(QSize inner)
{
    constexpr int listLeft = 105, listTop = 660, listWidth = 3255;
    constexpr int titleLeft = 3465, titleTop = 75, titleHeight = 570;
    AnimationLayout l;
    // For example, an inner height of 3190 gives 3190-660-100 = 2430; neither size ever goes below
    // zero.
    const int listHeight = std::max(0, inner.height() - listTop - 100);
    const int titleWidth = std::max(0, inner.width() - titleLeft - listLeft);
    l.list = QRect(listLeft, listTop, listWidth, listHeight);
    l.title = QRect(titleLeft, titleTop, titleWidth, titleHeight);
    l.player = QRect(listLeft + listWidth + 100, listTop, titleWidth, listHeight);
    return l;
}

int ProgressWidth(int frame, int lastFrame, int frameWidth)
{
    if (lastFrame <= 0)
        return -1;
    frame = std::clamp(frame, 0, lastFrame);
    // For example, frame 30 of last frame 120 in a frame 2000 wide gives 30/120*2000 = 500.
    return static_cast<int>(std::lround(static_cast<double>(frame) / lastFrame * frameWidth));
}

int FrameAtClick(int x, int barWidth, int lastFrame)
{
    if (barWidth <= 0 || lastFrame <= 0)
        return 0;
    // For example, x 500 on a bar 2000 wide with last frame 120 gives 30; a click outside the bar
    // clamps to 0 or lastFrame.
    const double at = static_cast<double>(std::clamp(x, 0, barWidth)) / barWidth * lastFrame;
    return std::clamp(static_cast<int>(std::lround(at)), 0, lastFrame);
}

} // namespace korvana::extras
