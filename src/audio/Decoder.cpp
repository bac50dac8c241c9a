/*
 * Wraps three libraries behind the Decoder interface for audio held in memory: libvorbisfile for
 * Ogg Vorbis, libsndfile for WAV, FLAC and similar formats, and libmpg123 for MP3. Each decoder
 * owns a MemorySource over the caller's bytes and gives its address to the library's I/O
 * callbacks, so every library read and seek goes through it. openDecoder tries the decoders in
 * turn through tryOpen. It drops any decoder whose length or channel count passes the limits. All
 * three decoders turn library output into interleaved signed 16-bit frames at the file's own rate.
 */
#include "audio/Decoder.h"

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace korvana::audio {
namespace {

// A read position over a block of memory, shared by the three libraries' I/O callbacks.
struct MemorySource
{
    const std::uint8_t *data = nullptr;
    std::int64_t size = 0;
    std::int64_t pos = 0;

    // Copies at most the bytes left after pos and advances pos by that count; e.g. size 10, pos 8,
    // n 5 copies 2 and returns 2, and at or past the end it copies nothing and returns 0.
    std::size_t read(void *dst, std::size_t n)
    {
        const std::int64_t left = std::max<std::int64_t>(0, size - pos);
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(n)));
        if (count > 0)
            std::memcpy(dst, data + pos, count);
        pos += static_cast<std::int64_t>(count);
        return count;
    }

    // Follows the stdio whence convention; a target outside 0..size returns -1 and leaves pos
    // unchanged, while exactly size is allowed, so a seek to the end succeeds and the next read
    // returns 0.
    std::int64_t seek(std::int64_t offset, int whence)
    {
        std::int64_t base = 0;
        if (whence == SEEK_CUR)
            base = pos;
        else if (whence == SEEK_END)
            base = size;
        const std::int64_t target = base + offset;
        if (target < 0 || target > size)
            return -1;
        pos = target;
        return pos;
    }
};

// ---- MP3 -------------------------------------------------------------------------------

// libmpg123 clicks after some seeks in low-rate VBR files; starting this many frames early
// and decoding up to the target gives clean, sample-exact output.
constexpr std::int64_t kMp3SeekPreroll = 11520;

// Adapts the source to libmpg123's replaced reader, which passes back the MemorySource given to
// mpg123_open_handle.
mpg123_ssize_t mpgRead(void *handle, void *buf, size_t n)
{
    return static_cast<mpg123_ssize_t>(static_cast<MemorySource *>(handle)->read(buf, n));
}

off_t mpgSeek(void *handle, off_t offset, int whence)
{
    return static_cast<off_t>(static_cast<MemorySource *>(handle)->seek(offset, whence));
}

class Mp3Decoder : public Decoder
{
public:
    ~Mp3Decoder() override
    {
        if (m_handle) {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
    }

    bool open(const std::uint8_t *data, std::size_t size)
    {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = MPG123_OK;
        m_handle = mpg123_new(nullptr, &err);
        if (!m_handle)
            return false;
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
        // Only sixteen-bit output at the file's own rate.
        mpg123_format_none(m_handle);
        const long *rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        // Allowing signed 16-bit mono and stereo at every rate the library lists means any file
        // rate is accepted as it is, with no conversion.
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        m_source = MemorySource{data, static_cast<std::int64_t>(size), 0};
        // The reader is installed before opening so that the open reads through the callbacks; the
        // library keeps m_source's address, which stays fixed because tryOpen builds the decoder
        // on the heap and never moves it.
        if (mpg123_replace_reader_handle(m_handle, mpgRead, mpgSeek, nullptr) != MPG123_OK)
            return false;
        if (mpg123_open_handle(m_handle, &m_source) != MPG123_OK)
            return false;
        // The exact length needs a full scan: a VBR file without a Xing header
        // otherwise reports an estimate.
        if (mpg123_scan(m_handle) != MPG123_OK)
            return false;
        long rate = 0;
        int enc = 0;
        if (mpg123_getformat(m_handle, &rate, &m_channels, &enc) != MPG123_OK)
            return false;
        if (rate <= 0 || m_channels < 1 || enc != MPG123_ENC_SIGNED_16)
            return false;
        m_rate = static_cast<int>(rate);
        const off_t length = mpg123_length(m_handle);
        if (length <= 0)
            return false;
        m_length = length;
        // Decode a first block to be sure the bytes really are MPEG audio.
        std::vector<std::int16_t> probe(1152 * 2);
        // A stream that parses but yields no frames is refused here; the probe moves the position,
        // so seek(0) rewinds before the decoder is handed out.
        if (read(probe.data(), 1152) == 0)
            return false;
        return seek(0);
    }

    int sampleRate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    std::int64_t lengthFrames() const override { return m_length; }

    bool seek(std::int64_t frame) override
    {
        frame = std::clamp<std::int64_t>(frame, 0, m_length);
        // E.g. frame 20000 asks the library for 8480 and then decodes and discards from wherever
        // it lands up to 20000; a target below the preroll starts at 0.
        const std::int64_t early = std::max<std::int64_t>(0, frame - kMp3SeekPreroll);
        const off_t reached = mpg123_seek(m_handle, static_cast<off_t>(early), SEEK_SET);
        // A landing past the target cannot be decoded back to it, so it fails; a landing before
        // the target is made up by the skip loop.
        if (reached < 0 || reached > frame)
            return false;
        std::int64_t skip = frame - reached;
        std::int16_t scratch[1152 * 2 * 2];
        // Scratch holds 4608 samples, so the skip loop decodes up to 2304 frames per step for
        // stereo and 4608 for mono.
        const std::size_t chunk = sizeof scratch / sizeof scratch[0] / static_cast<std::size_t>(m_channels);
        while (skip > 0) {
            const std::size_t got = read(scratch, static_cast<std::size_t>(std::min<std::int64_t>(skip, static_cast<std::int64_t>(chunk))));
            if (got == 0)
                break;
            skip -= static_cast<std::int64_t>(got);
        }
        return true;
    }

    std::size_t read(std::int16_t *out, std::size_t frames) override
    {
        const std::size_t frameBytes = static_cast<std::size_t>(m_channels) * 2;
        auto *dst = reinterpret_cast<unsigned char *>(out);
        std::size_t total = 0;
        const std::size_t want = frames * frameBytes;
        while (total < want) {
            size_t done = 0;
            // mpg123_read may deliver fewer bytes than asked, so the loop keeps asking until the
            // request is filled.
            const int rc = mpg123_read(m_handle, dst + total, want - total, &done);
            total += done;
            // Stops at the end of the stream or on an error that produced nothing; a format change
            // or partial output keeps the loop going.
            if (rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT && done == 0))
                break;
        }
        return total / frameBytes;
    }

private:
    mpg123_handle *m_handle = nullptr;
    MemorySource m_source;
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_length = 0;
};

