#pragma once
// The frames of the page-turn transitions as plain copy operations, without widgets: which
// picture (the old page or the new one) is copied from which rectangle to which rectangle
// of the stage, stretched or one to one. The stage starts as a copy of the old page and
// keeps what earlier frames drew; the last frame is the whole new page.
//
// Horizontal turns (page buttons) move a position x from 0 towards the page width W in
// steps; the new page grows in from the right edge (next) or the left edge (previous).
// Effect 1 squeezes the old page into the rest, effect 2 covers it, effect 3 pushes it
// out unscaled. Jumps use the vertical transition: in its opening phase h grows by the
// step from 0 until it reaches H / 2, the old page sliding down while a band of the new
// page opens at the top; in its closing phase h falls back below 0 while the new page
// rolls down over the stage.

#include <QRect>
#include <QSize>

#include <vector>

namespace korvana::reader {

// The direction of a page turn, with the numbers the turn is known by: 4 previous, 8 next.
enum class TurnDirection { Previous = 4, Next = 8 };

// One copy of a frame.
struct FrameCopy
{
    enum class Source { OldPage, NewPage };

    Source source = Source::OldPage; // picShangYiZhang or PicXiaYiZhang
    QRect from;                      // in the source picture, pixels
    QRect to;                        // on the stage, pixels
    bool stretched = false;          // scaled from `from` to `to`; else one to one (same size)

    bool operator==(const FrameCopy &) const = default;
};

using Frame = std::vector<FrameCopy>;

// What a transition does: a horizontal turn with an effect and a direction, or a jump.
struct TransitionKind
{
    bool vertical = false;                       // a jump
    int effect = 1;                              // 1, 2 or 3 for a horizontal turn
    TurnDirection direction = TurnDirection::Next; // for a horizontal turn

    static TransitionKind turn(int effect, TurnDirection direction) { return {false, effect, direction}; }
    static TransitionKind jump() { return {true, 0, TurnDirection::Next}; }
};

class TransitionGeometry
{
public:
    // A horizontal frame at position x (0 <= x < W).
    static Frame horizontal(int effect, TurnDirection direction, QSize page, int x);
    // The vertical transition's opening phase at h, and its closing phase at h.
    static Frame verticalOpening(QSize page, int h);
    static Frame verticalClosing(QSize page, int h);
    // The last frame of every transition.
    static Frame wholeNewPage(QSize page);

    // The frames of a whole transition are numbered 0..frameCount-1; frame frameCount is
    // the whole new page. A step below 1 pixel counts as 1, so that every transition ends.
    static int frameCount(const TransitionKind &kind, QSize page, int step);
    static Frame frame(const TransitionKind &kind, QSize page, int step, int index);
};

} // namespace korvana::reader
