// The audio engine on SDL's disk device: what reaches the device is compared with a
// decode of the same file that does not go through the engine.

#include "AudioTestSupport.h"
#include "ScopedEnv.h"
#include "TestFolder.h"

#include "audio/AudioLibrary.h"
#include "audio/EffectPlayer.h"
#include "audio/StretchPlayer.h"
#include "audio/modBass.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <samplerate.h>

#include <cmath>
#include <cstdlib>

using namespace korvana::test;

namespace {

// One step of 16-bit PCM expressed as a float sample.
constexpr float kLsb = 1.0f / 32768.0f;
const char *kText = "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore, "
                    "and the shells she sells are surely sea shells.";

// Speech, MP3 encoding and reference decodes are made once per process and shared by every test.
struct Media
{
    QTemporaryDir dir;
    QByteArray mono22;   // VBR MP3, 22050 Hz mono
    Pcm mono22Pcm;
    QByteArray stereo44; // VBR MP3, 44100 Hz stereo
    Pcm stereo44Pcm;
    // The WAV source is kept so that FormatTest can convert the same speech into other file types.
    QString stereoWav;   // the 44100 Hz stereo source as WAV
};

Media &media()
{
    // This function-local static is built by the lambda on the first call. Its temporary folder
    // lives until the process ends, so the files in it stay available.
    static Media m = [] {
        Media x;
        const QString mono = speechWav(x.dir, QStringLiteral("mono22"), QString::fromLatin1(kText), 22050, 1);
        x.mono22 = vbrMp3(x.dir, mono);
        // The reference PCM is decoded outside the engine. Device output is compared against it.
        x.mono22Pcm = decodeMp3(x.mono22);
        x.stereoWav = speechWav(x.dir, QStringLiteral("stereo44"), QString::fromLatin1(kText), 44100, 2);
        x.stereo44 = vbrMp3(x.dir, x.stereoWav);
        x.stereo44Pcm = decodeMp3(x.stereo44);
        return x;
    }();
    return m;
}

float refSample(const Pcm &ref, std::int64_t frame, int channel)
{
    // For a mono reference, both channels read channel 0. This matches the engine sending mono to
    // both sides.
    const int c = ref.channels == 1 ? 0 : channel;
    // Samples are interleaved, so the index is frame * channels + channel. The value is scaled to
    // float by kLsb.
    return static_cast<float>(ref.samples[static_cast<std::size_t>(frame * ref.channels + c)]) * kLsb;
}

// The peak of |sample| over [from, from + count) of the first channel, in LSB.
int peak(const Pcm &ref, std::int64_t from, std::int64_t count)
{
    int p = 0;
    // The loop stops at the reference's end, so a window that runs past it is cut short. Only the
    // first channel is read.
    for (std::int64_t f = from; f < from + count && f < ref.frames(); ++f)
        p = std::max(p, std::abs(static_cast<int>(ref.samples[static_cast<std::size_t>(f * ref.channels)])));
    return p;
}

// What the device must receive for source frames [start, end) at `ratio` = device rate /
// frequency: the frames themselves at 1, otherwise libsamplerate's sinc output from a
// fresh state; mono goes to both sides.
std::vector<float> expectedOutput(const Pcm &ref, std::int64_t start, std::int64_t end, double ratio)
{
    std::vector<float> src;
    for (std::int64_t f = start; f < end; ++f)
        for (int c = 0; c < ref.channels; ++c)
            src.push_back(refSample(ref, f, c));
    std::vector<float> out;
    // At ratio 1 the frames are copied unchanged, so the device must get these exact samples.
    if (ratio == 1.0) {
        out = src;
    } else {
        // src_simple runs once on a fresh converter. With end_of_input set it also flushes its
        // tail, which matches a stretch that starts and ends the engine's resampler.
        SRC_DATA d{};
        d.data_in = src.data();
        d.input_frames = end - start;
        // The buffer allows input frames times the ratio plus 64 frames of room. For example,
        // Mono22050 takes frames 22050..49613, which is 27563 frames; at ratio 2 that leaves room
        // for 55190.
        out.resize(static_cast<std::size_t>(static_cast<double>(end - start) * ratio + 64) * ref.channels);
        d.data_out = out.data();
        d.output_frames = static_cast<long>(out.size()) / ref.channels;
        d.src_ratio = ratio;
        d.end_of_input = 1;
        EXPECT_EQ(src_simple(&d, SRC_SINC_FASTEST, ref.channels), 0);
        // The output is cut down to the frames the converter actually produced.
        out.resize(static_cast<std::size_t>(d.output_frames_gen * ref.channels));
    }
    // Mono output is written twice per frame, as left and right.
    if (ref.channels == 1) {
        std::vector<float> stereo;
        for (float v : out) {
            stereo.push_back(v);
            stereo.push_back(v);
        }
        return stereo;
    }
    return out;
}

bass::diag::Trace unitTrace()
{
    bass::diag::Trace t;
    // Gets the trace of the loaded unit stream: the mixer frames where it first reached the device
    // and where it ended. firstDeviceFrame is -1 when nothing reached the device.
    EXPECT_TRUE(bass::diag::ChannelTrace(modBass::state().hDanYuanYinPin, &t));
    return t;
}

// Lets the device run on for a few buffers so that a leak after the end would show.
void runOn(std::int64_t pastFrame)
{
    // The device runs 8192 frames (about 0.19 s at 44100 Hz) past the given frame. The wait's
    // result is ignored; this is only a pause.
    waitFor([&] { return bass::diag::FramesMixed() > pastFrame + 8192; });
}

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine state is reset before open. `dev` is a member, so its constructor has already
        // set SDL's variables by the time AudioInit runs.
        modBass::resetState();
        ASSERT_TRUE(dev.open());
    }
    // Members are destroyed in reverse order, so the device frees the engine before the folder
    // goes.
    TestFolder folder;
    DiskDevice dev;
};

