// The vector back end under Xvfb: the demo movie written by the SWF writer played in the
// emulator of the vector host, whose window shows inside the player; frame count, playing,
// seeking (checked on screen by the colour each stretch of frames shows), stopping, movies the
// emulator cannot play, a host that dies, and the host's end with the player.

#include "DemoMovie.h"
#include "LoopbackServer.h"
#include "ProcessTree.h"
#include "UntrustedMovie.h"
#include "TestFolder.h"
#include "content/ProgramEnv.h"
#include "content/SwfWriter.h"
#include "content/mdlDesA.h"
#include "extras/AnimationPlayer.h"
#include "extras/VectorPlayer.h"
#include "extras/frmDongHua.h"


#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using korvana::extras::VectorPlayer;
using korvana::test::TestFolder;
namespace demo = korvana::demo;

namespace {

constexpr int kStartMs = 60000; // the engine's first start on a busy machine

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

class VectorBackEnd : public ::testing::Test
{
protected:
    VectorBackEnd()
    {
        // The stage's own shape (4:3), so the movie fills the player.
        window.resize(480, 360);
        player = new VectorPlayer(&window);
        player->setGeometry(window.rect());
        player->setBackgroundColor(QColor(0x80, 0x80, 0x80));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The colour on screen at the middle of the stage (above the band the square crosses).
    QColor shownColour() const
    {
        const QPoint at = player->mapToGlobal(QPoint(player->width() / 2, player->height() / 3));
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
        return shot.isNull() ? QColor() : shot.pixelColor(0, 0);
    }

    // After a seek to `frame`: the stage shows that frame's colour, and the player still
    // reports the frame once the emulator has settled.
    void expectShowsFrame(int frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(waitFor([&] { return near(shownColour(), demo::demoMovieColour(frame)); }, 5000))
            << "shown " << shownColour().name().toStdString() << ", frame's " << demo::demoMovieColour(frame).name().toStdString();
        QTest::qWait(200);
        EXPECT_EQ(player->FrameNum(), frame);
    }

    bool waitFor(const std::function<bool()> &done, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Loads the demo movie and waits until it shows; false (with the test skipped) when the
    // web engine cannot start here.
    bool loadDemo()
    {
        EXPECT_TRUE(player->LoadMovie(0, QStringLiteral("demo"), demo::demoMovie()));
        EXPECT_TRUE(player->engineStarted());
        if (!waitFor([this] { return player->movieShowing(); }, kStartMs)) {
            if (!player->pageReady())
                return false;
            ADD_FAILURE() << "the page loaded but the movie never answered";
            return false;
        }
        return true;
    }

    QWidget window;
    VectorPlayer *player = nullptr;
};

#define LOAD_DEMO_OR_SKIP()                                                                                   \
    do {                                                                                                      \
        if (!loadDemo()) {                                                                                    \
            if (!player->pageReady())                                                                         \
                GTEST_SKIP() << "the web engine did not start on this machine (its page never loaded)";       \
            return;                                                                                           \
        }                                                                                                     \
    } while (false)

TEST_F(VectorBackEnd, ReportsItsFramesPlaysSeeksToAFrameShownOnScreenAndStops)
{
    EXPECT_FALSE(player->engineStarted()) << "the engine starts with the first movie, not before";
    LOAD_DEMO_OR_SKIP();
    EXPECT_EQ(player->TotalFrames(), demo::kDemoMovieFrames);
    EXPECT_EQ(player->Movie(), QStringLiteral("demo"));
    EXPECT_FALSE(player->Playing());
    // Loaded, not played: the first frame stays.
    QTest::qWait(400);
    EXPECT_EQ(player->FrameNum(), 0);
    EXPECT_TRUE(waitFor([this] { return near(shownColour(), demo::demoMovieColour(0)); }, 5000)) << shownColour().name().toStdString();

    player->Play();
    EXPECT_TRUE(player->Playing());
    EXPECT_TRUE(waitFor([this] { return player->FrameNum() >= 15; }, 10000)) << "frame " << player->FrameNum();
    EXPECT_TRUE(player->Playing());

    player->StopPlay();
    EXPECT_FALSE(player->Playing());
    QTest::qWait(300);
    const int stoppedAt = player->FrameNum();
    QTest::qWait(600);
    EXPECT_EQ(player->FrameNum(), stoppedAt);
    EXPECT_FALSE(player->Playing());

    // Seeks while stopped: the frame asked for is reported at once and shows on screen.
    for (const int frame : {50, 95, 5, 99}) {
        player->setFrameNum(frame);
        // Reported at once, before the emulator has moved.
        EXPECT_EQ(player->FrameNum(), frame) << "frame " << frame;
        expectShowsFrame(frame);
        EXPECT_FALSE(player->Playing());
    }
}

TEST_F(VectorBackEnd, SaysTheMovieIsLoadingOverTheStageUntilItsFirstFrameAfterAnEarlyStartOrNone)
{
    // Started ahead of any movie: nothing is loading, and the first movie then still shows.
    ASSERT_TRUE(player->prepare());
    EXPECT_TRUE(player->engineStarted());
    EXPECT_FALSE(player->loadingShown());
    if (!waitFor([this] { return player->pageReady(); }, kStartMs))
        GTEST_SKIP() << "the web engine did not start on this machine (its page never loaded)";
    EXPECT_FALSE(player->loadingShown());

    const QPoint middle(player->width() / 2, player->height() / 2);
    for (const char *movie : {"first", "second"}) {
        SCOPED_TRACE(movie);
        ASSERT_TRUE(player->LoadMovie(0, QString::fromLatin1(movie), demo::demoMovie()));
        // Over the web view, where the pupil looks, until the emulator shows the movie.
        EXPECT_TRUE(player->loadingShown());
        const QWidget *top = player->childAt(middle);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->objectName(), QStringLiteral("vectorLoading"));
        EXPECT_TRUE(top->isVisible());
        ASSERT_TRUE(waitFor([this] { return player->movieShowing(); }, kStartMs));
        EXPECT_FALSE(player->loadingShown());
        EXPECT_TRUE(waitFor([this] { return near(shownColour(), demo::demoMovieColour(0)); }, 5000)) << shownColour().name().toStdString();
    }

    // Unloading, or a movie refused, leaves nothing saying it loads.
    for (const QByteArray &next : {QByteArray(), QByteArray("not a movie at all")}) {
        ASSERT_TRUE(player->LoadMovie(0, QStringLiteral("demo"), demo::demoMovie()));
        EXPECT_TRUE(player->loadingShown());
        player->LoadMovie(0, QStringLiteral("next"), next);
        EXPECT_FALSE(player->loadingShown());
    }
}

TEST_F(VectorBackEnd, HoldsAMovieOnlyUntilTheEmulatorHasReadItWhichThenStillSeeks)
{
    const QByteArray movie = demo::demoMovie();
    for (const char *load : {"first", "again"}) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(player->LoadMovie(0, QString::fromLatin1(load), movie));
        EXPECT_GE(player->heldMovieBytes(), movie.size());
        if (!waitFor([this] { return player->movieShowing(); }, kStartMs)) {
            if (!player->pageReady())
                GTEST_SKIP() << "the web engine did not start on this machine (its page never loaded)";
            FAIL() << "the page loaded but the movie never answered";
        }
        EXPECT_EQ(player->heldMovieBytes(), 0);
        // The emulator needs nothing of the program's again to show another frame.
        player->setFrameNum(95);
        EXPECT_TRUE(waitFor([this] { return near(shownColour(), demo::demoMovieColour(95)); }, 5000)) << shownColour().name().toStdString();
    }
}

TEST_F(VectorBackEnd, StartsNothingAheadWhereNoVectorMovieCouldPlay)
{
    VectorPlayer::setAdministratorCheck([] { return true; });
    EXPECT_FALSE(player->prepare());
    VectorPlayer::setAdministratorCheck({});
    EXPECT_FALSE(player->engineStarted());
    EXPECT_FALSE(player->loadingShown());
}

TEST_F(VectorBackEnd, PlaysToItsStopActionAndEndsPlaying)
{
    LOAD_DEMO_OR_SKIP();
    player->setLoop(false);
    player->setFrameNum(90);
    player->Play();
    EXPECT_TRUE(waitFor([this] { return !player->Playing(); }, 10000)) << "frame " << player->FrameNum();
    EXPECT_EQ(player->FrameNum(), demo::kDemoMovieFrames - 1);
    EXPECT_TRUE(waitFor([this] { return near(shownColour(), demo::demoMovieColour(99)); }, 5000));
}

TEST_F(VectorBackEnd, AMovieWithoutAStopEndsOnItsLastFrameUnlessItLoops)
{
    // Courseware that never stops itself would play round for ever: without Loop the player
    // ends it on its last frame; with Loop it goes round.
    korvana::swf::MovieWriter endless(8, QSize(200, 150), 30);
    endless.backgroundColour(0x4080C0);
    for (int i = 0; i < 40; ++i)
        endless.showFrame();
    ASSERT_TRUE(player->LoadMovie(0, QStringLiteral("endless"), endless.bytes()));
    if (!waitFor([this] { return player->movieShowing(); }, kStartMs)) {
        if (!player->pageReady())
            GTEST_SKIP() << "the web engine did not start on this machine (its page never loaded)";
        FAIL() << "the page loaded but the movie never answered";
    }
    EXPECT_EQ(player->TotalFrames(), 40);
    player->setLoop(false);
    player->Play();
    EXPECT_TRUE(waitFor([this] { return !player->Playing(); }, 10000)) << "frame " << player->FrameNum();
    EXPECT_EQ(player->FrameNum(), 39);

    player->setLoop(true);
    player->setFrameNum(30);
    player->Play();
    EXPECT_TRUE(waitFor([this] { return player->FrameNum() < 30; }, 10000)) << "frame " << player->FrameNum();
    EXPECT_TRUE(player->Playing());
    player->StopPlay();
}

TEST_F(VectorBackEnd, MoviesTheEmulatorCannotPlayShowNothing)
{
    // Refused before the engine: not a movie, no stage, no frames, LZMA.
    for (const QByteArray &bytes : {QByteArray("not a movie at all"), QByteArray("FWS\x08\x10\0\0\0", 8),
                                    QByteArray("ZWS\x0d\x10\0\0\0", 8) + QByteArray(30, '\0')})
        EXPECT_FALSE(player->LoadMovie(0, QStringLiteral("bad"), bytes));
    EXPECT_FALSE(player->engineStarted());
    EXPECT_EQ(player->TotalFrames(), -1);

    // Movies whose headers read over content the emulator makes nothing of: the player's
    // colour or their blank (white) stage shows and nothing of the emulator's own (no panel,
    // no splash, no play button); commands are taken and the player goes on to the next movie.
    QByteArray noise = demo::demoMovie();
    for (qsizetype i = 30; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) & 0xFF);
    korvana::swf::MovieWriter script3(10, QSize(400, 300), 20);
    script3.tag(korvana::swf::FileAttributes, QByteArray("\x08\0\0\0", 4)); // ActionScript 3
    for (int i = 0; i < 10; ++i)
        script3.showFrame();
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {{"noise after the header", noise}, {"ActionScript 3", script3.bytes()}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(player->LoadMovie(0, QString::fromLatin1(r.name), r.bytes));
        player->Play();
        if (!waitFor([this] { return player->pageReady(); }, kStartMs))
            GTEST_SKIP() << "the web engine did not start on this machine (its page never loaded)";
        QTest::qWait(2000);
        // The player's own colour while the emulator holds it back, the blank stage once shown.
        const QColor shown = shownColour();
        EXPECT_TRUE(near(shown, Qt::white) || near(shown, player->backgroundColor())) << shown.name().toStdString();
        player->setFrameNum(3);
        player->StopPlay();
        EXPECT_GE(player->FrameNum(), 0);
    }

