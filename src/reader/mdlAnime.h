#pragma once
// The reveal animation of a window through its region: a band or a rectangle that grows
// from the centre until the whole window shows.

#include <QRect>

class QWidget;

namespace mdlAnime {

// The visible rectangle of frame i of steps for a window of W x H pixels:
// style 8 a vertical band widening from the centre line, 9 a horizontal band, 10 a
// rectangle growing from the centre. Frame 0 is empty; frame steps is the whole window.
QRect RevealFrame(int style, int i, int steps, int width, int height);

// Shows the window (showFlag 1) and reveals it in steps + 1 frames with a pause of pauseMs
// after each, letting pending events run between frames; the full region stays set.
// True when the animation ran to its end.
bool AnimateRegion(QWidget *window, int showFlag, int style, int pauseMs, int steps);

} // namespace mdlAnime