struct StretchCase
{
    const char *name;
    bool stereo;
    float start, end;
};

class StretchTest : public EngineTest, public ::testing::WithParamInterface<StretchCase>
{
};

TEST_P(StretchTest, DeviceGetsExactlyTheStretch)
{
    const StretchCase c = GetParam();
    const QByteArray &mp3 = c.stereo ? media().stereo44 : media().mono22;
    const Pcm &ref = c.stereo ? media().stereo44Pcm : media().mono22Pcm;
    ASSERT_GT(ref.frames(), 0);
    // Rounding up makes the stretch's first frame the first one at or after its time. For example,
    // 1.2345 s at 44100 Hz is 54441.45, which gives frame 54442; 2.0001 s gives 88205.
    const auto start = static_cast<std::int64_t>(std::ceil(static_cast<double>(c.start) * ref.rate));
    const auto end = static_cast<std::int64_t>(std::ceil(static_cast<double>(c.end) * ref.rate));
    // The stretch begins and ends inside speech, so a sample too many or too few shows.
    ASSERT_GT(peak(ref, start - 64, 64), 300);
    ASSERT_GT(peak(ref, end, 64), 300);

    // The second argument is the speed percent. At 100 the frequency equals the file's rate.
    modBass::LoadPageAudio(mp3, 100);
    ASSERT_NE(modBass::state().hDanYuanYinPin, 0u);
    EXPECT_EQ(modBass::state().JiZhunPinLv, ref.rate);
    // The length is the reference's frame count divided by its rate, which ties the engine's
    // decode to the independent one frame for frame.
    EXPECT_FLOAT_EQ(modBass::UnitLength(), static_cast<float>(static_cast<double>(ref.frames()) / ref.rate));

    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    player.play(c.start, c.end);
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(modBass::UnitIsActive(), 0);
    // Stopped on the stretch's end frame: the first frame at or after its end time.
    EXPECT_FLOAT_EQ(modBass::UnitPosition(), static_cast<float>(static_cast<double>(end) / ref.rate));
    const bass::diag::Trace t = unitTrace();
    runOn(t.endDeviceFrame);
    dev.close();

    // The device runs at 44100 Hz. The 22050 Hz file is therefore resampled at ratio 2, and the
    // 44100 Hz file passes at ratio 1.
    const std::vector<float> expected = expectedOutput(ref, start, end, 44100.0 / ref.rate);
    EXPECT_EQ(t.endDeviceFrame - t.firstDeviceFrame, static_cast<std::int64_t>(expected.size() / 2));
    // Resampled mono gets 8 LSB of slack. Stereo at ratio 1 gets 2.
    expectOnlyThis(dev, t.firstDeviceFrame, expected, (c.stereo ? 2 : 8) * kLsb);
}

INSTANTIATE_TEST_SUITE_P(Mp3, StretchTest,
                         ::testing::Values(StretchCase{"Mono22050", false, 1.0f, 2.25f},
                                           StretchCase{"Stereo44100", true, 1.5f, 2.25f},
                                           StretchCase{"Stereo44100Late", true, 3.25f, 4.0f},
                                           StretchCase{"Stereo44100OffGrid", true, 1.2345f, 2.0001f}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(EngineTest, StretchPastTheEndOfTheAudioStopsAtTheEnd)
{
    const Pcm &ref = media().stereo44Pcm;
    modBass::LoadPageAudio(media().stereo44, 100);
    const float length = modBass::UnitLength();
    const float start = 4.5f;
    ASSERT_LT(start, length);
    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    // The end lies 3 s past the audio, so only the end of the data can stop the stretch.
    player.play(start, length + 3.0f);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    EXPECT_FLOAT_EQ(modBass::UnitPosition(), length);
    const bass::diag::Trace t = unitTrace();
    runOn(t.endDeviceFrame);
    dev.close();
    // The looping stream does not start over: the end of the data is the end.
    const auto first = static_cast<std::int64_t>(std::ceil(static_cast<double>(start) * 44100.0));
    expectOnlyThis(dev, t.firstDeviceFrame, expectedOutput(ref, first, ref.frames(), 1.0), 2 * kLsb);
}

TEST_F(EngineTest, EqualStartAndEndEndsAtTheFirstCheckWithoutProgress)
{
    modBass::LoadPageAudio(media().stereo44, 100);
    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    QSignalSpy progress(&player, &modBass::StretchPlayer::progress);
    // A stretch whose start equals its end.
    player.play(1.5f, 1.5f);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    // The first check ends it without ever emitting progress.
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(unitTrace().firstDeviceFrame, -1) << "no frame of the empty stretch may reach the device";
}

TEST_F(EngineTest, ProgressAndSeekInsideTheStretch)
{
    modBass::LoadPageAudio(media().stereo44, 100);
    modBass::StretchPlayer player;
    QSignalSpy progress(&player, &modBass::StretchPlayer::progress);
    player.play(0.5f, 6.5f);
    ASSERT_TRUE(waitFor([&] { return progress.count() >= 2 || !player.isPlaying(); }));
    ASSERT_GE(progress.count(), 2);
    const double f = progress.last().at(0).toDouble();
    EXPECT_GT(f, 0.0);
    EXPECT_LT(f, 1.0);
    player.stop();
    // seekFraction maps onto the last stretch even after stop(). 0.75 of 0.5..6.5 is 0.5 + 0.75 *
    // 6, which is 5.0 s.
    player.seekFraction(0.75);
    EXPECT_FLOAT_EQ(modBass::UnitPosition(), 5.0f);
}

TEST_F(EngineTest, SeekNeverLandsBeforeTheTimeAsked)
{
    // A position read back below the stretch's start would end the stretch at once.
    for (const QByteArray *mp3 : {&media().mono22, &media().stereo44}) {
        modBass::LoadPageAudio(*mp3, 100);
        // This is one frame's duration at the file's rate. Each seek must land on a frame no
        // earlier than s and at most one frame later; 0.3333 s at 22050 Hz is frame 7349.27, so
        // the seek lands on 7350.
        const float frame = 1.0f / static_cast<float>(modBass::state().JiZhunPinLv);
        for (float s : {0.1f, 0.3333f, 1.2345f, 2.25f, 4.99999f}) {
            ASSERT_EQ(modBass::SeekUnit(s), 1);
            EXPECT_GE(modBass::UnitPosition(), s);
            EXPECT_LE(modBass::UnitPosition(), s + frame);
        }
    }
}

TEST(StretchRules, EndCheckAndProgress)
{
    struct Row
    {
        // p is the position, length the audio's length, and active the channel's state as the end
        // check sees it.
        float p, length, start, end;
        int active;
        bool goesOn;
        double progress;
    } rows[] = {
        {1.5f, 5, 1, 2, 1, true, 0.5},   // inside, playing
        {1.0f, 5, 1, 2, 1, true, 0.0},   // at the start: no progress yet
        {2.0f, 5, 1, 2, 0, false, 1.0},  // stopped exactly at the end
        {1.5f, 5, 1, 2, 0, false, 0.5},  // stopped inside
        {0.5f, 5, 1, 2, 1, false, 0.0},  // before the start (looped round)
        {5.0f, 5, 4, 9, 1, false, 0.2},  // at the end of the audio
        {1.0f, 5, 1, 1, 1, false, 0.0},  // empty stretch
    };
    // goesOn is false once p reaches the end, the channel has stopped, p lies before the start, or
    // p has reached the end of the audio. progressFraction is (p - start) / (end - start); for
    // example, 5.0 in 4..9 gives 0.2. An empty stretch gives 0.
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "p=" << r.p << " stretch " << r.start << ".." << r.end);
        EXPECT_EQ(modBass::StretchPlayer::goesOn(r.p, r.length, r.start, r.end, r.active), r.goesOn);
        EXPECT_DOUBLE_EQ(modBass::StretchPlayer::progressFraction(r.p, r.start, r.end), r.progress);
    }
}

