// Where the text bubble goes: every alignment against an anchor and against the screen,
// anchors near each screen edge, screens of several sizes, and the flips above and below
// the anchor that keep the bubble on the screen.

#include "reader/mdlDialog.h"

#include <gtest/gtest.h>

namespace {

using namespace mdlDialog;

struct PlaceCase
{
    const char *name;
    QSize screen;
    bool anchorGiven;
    QRect anchor;
    int hAlign;
    int vAlign;
    QPoint expected;
    QPoint current = QPoint(0, 0);
};

void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }

class BubblePlacement : public ::testing::TestWithParam<PlaceCase>
{};

TEST_P(BubblePlacement, PlacesTheBubble)
{
    const PlaceCase &c = GetParam();
    PlacementInput in;
    in.window = QSize(200, 80);
    in.anchorGiven = c.anchorGiven;
    in.anchor = c.anchor;
    in.screen = c.screen;
    in.hAlign = c.hAlign;
    in.vAlign = c.vAlign;
    in.current = c.current;
    const QPoint at = PlaceBubble(in);
    EXPECT_EQ(at, c.expected) << c.name << ": got " << at.x() << "," << at.y();
    // Whatever the case, the whole bubble is on the screen.
    EXPECT_GE(at.x(), 0) << c.name;
    EXPECT_GE(at.y(), 0) << c.name;
    EXPECT_LE(at.x() + 200, c.screen.width()) << c.name;
    EXPECT_LE(at.y() + 80, c.screen.height()) << c.name;
}

const QSize S800(800, 800);
const QSize S1366(1366, 768);
const QSize S1024(1024, 600);
// An anchor in the middle of the 800 x 800 screen: right 500, bottom 400.
const QRect Mid(300, 300, 200, 100);

INSTANTIATE_TEST_SUITE_P(
    Bubble, BubblePlacement,
    ::testing::Values(
        // Every alignment against an anchor well inside the screen (bubble 200 x 80).
        PlaceCase{"LeftEdgesOverTop", S800, true, Mid, 0, 0, {300, 280}},
        PlaceCase{"CentredCentred", S800, true, Mid, 1, 1, {300, 310}},
        PlaceCase{"RightEdgesOverBottom", S800, true, Mid, 2, 2, {300, 340}},
        PlaceCase{"LeftOfAnchorAbove", S800, true, Mid, 3, 3, {100, 220}},
        PlaceCase{"LeftOfAnchorBelow", S800, true, Mid, 3, 4, {100, 400}},
        PlaceCase{"CentredOverTop", S800, true, Mid, 1, 0, {300, 280}},
        // Left and right screen edges: the bubble slides back onto the screen.
        PlaceCase{"LeftOfAnchorAtLeftEdge", S800, true, QRect(0, 300, 200, 100), 3, 1, {0, 310}},
        PlaceCase{"CentredOnNarrowAnchorAtLeftEdge", S800, true, QRect(0, 300, 40, 100), 1, 1, {0, 310}},
        PlaceCase{"LeftEdgesAtRightEdge", S800, true, QRect(700, 300, 100, 100), 0, 1, {600, 310}},
        PlaceCase{"RightEdgesOfAnchorPastRightEdge", S800, true, QRect(700, 300, 200, 100), 2, 1, {600, 310}},
        // Top edge: over the top edge stops at 0; above the anchor flips below it.
        PlaceCase{"OverTopNearTop", S800, true, QRect(300, 10, 200, 100), 1, 0, {300, 0}},
        PlaceCase{"AboveNearTopFlipsBelow", S800, true, QRect(300, 30, 200, 100), 1, 3, {300, 130}},
        PlaceCase{"CentredOnAnchorAtTopFlipsBelow", S800, true, QRect(300, 0, 200, 40), 1, 1, {300, 40}},
        // Bottom edge: over the bottom edge stops at the screen's bottom; below flips above.
        PlaceCase{"OverBottomNearBottom", S800, true, QRect(300, 740, 200, 60), 1, 2, {300, 720}},
        PlaceCase{"BelowNearBottomFlipsAbove", S800, true, QRect(300, 700, 200, 60), 1, 4, {300, 620}},
        PlaceCase{"BelowOn1366x768FlipsAbove", S1366, true, QRect(1000, 690, 300, 60), 2, 4, {1100, 610}},
        PlaceCase{"AboveOn1024x600FlipsBelow", S1024, true, QRect(900, 20, 124, 30), 0, 3, {824, 50}},
        // Corners of smaller and wider screens.
        PlaceCase{"LeftOfAnchorBottomLeftCorner", S1024, true, QRect(0, 560, 50, 40), 3, 4, {0, 480}},
        PlaceCase{"RightEdgesTopRightCorner", S1366, true, QRect(1266, 0, 100, 30), 2, 3, {1166, 30}},
        // A flip that would still leave the bubble off the screen: it slides back on.
        PlaceCase{"BelowFullHeightAnchorAtTop", S800, true, QRect(0, 0, 800, 800), 1, 4, {300, 720}},
        PlaceCase{"AboveTallAnchor", S800, true, QRect(300, 50, 200, 740), 1, 3, {300, 0}},
        // An anchor that no longer exists: placed as from zeros, kept on the screen.
        PlaceCase{"DeadAnchorCentredOverTop", S800, true, QRect(), 1, 0, {0, 0}},
        PlaceCase{"DeadAnchorRightEdgesBelow", S800, true, QRect(), 2, 4, {0, 0}},
        // Against the screen.
        PlaceCase{"ScreenLeftTop", S800, false, QRect(), 0, 0, {0, 0}},
        PlaceCase{"ScreenCentred", S800, false, QRect(), 1, 1, {300, 360}},
        PlaceCase{"ScreenRightBottom", S800, false, QRect(), 2, 2, {600, 720}},
        PlaceCase{"ScreenLeftOfAboveIsRightTop", S800, false, QRect(), 3, 3, {600, 0}},
        PlaceCase{"ScreenBelowIsBottom", S800, false, QRect(), 0, 4, {0, 720}},
        PlaceCase{"Screen1366Centred", S1366, false, QRect(), 1, 1, {583, 344}},
        PlaceCase{"Screen1024RightBottom", S1024, false, QRect(), 2, 4, {824, 520}},
        // Unknown alignments keep the present place (kept on the screen).
        PlaceCase{"UnknownKeepsPlace", S800, true, Mid, 7, 9, {123, 456}, {123, 456}},
        PlaceCase{"UnknownKeptOnScreen", S800, false, QRect(), 7, 9, {600, 720}, {750, 790}}),
    [](const ::testing::TestParamInfo<PlaceCase> &p) { return std::string(p.param.name); });

} // namespace