    ASSERT_TRUE(player->LoadMovie(0, QStringLiteral("demo"), demo::demoMovie()));
    EXPECT_TRUE(waitFor([this] { return player->movieShowing(); }, 20000));
    EXPECT_TRUE(waitFor([this] { return near(shownColour(), demo::demoMovieColour(0)); }, 5000));
}

TEST_F(VectorBackEnd, AnUntrustedMovieReachesNothingRunsNoScriptAndStaysUnderTheWrappersControl)
{
    korvana::test::LoopbackServer server(korvana::test::LoopbackServer::Mode::Answer, 180000);
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(player->LoadMovie(0, QStringLiteral("untrusted"), demo::untrustedMovie(server.url())));
    if (!waitFor([this] { return player->movieShowing(); }, kStartMs)) {
        if (!player->pageReady())
            GTEST_SKIP() << "the web engine did not start on this machine (its page never loaded)";
        FAIL() << "the page loaded but the movie never answered";
    }
    const QUrl page = player->pageAddress();
    EXPECT_EQ(page, QUrl(QStringLiteral("korvana-movie://player/player.html")));
    // The movie's first frame made every attempt; the movie plays on for a while so that
    // anything on its way arrives.
    player->Play();
    EXPECT_TRUE(waitFor([this] { return player->FrameNum() >= 30; }, 10000)) << "frame " << player->FrameNum();
    QTest::qWait(1500);
    EXPECT_EQ(server.connections(), 0) << server.requests().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(player->pageAddress(), page);

    // The courseware's script never ran in the page.
    std::optional<QJsonValue> ran;
    player->evaluate(QStringLiteral("window.%1 === true").arg(QString::fromLatin1(demo::kUntrustedMarker)),
                     [&ran](const QJsonValue &v) { ran = v; });
    ASSERT_TRUE(waitFor([&] { return ran.has_value(); }, 5000));
    EXPECT_TRUE(ran->isBool());
    EXPECT_FALSE(ran->toBool());

    // The same movie still answers through the wrapper: its frame is reported and set, and
    // the stage shows the frame asked for (nothing else covers it).
    player->StopPlay();
    for (const int frame : {50, 5}) {
        player->setFrameNum(frame);
        expectShowsFrame(frame);
    }
    EXPECT_EQ(server.connections(), 0) << server.requests().join(QStringLiteral(", ")).toStdString();
}