TEST(ListenerControls, StepsLimitsAndMiddleButton)
{
    struct Row
    {
        int value;
        Qt::MouseButton button;
        int volume, speed;
    } rows[] = {
        {100, Qt::LeftButton, 95, 95},     {100, Qt::RightButton, 100, 105}, {30, Qt::LeftButton, 30, 30},
        {170, Qt::RightButton, 100, 170},  {55, Qt::MiddleButton, 100, 100}, {160, Qt::MiddleButton, 100, 100},
        {80, Qt::BackButton, 80, 80},      {33, Qt::LeftButton, 30, 30},     {168, Qt::RightButton, 100, 170},
    };
    // Left steps down 5 and right steps up 5, clamped to [min, max]. Middle gives 100, and other
    // buttons change nothing. So 33 left gives 30, 168 right gives 170, and 170 right clamps to
    // 100 under a maximum of 100.
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.value << " button " << r.button);
        EXPECT_EQ(modBass::NextListenerValue(r.value, r.button, 30, 100), r.volume);
        EXPECT_EQ(modBass::NextListenerValue(r.value, r.button, 30, 170), r.speed);
    }
}

TEST_F(EngineTest, SpeedControlSetsTheFrequencyAndPlaysFaster)
{
    modBass::LoadPageAudio(media().stereo44, 100);
    ASSERT_EQ(modBass::UnitFrequency(), 44100);
    // The frequency is the file's rate times the percent: 170 % of 44100 is 74970, 30 % is 13230
    // and 35 % is 15435. Stepping down from the floor of 30 leaves it at 30.
    EXPECT_EQ(modBass::StepSpeed(165, Qt::RightButton), 170);
    EXPECT_EQ(modBass::UnitFrequency(), 74970);
    EXPECT_EQ(modBass::StepSpeed(35, Qt::LeftButton), 30);
    EXPECT_EQ(modBass::UnitFrequency(), 13230);
    EXPECT_EQ(modBass::StepSpeed(30, Qt::LeftButton), 30);
    EXPECT_EQ(modBass::UnitFrequency(), 13230);
    EXPECT_EQ(modBass::StepSpeed(30, Qt::RightButton), 35);
    EXPECT_EQ(modBass::UnitFrequency(), 15435);

    // At 170 % one second of source takes 1/1.7 s at the device; the stretch still ends
    // where it should.
    modBass::StepSpeed(165, Qt::RightButton);
    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    player.play(1.0f, 2.0f);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    EXPECT_FLOAT_EQ(modBass::UnitPosition(), 2.0f);
    const bass::diag::Trace t = unitTrace();
    // At 170 %, 1 s of source takes 44100 * 100 / 170, about 25941 device frames, within 2.
    EXPECT_NEAR(static_cast<double>(t.endDeviceFrame - t.firstDeviceFrame), 44100.0 * 100 / 170, 2.0);

    // A page load applies the speed the control shows.
    modBass::LoadPageAudio(media().mono22, 150);
    EXPECT_EQ(modBass::state().JiZhunPinLv, 22050);
    // 150 % of the 22050 Hz file gives 33075.
    EXPECT_EQ(modBass::UnitFrequency(), 33075);
}

