#include "reader/TransitionGeometry.h"

#include <algorithm>

namespace korvana::reader {
namespace {

using Source = FrameCopy::Source;

// Adds a copy unless its destination is empty (a strip of width 0 draws nothing).
void add(Frame &frame, Source source, QRect from, QRect to, bool stretched)
{
    if (to.isEmpty() || from.isEmpty())
        return;
    frame.push_back({source, from, to, stretched});
}

int ceilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// The vertical transition's frames: the opening phase draws h = 0, s, 2s, ... and ends as
// soon as h reaches H / 2 (at least one frame); the closing phase starts from the h the
// opening ended with and draws h, h - s, ... down to 0.
struct VerticalPlan
{
    int opening = 1; // frames of the opening phase
    int turnAt = 0;  // h when the closing phase starts
    int closing = 1; // frames of the closing phase

    VerticalPlan(int height, int step)
    {
        const int half = height / 2;
        opening = std::max(1, ceilDiv(half, step));
        turnAt = opening * step;
        closing = turnAt / step + 1;
    }
};

} // namespace

Frame TransitionGeometry::horizontal(int effect, TurnDirection direction, QSize page, int x)
{
    const int w = page.width();
    const int h = page.height();
    if (x >= w)
        return wholeNewPage(page);
    x = std::max(0, x);
    const int r = w - x;
    const QRect whole(0, 0, w, h);
    Frame f;
    if (direction == TurnDirection::Next) {
        // The old page keeps the left part 0..r, the new page enters at r..W.
        if (effect == 1)
            add(f, Source::OldPage, whole, QRect(0, 0, r, h), true);
        else if (effect == 3)
            add(f, Source::OldPage, QRect(x, 0, r, h), QRect(0, 0, r, h), false);
        add(f, Source::NewPage, whole, QRect(r, 0, x, h), true);
    } else {
        // The new page enters at 0..x, the old page keeps the right part x..W.
        if (effect == 1)
            add(f, Source::OldPage, whole, QRect(x, 0, r, h), true);
        else if (effect == 3)
            add(f, Source::OldPage, QRect(0, 0, r, h), QRect(x, 0, r, h), false);
        add(f, Source::NewPage, whole, QRect(0, 0, x, h), true);
    }
    return f;
}

Frame TransitionGeometry::verticalOpening(QSize page, int h)
{
    const int w = page.width();
    const int r = page.height() - h;
    Frame f;
    // The old page moves down by h; rows h..2h of the new page open at the top.
    add(f, Source::OldPage, QRect(0, 0, w, r), QRect(0, h, w, r), false);
    add(f, Source::NewPage, QRect(0, h, w, h), QRect(0, 0, w, h), false);
    return f;
}

Frame TransitionGeometry::verticalClosing(QSize page, int h)
{
    if (h < 0)
        return wholeNewPage(page);
    const int w = page.width();
    const int r = page.height() - h;
    Frame f;
    // The old page still moved down by h; rows h..H of the new page over rows 0..r.
    add(f, Source::OldPage, QRect(0, 0, w, r), QRect(0, h, w, r), false);
    add(f, Source::NewPage, QRect(0, h, w, r), QRect(0, 0, w, r), false);
    return f;
}

Frame TransitionGeometry::wholeNewPage(QSize page)
{
    Frame f;
    add(f, Source::NewPage, QRect(QPoint(0, 0), page), QRect(QPoint(0, 0), page), false);
    return f;
}

int TransitionGeometry::frameCount(const TransitionKind &kind, QSize page, int step)
{
    step = std::max(1, step);
    if (page.isEmpty())
        return 0;
    if (!kind.vertical)
        return ceilDiv(page.width(), step);
    const VerticalPlan plan(page.height(), step);
    return plan.opening + plan.closing;
}

Frame TransitionGeometry::frame(const TransitionKind &kind, QSize page, int step, int index)
{
    step = std::max(1, step);
    if (index >= frameCount(kind, page, step))
        return wholeNewPage(page);
    index = std::max(0, index);
    if (!kind.vertical)
        return horizontal(kind.effect, kind.direction, page, index * step);
    const VerticalPlan plan(page.height(), step);
    if (index < plan.opening)
        return verticalOpening(page, index * step);
    return verticalClosing(page, plan.turnAt - (index - plan.opening) * step);
}

} // namespace korvana::reader
