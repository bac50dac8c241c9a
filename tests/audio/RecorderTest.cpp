// The voice recorder: captures from SDL's disk device reading a known file, and the
// buffer rules driven block by block.

#include "AudioTestSupport.h"
#include "TestFolder.h"

#include "audio/AudioLibrary.h"
#include "audio/RecorderControls.h"
#include "audio/modBass.h"
#include "audio/modBassRec.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>

using namespace korvana::test;
using modBassRec::RecorderControls;

namespace {

// This is 44100 frames × 2 channels × 2 bytes, matching the header that expectWavImage checks.
constexpr int kBytesPerSecond = 176400;

std::uint32_t u32(const QByteArray &b, int at)
{
    std::uint32_t v = 0;
    // The value is copied from an arbitrary offset in host byte order, so no aligned read is
    // needed.
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

std::uint16_t u16(const QByteArray &b, int at)
{
    std::uint16_t v = 0;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

// A finished WAV image: the fixed header and sizes that match its length.
void expectWavImage(const QByteArray &img)
{
    ASSERT_GE(img.size(), 44);
    EXPECT_EQ(img.left(4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes, and the data size counts everything
    // after the 44-byte header. Both therefore follow from the image length alone.
    EXPECT_EQ(u32(img, 4), static_cast<std::uint32_t>(img.size() - 8));
    EXPECT_EQ(img.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(img, 16), 16u);
    EXPECT_EQ(u16(img, 20), 1);
    EXPECT_EQ(u16(img, 22), 2);
    EXPECT_EQ(u32(img, 24), 44100u);
    EXPECT_EQ(u32(img, 28), 176400u);
    EXPECT_EQ(u16(img, 32), 4);
    EXPECT_EQ(u16(img, 34), 16);
    EXPECT_EQ(img.mid(36, 4), "data");
    EXPECT_EQ(u32(img, 40), static_cast<std::uint32_t>(img.size() - 44));
}

// What the capture device reads: `seconds` of a known 16-bit stereo pattern.
QByteArray capturePattern(double seconds)
{
    // Six seconds give 264600 frames, which is 1058400 bytes.
    const auto frames = static_cast<int>(seconds * 44100);
    QByteArray b(frames * 4, '\0');
    auto *s = reinterpret_cast<std::int16_t *>(b.data());
    for (int i = 0; i < frames; ++i) {
        // The left value cycles through -10000..9999 in steps of 37. The right value is minus half
        // of it, truncated toward zero: for i = 1 the left is -9963 and the right is 4981.
        s[2 * i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
        s[2 * i + 1] = static_cast<std::int16_t>(-(s[2 * i] / 2));
    }
    return b;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // The check is non-fatal, so the path is returned even when the file could not be written.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

float captured()
{
    // The tests compare this position with thresholds in seconds of captured audio.
    return modBass::ChannelPosition(modBassRec::RecordingHandle());
}

class RecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { modBassRec::Reset(); }
    void TearDown() override
    {
        // The recorder state is reset on both sides of every test. The grow function is cleared so
        // that countingGrow from one test never reaches the next.
        modBassRec::Reset();
        modBassRec::SetGrowFunction(nullptr);
        bass::RecordFree();
    }
    TestFolder folder;
    // Base members are built before CaptureTest's members, so `files` already exists when `dev`
    // writes its input into it.
    QTemporaryDir files;
};

class CaptureTest : public RecorderTest
{
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        // The signal handlers are connected before the device opens and before any record call, so
        // the first prompt and the label are caught.
        connect();
        ASSERT_TRUE(dev.open());
    }
    void connect()
    {
        QObject::connect(&controls, &RecorderControls::prompt, [this](const QString &t) { prompts << t; });
        QObject::connect(&controls, &RecorderControls::deviceLabelChanged, [this](const QString &t) { label = t; });
    }
    // This must stay declared before `dev`, because `dev` is built from it in declaration order.
    const QByteArray input = capturePattern(6.0);
    DiskDevice dev{writeFile(files, QStringLiteral("in.raw"), input), 20};
    RecorderControls controls;
    QStringList prompts;
    QString label;
};

TEST_F(CaptureTest, RecordingOfSecondsHasMatchingHeaderAndTheCapturedSamples)
{
    controls.record();
    ASSERT_NE(modBassRec::RecordingHandle(), 0u);
    // Starting a recording emits this prompt first and sets the label from the input name and a
    // level of 100.
    EXPECT_EQ(prompts.value(0), QString::fromUtf16(u"开始录音"));
    EXPECT_EQ(label, QString::fromUtf16(u"录音采用：麦克风，录音音量：100"));
    EXPECT_TRUE(controls.tmrRecTest.isActive());
    ASSERT_TRUE(waitFor([] { return captured() >= 1.5f; }));
    // After the first prompt, a second one only comes from the timer's progress update while
    // recording.
    ASSERT_TRUE(waitFor([&] { return prompts.size() > 1; }));
    EXPECT_TRUE(prompts.last().startsWith(QString::fromUtf16(u"正在录音，"))) << prompts.last().toStdString();
    EXPECT_TRUE(prompts.last().endsWith(QString::fromUtf16(u" 秒")));

    controls.stop();
    EXPECT_EQ(modBassRec::RecordingHandle(), 0u);
    EXPECT_FALSE(controls.tmrRecTest.isActive());
    // Stopping ends both the capture and the timer, and leaves "准备" as the last prompt.
    EXPECT_EQ(prompts.last(), QString::fromUtf16(u"准备"));
    const QByteArray img = modBassRec::Image();
    expectWavImage(img);
    const int data = static_cast<int>(img.size()) - 44;
    EXPECT_GE(data, static_cast<int>(1.5 * kBytesPerSecond));
    // At least the waited 1.5 s must be kept, and less than 3.5 s: between 264600 and 617400 data
    // bytes.
    EXPECT_LT(data, static_cast<int>(3.5 * kBytesPerSecond));
    // The image data must be an exact prefix of the device input, so no block may be lost,
    // repeated or reordered.
    EXPECT_EQ(img.mid(44), input.left(data)) << "the samples are not those captured, in order";
    const bass::Handle playback = modBassRec::PlaybackHandle();
    ASSERT_NE(playback, 0u);
    // The data holds 4 bytes per stereo frame. The playback length in seconds is frames / 44100.
    EXPECT_FLOAT_EQ(modBass::ChannelLength(playback), static_cast<float>(data / 4) / 44100.0f);
}

TEST_F(CaptureTest, PlayWhileRecordingStopsFinishesAndPlaysFromTheStart)
{
    controls.record();
    ASSERT_TRUE(waitFor([] { return captured() >= 1.0f; }));
    // Play while recording stops the capture first, finishes the image, and starts its playback.
    // The timer keeps running until the playback ends.
    controls.play();
    EXPECT_EQ(modBassRec::RecordingHandle(), 0u);
    const bass::Handle playback = modBassRec::PlaybackHandle();
    ASSERT_NE(playback, 0u);
    EXPECT_EQ(modBass::ChannelIsActive(playback), 1);
    EXPECT_TRUE(controls.tmrRecTest.isActive());
    ASSERT_TRUE(waitFor([&] { return !controls.tmrRecTest.isActive(); }));
    EXPECT_EQ(prompts.last(), QString::fromUtf16(u"准备"));
    const QString length = RecorderControls::seconds(modBass::ChannelLength(playback));
    // The ready prompt is last, so the prompt that reported playing with the total length is the
    // one before it.
    const QString playing = prompts.value(prompts.size() - 2);
    EXPECT_TRUE(playing.startsWith(QString::fromUtf16(u"正在播放录音，"))) << playing.toStdString();
    EXPECT_TRUE(playing.endsWith(QString::fromUtf16(u"，共") + length)) << playing.toStdString();

    // The whole recording reached the output, from its first sample. The timer sees the
    // position at the length as soon as the last sample is taken; when the recording is
    // resampled to the device's rate the resampler may still hold its last frames then, and
    // the channel ends, its trace complete, in a later buffer.
    bass::diag::Trace t;
    ASSERT_TRUE(waitFor([&] { return bass::diag::ChannelTrace(playback, &t) && t.endDeviceFrame >= 0; }));
    const QByteArray img = modBassRec::Image();
    dev.close();
    std::vector<float> expected;
    const auto *s = reinterpret_cast<const std::int16_t *>(img.constData() + 44);
    for (int i = 0; i < (img.size() - 44) / 2; ++i)
        expected.push_back(static_cast<float>(s[i]) / 32768.0f);
    // The trace spans exactly one device frame per recorded stereo frame. This means no frame was
    // dropped or added between the start and the end of playback.
    EXPECT_EQ(t.endDeviceFrame - t.firstDeviceFrame, static_cast<std::int64_t>(expected.size() / 2));
    // The device output must hold these samples, and only these, starting at the channel's first
    // device frame, with zero tolerance.
    expectOnlyThis(dev, t.firstDeviceFrame, expected, 0.0f);
}

TEST_F(CaptureTest, RecordDiscardsThePreviousRecordingAndStartsAfresh)
{
    controls.record();
    ASSERT_TRUE(waitFor([] { return captured() >= 0.5f; }));
    controls.stop();
    const bass::Handle first = modBassRec::PlaybackHandle();
    ASSERT_NE(first, 0u);
    controls.play();

    // Record while the previous recording plays: its stream is gone.
    controls.record();
    // A length of -1 for the old handle shows that its stream was freed, not just stopped.
    EXPECT_EQ(bass::ChannelGetLength(first), -1);
    EXPECT_EQ(modBassRec::PlaybackHandle(), 0u);
    ASSERT_TRUE(waitFor([] { return captured() >= 0.7f; }));

    // Record while recording: the running capture is dropped, a new one begins.
    const bass::Handle running = modBassRec::RecordingHandle();
    controls.record();
    EXPECT_NE(modBassRec::RecordingHandle(), running);
    // The dropped capture is no longer active, and a new handle replaces it.
    EXPECT_EQ(bass::ChannelIsActive(running), 0);
    ASSERT_TRUE(waitFor([] { return captured() >= 0.3f; }));
    controls.stop();
    const QByteArray img = modBassRec::Image();
    expectWavImage(img);
    // The reopened device reads its input from the start again: a kept earlier capture
    // would put a second copy of the input's beginning into the image.
    EXPECT_GE(img.size() - 44, static_cast<int>(0.3 * kBytesPerSecond));
    // The image's data must start at the input's first byte and follow it in order.
    EXPECT_EQ(img.mid(44), input.left(img.size() - 44)) << "the dropped capture was kept";
}

TEST_F(RecorderTest, DeviceThatCannotOpenIsReported)
{
    DiskDevice dev(files.filePath(QStringLiteral("no-such-input.raw")));
    RecorderControls controls;
    QSignalSpy prompt(&controls, &RecorderControls::prompt);
    controls.record();
    // A device that fails to open produces exactly one prompt: the failure text, with no start
    // prompt before it.
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.at(0).at(0).toString(), QString::fromUtf16(u"启动录音设备失败。"));
    EXPECT_FALSE(controls.tmrRecTest.isActive());
    EXPECT_EQ(modBassRec::RecordingHandle(), 0u);
    // No image is begun, so even the 44-byte header is not counted.
    EXPECT_EQ(modBassRec::RecordedLength(), 0);
}

TEST_F(RecorderTest, UnderOneHundredBytesGivesNoPlayback)
{
    DiskDevice dev;
    ASSERT_TRUE(dev.open());
    const QByteArray block(56, '\x11');
    // The image totals are 44, 99 and 100 bytes, so only the 56-byte block reaches the 100-byte
    // minimum.
    for (int extra : {0, 55, 56}) {
        SCOPED_TRACE(extra);
        ASSERT_TRUE(modBassRec::BeginImage());
        if (extra > 0) {
            EXPECT_EQ(modBassRec::LuYinHuiDiao(0, block.constData(), static_cast<std::uint32_t>(extra), nullptr), 1);
        }
        const bass::Handle h = modBassRec::TingZhiLuYin();
        // Stopping returns the playback handle, which is non-zero only for an image of 100 bytes
        // or more. PlaybackHandle reports the same value.
        EXPECT_EQ(h != 0, 44 + extra >= 100);
        EXPECT_EQ(modBassRec::PlaybackHandle(), h);
    }
    // Play then plays nothing and the progress line stays silent.
    modBassRec::BeginImage();
    modBassRec::TingZhiLuYin();
    RecorderControls controls;
    QSignalSpy prompt(&controls, &RecorderControls::prompt);
    controls.play();
    // With no playback handle, a timer tick emits no progress prompt.
    controls.tmrRecTest_Timer();
    EXPECT_EQ(prompt.count(), 1); // only the "准备" of the stop
}

int g_growCalls = 0;
int g_failFromCall = 0; // 0: never
void *countingGrow(void *block, std::size_t bytes)
{
    ++g_growCalls;
    // From call g_failFromCall onward, growth returns null without calling realloc, so the old
    // block stays allocated and unchanged.
    if (g_failFromCall > 0 && g_growCalls >= g_failFromCall)
        return nullptr;
    return std::realloc(block, bytes);
}

TEST_F(RecorderTest, BufferGrowsOnlyAtStepBoundaries)
{
    g_growCalls = 0;
    g_failFromCall = 0;
    modBassRec::SetGrowFunction(countingGrow);
    ASSERT_TRUE(modBassRec::BeginImage());
    // A fresh image already counts its 44 header bytes before any block arrives.
    EXPECT_EQ(modBassRec::RecordedLength(), 44);
    QByteArray all;
    for (int i = 0; i < 120; ++i) {
        QByteArray block(4096, static_cast<char>(i));
        all += block;
        ASSERT_EQ(modBassRec::LuYinHuiDiao(0, block.constData(), 4096, nullptr), 1);
    }
    // One first allocation and one growth at each 200000 bytes crossed (491564 bytes).
    EXPECT_EQ(g_growCalls, 3);
    EXPECT_EQ(modBassRec::RecordedLength(), 44 + 120 * 4096);
    EXPECT_EQ(modBassRec::Image().mid(44), all);
}

TEST_F(RecorderTest, FailedGrowthEndsTheRecordingAndKeepsWhatWasCaptured)
{
    DiskDevice dev;
    ASSERT_TRUE(dev.open());
    g_growCalls = 0;
    g_failFromCall = 2; // the first growth fails
    modBassRec::SetGrowFunction(countingGrow);
    ASSERT_TRUE(modBassRec::BeginImage());
    QByteArray kept;
    int result = 1;
    int blocks = 0;
    // The cap of 100 blocks ends the loop even if growth never fails.
    while (result == 1 && blocks < 100) {
        QByteArray block(4096, static_cast<char>(blocks + 1));
        result = modBassRec::LuYinHuiDiao(0, block.constData(), 4096, nullptr);
        if (result == 1)
            kept += block;
        ++blocks;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(blocks, 49); // 44 + 48 x 4096 fits in 200000, the 49th block does not
    EXPECT_EQ(modBassRec::RecordingHandle(), 0u);
    // The length counts only the accepted blocks. The block whose growth failed adds nothing.
    EXPECT_EQ(modBassRec::RecordedLength(), 44 + kept.size());

    // Stop finishes what was kept, so it can be played.
    RecorderControls controls;
    // Stop finishes the image even though the capture already ended when growth failed.
    controls.stop();
    const QByteArray img = modBassRec::Image();
    expectWavImage(img);
    EXPECT_EQ(img.mid(44), kept);
    EXPECT_NE(modBassRec::PlaybackHandle(), 0u);
}

TEST(RecorderTexts, InputNamesLevelsAndSeconds)
{
    struct Name
    {
        std::int32_t flags;
        const char16_t *name;
    } names[] = {{1 << 24, u"digital"},         {2 << 24, u"line-in"},  {3 << 24 | 0x10000, u"麦克风"},
                 {4 << 24, u"midi synth"},      {5 << 24, u"analog cd"}, {6 << 24, u"telephone"},
                 {7 << 24, u"pc speaker"},      {8 << 24, u"wave/pcm"},  {9 << 24, u"aux"},
                 {10 << 24, u"analog"},         {0, u"未知"},            {11 << 24, u"未知"},
                 {-1, u"未知"}};
    // The name is chosen by the value from bit 24 up: the extra 0x10000 bit leaves the 3 entry's
    // name unchanged. 0, 11 and -1 all give "未知".
    for (const Name &n : names)
        EXPECT_EQ(modBassRec::InputTypeName(n.flags), QString::fromUtf16(n.name)) << n.flags;

    struct Label
    {
        std::int32_t level;
        const char16_t *text;
    } labels[] = {{7500, u"录音采用：麦克风，录音音量：75"},
                  {10000, u"录音采用：麦克风，录音音量：100"},
                  {49, u"录音采用：麦克风，录音音量："},
                  {0, u"录音采用：麦克风，录音音量："},
                  {7460, u"录音采用：麦克风，录音音量：75"}};
    // The level shows as level / 100, rounded: 7460 gives 75. Levels that round to 0, such as 49
    // and 0, leave the number empty.
    for (const Label &l : labels)
        EXPECT_EQ(RecorderControls::deviceLabel(QString::fromUtf16(u"麦克风"), l.level), QString::fromUtf16(l.text));

    // The value is given to one decimal followed by " 秒": 125.26 rounds to 125.3.
    EXPECT_EQ(RecorderControls::seconds(3.5f), QString::fromUtf16(u"3.5 秒"));
    EXPECT_EQ(RecorderControls::seconds(0.0f), QString::fromUtf16(u"0.0 秒"));
    EXPECT_EQ(RecorderControls::seconds(125.26f), QString::fromUtf16(u"125.3 秒"));
}

} // namespace