TEST_F(VectorBackEnd, PlaysAMovieCompressedWithLzma)
{
    // Flash 11 and later write their movies compressed with LZMA ("ZWS").
    const QByteArray lzma = demo::demoMovie(0, {}, true);
    ASSERT_TRUE(lzma.startsWith("ZWS"));
    ASSERT_TRUE(player->LoadMovie(0, QStringLiteral("lzma"), lzma));
    if (!waitFor([this] { return player->movieShowing(); }, kStartMs)) {
        if (!player->pageReady())
            GTEST_SKIP() << "the web engine did not start on this machine (its page never loaded)";
        FAIL() << "the page loaded but the movie never answered";
    }
    EXPECT_EQ(player->TotalFrames(), demo::kDemoMovieFrames);
    for (const int frame : {60, 15}) {
        player->setFrameNum(frame);
        expectShowsFrame(frame);
    }
    player->Play();
    EXPECT_TRUE(waitFor([this] { return player->FrameNum() >= 25; }, 10000)) << "frame " << player->FrameNum();
}

TEST_F(VectorBackEnd, AHostThatDiesMidMovieLeavesNoMovieAndTheNextMovieStartsAFreshOne)
{
    LOAD_DEMO_OR_SKIP();
    player->Play();
    ASSERT_TRUE(waitFor([this] { return player->FrameNum() >= 5; }, 10000)) << "frame " << player->FrameNum();
    QSignalSpy lost(player, &VectorPlayer::hostLost);
    const qint64 first = player->hostProcessId();
    ASSERT_GT(first, 0);
    ::kill(static_cast<pid_t>(first), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return lost.count() > 0; }, 5000));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(player->engineStarted());
    EXPECT_EQ(player->TotalFrames(), -1);
    EXPECT_EQ(player->FrameNum(), -1);
    EXPECT_EQ(player->Movie(), QString());
    EXPECT_FALSE(player->Playing());
    EXPECT_FALSE(player->loadingShown());
    // Commands with no movie are taken and change nothing.
    player->Play();
    player->setFrameNum(40);
    player->StopPlay();
    EXPECT_EQ(player->FrameNum(), -1);

    ASSERT_TRUE(player->LoadMovie(0, QStringLiteral("again"), demo::demoMovie()));
    EXPECT_NE(player->hostProcessId(), first);
    ASSERT_TRUE(waitFor([this] { return player->movieShowing(); }, kStartMs));
    player->setFrameNum(50);
    EXPECT_TRUE(waitFor([this] { return near(shownColour(), demo::demoMovieColour(50)); }, 5000)) << shownColour().name().toStdString();
}

