// The stretch proposals on generated recordings: a page's sentences read by another voice
// than the aligner's, at another speed, with pauses of their own and noise; the features'
// pause finding and the time warping on small cases whose answer is known.
#include "ProposalFixtures.h"

#include "authoring/SpeechFeatures.h"
#include "authoring/SpeechSynthesizer.h"
#include "authoring/StretchAligner.h"
#include "authoring/TimeWarp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace korvana::authoring;
using korvana::test::RecordingRecipe;
using korvana::test::speakRecording;

// How far a proposed boundary may lie from the true one (seconds).
constexpr double kMostBoundaryError = 0.150;

const QStringList kUnitOne{
    QStringLiteral("Hello, my name is Lily."),
    QStringLiteral("I have a new pencil box."),
    QStringLiteral("It is blue and yellow."),
    QStringLiteral("Look, this is my friend Sam."),
};
const QStringList kUnitTwo{
    QStringLiteral("What is the weather like today?"),
    QStringLiteral("It is sunny and warm."),
    QStringLiteral("Let's go to the park."),
    QStringLiteral("Great!"),
    QStringLiteral("Don't forget your hat."),
};
// A stop inside a word ("doctor") that is nearly as long as a pause, and a sentence so
// short that the pauses on both its sides lie near each other.
const QStringList kUnitThree{
    QStringLiteral("Is this your kite?"),
    QStringLiteral("My father is a doctor."),
    QStringLiteral("Great!"),
    QStringLiteral("Thank you very much."),
};

struct RecordingCase
{
    const char *name;
    RecordingRecipe recipe;
};

const RecordingCase kRecordings[] = {
    {"american_voice_slower_quiet_room", {kUnitOne, QStringLiteral("en-us"), 140, 0.6, 0.3, 1.2, -55.0, 3}},
    {"female_voice_faster_short_pauses_noisy", {kUnitTwo, QStringLiteral("en-gb+f3"), 190, 0.2, 0.25, 0.5, -40.0, 5}},
    {"scottish_voice_slow_long_pauses", {kUnitTwo, QStringLiteral("en-gb-scotland"), 125, 1.5, 0.8, 2.0, -48.0, 9}},
    {"deeper_voice_quick_short_pauses_noisier", {kUnitThree, QStringLiteral("en-us+m3"), 170, 0.4, 0.2, 0.45, -35.0, 4}},
};

void expectNear(const QList<Stretch> &proposed, const QList<Stretch> &truth)
{
    ASSERT_EQ(proposed.size(), truth.size());
    for (qsizetype i = 0; i < truth.size(); ++i) {
        SCOPED_TRACE("sentence " + std::to_string(i));
        EXPECT_NEAR(proposed[i].start, truth[i].start, kMostBoundaryError);
        EXPECT_NEAR(proposed[i].end, truth[i].end, kMostBoundaryError);
    }
}

// gtest names a failing case by this instead of the case's bytes.
void PrintTo(const RecordingCase &c, std::ostream *os) { *os << c.name; }

class StretchProposals : public ::testing::TestWithParam<RecordingCase>
{
};

TEST_P(StretchProposals, EveryBoundaryLiesNearTheSpokenOne)
{
    const auto recording = speakRecording(GetParam().recipe);
    ASSERT_FALSE(recording.truth.isEmpty());
    EspeakSynthesizer voice;
    StretchAligner aligner(voice);
    const auto stretches = aligner.align(recording.audio, GetParam().recipe.sentences);
    ASSERT_TRUE(stretches) << aligner.errorString().toStdString();
    expectNear(*stretches, recording.truth);
}

INSTANTIATE_TEST_SUITE_P(Recordings, StretchProposals, ::testing::ValuesIn(kRecordings),
                         [](const ::testing::TestParamInfo<RecordingCase> &param) { return std::string(param.param.name); });

TEST(StretchAligner, EmptyLinesGetEmptyStretchesAndTheOthersStillAlign)
{
    RecordingRecipe recipe{kUnitOne.mid(0, 3), QStringLiteral("en-us"), 150, 0.4, 0.4, 0.9, -50.0, 21};
    const auto recording = speakRecording(recipe);
    ASSERT_EQ(recording.truth.size(), 3);
    const QStringList lines{QString(), kUnitOne[0], QStringLiteral("   "), kUnitOne[1], kUnitOne[2]};
    EspeakSynthesizer voice;
    StretchAligner aligner(voice);
    const auto stretches = aligner.align(recording.audio, lines);
    ASSERT_TRUE(stretches) << aligner.errorString().toStdString();
    ASSERT_EQ(stretches->size(), lines.size());
    EXPECT_EQ((*stretches)[0].start, 0.0);
    EXPECT_EQ((*stretches)[0].end, 0.0);
    EXPECT_EQ((*stretches)[2].start, (*stretches)[1].end);
    EXPECT_EQ((*stretches)[2].end, (*stretches)[1].end);
    expectNear({(*stretches)[1], (*stretches)[3], (*stretches)[4]}, recording.truth);
}

