/*
 * Checks the reader's pure layout and parsing rules with table-driven cases. They cover how a page
 * is fitted and centred in its area and the zoom label that results, and where corner and region
 * rectangles fall. They also cover how typed jump text and zoom labels become numbers, how bubble
 * text is broken into lines, which full-screen modes are listed and chosen, and how a window is
 * centred in or clipped to a work area. Each case names its inputs and the exact rectangle, string
 * or number expected, so a change to rounding or clamping fails under its own name.
 */
#include "reader/ReaderRules.h"

#include <gtest/gtest.h>

using namespace korvana::reader;

TEST(ReaderRules, FitPageAndZoom)
{
    // Design size 9000 x 12000 twips (600 x 800 px).
    struct Case
    {
        const char *name;
        int areaW, areaH, pageRight, pageBottom;
        QRect expected;
        const char *zoom;
    };
    // fitPage scales by the smaller of the two area-to-design ratios, never above 1, and centres
    // the result: the wide case scales by 6000 / 12000 = 0.5 to 4500 x 6000 and sits at x = (20000
    // - 4500) / 2 = 7750.
    const Case cases[] = {
        {"larger area: natural size, centred", 12000, 15000, 9000, 12000, QRect(1500, 1500, 9000, 12000), "100%"},
        {"half as wide, same aspect", 4500, 6000, 9000, 12000, QRect(0, 0, 4500, 6000), "25%"},
        {"wide area fits the height", 20000, 6000, 9000, 12000, QRect(7750, 0, 4500, 6000), "25%"},
        {"tall area fits the width", 4500, 20000, 9000, 12000, QRect(0, 7000, 4500, 6000), "25%"},
        {"80 % each way", 7200, 9600, 9000, 12000, QRect(0, 0, 7200, 9600), "64%"},
        {"page narrower than the design", 12000, 15000, 6000, 7000, QRect(3000, 4000, 6000, 7000), "100%"},
    };
    for (const Case &c : cases) {
        const QRect r = fitPage(c.areaW, c.areaH, 9000, 12000, c.pageRight, c.pageBottom);
        EXPECT_EQ(r, c.expected) << c.name;
        // The label is the product of the width and height ratios as a percentage, so 0.8 each way
        // reads 64%, not 80%.
        EXPECT_EQ(zoomLabel(double(r.width()) / c.pageRight, double(r.height()) / c.pageBottom),
                  QString::fromLatin1(c.zoom))
            << c.name;
    }
    // 0.05 x 0.05 is a quarter of one percent, and the label then carries no digits at all.
    EXPECT_EQ(zoomLabel(0.05, 0.05), QStringLiteral("%"));
    // A zero-width area gives a null rectangle.
    EXPECT_EQ(fitPage(0, 100, 9000, 12000, 9000, 12000), QRect());
}

TEST(ReaderRules, CornersAndRegions)
{
    const QRect page(1500, 300, 9000, 12000);
    // Corners sit on the bottom edge, 18 % of the width by 9 % of the height: y = 300 + 12000 -
    // 1080 = 11220, and corner 1 starts at 1500 + 9000 - 1620 = 8880.
    EXPECT_EQ(cornerRect(0, page), QRect(1500, 11220, 1620, 1080));
    EXPECT_EQ(cornerRect(1, page), QRect(8880, 11220, 1620, 1080));
    // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4.
    EXPECT_EQ(regionRect(QPoint(0, 0), 5, 7, 9, 11, 0.5, 0.5), QRect(2, 4, 4, 6));
    // Each field is scaled and the origin added: 100 + 1000 x 0.8 = 900.
    EXPECT_EQ(regionRect(QPoint(100, 200), 1000, 2000, 3000, 400, 0.8, 0.8), QRect(900, 1800, 2400, 320));
}

TEST(ReaderRules, JumpBoxNumber)
{
    struct Case
    {
        const char *text;
        int n;
    };
    // Leading spaces are skipped and parsing stops at the first non-digit; decimals round halves
    // to even, text without digits and ".5" give 0, and a value too large for int clamps to
    // 2147483647.
    const Case cases[] = {{"12", 12}, {"12abc", 12}, {"  7", 7}, {"abc", 0}, {"", 0}, {"2.5", 2},
                          {"3.5", 4}, {"-3", -3}, {".5", 0}, {"1.5", 2}, {"99999999999", 2147483647}};
    for (const Case &c : cases)
        EXPECT_EQ(jumpBoxNumber(QString::fromLatin1(c.text)), c.n) << c.text;
}

