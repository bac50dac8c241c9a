// The video back end on videos made by ffmpeg at test time: exact frame counts, seeks that
// land on the frame asked, playback on the clock, and the sound on SDL's disk device.

#include "AudioTestSupport.h"
#include "LoopbackServer.h"
#include "TestVideos.h"

#include "audio/AudioLibrary.h"
#include "extras/AnimationPlayer.h"
#include "extras/MoviePlayer.h"
#include "extras/VideoDecoder.h"
#include "extras/VideoPlayer.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace korvana::test;
using korvana::extras::MovieKind;
using korvana::extras::VideoDecoder;
using korvana::extras::VideoPlayer;

namespace {

struct Videos
{
    QTemporaryDir dir;
    QByteArray flv = makeVideo(dir, flvRecipe(100));
    QByteArray mp4 = makeVideo(dir, mp4Recipe(100));
    QByteArray swf = makeVideo(dir, swfRecipe(100));
};

const Videos &videos()
{
    static const Videos v;
    return v;
}

QByteArray videoFor(const char *name)
{
    const QByteArray n(name);
    return n == "flv" ? videos().flv : n == "swf" ? videos().swf : videos().mp4;
}

// A SWF header with a frame rectangle and no tags but the end: a vector movie with nothing
// FFmpeg can decode.
QByteArray vectorSwf(const char *signature)
{
    QByteArray swf(signature);
    swf += char(8);
    const QByteArray body = QByteArray::fromHex("500004B0000007D0000019000100") + QByteArray(2, '\0');
    const auto length = static_cast<quint32>(8 + body.size());
    for (int i = 0; i < 4; ++i)
        swf += static_cast<char>((length >> (8 * i)) & 0xff);
    return swf + body;
}

class DecoderTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DecoderTest, ExactFrameCountAndFrameExactSeeks)
{
    VideoDecoder d(videoFor(GetParam()), VideoDecoder::Track::Picture);
    ASSERT_TRUE(d.isOpen());
    EXPECT_EQ(d.frameCount(), 100);
    EXPECT_EQ(d.frameSize(), QSize(160, 120));
    EXPECT_NEAR(d.frameSeconds(57) - d.frameSeconds(0), 57 / 25.0, 0.002);

    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(d.nextFrame());
        EXPECT_EQ(d.currentFrame(), n);
        EXPECT_EQ(frameShownIn(d.currentImage(d.frameSize())), n);
    }
    // Between key frames (every 40th), backwards, the first and the last frame.
    for (int n : {57, 41, 3, 0, 99, 57}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(d.seekToFrame(n));
        EXPECT_EQ(d.currentFrame(), n);
        EXPECT_EQ(frameShownIn(d.currentImage(d.frameSize())), n);
    }
    ASSERT_TRUE(d.seekToFrame(99));
    EXPECT_FALSE(d.nextFrame());

    // Converted to fit a box, the aspect kept.
    ASSERT_TRUE(d.seekToFrame(10));
    const QImage fitted = d.currentImage(QSize(400, 400));
    EXPECT_EQ(fitted.size(), QSize(400, 300));
    EXPECT_EQ(frameShownIn(fitted), 10);
}

INSTANTIATE_TEST_SUITE_P(Videos, DecoderTest, ::testing::Values("flv", "mp4", "swf"));

