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
// The band's cells (a byte each) are capped, so a long unit's track cannot exhaust memory.
constexpr double kMostCells = 2e8;

int framesOf(double seconds) { return static_cast<int>(std::lround(seconds / SpeechFeatures::kHopSeconds)); }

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

    // Each spoken text's frames in the recording, as the warping path maps them.
    std::vector<FrameRun> spans;
    for (const Segment &segment : segments) {
        // The text's speech within its segment of the reference.
        const int segFirst = std::clamp(framesOf(segment.start), 0, rows - 1);
        const int segEnd = std::clamp(framesOf(segment.end), segFirst + 1, rows);
        int a = segFirst, b = segEnd;
        while (a < segEnd && !ref.isSpeech(a))
            ++a;
        while (b > a && !ref.isSpeech(b - 1))
            --b;
        if (a >= b) {
            a = segFirst;
            b = segEnd;
        }
        spans.push_back({path.first[static_cast<std::size_t>(a)], path.last[static_cast<std::size_t>(b - 1)] + 1});
    }

    // The recording's pauses refine the boundaries: between two texts, the longest pause
    // near the path's boundary separates them (a shorter one is a stop inside a word or a
    // comma); before the first text and after the last, the pause nearest the path's edge.
    // A pause counts when it overlaps the range looked at.
    const std::vector<FrameRun> pauses = speechPauses(rec, framesOf(kShortestPauseSeconds));
    const int reach = framesOf(kSnapSeconds);
    const auto longestPauseWithin = [&](int from, int to) -> const FrameRun * {
        const FrameRun *best = nullptr;
        for (const FrameRun &p : pauses) {
            if (p.first > 0 && p.end < cols && p.first < to && p.end > from
                && (!best || p.end - p.first > best->end - best->first))
                best = &p;
        }
        return best;
    };
    std::vector<FrameRun> refined = spans;
    for (std::size_t k = 0; k + 1 < spans.size(); ++k) {
        // Never past the middle of either text, so a short text keeps the pause on its far side.
        const int from = std::max(std::min(spans[k].end, spans[k + 1].first) - reach, (spans[k].first + spans[k].end) / 2);
        const int to = std::min(std::max(spans[k].end, spans[k + 1].first) + reach, (spans[k + 1].first + spans[k + 1].end) / 2);
        if (const FrameRun *p = longestPauseWithin(from, to)) {
            refined[k].end = p->first;
            refined[k + 1].first = p->end;
        }
    }
    int bestStart = -1, bestEnd = -1;
    for (const FrameRun &p : pauses) {
        if (p.end < cols && std::abs(p.end - spans.front().first) <= reach
            && (bestStart < 0 || std::abs(p.end - spans.front().first) < std::abs(bestStart - spans.front().first)))
            bestStart = p.end;
        if (p.first > 0 && std::abs(p.first - spans.back().end) <= reach
            && (bestEnd < 0 || std::abs(p.first - spans.back().end) < std::abs(bestEnd - spans.back().end)))
            bestEnd = p.first;
    }
    if (bestStart >= 0)
        refined.front().first = bestStart;
    if (bestEnd >= 0)
        refined.back().end = bestEnd;

    int previousEnd = 0;
    std::size_t k = 0;
    for (qsizetype t = 0; t < texts.size(); ++t) {
        if (k >= segments.size() || segments[k].text != t) {
            const double at = SpeechFeatures::seconds(previousEnd);
            stretches[t] = {at, at};
            continue;
        }
        const int start = std::clamp(refined[k].first, previousEnd, cols);
        const int end = std::clamp(refined[k].end, start, cols);
        stretches[t] = {SpeechFeatures::seconds(start), std::min(SpeechFeatures::seconds(end), recording.seconds())};
        previousEnd = end;
        ++k;
    }
    return stretches;
}

} // namespace korvana::authoring
