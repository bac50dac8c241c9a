#pragma once
// The arithmetic of the animation window, in twips: where the list, the title box and the
// player go for a given inner size, how wide the progress bar is for a frame, and which
// frame a click on the bar asks for.

#include <QRect>
#include <QSize>

namespace korvana::extras {

struct AnimationLayout
{
    QRect list;   // lstDongHua
    QRect title;  // txtDongHua
    QRect player; // the movie player
};

// The design rectangles of the list (105, 660, 3255, 2430) and the title box
// (3465, 75, 6690, 570); the list's height and the title's width follow the window.
AnimationLayout LayOutAnimationWindow(QSize innerTwips);

// The progress bar's width for `frame` of a movie whose last frame is `lastFrame`, in a
// frame `frameWidth` wide; -1 when the bar is left as it is (no movie with more than one
// frame).
int ProgressWidth(int frame, int lastFrame, int frameWidth);

// The frame a click at `x` on a bar `barWidth` wide asks for (clamped to the movie).
int FrameAtClick(int x, int barWidth, int lastFrame);

} // namespace korvana::extras
