#pragma once
// Decoders for audio files held in memory: MP3 (libmpg123), Ogg Vorbis (libvorbisfile),
// WAV, FLAC and the other formats libsndfile reads. Every decoder delivers interleaved
// signed 16-bit samples at the file's own rate and channel count, and seeks to an exact
// frame. The bytes are read in place: they must outlive the decoder.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvana::audio {

// The longest stream a decoder accepts: 2^36 frames, about 18 days at 44.1 kHz, far beyond
// any recording, and small enough that byte positions never overflow.
inline constexpr std::int64_t kMostFrames = std::int64_t{1} << 36;
// The most channels a stream may have.
inline constexpr int kMostChannels = 64;

class Decoder
{
public:
    virtual ~Decoder() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // Exact length in frames (one sample per channel).
    virtual std::int64_t lengthFrames() const = 0;
    // Moves to an exact frame, 0..lengthFrames(); false when the decoder failed.
    virtual bool seek(std::int64_t frame) = 0;
    // Reads up to `frames` frames into `out` (frames x channels samples); 0 at the end.
    virtual std::size_t read(std::int16_t *out, std::size_t frames) = 0;
};

// Opens whichever decoder understands the bytes; nullptr when none does, or when the stream
// claims more frames or channels than the limits above.
std::unique_ptr<Decoder> openDecoder(const std::uint8_t *data, std::size_t size);

} // namespace korvana::audio