// ---- Ogg Vorbis ------------------------------------------------------------------------

size_t vorbisRead(void *ptr, size_t size, size_t nmemb, void *src)
{
    if (size == 0)
        return 0;
    // libvorbisfile asks for nmemb items of size bytes and expects the number of whole items back,
    // so the byte count is divided by size.
    return static_cast<MemorySource *>(src)->read(ptr, size * nmemb) / size;
}

int vorbisSeek(void *src, ogg_int64_t offset, int whence)
{
    return static_cast<MemorySource *>(src)->seek(offset, whence) < 0 ? -1 : 0;
}

long vorbisTell(void *src)
{
    return static_cast<long>(static_cast<MemorySource *>(src)->pos);
}

class VorbisDecoder : public Decoder
{
public:
    ~VorbisDecoder() override
    {
        if (m_open)
            ov_clear(&m_file);
    }

    bool open(const std::uint8_t *data, std::size_t size)
    {
        m_source = MemorySource{data, static_cast<std::int64_t>(size), 0};
        // There is no close callback: the bytes belong to the caller, so nothing is freed when the
        // file is cleared.
        const ov_callbacks callbacks{vorbisRead, vorbisSeek, nullptr, vorbisTell};
        if (ov_open_callbacks(&m_source, &m_file, nullptr, 0, callbacks) != 0)
            return false;
        // Set right after a successful open, so the destructor clears the file even when a later
        // check in open fails.
        m_open = true;
        const vorbis_info *info = ov_info(&m_file, -1);
        if (!info || info->rate <= 0 || info->channels < 1)
            return false;
        m_rate = static_cast<int>(info->rate);
        m_channels = info->channels;
        // ov_pcm_total gives a negative error code for an unseekable or broken stream; the check
        // below refuses that along with an empty stream.
        m_length = ov_pcm_total(&m_file, -1);
        return m_length > 0;
    }

    int sampleRate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    std::int64_t lengthFrames() const override { return m_length; }

    bool seek(std::int64_t frame) override
    {
        return ov_pcm_seek(&m_file, std::clamp<std::int64_t>(frame, 0, m_length)) == 0;
    }

    std::size_t read(std::int16_t *out, std::size_t frames) override
    {
        const std::size_t frameBytes = static_cast<std::size_t>(m_channels) * 2;
        auto *dst = reinterpret_cast<char *>(out);
        std::size_t total = 0;
        const std::size_t want = frames * frameBytes;
        while (total < want) {
            int section = 0;
            // Each call is capped at 65536 bytes because ov_read takes an int length; the
            // arguments ask for little-endian, two-byte, signed samples.
            const long got = ov_read(&m_file, dst + total, static_cast<int>(std::min<std::size_t>(want - total, 1 << 16)),
                                     0, 2, 1, &section);
            // A hole is a gap or corruption in the stream; reading goes on past it.
            if (got == OV_HOLE)
                continue;
            if (got <= 0)
                break;
            total += static_cast<std::size_t>(got);
        }
        return total / frameBytes;
    }

private:
    OggVorbis_File m_file{};
    bool m_open = false;
    MemorySource m_source;
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_length = 0;
};

