/*
 * Checks the startup helpers that need no book or window: version text, the free space a failed
 * load asks for, the damaged-data notice, where the instance lock goes, and the splash window's
 * reveal frames and region animation. Each test calls one function with fixed inputs and compares
 * the result to literal values, so the tests share no state and can run in any order.
 */
#include "reader/StartupRules.h"
#include "reader/mdlAnime.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace korvana::startup;

TEST(StartupRules, VersionText)
{
    EXPECT_EQ(versionText(5, 1, 15), QStringLiteral("5.1.15"));
    // The third number is padded to two digits, so 7 shows as "07", while 123 keeps all three
    // digits.
    EXPECT_EQ(versionText(5, 1, 7), QStringLiteral("5.1.07"));
    EXPECT_EQ(versionText(1, 0, 123), QStringLiteral("1.0.123"));
}

TEST(StartupRules, SpaceNeededByAFailedLoad)
{
    const qint64 mb = 1024 * 1024;
    struct Case
    {
        qint64 bytes;
        qint64 neededMb;
    };
    // The cases bracket the step from 0 to 100 MB between 16.6 and 16.7 MB, then 40 MB still needs
    // 100, 50 MB needs 200 and 100 MB needs 300.
    const Case cases[] = {{0, 0}, {16 * mb, 0}, {static_cast<qint64>(16.6 * mb), 0}, {static_cast<qint64>(16.7 * mb), 100},
                          {40 * mb, 100}, {50 * mb, 200}, {100 * mb, 300}};
    for (const Case &c : cases)
        EXPECT_EQ(neededSpaceMb(c.bytes), c.neededMb) << c.bytes;
    EXPECT_EQ(diskSpaceNoticeText(QStringLiteral("C"), 200), QStringLiteral("C盘空间不足200兆，请清理！"));
}

TEST(StartupRules, DamagedDataNoticeCarriesTheDecipheredDiagnostic)
{
    const QString diag = diagnosticText();
    EXPECT_FALSE(diag.isEmpty());
    // Every character of the diagnostic must be printable, since it is shown to the pupil inside
    // the notice.
    for (const QChar c : diag)
        EXPECT_TRUE(c.isPrint()) << diag.toStdString();
    // The notice has three lines: the fixed message, the reason in square brackets, and the
    // diagnostic in braces.
    const QStringList lines = damagedDataNoticeText(QStringLiteral("No such file")).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("电脑系统中的数据连接已经损坏，请在点击按钮后打开的网页中下载修复包！"));
    EXPECT_EQ(lines[1], QStringLiteral("[No such file]"));
    EXPECT_EQ(lines[2], QLatin1Char('{') + diag + QLatin1Char('}'));
}

TEST(StartupRules, TheInstanceLockLivesInTheUsersRuntimeFolder)
{
    // The runtime folder is the user's own (mode 0700), so no one else can plant the lock;
    // the shared temporary folder is used only without one.
    const struct
    {
        const char *runtime;
        const char *expected;
    } rows[] = {
        {"/run/user/1000", "/run/user/1000/KorvanaMain.lock"},
        {"/run/user/1000/", "/run/user/1000/KorvanaMain.lock"},
        {"", "/tmp/KorvanaMain-1000.lock"},
        {"relative/runtime", "/tmp/KorvanaMain-1000.lock"}, // not absolute: not a runtime folder
    };
    // A trailing slash on the runtime folder gives no double slash. The fallback name in the
    // temporary folder carries the user number, 1000 here.
    for (const auto &r : rows)
        EXPECT_EQ(korvana::startup::instanceLockPath(QString::fromLatin1(r.runtime), QStringLiteral("/tmp"), 1000),
                  QString::fromLatin1(r.expected))
            << r.runtime;
}

TEST(mdlAnime, RevealFramesGrowFromTheCentre)
{
    // Halves round to even, as the region calls take whole pixels: at frame 11 the band of
    // style 9 is 105.333 px tall and runs from 105.5 -> 106 to 210.5 -> 210.
    struct Case
    {
        int style, i;
        QRect r;
    };
    // Style 8 widens from the centre column x = 255, style 9 heightens from row 158, and style 10
    // does both. Frame 0 is empty and frame 33, the frame count, is the whole 510 x 316 window. At
    // frame 11 of 33 a third of the width is shown: 170 px from x = 170.
    const Case cases[] = {
        {8, 0, QRect(255, 0, 0, 316)},   {8, 33, QRect(0, 0, 510, 316)},  {8, 11, QRect(170, 0, 170, 316)},
        {9, 0, QRect(0, 158, 510, 0)},   {9, 33, QRect(0, 0, 510, 316)},  {9, 11, QRect(0, 106, 510, 104)},
        {10, 0, QRect(255, 158, 0, 0)},  {10, 33, QRect(0, 0, 510, 316)}, {10, 11, QRect(170, 106, 170, 104)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mdlAnime::RevealFrame(c.style, c.i, 33, 510, 316), c.r) << c.style << " frame " << c.i;
}

TEST(mdlAnime, AnimateRegionEndsWithTheWholeWindowShown)
{
    QWidget w;
    w.resize(510, 316);
    // Style 1 returns true and leaves the widget shown with a mask of the whole window. The same
    // call with 0 in place of 1 returns false.
    EXPECT_TRUE(mdlAnime::AnimateRegion(&w, 1, 10, 0, 33));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.mask(), QRegion(0, 0, 510, 316));
    EXPECT_FALSE(mdlAnime::AnimateRegion(&w, 0, 10, 0, 33));
}