TEST_F(EngineTest, VolumeControlSetsTheGlobalStreamVolume)
{
    struct Row
    {
        int value;
        Qt::MouseButton button;
        int expected;
    } rows[] = {{30, Qt::LeftButton, 30}, {100, Qt::RightButton, 100}, {45, Qt::MiddleButton, 100},
                {100, Qt::LeftButton, 95}, {60, Qt::RightButton, 65}};
    for (const Row &r : rows) {
        EXPECT_EQ(modBass::StepVolume(r.value, r.button), r.expected);
        // The global stream volume is the control's percent times 100, so 30 gives 3000. Middle
        // resets to 100, and 60 right gives 65.
        EXPECT_EQ(bass::GetConfig(bass::CONFIG_GVOL_STREAM), static_cast<std::uint32_t>(r.expected * 100));
    }
}

TEST_F(EngineTest, SpeedChangeWithNothingLoadedDoesNothing)
{
    // StepSpeed still returns the stepped control value, but with no stream there is no frequency
    // to set.
    EXPECT_EQ(modBass::StepSpeed(100, Qt::RightButton), 105);
    EXPECT_EQ(modBass::state().hDanYuanYinPin, 0u);
    EXPECT_EQ(modBass::UnitFrequency(), 0);
    EXPECT_EQ(modBass::SetUnitFrequency(44100), 0);
}

TEST_F(EngineTest, LoadReleasesThePreviousStreamFirst)
{
    modBass::LoadUnitAudio(media().stereo44);
    const bass::Handle first = modBass::state().hDanYuanYinPin;
    ASSERT_NE(first, 0u);
    // The first stream is playing when the next load replaces it.
    modBass::PlayUnit();
    modBass::LoadUnitAudio(media().mono22);
    const bass::Handle second = modBass::state().hDanYuanYinPin;
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    // A length of -1 means the old handle no longer names a stream.
    EXPECT_EQ(bass::ChannelGetLength(first), -1) << "the old stream still exists";
    EXPECT_EQ(bass::ChannelIsActive(first), 0);
    // YinPinShuJu keeps the bytes of the latest load.
    EXPECT_EQ(modBass::state().YinPinShuJu, media().mono22);
}

TEST_F(EngineTest, EveryCallOnABadHandleOrValueFailsHarmlessly)
{
    // A stream is made and freed so that its handle is stale.
    const bass::Handle freed = bass::StreamCreateMemory(media().stereo44.constData(),
                                                        static_cast<std::uint64_t>(media().stereo44.size()), 0);
    ASSERT_NE(freed, 0u);
    ASSERT_TRUE(bass::StreamFree(freed));
    // Three kinds of bad handle: zero, one never issued, and one already freed.
    for (bass::Handle h : {bass::Handle{0}, bass::Handle{12345}, freed}) {
        SCOPED_TRACE(h);
        // The -7 sentinel shows that a failed get leaves its output untouched.
        float value = -7;
        EXPECT_FALSE(bass::StreamFree(h));
        EXPECT_FALSE(bass::MusicFree(h));
        EXPECT_FALSE(bass::ChannelPlay(h, false));
        EXPECT_FALSE(bass::ChannelStop(h));
        EXPECT_EQ(bass::ChannelIsActive(h), 0);
        EXPECT_EQ(bass::ChannelGetPosition(h), -1);
        EXPECT_EQ(bass::ChannelGetLength(h), -1);
        EXPECT_FALSE(bass::ChannelSetPosition(h, 0));
        EXPECT_FALSE(bass::ChannelSetEnd(h, 0));
        EXPECT_EQ(bass::ChannelSeconds2Bytes(h, 1.0), -1);
        EXPECT_EQ(bass::ChannelBytes2Seconds(h, 4), -1);
        EXPECT_FALSE(bass::ChannelGetAttribute(h, bass::ATTRIB_FREQ, &value));
        EXPECT_EQ(value, -7);
        EXPECT_FALSE(bass::ChannelSlideAttribute(h, bass::ATTRIB_FREQ, 22050, 0));
        EXPECT_EQ(modBass::SeekChannel(h, 1.0f), 0);
        EXPECT_EQ(modBass::ChannelPosition(h), 0.0f);
    }

    modBass::LoadPageAudio(media().stereo44, 100);
    const bass::Handle h = modBass::state().hDanYuanYinPin;
    const std::int64_t length = bass::ChannelGetLength(h);
    ASSERT_GT(length, 0);
    // Byte positions outside [0, length] are refused. The length itself is accepted.
    EXPECT_FALSE(bass::ChannelSetPosition(h, -4));
    EXPECT_FALSE(bass::ChannelSetPosition(h, length + 4));
    EXPECT_TRUE(bass::ChannelSetPosition(h, length));
    // NaN and negative seconds give -1. An infinite time converts to more bytes than the stream
    // holds.
    EXPECT_EQ(bass::ChannelSeconds2Bytes(h, std::nan("")), -1);
    EXPECT_EQ(bass::ChannelSeconds2Bytes(h, -0.5), -1);
    EXPECT_GT(bass::ChannelSeconds2Bytes(h, HUGE_VAL), length);
    EXPECT_EQ(modBass::SeekUnit(-1.0f), 0);
    // A frequency of 1 Hz is refused, and the frequency afterwards is still the file's 44100.
    EXPECT_EQ(modBass::SetUnitFrequency(1), 0) << "beyond what the resampler can do";
    EXPECT_EQ(modBass::SetUnitFrequency(-5), 0);
    EXPECT_FALSE(bass::ChannelSlideAttribute(h, bass::ATTRIB_FREQ, std::nanf(""), 0));
    EXPECT_EQ(modBass::UnitFrequency(), 44100);
    // Stream volumes outside 0..10000 are refused, and the global value afterwards is still 10000.
    EXPECT_EQ(modBass::SetStreamVolume(10001), 0);
    EXPECT_EQ(modBass::SetStreamVolume(-1), 0);
    EXPECT_EQ(bass::GetConfig(bass::CONFIG_GVOL_STREAM), 10000u);
    EXPECT_EQ(bass::StreamCreateMemory(nullptr, 100, 0), 0u);
    EXPECT_EQ(modBass::OpenFileStream(QString()), 0u);
    EXPECT_EQ(modBass::OpenFileStream(folder.file(QStringLiteral("missing.wav"))), 0u);
    // The fixture's device has already initialised the engine.
    EXPECT_FALSE(modBass::AudioInit()) << "a second initialisation";
}

