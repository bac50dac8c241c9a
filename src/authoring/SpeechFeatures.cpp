#include "SpeechFeatures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace korvana::authoring {
namespace {

constexpr int kMelFilters = 26;
constexpr double kLowestHz = 60.0;
// Speech flags: gaps in speech shorter than this are stop closures, not pauses (frames).
constexpr int kShortestGap = 6;
// Speech shorter than this is a click, not speech (frames).
constexpr int kShortestSpeech = 3;

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>> &a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

double hzToMel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double melToHz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// Triangular filters on the power spectrum's bins: filters x (fftSize / 2 + 1) weights.
std::vector<double> melFilterBank(int sampleRate, std::size_t fftSize, double topHz)
{
    const std::size_t bins = fftSize / 2 + 1;
    std::vector<double> bank(kMelFilters * bins, 0.0);
    const double lowMel = hzToMel(kLowestHz);
    const double highMel = hzToMel(topHz);
    std::vector<double> edges(kMelFilters + 2);
    for (int i = 0; i < kMelFilters + 2; ++i)
        edges[static_cast<std::size_t>(i)] = melToHz(lowMel + (highMel - lowMel) * i / (kMelFilters + 1));
    const double binHz = static_cast<double>(sampleRate) / static_cast<double>(fftSize);
    for (int f = 0; f < kMelFilters; ++f) {
        const double lo = edges[static_cast<std::size_t>(f)];
        const double mid = edges[static_cast<std::size_t>(f) + 1];
        const double hi = edges[static_cast<std::size_t>(f) + 2];
        for (std::size_t b = 0; b < bins; ++b) {
            const double hz = static_cast<double>(b) * binHz;
            double w = 0.0;
            if (hz > lo && hz <= mid)
                w = (hz - lo) / (mid - lo);
            else if (hz > mid && hz < hi)
                w = (hi - hz) / (hi - mid);
            bank[static_cast<std::size_t>(f) * bins + b] = w;
        }
    }
    return bank;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    const auto k = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

} // namespace

SpeechFeatures::SpeechFeatures(const MonoAudio &audio, double topHz)
{
    computeCepstra(audio, topHz);
    markSpeech();
    normalise();
}

void SpeechFeatures::computeCepstra(const MonoAudio &audio, double topHz)
{
    if (audio.sampleRate <= 0 || audio.samples.empty())
        return;
    const double rate = audio.sampleRate;
    // Frames start at the nearest sample to i * 10 ms rather than every round(10 ms) samples,
    // so that frame times do not drift where 10 ms is not a whole number of samples.
    const double hop = kHopSeconds * rate;
    const auto window = static_cast<std::ptrdiff_t>(std::lround(kWindowSeconds * rate));
    if (hop < 1.0 || window <= 1)
        return;
    std::size_t fftSize = 1;
    while (fftSize < static_cast<std::size_t>(window))
        fftSize <<= 1;
    const std::size_t bins = fftSize / 2 + 1;
    const std::vector<double> bank = melFilterBank(audio.sampleRate, fftSize, std::min(topHz, rate / 2.0));
    std::vector<double> hamming(static_cast<std::size_t>(window));
    for (std::ptrdiff_t i = 0; i < window; ++i)
        hamming[static_cast<std::size_t>(i)] = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(window - 1));

