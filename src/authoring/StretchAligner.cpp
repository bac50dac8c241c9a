#include "StretchAligner.h"

#include "SpeechFeatures.h"
#include "TimeWarp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvana::authoring {
namespace {

// Silence put before, between and after the synthesised texts, so that the recording's
// pauses have something to match (seconds).
constexpr double kGapSeconds = 0.3;
// The highest frequency compared: telephone-quality speech still carries its vowels below.
constexpr double kTopHz = 8000.0;
// The cost of matching speech with a pause: above the usual distance of two speech frames.
constexpr float kMismatchCost = 6.0f;
// The warping band: a quarter of the longer sequence, at least 5 s.
constexpr double kBandShare = 0.25;
constexpr int kLeastBandFrames = 500;
// The band's cells are capped, so a long unit's track cannot exhaust memory.
constexpr double kMostCells = 4e8;

int framesOf(double seconds) { return static_cast<int>(std::lround(seconds / SpeechFeatures::kHopSeconds)); }

// The nearest frame of `candidates` to `frame` within `reach`; -1 when none is.
int nearest(const std::vector<int> &candidates, int frame, int reach)
{
    int best = -1;
    for (int c : candidates) {
        if (std::abs(c - frame) <= reach && (best < 0 || std::abs(c - frame) < std::abs(best - frame)))
            best = c;
    }
    return best;
}

} // namespace

StretchAligner::StretchAligner(SpeechSynthesizer &voice) : m_voice(voice) {}

std::optional<QList<Stretch>> StretchAligner::align(const MonoAudio &recording, const QStringList &texts)
{
    m_error.clear();
    if (recording.sampleRate <= 0 || recording.samples.empty()) {
        m_error = QStringLiteral("the recording is empty");
        return std::nullopt;
    }

    // The reference: every non-empty text spoken, between stretches of silence.
    MonoAudio reference;
    struct Segment
    {
        int text;       // index into texts
        double start;   // seconds in the reference
        double end;
    };
    std::vector<Segment> segments;
    for (qsizetype t = 0; t < texts.size(); ++t) {
        if (texts[t].trimmed().isEmpty())
            continue;
        auto spoken = m_voice.speak(texts[t].trimmed());
        if (!spoken) {
            m_error = m_voice.errorString();
            return std::nullopt;
        }
        if (reference.sampleRate == 0) {
            reference.sampleRate = spoken->sampleRate;
            reference.samples.assign(static_cast<std::size_t>(kGapSeconds * reference.sampleRate), 0.0f);
        }
        if (spoken->sampleRate != reference.sampleRate) {
            m_error = QStringLiteral("the synthesiser changed its sample rate");
            return std::nullopt;
        }
        const double start = reference.seconds();
        reference.samples.insert(reference.samples.end(), spoken->samples.begin(), spoken->samples.end());
        segments.push_back({static_cast<int>(t), start, reference.seconds()});
        reference.samples.insert(reference.samples.end(), static_cast<std::size_t>(kGapSeconds * reference.sampleRate), 0.0f);
    }

    QList<Stretch> stretches(texts.size());
    if (segments.empty())
        return stretches;

    const double topHz = std::min({kTopHz, reference.sampleRate / 2.0, recording.sampleRate / 2.0});
    const SpeechFeatures ref(reference, topHz);
    const SpeechFeatures rec(recording, topHz);
    if (ref.frames() == 0 || rec.frames() == 0) {
        m_error = QStringLiteral("the recording is too short");
        return std::nullopt;
    }

    const int rows = ref.frames(), cols = rec.frames();
    int radius = std::max(kLeastBandFrames, static_cast<int>(kBandShare * std::max(rows, cols)));
    radius = std::min(radius, static_cast<int>(kMostCells / rows / 2));
    const WarpPath path = timeWarp(rows, cols, radius, [&](int i, int j) {
        const bool a = ref.isSpeech(i), b = rec.isSpeech(j);
        if (a && b)
            return ref.distance(i, rec, j);
        return a == b ? 0.0f : kMismatchCost;
    });

    // The recording's pauses: where speech starts again and where it stops.
    std::vector<int> onsets, offsets;
    for (const FrameRun &pause : speechPauses(rec, framesOf(kShortestPauseSeconds))) {
        if (pause.end < cols)
            onsets.push_back(pause.end);
        if (pause.first > 0)
            offsets.push_back(pause.first);
    }
    const int reach = framesOf(kSnapSeconds);

    int previousEnd = 0;
    std::size_t s = 0;
    for (qsizetype t = 0; t < texts.size(); ++t) {
        if (s >= segments.size() || segments[s].text != t) {
            const double at = SpeechFeatures::seconds(previousEnd);
            stretches[t] = {at, at};
            continue;
        }
        // The text's speech within its segment of the reference.
        const int segFirst = std::clamp(framesOf(segments[s].start), 0, rows - 1);
        const int segEnd = std::clamp(framesOf(segments[s].end), segFirst + 1, rows);
        int a = segFirst, b = segEnd;
        while (a < segEnd && !ref.isSpeech(a))
            ++a;
        while (b > a && !ref.isSpeech(b - 1))
            --b;
        if (a >= b) {
            a = segFirst;
            b = segEnd;
        }
        int start = path.first[static_cast<std::size_t>(a)];
        int end = path.last[static_cast<std::size_t>(b - 1)] + 1;
        if (const int onset = nearest(onsets, start, reach); onset >= 0)
            start = onset;
        if (const int offset = nearest(offsets, end, reach); offset >= 0)
            end = offset;
        start = std::clamp(start, previousEnd, cols);
        end = std::clamp(end, start, cols);
        stretches[t] = {SpeechFeatures::seconds(start), std::min(SpeechFeatures::seconds(end), recording.seconds())};
        previousEnd = end;
        ++s;
    }
    return stretches;
}

} // namespace korvana::authoring
