#pragma once
// A straight decode of a whole MP3 with libmpg123, from the first sample, gapless: the
// reference that the engine's output is compared with, in tests and benchmarks.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace korvana::test {

// Interleaved 16-bit samples.
struct Pcm
{
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
    std::int64_t frames() const { return channels ? static_cast<std::int64_t>(samples.size()) / channels : 0; }
};

// Empty (rate and channels 0) when the bytes do not decode.
Pcm decodeMp3(const QByteArray &mp3);

} // namespace korvana::test