TEST_F(VectorBackEnd, TheHostAndEveryProcessOfItsEngineEndWithThePlayerAndTheProgramNeverLoadsTheEngine)
{
    LOAD_DEMO_OR_SKIP();
    player->Play();
    ASSERT_TRUE(waitFor([this] { return player->FrameNum() >= 5; }, 10000));
    const QList<korvana::test::ProcessId> engine = korvana::test::processFamily(player->hostProcessId());
    // The host and the engine's own processes (at least its zygote and the page's renderer).
    EXPECT_GE(engine.size(), 3);
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("WebEngine")) << "the program mapped Qt WebEngine";

    QElapsedTimer clock;
    clock.start();
    delete player;
    player = nullptr;
    const auto anyAlive = [&] {
        return std::any_of(engine.begin(), engine.end(), [](const korvana::test::ProcessId &p) { return korvana::test::processAlive(p); });
    };
    // The host's grace, its terminate and kill a second apart, and the kernel's reaping.
    EXPECT_TRUE(waitFor([&] { return !anyAlive(); }, VectorPlayer::kHostGraceMs + 2000));
    std::printf("the engine's %lld processes ended %lld ms after the player went\n", static_cast<long long>(engine.size()),
                static_cast<long long>(clock.elapsed()));
}

} // namespace

