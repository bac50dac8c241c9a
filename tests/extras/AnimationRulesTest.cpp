// The list of animation files, the removal of a video file left on disk, and the window's
// arithmetic, without a window.

#include "TestFolder.h"

#include "extras/AnimationFiles.h"
#include "extras/AnimationRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvana::extras;

namespace {

// Writes bytes to path, one byte by default so the file is not empty; the ASSERT only leaves this
// helper, so the calling test goes on after a failed open.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Only names with no extension after a dot are kept: notes.txt, movie.flv and .hidden drop out,
// while b., whose suffix is empty, stays, and the subfolder is not listed. The order is by code
// point, so Z comes before a and the Chinese name comes last.
TEST(AnimationList, NamesWithoutAnExtensionOnlySortedByName)
{
    QTemporaryDir dir;
    for (const char *name : {"lesson 2", "课件一", "a", "Z", "notes.txt", "movie.flv", ".hidden", "b."})
        touch(dir.filePath(QString::fromUtf8(name)));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    EXPECT_EQ(AnimationNames(dir.path()),
              (QStringList{QStringLiteral("Z"), QStringLiteral("a"), QStringLiteral("b."), QStringLiteral("lesson 2"),
                           QStringLiteral("课件一")}));
    EXPECT_TRUE(AnimationNames(dir.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(AnimationNames(dir.filePath(QStringLiteral("folder"))).isEmpty());
}

TEST(AnimationFiles, AMissingFileDeciphersToNothing)
{
    EXPECT_EQ(DecipherAnimation(QStringLiteral("/no/such/file")), QByteArray());
}

TEST(LeftoverCleanup, DeletesALeftFileAndStopsAtTheNextTickWithoutOne)
{
    QTemporaryDir dir;
    QObject owner;
    // of() gives back one cleanup per owner object, and its timer stays idle until a window
    // closes.
    LeftoverVideoCleanup &cleanup = LeftoverVideoCleanup::of(&owner);
    EXPECT_EQ(&LeftoverVideoCleanup::of(&owner), &cleanup);
    EXPECT_EQ(cleanup.timer().objectName(), QStringLiteral("tmrDongHuaYingPian"));
    EXPECT_EQ(cleanup.timer().interval(), 1000);
    EXPECT_FALSE(cleanup.timer().isActive());

    // Nothing left: the first tick ends the timer.
    cleanup.windowClosed(QString());
    // Closing with no file still starts the timer; the first tick finds nothing pending and stops
    // it.
    EXPECT_TRUE(cleanup.timer().isActive());
    cleanup.tmrDongHuaYingPian_Timer();
    EXPECT_FALSE(cleanup.timer().isActive());

    // A file an earlier version left: deleted at the tick, then the timer ends.
    const QString left = dir.filePath(QStringLiteral("tmpAB12.tmp.flv"));
    touch(left);
    cleanup.windowClosed(left);
    // Deleting takes one tick and leaves the timer running; only a second tick with nothing
    // pending stops it.
    cleanup.tmrDongHuaYingPian_Timer();
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(cleanup.pendingFile().isEmpty());
    EXPECT_TRUE(cleanup.timer().isActive());
    cleanup.tmrDongHuaYingPian_Timer();
    EXPECT_FALSE(cleanup.timer().isActive());

    // A file that cannot be deleted yet (its folder is read-only) is tried again.
    const QString locked = dir.filePath(QStringLiteral("locked/tmpCD34.tmp.flv"));
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    touch(locked);
    // Without write permission on its folder the entry cannot be unlinked, so the tick keeps the
    // path pending and the timer running.
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    cleanup.windowClosed(locked);
    cleanup.tmrDongHuaYingPian_Timer();
    if (QFile::exists(locked)) { // root deletes anyway
        EXPECT_EQ(cleanup.pendingFile(), locked);
        EXPECT_TRUE(cleanup.timer().isActive());
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    cleanup.tmrDongHuaYingPian_Timer();
    EXPECT_FALSE(QFile::exists(locked));
    EXPECT_TRUE(cleanup.pendingFile().isEmpty());
}

TEST(AnimationLayout, ListAndPlayerFollowTheWindow)
{
    struct Row
    {
        QSize inner;
        QRect list, title, player;
    } rows[] = {
        {{10260, 7380}, {105, 660, 3255, 6620}, {3465, 75, 6690, 570}, {3460, 660, 6690, 6620}},
        {{15000, 9000}, {105, 660, 3255, 8240}, {3465, 75, 11430, 570}, {3460, 660, 11430, 8240}},
        {{3000, 500}, {105, 660, 3255, 0}, {3465, 75, 0, 570}, {3460, 660, 0, 0}},
    };
    for (const Row &r : rows) {
        // List: left 105, top 660, width 3255, height is the inner height less 760 (7380 gives
        // 6620). Player and title widths are the inner width less 3570 (10260 gives 6690). In the
        // 3000 by 500 window those sizes would be negative and come out as 0.
        const AnimationLayout l = LayOutAnimationWindow(r.inner);
        EXPECT_EQ(l.list, r.list);
        EXPECT_EQ(l.title, r.title);
        EXPECT_EQ(l.player, r.player);
    }
}

TEST(AnimationProgress, BarWidthAndClickedFrame)
{
    struct Bar
    {
        int frame, last, width, expected;
    } bars[] = {{0, 99, 217, 0}, {99, 99, 217, 217}, {50, 100, 217, 109}, {7, 0, 217, -1}, {-1, 99, 217, 0}};
    // Width is frame over last times the bar: 50 of 100 on 217 is 108.5, kept as 109. A frame at
    // last fills the bar, a last of 0 gives -1 and a negative frame gives 0.
    for (const Bar &b : bars)
        EXPECT_EQ(ProgressWidth(b.frame, b.last, b.width), b.expected) << b.frame << "/" << b.last;
    struct Click
    {
        int x, width, last, expected;
    } clicks[] = {{0, 217, 99, 0}, {217, 217, 99, 99}, {108, 217, 99, 49}, {300, 217, 99, 99}, {-5, 217, 99, 0},
                  {50, 0, 99, 0}, {50, 217, 0, 0}};
    // The click maps back the other way: 108 of 217 with last 99 is about 49.3, so frame 49. An x
    // past the bar clamps to 99, a negative x to 0, and a zero width or last gives 0.
    for (const Click &c : clicks)
        EXPECT_EQ(FrameAtClick(c.x, c.width, c.last), c.expected) << c.x << " of " << c.width;
}

} // namespace