TEST_F(EngineTest, UndecodableBytesGiveNoStreamAndStretchesEndAtOnce)
{
    // The bad inputs are plain text, random bytes, a truncated RIFF header, and the first 300
    // bytes of a real MP3.
    QByteArray text;
    for (int i = 0; i < 500; ++i)
        text += "this is not audio at all; ";
    QByteArray noise(20000, '\0');
    std::uint32_t x = 12345;
    for (char &b : noise) {
        // A linear congruential step with a fixed seed gives the same noise on every run. Each
        // byte is its top 8 bits.
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 24);
    }
    // The length 16 is given explicitly so the embedded zero bytes stay in the header.
    const QByteArray badWav = QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) + QByteArray(100, '\x7f');
    for (const QByteArray &bad : {QByteArray(), QByteArray("ID3"), text, noise, badWav, media().stereo44.left(300)}) {
        // The hex of the first 8 bytes labels each case in a failure.
        SCOPED_TRACE(bad.left(8).toHex().toStdString());
        modBass::LoadPageAudio(bad, 100);
        EXPECT_EQ(modBass::state().hDanYuanYinPin, 0u);
        EXPECT_EQ(modBass::state().JiZhunPinLv, 0);
        modBass::StretchPlayer player;
        QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
        player.play(0.5f, 1.0f);
        // Calling the timer's slot directly runs one end check without waiting. With no stream,
        // that check ends the stretch.
        player.tmrMp3Stop_Timer();
        EXPECT_EQ(ended.count(), 1);
        EXPECT_FALSE(player.isPlaying());
    }
}

// Writes a WAV effect (a quiet tone) into the program folder's xiaoguo.
QString makeEffect(const TestFolder &folder, const QString &name, double seconds)
{
    // mkpath creates xiaoguo if it is missing.
    QDir(folder.path()).mkpath(QStringLiteral("xiaoguo"));
    const QString path = QDir(folder.file(QStringLiteral("xiaoguo"))).filePath(name);
    // sox synthesises a 44100 Hz, 16-bit stereo sine at 660 Hz and a quarter of full scale, for
    // `seconds`.
    run(tool("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                      QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
                      QString::number(seconds), QStringLiteral("sine"), QStringLiteral("660"), QStringLiteral("vol"),
                      QStringLiteral("0.25")});
    return path;
}

TEST_F(EngineTest, EffectMixesOverTheUnitAudio)
{
    // By the FeedbackSounds table, the fourth right answer in a row folds to the first name of its
    // cycle.
    const QString name = modBass::FeedbackSoundName(true, 4);
    const Pcm effect = decodeWithSndfile(readAll(makeEffect(folder, name, 0.4)));
    const Pcm &ref = media().stereo44Pcm;
    modBass::LoadPageAudio(media().stereo44, 100);
    // A left click at 55 gives 50, so both the unit and the effect should come out at half
    // amplitude.
    modBass::StepVolume(55, Qt::LeftButton); // 50 %

    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    modBass::EffectPlayer effects;
    int continued = 0;
    effects.setContinuation([&] { ++continued; });
    effects.setVolumeSource([] { return 50; });
    player.play(1.0f, 2.0f);
    effects.PlayEffect(name);
    ASSERT_NE(effects.handle(), 0u);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0 && continued > 0; }));
    // The continuation runs exactly once after the effect ends.
    EXPECT_EQ(continued, 1);
    // The effect's polling timer has stopped.
    EXPECT_FALSE(effects.tmrWavOver.isActive());
    bass::diag::Trace te;
    ASSERT_TRUE(bass::diag::ChannelTrace(effects.handle(), &te));
    const bass::diag::Trace tu = unitTrace();
    runOn(std::max(te.endDeviceFrame, tu.endDeviceFrame));
    dev.close();

    EXPECT_EQ(te.endDeviceFrame - te.firstDeviceFrame, effect.frames());
    // The expected buffer covers every frame up to the later of the two ends and is zero
    // elsewhere, so checking from frame 0 also checks the silence around both sounds.
    std::vector<float> expected(static_cast<std::size_t>(2 * std::max(te.endDeviceFrame, tu.endDeviceFrame)), 0.0f);
    // The stretch 1.0..2.0 s is 44100 frames starting at source frame 44100, placed where the unit
    // first reached the device and halved.
    for (std::int64_t i = 0; i < 44100; ++i)
        for (int c = 0; c < 2; ++c)
            expected[static_cast<std::size_t>(2 * (tu.firstDeviceFrame + i) + c)] += 0.5f * refSample(ref, 44100 + i, c);
    // The effect is added on top at its own device frames, so overlapping frames hold the sum the
    // mixer should produce.
    for (std::int64_t i = 0; i < effect.frames(); ++i)
        for (int c = 0; c < 2; ++c)
            expected[static_cast<std::size_t>(2 * (te.firstDeviceFrame + i) + c)] += 0.5f * refSample(effect, i, c);
    expectOnlyThis(dev, 0, expected, 2 * kLsb);
}

