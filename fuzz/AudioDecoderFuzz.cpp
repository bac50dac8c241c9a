// The audio decoders (MP3, WAV, FLAC, Ogg Vorbis and what else libsndfile reads) on
// arbitrary bytes in memory: opened or refused, read to the end, seeked and read again.
#include "FuzzSupport.h"

#include "audio/Decoder.h"

#include <vector>

using namespace korvana::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (quietQt(), true);
    (void)quiet;
    // The decoder reads the bytes in place; a copy of exactly their size catches reads
    // past the end.
    const std::vector<std::uint8_t> bytes(data, data + size);
    auto decoder = korvana::audio::openDecoder(bytes.data(), bytes.size());
    if (!decoder)
        return 0;
    const int channels = decoder->channels();
    require(channels > 0 && channels <= 64, "a sensible channel count");
    require(decoder->sampleRate() > 0, "a sample rate");
    const std::int64_t length = decoder->lengthFrames();
    require(length >= 0 && length <= korvana::audio::kMostFrames, "a length byte positions can hold");
    std::vector<std::int16_t> buffer(256 * static_cast<std::size_t>(channels));
    // Enough to read short inputs whole without letting a header's claim run for minutes.
    constexpr std::int64_t kMostFrames = 2'000'000;
    std::int64_t frames = 0;
    while (frames < kMostFrames) {
        const std::size_t got = decoder->read(buffer.data(), 256);
        if (got == 0)
            break;
        require(got <= 256, "no more frames than asked for");
        frames += static_cast<std::int64_t>(got);
    }
    const std::int64_t target = size > 0 ? length / 255 * static_cast<std::int64_t>(data[size - 1]) : 0;
    if (decoder->seek(target))
        decoder->read(buffer.data(), 256);
    decoder->seek(0);
    decoder->read(buffer.data(), 256);
    return 0;
}