TEST(SoundTrack, SamplesStartExactlyWhereTheSeekAsked)
{
    VideoDecoder whole(videos().mp4, VideoDecoder::Track::Sound);
    ASSERT_TRUE(whole.isOpen());
    EXPECT_EQ(whole.sampleRate(), 44100);
    EXPECT_EQ(whole.channels(), 1);
    std::vector<std::int16_t> all;
    while (whole.nextSamples(all)) {
    }
    EXPECT_NEAR(static_cast<double>(all.size()) / 44100, 4.0, 0.05);

    VideoDecoder sought(videos().mp4, VideoDecoder::Track::Sound);
    ASSERT_TRUE(sought.seekSeconds(2.0));
    std::vector<std::int16_t> after;
    while (after.size() < 8192 && sought.nextSamples(after)) {
    }
    // The first block after a seek lacks the overlap of the block before it; from the
    // third block on the decode equals the continuous one, sample for sample.
    const std::size_t from = 88200; // 2 s at 44.1 kHz
    ASSERT_GE(after.size(), 8192u);
    int same = 0;
    for (std::size_t i = 4096; i < 8192; ++i)
        same += std::abs(all[from + i] - after[i]) <= 1;
    EXPECT_EQ(same, 4096);
}

TEST(Probe, VideosVectorMoviesAndEverythingElse)
{
    QByteArray truncated = videos().flv.left(videos().flv.size() * 2 / 5);
    struct Row
    {
        const char *name;
        QByteArray bytes;
        MovieKind kind;
    } rows[] = {
        {"FLV", videos().flv, MovieKind::Video},
        {"MP4", videos().mp4, MovieKind::Video},
        {"SWF carrying a video", videos().swf, MovieKind::Video},
        {"truncated FLV", truncated, MovieKind::Video},
        {"SWF without video", vectorSwf("FWS"), MovieKind::VectorFlash},
        {"LZMA SWF", vectorSwf("ZWS"), MovieKind::VectorFlash},
        {"random bytes", QByteArray(4096, '\x5a'), MovieKind::Nothing},
        {"empty", QByteArray(), MovieKind::Nothing},
        {"FLV header only", videos().flv.left(13), MovieKind::Nothing},
        {"HLS playlist", "#EXTM3U\n#EXTINF:10,\nhttp://127.0.0.1:9/a.ts\n", MovieKind::Nothing},
        {"MPEG transport stream", QByteArray("\x47\x40\x00\x10", 4) + QByteArray(184, '\xff'), MovieKind::Nothing},
    };
    for (const Row &r : rows)
        EXPECT_EQ(korvana::extras::probeMovie(r.bytes), r.kind) << r.name;
}

// A playlist whose segment (or variant) lives on `server`.
QByteArray playlist(const korvana::test::LoopbackServer &server)
{
    return "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + server.url(QStringLiteral("/segment.ts")).toLatin1()
           + "\n#EXT-X-ENDLIST\n";
}

// Playlists and streams that name a server, handed to the player as a courseware file:
// none reaches the server, and the load is refused at once. Each server gets its own
// rows, so a client that waits for a silent server would show as a slow load.
TEST(UntrustedVideo, AddressesInsideAFileReachNoServerAndAreRefusedAtOnce)
{
    using korvana::test::LoopbackServer;
    for (const LoopbackServer::Mode mode : {LoopbackServer::Mode::Answer, LoopbackServer::Mode::Silent}) {
        LoopbackServer server(mode, 20000);
        ASSERT_TRUE(server.listening());
        const QByteArray list = playlist(server);
        struct Row
        {
            const char *name;
            QByteArray bytes;
        } rows[] = {
            {"HLS playlist", list},
            {"playlist behind an FLV header", videos().flv.left(13) + QByteArray(4, '\0') + list},
            {"playlist behind an MP4 box", QByteArray("\0\0\0\x08ftyp", 8) + list},
            {"concat list", "ffconcat version 1.0\nfile '" + server.url(QStringLiteral("/a.flv")).toLatin1() + "'\n"},
            {"SDP description", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=video "
                                    + QByteArray::number(server.port()) + " RTP/AVP 96\n"},
        };
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(r.name) + (mode == LoopbackServer::Mode::Silent ? ", silent server" : ""));
            korvana::extras::AnimationPlayer player;
            QElapsedTimer clock;
            clock.start();
            EXPECT_FALSE(player.LoadMovie(0, QString::fromLatin1(r.name), r.bytes));
            EXPECT_LT(clock.elapsed(), 1000);
            EXPECT_EQ(player.TotalFrames(), -1);
        }
        // Anything sent on the way would have arrived by now.
        QTest::qWait(300);
        EXPECT_EQ(server.connections(), 0) << server.requests().join(QLatin1Char(' ')).toStdString();
    }
}