// ---- WAV, FLAC and the rest of libsndfile ----------------------------------------------

sf_count_t sndLength(void *src)
{
    return static_cast<MemorySource *>(src)->size;
}
sf_count_t sndSeek(sf_count_t offset, int whence, void *src)
{
    return static_cast<MemorySource *>(src)->seek(offset, whence);
}
sf_count_t sndRead(void *ptr, sf_count_t count, void *src)
{
    return static_cast<sf_count_t>(static_cast<MemorySource *>(src)->read(ptr, static_cast<std::size_t>(count)));
}
// Writes are refused because the source is opened for reading only.
sf_count_t sndWrite(const void *, sf_count_t, void *)
{
    return 0;
}
sf_count_t sndTell(void *src)
{
    return static_cast<MemorySource *>(src)->pos;
}

class SndFileDecoder : public Decoder
{
public:
    ~SndFileDecoder() override
    {
        if (m_file)
            sf_close(m_file);
    }

    bool open(const std::uint8_t *data, std::size_t size)
    {
        m_source = MemorySource{data, static_cast<std::int64_t>(size), 0};
        SF_VIRTUAL_IO io{sndLength, sndSeek, sndRead, sndWrite, sndTell};
        // libsndfile fills m_info with rate, channels, format and frame count, and keeps
        // m_source's address for its later callbacks.
        m_file = sf_open_virtual(&io, SFM_READ, &m_info, &m_source);
        if (!m_file)
            return false;
        // MP3 and Ogg have their own decoders with exact seeking.
        const int major = m_info.format & SF_FORMAT_TYPEMASK;
        if (major == SF_FORMAT_MPEG)
            return false;
        if (m_info.samplerate <= 0 || m_info.channels <= 0)
            return false;
        // A header may leave the length unknown (libsndfile then reports the largest count)
        // or claim more than any recording holds: the frames are counted instead.
        if (m_info.frames <= 0 || m_info.frames > kMostFrames)
            m_info.frames = countFrames();
        return m_info.frames > 0;
    }

    int sampleRate() const override { return m_info.samplerate; }
    int channels() const override { return m_info.channels; }
    std::int64_t lengthFrames() const override { return m_info.frames; }

    bool seek(std::int64_t frame) override
    {
        return sf_seek(m_file, std::clamp<std::int64_t>(frame, 0, m_info.frames), SEEK_SET) >= 0;
    }

    std::size_t read(std::int16_t *out, std::size_t frames) override
    {
        const sf_count_t got = sf_readf_short(m_file, out, static_cast<sf_count_t>(frames));
        // A negative or zero count from libsndfile becomes 0, which is the interface's end signal.
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

private:
    // Decodes the whole stream once to count its frames, then returns to its start; 0 when
    // it cannot, or when the count passes the limit.
    sf_count_t countFrames()
    {
        std::vector<std::int16_t> buffer(4096 * static_cast<std::size_t>(m_info.channels));
        sf_count_t total = 0;
        for (;;) {
            const sf_count_t got = sf_readf_short(m_file, buffer.data(), 4096);
            if (got <= 0)
                break;
            total += got;
            // Stopping as soon as the limit is passed avoids decoding the rest of an overlong
            // stream.
            if (total > kMostFrames)
                return 0;
        }
        // The rewind is required so that playback starts at frame 0; a failed rewind counts as
        // failure and refuses the file.
        return sf_seek(m_file, 0, SEEK_SET) == 0 ? total : 0;
    }

    SNDFILE *m_file = nullptr;
    SF_INFO m_info{};
    MemorySource m_source;
};

template <typename D>
std::unique_ptr<Decoder> tryOpen(const std::uint8_t *data, std::size_t size)
{
    auto decoder = std::make_unique<D>();
    // On failure the partly opened decoder is destroyed here, and its destructor releases whatever
    // library handle it already made.
    if (!decoder->open(data, size))
        return nullptr;
    return decoder;
}

} // namespace

std::unique_ptr<Decoder> openDecoder(const std::uint8_t *data, std::size_t size)
{
    if (!data || size < 4)
        return nullptr;
    std::unique_ptr<Decoder> d;
    // Only bytes that start with the Ogg signature go to Vorbis. If Vorbis refuses them, they
    // still get libsndfile and then libmpg123, which is always tried last.
    if (std::memcmp(data, "OggS", 4) == 0)
        d = tryOpen<VorbisDecoder>(data, size);
    if (!d)
        d = tryOpen<SndFileDecoder>(data, size);
    if (!d)
        d = tryOpen<Mp3Decoder>(data, size);
    // Positions in bytes are frames times channels times two: a length past the limit
    // cannot come from a real recording and would overflow them.
    if (d && (d->lengthFrames() < 0 || d->lengthFrames() > kMostFrames || d->channels() > kMostChannels))
        return nullptr;
    return d;
}

} // namespace korvana::audio