TEST(StretchAligner, NothingToAlignIsReportedNotGuessed)
{
    EspeakSynthesizer voice;
    StretchAligner aligner(voice);
    EXPECT_FALSE(aligner.align(MonoAudio{}, {QStringLiteral("Hello.")}));
    EXPECT_FALSE(aligner.errorString().isEmpty());

    // A synthesiser that cannot speak: its reason is passed on.
    struct Mute : SpeechSynthesizer
    {
        std::optional<MonoAudio> speak(const QString &) override { return std::nullopt; }
        QString errorString() const override { return QStringLiteral("no speech today"); }
    } mute;
    StretchAligner failing(mute);
    MonoAudio silence{22050, std::vector<float>(22050, 0.0f)};
    EXPECT_FALSE(failing.align(silence, {QStringLiteral("Hello.")}));
    EXPECT_EQ(failing.errorString(), QStringLiteral("no speech today"));

    EXPECT_FALSE(decodeMono(QByteArray("RIFF but not a recording at all")));
}

class SpeechPauses : public ::testing::TestWithParam<int>
{
};

TEST_P(SpeechPauses, AreFoundWhereTheSoundStops)
{
    // Tone bursts with silences between them, under light noise: each silence of 150 ms or
    // more is a pause, a 40 ms gap inside a burst is not. The pauses half a minute in show
    // any drift of the frames' times against the samples'.
    struct Piece
    {
        double seconds;
        bool sound;
    };
    std::vector<Piece> pieces{{0.30, false}};
    for (int i = 0; i < 20; ++i)
        pieces.insert(pieces.end(), {{0.80, true}, {0.04, false}, {0.50, true}, {0.20, false}});
    pieces.insert(pieces.end(), {{0.70, true}, {0.60, false}, {0.40, true}, {0.35, false}});
    MonoAudio audio{GetParam(), {}};
    std::vector<FrameRun> expected;
    double at = 0.0;
    unsigned noise = 12345;
    for (const Piece &p : pieces) {
        const auto n = static_cast<std::size_t>(std::lround(p.seconds * audio.sampleRate));
        for (std::size_t k = 0; k < n; ++k) {
            noise = noise * 1103515245u + 12345u;
            const float hiss = (static_cast<float>((noise >> 16) & 0x7FFF) / 32768.0f - 0.5f) * 0.004f;
            const double t = static_cast<double>(audio.samples.size()) / audio.sampleRate;
            audio.samples.push_back(hiss + (p.sound ? static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440.0 * t)) : 0.0f));
        }
        if (!p.sound && p.seconds >= StretchAligner::kShortestPauseSeconds)
            expected.push_back({static_cast<int>(std::lround(at / SpeechFeatures::kHopSeconds)),
                                static_cast<int>(std::lround((at + p.seconds) / SpeechFeatures::kHopSeconds))});
        at += p.seconds;
    }
    const SpeechFeatures features(audio, 4000.0);
    const auto pauses = speechPauses(features, 15);
    ASSERT_EQ(pauses.size(), expected.size());
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        SCOPED_TRACE("pause " + std::to_string(i));
        // The 25 ms window straddles each edge: two frames either way.
        EXPECT_NEAR(pauses[i].first, expected[i].first, 2);
        EXPECT_NEAR(pauses[i].end, expected[i].end, 2);
    }
}

// Rates whose 10 ms is a whole number of samples and rates whose 10 ms is not.
INSTANTIATE_TEST_SUITE_P(SampleRates, SpeechPauses, ::testing::Values(16000, 22050, 11025));

TEST(TimeWarp, RepeatsAndSkipsAreFollowed)
{
    struct Case
    {
        std::vector<int> rows;
        std::vector<int> cols;
        std::vector<int> first;
        std::vector<int> last;
        int radius;
    };
    const Case cases[] = {
        // The same sequence: the diagonal.
        {{1, 2, 3}, {1, 2, 3}, {0, 1, 2}, {0, 1, 2}, 5},
        // Each value held longer in the columns.
        {{1, 2, 3}, {1, 1, 2, 3, 3}, {0, 2, 3}, {1, 2, 4}, 5},
        // Held longer in the rows: several rows share a column.
        {{5, 5, 5, 9, 1}, {5, 9, 1}, {0, 0, 0, 1, 2}, {0, 0, 0, 1, 2}, 5},
        // A long run in the middle of the columns with a narrow band: the band widens to stay connected.
        {{1, 4, 7}, {1, 4, 4, 4, 4, 4, 4, 7}, {0, 1, 7}, {0, 6, 7}, 0},
    };
    for (const Case &c : cases) {
        const WarpPath path = timeWarp(static_cast<int>(c.rows.size()), static_cast<int>(c.cols.size()), c.radius,
                                       [&](int i, int j) { return std::abs(c.rows[static_cast<std::size_t>(i)] - c.cols[static_cast<std::size_t>(j)]); });
        EXPECT_EQ(path.first, c.first);
        EXPECT_EQ(path.last, c.last);
    }
}

} // namespace