// Hz of the tone in the device output, from the most common distance between zero
// crossings (the joins at a seek and at short gaps give a few odd distances), and the
// loudest sample.
double toneOnDevice(const DiskDevice &dev, double *peak)
{
    std::map<std::int64_t, int> halfPeriods;
    std::int64_t lastCrossing = -1;
    float previous = 0;
    *peak = 0;
    for (std::int64_t f = 0; f < dev.frames(); ++f) {
        const float s = dev.sample(f, 0);
        *peak = std::max(*peak, static_cast<double>(std::abs(s)));
        if ((s > 0) != (previous > 0)) {
            if (lastCrossing >= 0)
                ++halfPeriods[f - lastCrossing];
            lastCrossing = f;
        }
        previous = s;
    }
    const auto mode = std::max_element(halfPeriods.begin(), halfPeriods.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    return mode == halfPeriods.end() ? 0 : 44100.0 / (2.0 * static_cast<double>(mode->first));
}

TEST(VideoPlayerTest, PlaysOnTheClockSeeksWhilePlayingAndSoundsOnTheDevice)
{
    DiskDevice dev(QString(), 23);
    ASSERT_TRUE(dev.open());
    VideoPlayer player;
    player.resize(320, 240);
    player.show();
    const QByteArray flv = makeVideo(videos().dir, flvRecipe(75));
    ASSERT_TRUE(player.LoadMovie(0, QStringLiteral("clip"), flv));
    EXPECT_EQ(player.Movie(), QStringLiteral("clip"));
    EXPECT_EQ(player.TotalFrames(), 75);
    EXPECT_NE(player.soundChannel(), 0u);
    ASSERT_TRUE(waitFor([&] { return frameShownIn(player.shownImage()) == 0; }, 5000));
    EXPECT_EQ(player.shownImage().size(), QSize(320, 240));
    EXPECT_FALSE(player.Playing());

    // Loop is off for courseware: it stops by itself at the last frame.
    player.setLoop(false);
    player.Play();
    EXPECT_TRUE(player.Playing());
    ASSERT_TRUE(waitFor([&] { return player.FrameNum() >= 10; }, 5000));
    player.setFrameNum(57);
    EXPECT_EQ(player.FrameNum(), 57);
    ASSERT_TRUE(waitFor([&] { return frameShownIn(player.shownImage()) >= 57; }, 5000));
    EXPECT_TRUE(player.Playing());
    ASSERT_TRUE(waitFor([&] { return !player.Playing(); }, 5000));
    EXPECT_EQ(player.FrameNum(), 74);
    EXPECT_EQ(frameShownIn(player.shownImage()), 74);
    waitFor([] { return false; }, 300);
    dev.close();
    double peak = 0;
    EXPECT_NEAR(toneOnDevice(dev, &peak), 440, 440 * 0.03);
    EXPECT_GT(peak, 0.03);
}

TEST(VideoPlayerTest, StoppedPlayerHoldsItsFrameAndShowsTheFrameSet)
{
    VideoPlayer player;
    player.resize(160, 120);
    player.show();
    ASSERT_TRUE(player.LoadMovie(0, QStringLiteral("clip"), videos().mp4));
    player.Play();
    ASSERT_TRUE(waitFor([&] { return player.FrameNum() >= 3; }, 5000));
    player.StopPlay();
    EXPECT_FALSE(player.Playing());
    const int held = player.FrameNum();
    waitFor([] { return false; }, 300);
    EXPECT_LE(player.FrameNum() - held, 1); // a frame already due may still show
    const int after = player.FrameNum();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(player.FrameNum(), after);

    player.setFrameNum(20);
    ASSERT_TRUE(waitFor([&] { return frameShownIn(player.shownImage()) == 20; }, 5000));
    EXPECT_FALSE(player.Playing());
    // A new size converts the shown frame again.
    player.resize(80, 80);
    ASSERT_TRUE(waitFor([&] { return player.shownImage().size() == QSize(80, 60); }, 5000));
    EXPECT_EQ(frameShownIn(player.shownImage()), 20);

    // With Loop on, the end starts it over.
    player.setLoop(true);
    player.setFrameNum(97);
    player.Play();
    ASSERT_TRUE(waitFor([&] { return player.FrameNum() < 10 && player.FrameNum() >= 0; }, 5000));
    EXPECT_TRUE(player.Playing());
    player.StopPlay();

    // Unloading and bytes that are no video leave nothing loaded.
    EXPECT_TRUE(player.LoadMovie(0, QString(), QByteArray()));
    EXPECT_EQ(player.TotalFrames(), -1);
    EXPECT_EQ(player.FrameNum(), -1);
    EXPECT_FALSE(player.LoadMovie(0, QStringLiteral("junk"), QByteArray(1000, '\1')));
    EXPECT_TRUE(player.Movie().isEmpty());
    EXPECT_TRUE(player.shownImage().isNull());
    player.Play();
    EXPECT_FALSE(player.Playing());
}

// Seconds of device frames [from, to) in which the tone sounds, in 10 ms windows.
double soundingSeconds(const DiskDevice &dev, std::int64_t from, std::int64_t to)
{
    constexpr std::int64_t window = 441;
    int sounding = 0;
    for (; from + window <= std::min(to, dev.frames()); from += window) {
        float peak = 0;
        for (std::int64_t f = from; f < from + window; ++f)
            peak = std::max(peak, std::abs(dev.sample(f, 0)));
        sounding += peak > 0.01f;
    }
    return sounding * 0.01;
}

TEST(VideoPlayerTest, PlayAfterTheEndStartsOverWithItsSound)
{
    DiskDevice dev(QString(), 23);
    ASSERT_TRUE(dev.open());
    VideoPlayer player;
    player.resize(160, 120);
    player.show();
    ASSERT_TRUE(player.LoadMovie(0, QStringLiteral("clip"), makeVideo(videos().dir, flvRecipe(25))));
    player.setLoop(false);
    std::int64_t runStart[3] = {};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        runStart[run - 1] = bass::diag::FramesMixed();
        player.Play();
        ASSERT_TRUE(waitFor([&] { const int f = frameShownIn(player.shownImage()); return f >= 0 && f < 10; }, 5000))
            << "it plays from the first frames";
        ASSERT_TRUE(waitFor([&] { return !player.Playing(); }, 5000));
        EXPECT_EQ(player.FrameNum(), 24);
        waitFor([] { return false; }, 300);
    }
    runStart[2] = bass::diag::FramesMixed();
    dev.close();
    // The second run sounds as long as the first: the tone of the whole second again.
    const double first = soundingSeconds(dev, runStart[0], runStart[1]);
    const double second = soundingSeconds(dev, runStart[1], runStart[2]);
    EXPECT_GT(first, 0.5);
    EXPECT_NEAR(second, first, 0.1);
}

TEST(VideoPlayerTest, TruncatedVideoPlaysWhatIsThereAndStops)
{
    VideoPlayer player;
    player.resize(160, 120);
    const QByteArray cut = videos().flv.left(videos().flv.size() / 5);
    ASSERT_TRUE(player.LoadMovie(0, QStringLiteral("cut"), cut));
    const int frames = player.TotalFrames();
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 100);
    player.setFrameNum(frames - 2);
    player.Play();
    ASSERT_TRUE(waitFor([&] { return !player.Playing(); }, 5000));
    EXPECT_GE(player.FrameNum(), frames - 2);
}

} // namespace
