#include "audio/Waveform.h"

#include "audio/Decoder.h"

#include <QMetaType>


#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>

namespace korvana::audio {

namespace {

// Stretches at least this long (in seconds) are decoded in two halves at once.
constexpr double kSplitSeconds = 0.5;

// Reads up to `count` frames from the decoder's position into `pcm`; the frames read.
std::int64_t readFrames(Decoder &decoder, std::int16_t *pcm, std::int64_t count, int channels)
{
    std::int64_t got = 0;
    while (got < count) {
        const std::size_t n = decoder.read(pcm + got * channels, static_cast<std::size_t>(count - got));
        if (n == 0)
            break;
        got += static_cast<std::int64_t>(n);
    }
    return got;
}

std::unique_ptr<Decoder> openDecoder(const QByteArray &audioFile)
{
    return audio::openDecoder(reinterpret_cast<const std::uint8_t *>(audioFile.constData()),
                              static_cast<std::size_t>(audioFile.size()));
}

} // namespace

Envelope envelopeOf(const std::int16_t *samples, std::int64_t frames, int channels, double framesPerColumn,
                    int maxColumns)
{
    Envelope e;
    if (!samples || frames <= 0 || channels <= 0 || !(framesPerColumn > 0) || maxColumns <= 0)
        return e;
    const auto columns =
        static_cast<int>(std::min<double>(maxColumns, std::ceil(static_cast<double>(frames) / framesPerColumn)));
    e.low.assign(static_cast<std::size_t>(columns), 0.0f);
    e.high.assign(static_cast<std::size_t>(columns), 0.0f);
    for (int c = 0; c < columns; ++c) {
        const auto first = static_cast<std::int64_t>(std::floor(c * framesPerColumn));
        const auto last = std::min(frames, static_cast<std::int64_t>(std::floor((c + 1) * framesPerColumn)));
        int lo = 0, hi = 0;
        for (std::int64_t i = first * channels; i < std::max(last, first + 1) * channels && i < frames * channels; ++i) {
            lo = std::min<int>(lo, samples[i]);
            hi = std::max<int>(hi, samples[i]);
        }
        e.low[static_cast<std::size_t>(c)] = static_cast<float>(lo) / 32768.0f;
        e.high[static_cast<std::size_t>(c)] = static_cast<float>(hi) / 32768.0f;
    }
    return e;
}

Envelope stretchEnvelope(const QByteArray &audioFile, double start, double end, int columns)
{
    if (!(end > start) || columns <= 0 || audioFile.isEmpty())
        return {};
    auto decoder = openDecoder(audioFile);
    if (!decoder)
        return {};
    const int rate = decoder->sampleRate();
    const int channels = decoder->channels();
    const std::int64_t length = decoder->lengthFrames();
    const auto from = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(start * rate)), 0, length);
    const auto to = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(end * rate)), from, length);
    if (to == from || !decoder->seek(from))
        return {};
    std::vector<std::int16_t> pcm(static_cast<std::size_t>((to - from) * channels));
    // A long stretch is decoded in two halves at once, the second by a decoder of its own on
    // another thread, so the waveform shows sooner on a machine with more than one core. A
    // seek decodes from a few frames early, so each half holds the samples one pass would.
    const std::int64_t total = to - from;
    const std::int64_t firstHalf = total >= static_cast<std::int64_t>(kSplitSeconds * rate) ? total / 2 : total;
    std::future<std::int64_t> secondHalf;
    if (firstHalf < total)
        secondHalf = std::async(std::launch::async, [&] {
            auto other = openDecoder(audioFile);
            if (!other || !other->seek(from + firstHalf))
                return std::int64_t{0};
            return readFrames(*other, pcm.data() + firstHalf * channels, total - firstHalf, channels);
        });
    std::int64_t got = readFrames(*decoder, pcm.data(), firstHalf, channels);
    if (secondHalf.valid()) {
        const std::int64_t more = secondHalf.get();
        // The second half continues the first only when the first was read whole.
        if (got == firstHalf)
            got += more;
    }
    // The columns stand for the whole stretch, also when the audio ends inside it.
    return envelopeOf(pcm.data(), got, channels, (end - start) * rate / columns, columns);
}

Envelope recordingEnvelope(const QByteArray &wavImage, double stretchSeconds, int columns)
{
    constexpr int kHeader = 44, kRate = 44100, kChannels = 2;
    if (wavImage.size() <= kHeader || !(stretchSeconds > 0))
        return {};
    const std::int64_t frames = (wavImage.size() - kHeader) / (2 * kChannels);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames * kChannels));
    std::memcpy(pcm.data(), wavImage.constData() + kHeader, pcm.size() * sizeof(std::int16_t));
    return envelopeOf(pcm.data(), frames, kChannels, stretchSeconds * kRate / columns, columns);
}

} // namespace korvana::audio
