/*
 * Checks the waveform envelopes: `envelopeOf` turns interleaved 16-bit frames into columns of low
 * and high bounds, scaled so 32768 is 1.0. The stretch test compares `stretchEnvelope`, which
 * decodes the MP3 itself, against `envelopeOf` run on an independent decode of the same clip.
 * `recordingEnvelope` is checked on a WAV, and `WaveformBuilder` is checked for emitting `ready`
 * only for the newest of several queued requests.
 */
#include "speaking/Waveform.h"

#include "AudioTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace korvana::test;
using korvana::speaking::Envelope;

namespace {

// One step of 16-bit audio on the float scale; the expected bounds in the table below are written
// in these steps and multiplied by this.
constexpr float kLsb = 1.0f / 32768.0f;

struct Speech
{
    QTemporaryDir dir;
    QByteArray mp3; // 44100 Hz stereo VBR MP3
    Pcm pcm;
};

// The function-local static builds the clip once on first use, so every test shares one MP3 and
// its decode; the temporary directory lives as long as the clip.
const Speech &speech()
{
    static Speech s = [] {
        Speech x;
        x.mp3 = vbrMp3(x.dir, speechWav(x.dir, QStringLiteral("s"), QStringLiteral("Good morning, Miss Li. How are you?"),
                                        44100, 2));
        x.pcm = decodeMp3(x.mp3);
        return x;
    }();
    return s;
}

// Counts the columns where either bound is off by more than `tolerance` and reports one total. The
// ASSERT on the size returns only from this helper.
void expectNear(const Envelope &actual, const Envelope &expected, float tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    int off = 0;
    for (std::size_t i = 0; i < actual.low.size(); ++i)
        off += std::fabs(actual.low[i] - expected.low[i]) > tolerance || std::fabs(actual.high[i] - expected.high[i]) > tolerance;
    EXPECT_EQ(off, 0) << "columns that differ";
}

} // namespace

TEST(Waveform, ColumnsHoldTheLowestAndHighestSampleOfTheirFrames)
{
    const std::int16_t mono[] = {0, 100, -200, 50, 300, -10, 7};
    const std::int16_t stereo[] = {10, -20, 30, 40, -32768, 32767};
    // Expected bounds always take in zero. With two frames a column, {0,100} gives 0..100,
    // {300,-10} gives -10..300, and the lone 7 gives 0..7. At half a frame a column, each sample
    // fills two columns.
    const struct
    {
        const char *what;
        const std::int16_t *samples;
        std::int64_t frames;
        int channels;
        double framesPerColumn;
        int maxColumns;
        std::vector<float> low, high; // in LSB
    } cases[] = {
        {"two frames a column, a partial last", mono, 7, 1, 2, 10, {0, -200, -10, 0}, {100, 50, 300, 7}},
        {"at most maxColumns", mono, 7, 1, 1, 3, {0, 0, -200}, {0, 100, 0}},
        {"both channels count", stereo, 3, 2, 1, 5, {-20, 0, -32768}, {10, 40, 32767}},
        {"more columns than frames", mono, 2, 1, 0.5, 10, {0, 0, 0, 0}, {0, 0, 100, 100}},
        {"nothing to show", mono, 0, 1, 1, 10, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Envelope e = korvana::speaking::envelopeOf(c.samples, c.frames, c.channels, c.framesPerColumn, c.maxColumns);
        ASSERT_EQ(e.low.size(), c.low.size());
        for (std::size_t i = 0; i < c.low.size(); ++i) {
            EXPECT_FLOAT_EQ(e.low[i], c.low[i] * kLsb) << i;
            EXPECT_FLOAT_EQ(e.high[i], c.high[i] * kLsb) << i;
        }
    }
}

TEST(Waveform, TheStretchMatchesAnIndependentDecode)
{
    const Pcm &ref = speech().pcm;
    ASSERT_GT(ref.frames(), 2 * 44100);
    // The stretch runs from frame 55125 to 88200. The pointer offset doubles `from` for the two
    // interleaved channels, and 0.75 s spread over 486 columns is about 68 frames a column.
    const auto from = static_cast<std::int64_t>(std::ceil(1.25 * 44100));
    const auto to = static_cast<std::int64_t>(std::ceil(2.0 * 44100));
    const Envelope expected =
        korvana::speaking::envelopeOf(ref.samples.data() + from * 2, to - from, 2, 0.75 * 44100 / 486, 486);
    expectNear(korvana::speaking::stretchEnvelope(speech().mp3, 1.25, 2.0, 486), expected, 2 * kLsb);

    // A stretch running past the end of the audio keeps the scale and draws what there is.
    const double length = static_cast<double>(ref.frames()) / 44100;
    // A 1 s stretch on 100 columns gives 0.01 s a column; only 0.5 s of audio is left, so 50
    // columns are drawn.
    EXPECT_EQ(korvana::speaking::stretchEnvelope(speech().mp3, length - 0.5, length + 0.5, 100).size(), 50);
    EXPECT_TRUE(korvana::speaking::stretchEnvelope(speech().mp3, 1.0, 1.0, 100).empty());
    EXPECT_TRUE(korvana::speaking::stretchEnvelope(QByteArray("not audio"), 0, 1, 100).empty());

    // A recording of 0.5 s on a bar that stands for 0.75 s covers two thirds of it.
    QByteArray wav(44, '\0');
    // The test takes these bytes as 22050 frames of 4 bytes, which is 0.5 s. With 300 columns for
    // 0.75 s, that gives 200 columns, and every sample reads 0x1111.
    wav.append(QByteArray(22050 * 4, '\x11'));
    const Envelope rec = korvana::speaking::recordingEnvelope(wav, 0.75, 300);
    EXPECT_EQ(rec.size(), 200);
    EXPECT_FLOAT_EQ(rec.high.front(), 0x1111 * kLsb);
}

TEST(Waveform, TheBuilderReportsOnlyTheLatestRequest)
{
    korvana::speaking::WaveformBuilder builder;
    QSignalSpy ready(&builder, &korvana::speaking::WaveformBuilder::ready);
    builder.request(speech().mp3, 0.0, 2.0, 400);
    builder.request(speech().mp3, 0.5, 1.0, 300);
    builder.request(speech().mp3, 1.0, 1.5, 200);
    // Waits for a result and an idle builder. The extra 50 ms lets any stale signal arrive before
    // counting, and the one envelope must equal the last request exactly.
    ASSERT_TRUE(waitFor([&] { return ready.count() > 0 && !builder.busy(); }));
    QTest::qWait(50);
    ASSERT_EQ(ready.count(), 1);
    expectNear(ready.at(0).at(0).value<Envelope>(), korvana::speaking::stretchEnvelope(speech().mp3, 1.0, 1.5, 200), 0);
}