TEST(ReaderRules, TurnStepFollowsTheZoomAndIsAtLeastOnePixel)
{
    struct Case
    {
        const char *zoom;
        int step;
    };
    // 50 x zoom / 100 to the nearest, halves to even; never below 1.
    const Case cases[] = {{"100%", 50}, {"64%", 32}, {"5%", 2}, {"3%", 2}, {"7%", 4}, {"1%", 1}, {"0%", 1}, {"%", 1}, {"", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(turnStep(QString::fromLatin1(c.zoom)), c.step) << c.zoom;
}

TEST(ReaderRules, BubbleTextBreaksSentencesButNotEllipses)
{
    // English splits after '!', '?' or '.' followed by a space, with CRLF between pieces.
    EXPECT_EQ(bubbleText({}, QStringLiteral("Hello! How are you? I am fine.")),
              QStringLiteral("Hello!\r\nHow are you?\r\nI am fine."));
    EXPECT_EQ(bubbleText({}, QStringLiteral("Wait... then go. Now.")), QStringLiteral("Wait... then go.\r\nNow."));
    // Chinese text comes first on its own line and is not split.
    EXPECT_EQ(bubbleText(QStringLiteral("你好。"), QStringLiteral("Hi. Bye.")), QStringLiteral("你好。\r\nHi.\r\nBye."));
    EXPECT_EQ(bubbleText(QStringLiteral("你好。"), {}), QStringLiteral("你好。"));
    EXPECT_EQ(bubbleText({}, {}), QString());
}

TEST(ReaderRules, FullScreenModeChoice)
{
    const QString modes = listModes({QSize(640, 480), QSize(800, 600), QSize(1024, 768), QSize(1024, 768),
                                     QSize(768, 1024), QSize(1280, 720), QSize(1280, 1024), QSize(1920, 1080)});
    // The repeated 1024 x 768 appears once, and the taller-than-wide 768 x 1024 is left out.
    EXPECT_EQ(modes, QStringLiteral("640_480|1|800_600|1|1024_768|1|1280_720|1|1280_1024|1|1920_1080"));
    EXPECT_EQ(listModes({QSize(600, 800)}), QString());
    struct Case
    {
        QSize needed, current;
        std::optional<QSize> chosen;
    };
    // The choice is the smallest listed mode at least as large as needed each way, and nothing
    // when the current mode is already that one or none fits.
    const Case cases[] = {
        {QSize(900, 700), QSize(1920, 1080), QSize(1024, 768)},
        {QSize(900, 800), QSize(1920, 1080), QSize(1280, 1024)},  // 1280_720 is too low
        {QSize(900, 700), QSize(1024, 768), std::nullopt},       // already the smallest that fits
        {QSize(2000, 1200), QSize(1920, 1080), std::nullopt},    // none fits
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseFullScreenMode(c.needed, c.current, modes), c.chosen);
}

TEST(ReaderRules, WorkAreaPlacement)
{
    const QRect work(0, 0, 19200, 14400);
    EXPECT_EQ(centerInWorkArea(work, 9600, 7200), QPoint(4800, 3600));
    // A window wider than the area is held at the left edge, 300, while the height still centres:
    // 150 + (9000 - 6000) / 2 = 1650.
    EXPECT_EQ(centerInWorkArea(QRect(300, 150, 9000, 9000), 12000, 6000), QPoint(300, 1650));
    EXPECT_EQ(fitToWorkArea(QRect(-300, -150, 9000, 6000), work), QRect(0, 0, 9000, 6000));
    // It keeps its position and is cut to 19200 - 15000 = 4200 by 14400 - 12000 = 2400.
    EXPECT_EQ(fitToWorkArea(QRect(15000, 12000, 9000, 6000), work), QRect(15000, 12000, 4200, 2400));
    // A rectangle starting exactly at the right edge has nothing inside, so no rectangle is
    // returned.
    EXPECT_EQ(fitToWorkArea(QRect(19200, 0, 100, 100), work), std::nullopt);
}