TEST_F(EngineTest, MissingEffectGivesHandleZeroAndContinuesAtTheFirstTick)
{
    modBass::EffectPlayer effects;
    int continued = 0;
    effects.setContinuation([&] { ++continued; });
    effects.PlayEffect(QStringLiteral("无此文件.wav"));
    EXPECT_EQ(effects.handle(), 0u);
    // With no file the handle is 0, but the timer still runs, so the continuation comes on its
    // first tick.
    EXPECT_TRUE(effects.tmrWavOver.isActive());
    ASSERT_TRUE(waitFor([&] { return continued > 0; }, 2000));
    EXPECT_FALSE(effects.tmrWavOver.isActive());

    // Without polling the caller starts the timer itself.
    effects.PlayEffect(QStringLiteral("无此文件.wav"), false);
    EXPECT_FALSE(effects.tmrWavOver.isActive());
}

TEST(FeedbackSounds, CountsFoldIntoTheirCycles)
{
    struct Row
    {
        bool right;
        int count;
        const char16_t *name;
    } rows[] = {
        {true, 1, u"连续答对1.wav"},  {true, 3, u"连续答对3.wav"},  {true, 4, u"连续答对1.wav"},
        {true, 8, u"连续答对2.wav"},  {true, 0, u"连续答对1.wav"},  {false, 1, u"连续答错1.wav"},
        {false, 2, u"连续答错2.wav"}, {false, 3, u"连续答错1.wav"}, {false, 10, u"连续答错2.wav"},
    };
    // Right-answer names repeat every three counts (4 gives 1, 8 gives 2), and wrong-answer names
    // every two (3 gives 1, 10 gives 2). A count of 0 gives the first name.
    for (const Row &r : rows)
        EXPECT_EQ(modBass::FeedbackSoundName(r.right, r.count), QString::fromUtf16(r.name)) << r.count;
}

struct FormatCase
{
    const char *ext;
    int tolerance; // LSB
};

class FormatTest : public EngineTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(FormatTest, LengthAndStretchMatchAnIndependentDecode)
{
    const QByteArray bytes = soxConvert(media().dir, media().stereoWav, QString::fromLatin1(GetParam().ext));
    const Pcm ref = decodeWithSndfile(bytes);
    ASSERT_GT(ref.frames(), 0);
    modBass::LoadPageAudio(bytes, 100);
    ASSERT_NE(modBass::state().hDanYuanYinPin, 0u);
    EXPECT_FLOAT_EQ(modBass::UnitLength(), static_cast<float>(static_cast<double>(ref.frames()) / ref.rate));
    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    player.play(2.0f, 2.5f);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    const bass::diag::Trace t = unitTrace();
    runOn(t.endDeviceFrame);
    dev.close();
    // 2.0 s and 2.5 s at 44100 Hz are frames 88200 and 110250. WAV and FLAC must match
    // libsndfile's decode exactly, and Ogg within 2 LSB.
    expectOnlyThis(dev, t.firstDeviceFrame, expectedOutput(ref, 88200, 110250, 1.0), static_cast<float>(GetParam().tolerance) * kLsb);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         ::testing::Values(FormatCase{"wav", 0}, FormatCase{"flac", 0}, FormatCase{"ogg", 2}),
                         [](const auto &p) { return std::string(p.param.ext); });

TEST(NoDevice, EngineStaysSilentAndEveryCallFailsQuietly)
{
    TestFolder folder;
    ScopedEnv env;
    // Naming a driver SDL does not have makes AudioInit fail. ScopedEnv puts the variable back
    // when the test ends.
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    modBass::resetState();
    EXPECT_FALSE(modBass::AudioInit());
    modBass::LoadPageAudio(media().stereo44, 100);
    EXPECT_EQ(modBass::state().hDanYuanYinPin, 0u);
    EXPECT_EQ(modBass::PlayUnit(), 0);
    EXPECT_EQ(modBass::SeekUnit(1.0f), 0);
    EXPECT_EQ(modBass::UnitPosition(), 0.0f);
    EXPECT_EQ(modBass::UnitLength(), 0.0f);
    EXPECT_EQ(modBass::SetStreamVolume(5000), 0);
    // StepVolume still returns the stepped control value even though no volume can be set.
    EXPECT_EQ(modBass::StepVolume(100, Qt::LeftButton), 95);
    EXPECT_EQ(modBass::OpenFileStream(makeEffect(folder, QStringLiteral("全部完成.wav"), 0.1)), 0u);
    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    player.play(0.0f, 1.0f);
    // Calling the slot directly runs the end check at once, and with no stream the stretch ends.
    player.tmrMp3Stop_Timer();
    EXPECT_EQ(ended.count(), 1);
    modBass::AudioFree();
    // The engine is left reset for the next test in the process.
    modBass::resetState();
}

