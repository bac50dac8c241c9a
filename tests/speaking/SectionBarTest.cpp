#include "speaking/SectionBar.h"

#include <gtest/gtest.h>

#include <vector>

using korvana::speaking::SectionBar;

namespace {

// A bar 1000 twips wide starting at 100; the stretch it stands for is 2 seconds long.
constexpr double kLeft = 100, kWidth = 1000, kStretch = 2.0;

struct Click
{
    char button; // 'L' left, 'R' right
    double x;    // from the bar's left edge
};

} // namespace

TEST(SectionBar, ClicksMoveTheSectionsStartAndEnd)
{
    const struct
    {
        const char *what;
        std::vector<Click> clicks;
        double left, width;
    } cases[] = {
        {"untouched: the whole bar", {}, 100, 1000},
        {"left click keeps the end", {{'L', 250}}, 350, 750},
        {"right click keeps the start", {{'R', 600}}, 100, 600},
        {"both", {{'L', 200}, {'R', 700}}, 300, 500},
        {"right then left", {{'R', 700}, {'L', 200}}, 300, 500},
        {"left click right of the end", {{'R', 400}, {'L', 450}}, 550, 0},
        {"right click left of the start", {{'L', 500}, {'R', 300}}, 600, 0},
        {"left click on the end", {{'R', 400}, {'L', 400}}, 500, 0},
        {"a right click widens an empty section again", {{'L', 500}, {'R', 300}, {'R', 900}}, 600, 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SectionBar bar(kLeft, kWidth);
        for (const Click &k : c.clicks)
            k.button == 'L' ? bar.leftClick(k.x) : bar.rightClick(k.x);
        EXPECT_DOUBLE_EQ(bar.sectionLeft(), c.left);
        EXPECT_DOUBLE_EQ(bar.sectionWidth(), c.width);
    }
}

TEST(SectionBar, SecondsOfTheSectionTheSeekAndTheProgress)
{
    SectionBar bar(kLeft, kWidth);
    EXPECT_DOUBLE_EQ(bar.startOffset(kStretch), 0.0);
    EXPECT_DOUBLE_EQ(bar.endOffset(kStretch), 2.0);
    bar.leftClick(250);
    bar.rightClick(750);
    EXPECT_DOUBLE_EQ(bar.startOffset(kStretch), 0.5);
    EXPECT_DOUBLE_EQ(bar.endOffset(kStretch), 1.5);
    EXPECT_DOUBLE_EQ(bar.startOffset(0), 0.0) << "an empty stretch reads nothing";
    EXPECT_DOUBLE_EQ(bar.endOffset(0), 0.0);

    // A middle click seeks by where it falls on the bar, whatever the section.
    EXPECT_DOUBLE_EQ(bar.seekOffset(0, kStretch), 0.0);
    EXPECT_DOUBLE_EQ(bar.seekOffset(100, kStretch), 0.2);
    EXPECT_DOUBLE_EQ(bar.seekOffset(1000, kStretch), 2.0);

    EXPECT_DOUBLE_EQ(bar.progressWidth(0.5, kStretch), 250);
    EXPECT_LT(bar.progressWidth(0, kStretch), 0) << "nothing played yet: the progress stays";
    EXPECT_LT(bar.progressWidth(-0.1, kStretch), 0);
    EXPECT_LT(bar.progressWidth(0.5, 0), 0);
    // At the end the progress bar (starting 7 twips right of the bar) ends with the section.
    EXPECT_DOUBLE_EQ(bar.progressToSectionEnd(107), 743);
}