    const auto length = static_cast<std::ptrdiff_t>(audio.samples.size());
    const auto frameCount = static_cast<std::size_t>(std::ceil(static_cast<double>(length) / hop));
    m_cepstra.assign(frameCount * kCepstra, 0.0f);
    m_loudnessDb.assign(frameCount, 0.0);
    std::vector<std::complex<double>> spectrum(fftSize);
    std::vector<double> logMel(kMelFilters);
    const auto sample = [&](std::ptrdiff_t i) {
        return i >= 0 && i < length ? static_cast<double>(audio.samples[static_cast<std::size_t>(i)]) : 0.0;
    };
    for (std::size_t frame = 0; frame < frameCount; ++frame) {
        // The window is centred on the frame's time, so frame i describes the moment i * hop.
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(std::lround(static_cast<double>(frame) * hop)) - window / 2;
        double energy = 0.0;
        std::fill(spectrum.begin(), spectrum.end(), std::complex<double>());
        for (std::ptrdiff_t i = 0; i < window; ++i) {
            const double x = sample(start + i);
            energy += x * x;
            // Pre-emphasis lifts the high frequencies that carry consonants.
            const double emphasised = x - 0.97 * sample(start + i - 1);
            spectrum[static_cast<std::size_t>(i)] = emphasised * hamming[static_cast<std::size_t>(i)];
        }
        m_loudnessDb[frame] = 10.0 * std::log10(energy / static_cast<double>(window) + 1e-12);
        fft(spectrum);
        for (int f = 0; f < kMelFilters; ++f) {
            double sum = 0.0;
            const double *weights = &bank[static_cast<std::size_t>(f) * bins];
            for (std::size_t b = 0; b < bins; ++b)
                sum += weights[b] * std::norm(spectrum[b]);
            logMel[static_cast<std::size_t>(f)] = std::log(sum + 1e-9);
        }
        // DCT-II of the log mel energies; coefficient 0 (overall loudness) is left out so that
        // a quieter or louder reading compares alike.
        for (int c = 1; c <= kCepstra; ++c) {
            double sum = 0.0;
            for (int f = 0; f < kMelFilters; ++f)
                sum += logMel[static_cast<std::size_t>(f)] * std::cos(std::numbers::pi * c * (f + 0.5) / kMelFilters);
            m_cepstra[frame * kCepstra + static_cast<std::size_t>(c - 1)] = static_cast<float>(sum);
        }
    }
}

void SpeechFeatures::markSpeech()
{
    const std::size_t n = m_loudnessDb.size();
    m_speech.assign(n, false);
    if (n == 0)
        return;
    // The pause level is the quiet end of the recording, the speech level its loud end; a
    // frame is speech when it rises a quarter of the way from one to the other (at least 6 dB
    // above the pause level, so noise alone never counts).
    const double floorDb = percentile(m_loudnessDb, 0.10);
    const double peakDb = percentile(m_loudnessDb, 0.95);
    const double threshold = floorDb + std::max(6.0, 0.25 * (peakDb - floorDb));
    for (std::size_t i = 0; i < n; ++i)
        m_speech[i] = m_loudnessDb[i] > threshold;

    // Runs of one kind shorter than the given length take the kind around them.
    const auto fillRuns = [&](bool kind, int shortest) {
        std::size_t i = 0;
        while (i < n) {
            if (m_speech[i] != kind) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < n && m_speech[end] == kind)
                ++end;
            const bool inside = i > 0 && end < n;
            if (end - i < static_cast<std::size_t>(shortest) && (inside || kind))
                std::fill(m_speech.begin() + static_cast<std::ptrdiff_t>(i), m_speech.begin() + static_cast<std::ptrdiff_t>(end), !kind);
            i = end;
        }
    };
    fillRuns(true, kShortestSpeech);
    fillRuns(false, kShortestGap);
}

void SpeechFeatures::normalise()
{
    const int n = frames();
    for (int c = 0; c < kCepstra; ++c) {
        double sum = 0.0, sumSq = 0.0;
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (!isSpeech(i))
                continue;
            const double v = m_cepstra[static_cast<std::size_t>(i) * kCepstra + static_cast<std::size_t>(c)];
            sum += v;
            sumSq += v * v;
            ++count;
        }
        if (count < 2)
            continue;
        const double mean = sum / count;
        const double sd = std::sqrt(std::max(sumSq / count - mean * mean, 1e-9));
        for (int i = 0; i < n; ++i) {
            float &v = m_cepstra[static_cast<std::size_t>(i) * kCepstra + static_cast<std::size_t>(c)];
            v = static_cast<float>((v - mean) / sd);
        }
    }
}

float SpeechFeatures::distance(int i, const SpeechFeatures &other, int j) const
{
    const float *a = cepstra(i);
    const float *b = other.cepstra(j);
    float sum = 0.0f;
    for (int c = 0; c < kCepstra; ++c) {
        const float d = a[c] - b[c];
        sum += d * d;
    }
    return std::sqrt(sum);
}

std::vector<FrameRun> speechPauses(const SpeechFeatures &features, int shortestFrames)
{
    std::vector<FrameRun> pauses;
    const int n = features.frames();
    int i = 0;
    while (i < n) {
        if (features.isSpeech(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && !features.isSpeech(end))
            ++end;
        if (end - i >= shortestFrames || i == 0 || end == n)
            pauses.push_back({i, end});
        i = end;
    }
    return pauses;
}

} // namespace korvana::authoring
