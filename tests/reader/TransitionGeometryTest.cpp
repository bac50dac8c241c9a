// The page-turn transitions' frames as copy operations, on a 100 x 60 px page.
#include "reader/TransitionGeometry.h"

#include <QRegion>

#include <gtest/gtest.h>

namespace {

using namespace korvana::reader;
using Source = FrameCopy::Source;

// A small page, so that every expected rectangle can be worked out by hand.
constexpr QSize kPage(100, 60);
// The whole page as one rectangle, the from and to of every full-page copy.
const QRect kWhole(0, 0, 100, 60);

// These helpers fill in the source, so each row of the tables below stays one short expression.
FrameCopy oldPage(QRect from, QRect to, bool stretched) { return {Source::OldPage, from, to, stretched}; }
FrameCopy newPage(QRect from, QRect to, bool stretched) { return {Source::NewPage, from, to, stretched}; }

// Renders a frame as text, so that a failed EXPECT_EQ prints every copy. Comparing the strings
// also checks the order of the copies and their stretched flags. For example "old (0,0
// 100x60)->(0,0 70x60) stretched; ".
std::string describe(const Frame &frame)
{
    std::string s;
    for (const FrameCopy &c : frame) {
        s += c.source == Source::OldPage ? "old " : "new ";
        s += QStringLiteral("(%1,%2 %3x%4)->(%5,%6 %7x%8)%9; ")
                 .arg(c.from.x()).arg(c.from.y()).arg(c.from.width()).arg(c.from.height())
                 .arg(c.to.x()).arg(c.to.y()).arg(c.to.width()).arg(c.to.height())
                 .arg(c.stretched ? " stretched" : "")
                 .toStdString();
    }
    return s;
}

// One row: the effect number, the turn direction, and x, the number of columns the new page has
// taken so far.
struct HorizontalCase
{
    const char *name;
    int effect;
    TurnDirection direction;
    int x;
    Frame expected;
};

TEST(TransitionGeometry, HorizontalFramesFollowEffectAndDirection)
{
    const TurnDirection next = TurnDirection::Next;
    const TurnDirection previous = TurnDirection::Previous;
    // At x = 30 the new page fills 30 columns on its leading side: from x = 70 for Next, from 0
    // for Previous. Effect 1 stretches the whole old page into the other 70 columns. Effect 3
    // copies 70 of its columns at full size, shifted by 30. Effect 2 draws only the new page, and
    // on its first frame nothing at all.
    const HorizontalCase cases[] = {
        // First frames: nothing of the new page yet.
        {"next e1 first", 1, next, 0, {oldPage(kWhole, kWhole, true)}},
        {"next e2 first", 2, next, 0, {}},
        {"next e3 first", 3, next, 0, {oldPage(kWhole, kWhole, false)}},
        {"previous e1 first", 1, previous, 0, {oldPage(kWhole, kWhole, true)}},
        // Middle frames.
        {"next e1 squeezes the old page left", 1, next, 30,
         {oldPage(kWhole, QRect(0, 0, 70, 60), true), newPage(kWhole, QRect(70, 0, 30, 60), true)}},
        {"next e2 covers", 2, next, 30, {newPage(kWhole, QRect(70, 0, 30, 60), true)}},
        {"next e3 pushes the old page left", 3, next, 30,
         {oldPage(QRect(30, 0, 70, 60), QRect(0, 0, 70, 60), false), newPage(kWhole, QRect(70, 0, 30, 60), true)}},
        {"previous e1 squeezes the old page right", 1, previous, 30,
         {oldPage(kWhole, QRect(30, 0, 70, 60), true), newPage(kWhole, QRect(0, 0, 30, 60), true)}},
        {"previous e2 covers", 2, previous, 30, {newPage(kWhole, QRect(0, 0, 30, 60), true)}},
        {"previous e3 pushes the old page right", 3, previous, 30,
         {oldPage(QRect(0, 0, 70, 60), QRect(30, 0, 70, 60), false), newPage(kWhole, QRect(0, 0, 30, 60), true)}},
        // The last frame before the end: one column of the old page is left.
        {"next e3 last", 3, next, 99,
         {oldPage(QRect(99, 0, 1, 60), QRect(0, 0, 1, 60), false), newPage(kWhole, QRect(1, 0, 99, 60), true)}},
        {"previous e1 last", 1, previous, 99,
         {oldPage(kWhole, QRect(99, 0, 1, 60), true), newPage(kWhole, QRect(0, 0, 99, 60), true)}},
        // At or past the width: the whole new page.
        {"next e1 end", 1, next, 100, {newPage(kWhole, kWhole, false)}},
        {"previous e3 past the end", 3, previous, 130, {newPage(kWhole, kWhole, false)}},
    };
    // Each row is checked on its own; the name in the message shows which one failed.
    for (const HorizontalCase &c : cases)
        EXPECT_EQ(describe(TransitionGeometry::horizontal(c.effect, c.direction, kPage, c.x)), describe(c.expected))
            << c.name;
}

// The expected copies show the new page's rows starting at h being placed at the top, while the
// old page's top 60 - h rows are moved down by h.
TEST(TransitionGeometry, VerticalPhasesSlideTheOldPageDownAndRollTheNewOneIn)
{
    struct Case
    {
        const char *name;
        bool opening;
        int h;
        Frame expected;
    };
    // Opening frames grow h and closing frames shrink it. At h = 0 the closing frame still copies
    // both pages whole, and below 0 only the new page is drawn.
    const Case cases[] = {
        {"opening first", true, 0, {oldPage(kWhole, kWhole, false)}},
        {"opening middle", true, 10,
         {oldPage(QRect(0, 0, 100, 50), QRect(0, 10, 100, 50), false),
          newPage(QRect(0, 10, 100, 10), QRect(0, 0, 100, 10), false)}},
        {"opening last", true, 28,
         {oldPage(QRect(0, 0, 100, 32), QRect(0, 28, 100, 32), false),
          newPage(QRect(0, 28, 100, 28), QRect(0, 0, 100, 28), false)}},
        {"closing first", false, 30,
         {oldPage(QRect(0, 0, 100, 30), QRect(0, 30, 100, 30), false),
          newPage(QRect(0, 30, 100, 30), QRect(0, 0, 100, 30), false)}},
        {"closing near the end", false, 4,
         {oldPage(QRect(0, 0, 100, 56), QRect(0, 4, 100, 56), false),
          newPage(QRect(0, 4, 100, 56), QRect(0, 0, 100, 56), false)}},
        {"closing at 0", false, 0, {oldPage(kWhole, kWhole, false), newPage(kWhole, kWhole, false)}},
        {"closing below 0", false, -2, {newPage(kWhole, kWhole, false)}},
    };
    for (const Case &c : cases) {
        // Opening and closing are separate calls, so a row's phase chooses the function.
        const Frame f = c.opening ? TransitionGeometry::verticalOpening(kPage, c.h)
                                  : TransitionGeometry::verticalClosing(kPage, c.h);
        EXPECT_EQ(describe(f), describe(c.expected)) << c.name;
    }
}

// Each frame index maps to one position, and the index equal to the frame count is the finished
// state: the whole new page, drawn without stretching.
TEST(TransitionGeometry, FramesAreNumberedByStepAndEndWithTheWholeNewPage)
{
    struct Case
    {
        const char *name;
        TransitionKind kind;
        int step;
        int count;
        int index;
        Frame expected;
    };
    // Effect 2 draws only the new page, which keeps the expected frames to one copy.
    const TransitionKind next2 = TransitionKind::turn(2, TurnDirection::Next);
    const TransitionKind jump = TransitionKind::jump();
    // Traced on the 100 px width: step 32 gives positions 0, 32, 64 and 96, so 4 frames, and frame
    // 3 at x = 96 covers columns 4 to 99. Step 0 counts as 1: 100 frames, and frame 1 shows a
    // single column at x = 99. The jump over a height of 60 with step 2 has 31 frames, and index
    // 15 is the first closing frame at h = 30.
    const Case cases[] = {
        // Horizontal, step 32: x = 0, 32, 64, 96, then the whole page.
        {"turn, last position", next2, 32, 4, 3, {newPage(kWhole, QRect(4, 0, 96, 60), true)}},
        {"turn, after the last", next2, 32, 4, 4, {newPage(kWhole, kWhole, false)}},
        // A step of 0 (a zoom below 1 %) moves by 1 pixel and still ends.
        {"step 0 moves by one", next2, 0, 100, 1, {newPage(kWhole, QRect(99, 0, 1, 60), true)}},
        {"negative step", next2, -5, 100, 100, {newPage(kWhole, kWhole, false)}},
        // Vertical, step 2: opening h = 0..28 (15 frames), closing h = 30..0 (16 frames).
        {"jump, last opening", jump, 2, 31, 14,
         {oldPage(QRect(0, 0, 100, 32), QRect(0, 28, 100, 32), false),
          newPage(QRect(0, 28, 100, 28), QRect(0, 0, 100, 28), false)}},
        {"jump, first closing", jump, 2, 31, 15,
         {oldPage(QRect(0, 0, 100, 30), QRect(0, 30, 100, 30), false),
          newPage(QRect(0, 30, 100, 30), QRect(0, 0, 100, 30), false)}},
        {"jump, last closing", jump, 2, 31, 30, {oldPage(kWhole, kWhole, false), newPage(kWhole, kWhole, false)}},
        {"jump, after the last", jump, 2, 31, 31, {newPage(kWhole, kWhole, false)}},
    };
    for (const Case &c : cases) {
        // The count and the frame are checked together, so the index just past the last stays tied
        // to the count.
        EXPECT_EQ(TransitionGeometry::frameCount(c.kind, kPage, c.step), c.count) << c.name;
        EXPECT_EQ(describe(TransitionGeometry::frame(c.kind, kPage, c.step, c.index)), describe(c.expected)) << c.name;
    }
}

TEST(TransitionGeometry, EveryFrameCoversTheStageWithCopiesInsideThePictures)
{
    // Effects 1 and 3 redraw the whole stage in every frame (effect 2 leaves the old picture
    // standing), the jump all of it but a thin band; one-to-one copies keep their size, and
    // nothing is read or written outside the page, for odd and even sizes and steps.
    for (const QSize page : {QSize(100, 60), QSize(37, 23), QSize(1920, 1080)}) {
        // The stage is the whole page. Every copy's source and target must lie inside it.
        const QRegion stage(QRect(QPoint(0, 0), page));
        for (const int step : {1, 2, 7, 50}) {
            const TransitionKind kinds[] = {
                TransitionKind::turn(1, TurnDirection::Next), TransitionKind::turn(1, TurnDirection::Previous),
                TransitionKind::turn(3, TurnDirection::Next), TransitionKind::turn(3, TurnDirection::Previous),
                TransitionKind::turn(2, TurnDirection::Next), TransitionKind::jump()};
            for (const TransitionKind &kind : kinds) {
                const int n = TransitionGeometry::frameCount(kind, page, step);
                // The loop runs to n inclusive, so the finishing frame after the last position is
                // checked too.
                for (int i = 0; i <= n; ++i) {
                    QRegion drawn;
                    for (const FrameCopy &c : TransitionGeometry::frame(kind, page, step, i)) {
                        ASSERT_TRUE(stage.boundingRect().contains(c.from)) << i;
                        ASSERT_TRUE(stage.boundingRect().contains(c.to)) << i;
                        // A copy that is not stretched must keep its size, or it would read or
                        // write a different number of pixels than it moves.
                        if (!c.stretched) {
                            ASSERT_EQ(c.from.size(), c.to.size()) << i;
                        }
                        // The union of all targets is the part of the stage this frame redraws.
                        drawn += c.to;
                    }
                    // The closing phase of a jump starts from the first h at or past H / 2,
                    // which can leave a band of less than two steps between the two pages; the
                    // stage keeps the previous frame's rows there.
                    const QRegion left = stage - drawn;
                    // The finishing frame and every frame of effects 1 and 3 must leave no pixel
                    // of the stage undrawn.
                    if (i == n || (!kind.vertical && kind.effect != 2)) {
                        ASSERT_TRUE(left.isEmpty()) << "frame " << i << " of " << n << " step " << step;
                    } else if (kind.vertical) {
                        // Jump frames may leave only a band less than two steps tall. Effect 2
                        // turn frames fall into neither branch, since they leave the old picture
                        // standing and so are not checked for coverage.
                        ASSERT_LT(left.boundingRect().height(), 2 * step) << "frame " << i << " step " << step;
                    }
                }
            }
        }
    }
}

} // namespace