TEST(VectorAnimationWindow, StartsTheVectorEngineAsItOpensWithAnimationsAndNotWithout)
{
    const struct
    {
        const char *name;
        bool withAnimation;
    } rows[] = {{"an empty folder", false}, {"an animation", true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        TestFolder work;
        QDir(work.path()).mkpath(QStringLiteral("donghua"));
        if (r.withAnimation) {
            QFile sealed(work.file(QStringLiteral("donghua/colours")));
            ASSERT_TRUE(sealed.open(QIODevice::WriteOnly));
            sealed.write(mdlDesA::CipherProtectedBytes(demo::demoMovie(), mdlDesA::AnimationKeyHex(), 1, mdlDesA::kAnimationSizeFactor));
        }
        korvana::setProgramFolder(work.path());
        QPointer<frmDongHua> window = new frmDongHua;
        window->show();
        const WId shownAs = window->winId();
        QTest::qWait(100);
        const auto *animation = qobject_cast<korvana::extras::AnimationPlayer *>(window->Flash);
        ASSERT_NE(animation, nullptr);
        const VectorPlayer *vector = animation->vector();
        EXPECT_EQ(vector != nullptr && vector->engineStarted(), r.withAnimation);
        QList<korvana::test::ProcessId> engine;
        if (vector) {
            EXPECT_FALSE(vector->loadingShown()) << "nothing is loading before 播放";
            // The engine's processes come up while the page loads.
            EXPECT_TRUE(QTest::qWaitFor([&] { return vector->pageReady() || !vector->engineStarted(); }, kStartMs));
            engine = korvana::test::processFamily(vector->hostProcessId());
            EXPECT_GE(engine.size(), 3);
            // The host's window joins a window already on screen: the window stays the one
            // the window manager placed, not a new native window put anywhere.
            EXPECT_EQ(window->winId(), shownAs);
        }
        window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
        // Closing the window ends the host and every process of its engine.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return std::none_of(engine.begin(), engine.end(), [](const auto &p) { return korvana::test::processAlive(p); }); },
            VectorPlayer::kHostGraceMs + 2000));
        korvana::setProgramFolder({});
    }
}

TEST(VectorAnimationWindow, GoesOnWhenTheVectorHostDiesAndPlaysTheMovieAgainOnPlay)
{
    TestFolder work;
    QDir(work.path()).mkpath(QStringLiteral("donghua"));
    QFile sealed(work.file(QStringLiteral("donghua/colours")));
    ASSERT_TRUE(sealed.open(QIODevice::WriteOnly));
    sealed.write(mdlDesA::CipherProtectedBytes(demo::demoMovie(), mdlDesA::AnimationKeyHex(), 1, mdlDesA::kAnimationSizeFactor));
    sealed.close();
    korvana::setProgramFolder(work.path());
    QPointer<frmDongHua> window = new frmDongHua;
    window->resize(1024, 640);
    window->show();
    const auto *animation = qobject_cast<korvana::extras::AnimationPlayer *>(window->Flash);
    ASSERT_NE(animation, nullptr);
    const auto shown = [&] { return animation->vector() && animation->vector()->movieShowing(); };

    window->cmdBoFang_Click();
    ASSERT_TRUE(QTest::qWaitFor(shown, kStartMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Flash->FrameNum() >= 5; }, 10000));
    ::kill(static_cast<pid_t>(animation->vector()->hostProcessId()), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animation->vector()->engineStarted(); }, 5000));
    EXPECT_EQ(window->Flash->TotalFrames(), -1);
    EXPECT_FALSE(window->Flash->Playing());
    QTest::qWait(300);
    EXPECT_FALSE(window->tmrJingDu.isActive()) << "the progress follows a movie that is gone";

    // The same choice again: the movie is loaded again, in a fresh host, and plays.
    window->cmdBoFang_Click();
    EXPECT_TRUE(animation->vector()->engineStarted());
    ASSERT_TRUE(QTest::qWaitFor(shown, kStartMs));
    EXPECT_EQ(window->Flash->TotalFrames(), demo::kDemoMovieFrames);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Flash->FrameNum() >= 5; }, 10000)) << "frame " << window->Flash->FrameNum();
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    korvana::setProgramFolder({});
}