// The disk device points SDL at its own files only while it lives: a variable that was
// unset is unset again and one that was set gets its value back, so a later test in the
// same process chooses its device as if no audio test had run before it.
TEST(DiskDeviceEnvironment, PutsTheSdlVariablesBackWhenItGoes)
{
    // The outer ScopedEnv sets a known starting state and puts the real environment back when the
    // test ends.
    ScopedEnv outer;
    outer.unset("SDL_AUDIODRIVER");
    outer.unset("SDL_DISKAUDIOFILE");
    outer.set("SDL_DISKAUDIODELAY", "7");
    {
        DiskDevice dev(QString(), 5);
        EXPECT_EQ(qgetenv("SDL_AUDIODRIVER"), QByteArray("disk"));
        EXPECT_EQ(qgetenv("SDL_DISKAUDIOFILE"), dev.outputPath().toLocal8Bit());
        EXPECT_EQ(qgetenv("SDL_DISKAUDIODELAY"), QByteArray("5"));
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("SDL_AUDIODRIVER"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("SDL_DISKAUDIOFILE"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("SDL_DISKAUDIOFILEIN"));
    // A variable that was set before the device existed gets its earlier value back.
    EXPECT_EQ(qgetenv("SDL_DISKAUDIODELAY"), QByteArray("7"));
}

} // namespace

// A push stream plays exactly what was delivered, in order, then stops at its marked end;
// while nothing is queued it keeps running on silence; a new position empties the queue.
TEST_F(EngineTest, PushStreamPlaysWhatWasDeliveredAndEndsAtItsMark)
{
    // A rate of 0 and a three-channel layout are both refused.
    EXPECT_EQ(bass::StreamCreatePush(0, 2, 0), 0u);
    EXPECT_EQ(bass::StreamCreatePush(44100, 3, 0), 0u);
    const bass::Handle h = bass::StreamCreatePush(44100, 2, 0);
    ASSERT_NE(h, 0u);

    // Two deliveries of a stereo ramp, the right side the negated left.
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 6000; ++i) {
        // Each left sample ramps in steps of 7 through -10000..9999, and the right side is its
        // negation, so a swap of channels or a shift by one frame would show.
        const auto v = static_cast<std::int16_t>((i * 7) % 20000 - 10000);
        samples.push_back(v);
        samples.push_back(static_cast<std::int16_t>(-v));
    }
    // A stale delivery is dropped by the new position.
    EXPECT_GT(bass::StreamPutData(h, samples.data(), 400), 0);
    EXPECT_TRUE(bass::ChannelSetPosition(h, 0));
    EXPECT_EQ(bass::StreamPutData(h, nullptr, 0), 0);
    // samples.size() is 12000 values, or 24000 bytes. Used as a byte count, it covers the first
    // 3000 frames.
    const auto half = static_cast<std::uint32_t>(samples.size()); // bytes of the first half
    EXPECT_EQ(bass::StreamPutData(h, samples.data(), half), half);
    // Each delivery returns the total bytes now queued.
    EXPECT_EQ(bass::StreamPutData(h, samples.data() + samples.size() / 2, half), 2 * static_cast<std::int64_t>(half));

    ASSERT_TRUE(bass::ChannelPlay(h, false));
    // Everything queued is played, then it runs on silence until the end is marked.
    ASSERT_TRUE(waitFor([&] { return bass::StreamPutData(h, nullptr, 0) == 0; }));
    const std::int64_t drained = bass::diag::FramesMixed();
    // Another 4096 frames run with nothing queued, and the stream must still be playing.
    waitFor([&] { return bass::diag::FramesMixed() > drained + 4096; });
    EXPECT_EQ(bass::ChannelIsActive(h), bass::ACTIVE_PLAYING);
    bass::StreamPutData(h, nullptr, bass::STREAMPROC_END);
    ASSERT_TRUE(waitFor([&] { return bass::ChannelIsActive(h) == bass::ACTIVE_STOPPED; }));

    bass::diag::Trace trace;
    ASSERT_TRUE(bass::diag::ChannelTrace(h, &trace));
    // Not a push stream: no delivery.
    EXPECT_EQ(bass::StreamPutData(h + 1000, samples.data(), 4), -1);
    dev.close();
    std::vector<float> expected;
    for (std::int16_t s : samples)
        expected.push_back(static_cast<float>(s) * kLsb);
    // All 6000 delivered frames must reach the device exactly and in order, starting at its first
    // device frame.
    for (std::size_t i = 0; i < expected.size() / 2; ++i) {
        const auto f = trace.firstDeviceFrame + static_cast<std::int64_t>(i);
        ASSERT_NEAR(dev.sample(f, 0), expected[2 * i], 1e-6f) << "frame " << i;
        ASSERT_NEAR(dev.sample(f, 1), expected[2 * i + 1], 1e-6f) << "frame " << i;
    }
    // Silence after the delivery, up to the end.
    for (std::int64_t f = trace.firstDeviceFrame + 6000; f < trace.endDeviceFrame; ++f)
        ASSERT_EQ(dev.sample(f, 0), 0.0f) << "frame " << f;
}

namespace {

// A 44100 Hz stereo WAV made with sox in `dir`: `silenceSeconds` of silence, then `toneSeconds` of a sine
// of amplitude 0.5 at `hz`.
QByteArray toneWav(const QString &dir, double silenceSeconds, double toneSeconds, int hz)
{
    const QString path = QDir(dir).filePath(QStringLiteral("tone%1.wav").arg(hz));
    // sox pads `silenceSeconds` of silence in front of the tone and none after it. The file is
    // named by frequency, so tones at the same frequency in one folder share a file.
    run(tool("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                      QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
                      QString::number(toneSeconds), QStringLiteral("sine"), QString::number(hz), QStringLiteral("vol"),
                      QStringLiteral("0.5"), QStringLiteral("pad"), QString::number(silenceSeconds), QStringLiteral("0")});
    return readAll(path);
}

// Where the device output sounds (left side above `level`): first frame and one past the last.
std::pair<std::int64_t, std::int64_t> soundingFrames(const DiskDevice &dev, float level)
{
    std::int64_t first = -1, last = -1;
    for (std::int64_t f = 0; f < dev.frames(); ++f) {
        if (std::abs(dev.sample(f, 0)) > level) {
            if (first < 0)
                first = f;
            last = f;
        }
    }
    // With no sound at all, the result is {-1, 0}.
    return {first, last + 1};
}

// The frequency of the left side over [from, to) from its rising zero crossings, each
// placed between its two samples.
double zeroCrossingHz(const DiskDevice &dev, std::int64_t from, std::int64_t to)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::int64_t f = from + 1; f < to; ++f) {
        const float a = dev.sample(f - 1, 0), b = dev.sample(f, 0);
        if (a < 0 && b >= 0) {
            // The crossing is placed between frames f-1 and f by linear interpolation. For
            // example, a = -0.1 and b = 0.3 puts it a quarter of the way along.
            const double at = static_cast<double>(f - 1) + static_cast<double>(a / (a - b));
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // crossings - 1 periods span (last - first) frames at 44100 Hz. Fewer than two crossings give
    // 0.
    return crossings > 1 ? (crossings - 1) * 44100.0 / (last - first) : 0.0;
}

} // namespace

