/*
 * Turns an encoded recording held in memory into one channel of floats. The program's decoder
 * reads interleaved 16-bit frames 4096 at a time, and each frame's channels are averaged into a
 * single sample. A decoder that fails to open, or that reports no sample rate or no channels,
 * yields nothing.
 */
#include "MonoAudio.h"

#include "audio/Decoder.h"

#include <cstdint>

namespace korvana::authoring {

std::optional<MonoAudio> decodeMono(const QByteArray &file)
{
    auto decoder = audio::openDecoder(reinterpret_cast<const std::uint8_t *>(file.constData()),
                                      static_cast<std::size_t>(file.size()));
    if (!decoder || decoder->sampleRate() <= 0 || decoder->channels() <= 0)
        return std::nullopt;
    const int channels = decoder->channels();
    MonoAudio audio;
    audio.sampleRate = decoder->sampleRate();
    audio.samples.reserve(static_cast<std::size_t>(decoder->lengthFrames()));
    std::vector<std::int16_t> buffer(4096 * static_cast<std::size_t>(channels));
    // Dividing by the channel count as well as by 32768 averages the channels. For example, two
    // channels at 32767 each sum to 65534 and give about 0.99997.
    const float scale = 1.0f / (32768.0f * static_cast<float>(channels));
    for (;;) {
        const std::size_t frames = decoder->read(buffer.data(), 4096);
        if (frames == 0)
            break;
        for (std::size_t f = 0; f < frames; ++f) {
            int sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += buffer[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            audio.samples.push_back(static_cast<float>(sum) * scale);
        }
    }
    return audio;
}

} // namespace korvana::authoring