struct PitchCase
{
    const char *name;
    bool keepPitch;
    int speed;
    // Without pitch keeping, 60 % lowers 440 Hz to 264. With it, the tone stays at 440.
    double hz;       // the tone's frequency at the device
    double stretch;  // device duration / source duration
};

class PitchTest : public EngineTest, public ::testing::WithParamInterface<PitchCase>
{
};

TEST_P(PitchTest, ToneFrequencyAndDurationAtTheDevice)
{
    const PitchCase c = GetParam();
    modBass::SetKeepPitch(c.keepPitch);
    // Three seconds of 440 Hz tone with no silence before it.
    modBass::LoadPageAudio(toneWav(folder.path(), 0, 3, 440), c.speed);
    ASSERT_NE(modBass::state().hDanYuanYinPin, 0u);
    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    player.play(0.5f, 2.5f);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    // Stopped on the end frame, after the whole stretched tone was heard.
    EXPECT_FLOAT_EQ(modBass::UnitPosition(), 2.5f);
    const bass::diag::Trace t = unitTrace();
    runOn(t.endDeviceFrame);
    dev.close();

    const auto [first, end] = soundingFrames(dev, 0.25f);
    ASSERT_GE(first, 0);
    // The 2 s stretch must sound for 2 * 44100 * stretch frames, within 1 %; at 60 % that is
    // 147000 frames.
    EXPECT_NEAR(static_cast<double>(end - first), 2 * 44100 * c.stretch, 2 * 44100 * c.stretch * 0.01);
    // Measured away from the edges, where the tone is steady.
    const std::int64_t margin = 4410;
    const double hz = zeroCrossingHz(dev, first + margin, end - margin);
    EXPECT_NEAR(hz, c.hz, 2.0);
    // The figures measured, in the test's XML report.
    RecordProperty("measured_hz", QString::number(hz, 'f', 2).toStdString());
    RecordProperty("measured_stretch", QString::number(static_cast<double>(end - first) / (2 * 44100), 'f', 4).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Speeds, PitchTest,
                         ::testing::Values(PitchCase{"Speed60PitchMoves", false, 60, 264, 1 / 0.6},
                                           PitchCase{"Speed60PitchKept", true, 60, 440, 1 / 0.6},
                                           PitchCase{"Speed140PitchKept", true, 140, 440, 1 / 1.4},
                                           PitchCase{"Speed100PitchKept", true, 100, 440, 1}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(EngineTest, KeptPitchNeverPlaysPastTheEndOfTheStretch)
{
    // One second of silence, then a loud tone: any sample past the end would sound.
    modBass::SetKeepPitch(true);
    // One second of silence, then one second of tone, loaded at 60 % with pitch keeping on.
    modBass::LoadPageAudio(toneWav(folder.path(), 1, 1, 440), 60);
    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    // The stretch 0.25..1.0 s is all silence. At 60 % it should take 0.75 * 44100 / 0.6, or 55125,
    // device frames.
    player.play(0.25f, 1.0f);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    EXPECT_FLOAT_EQ(modBass::UnitPosition(), 1.0f);
    const bass::diag::Trace t = unitTrace();
    EXPECT_NEAR(static_cast<double>(t.endDeviceFrame - t.firstDeviceFrame), 0.75 * 44100 / 0.6, 0.75 * 44100 / 0.6 * 0.01);

    // An empty stretch sends nothing at all.
    player.play(1.5f, 1.5f);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 1; }));
    EXPECT_EQ(unitTrace().firstDeviceFrame, -1);
    runOn(bass::diag::FramesMixed());
    dev.close();
    // The stretcher's rounding leaves a few LSB on silence; the tone past the end would
    // come out at hundreds of times that.
    EXPECT_EQ(soundingFrames(dev, 1e-3f).first, -1) << "a sample from past the end reached the device";
}

TEST_F(EngineTest, PitchKeepingOffAgainGivesTheFrequencyPathExactly)
{
    // Turned on for the load and off before playing: the output is the resampler's, frame
    // for frame, as if it had never been on.
    const Pcm &ref = media().stereo44Pcm;
    modBass::SetKeepPitch(true);
    modBass::LoadPageAudio(media().stereo44, 60);
    // Turning pitch keeping off with a stream loaded returns 1.
    EXPECT_EQ(modBass::SetKeepPitch(false), 1);
    modBass::StretchPlayer player;
    QSignalSpy ended(&player, &modBass::StretchPlayer::ended);
    player.play(1.5f, 2.25f);
    ASSERT_TRUE(waitFor([&] { return ended.count() > 0; }));
    const bass::diag::Trace t = unitTrace();
    runOn(t.endDeviceFrame);
    dev.close();
    // 1.5 s and 2.25 s are frames 66150 and 99225. At 60 % the frequency is 26460 Hz, so the
    // device resamples by 44100 / 26460, about 1.667.
    const std::vector<float> expected = expectedOutput(ref, 66150, 99225, 44100.0 / 26460.0);
    EXPECT_EQ(t.endDeviceFrame - t.firstDeviceFrame, static_cast<std::int64_t>(expected.size() / 2));
    expectOnlyThis(dev, t.firstDeviceFrame, expected, 2 * kLsb);
}
