#include "audio/Channel.h"

#include <samplerate.h>

#include <algorithm>
#include <cstring>

namespace korvana::audio {
namespace {
// Frames decoded per step; small enough that the position moves smoothly.
constexpr int kChunkFrames = 256;
// Frames rendered per step; the buffers are sized for it once.
constexpr int kMaxRenderFrames = 4096;
} // namespace

Channel::Channel(std::unique_ptr<Decoder> decoder, bool loop, int deviceRate, std::vector<std::uint8_t> ownedBytes)
    : m_decoder(std::move(decoder))
    , m_owned(std::move(ownedBytes))
    , m_loop(loop)
    , m_deviceRate(deviceRate)
{
    m_length = m_decoder->lengthFrames();
    m_frequency = static_cast<float>(m_decoder->sampleRate());
    const auto ch = static_cast<std::size_t>(m_decoder->channels());
    m_pcm.resize(kChunkFrames * ch);
    m_in.resize(kChunkFrames * ch);
    m_out.resize(kMaxRenderFrames * ch);
    restartResampling();
}

Channel::~Channel()
{
    dropResampler();
}

void Channel::dropResampler()
{
    if (m_resampler) {
        src_delete(m_resampler);
        m_resampler = nullptr;
    }
}

bool Channel::natural() const
{
    return m_frequency == static_cast<float>(m_deviceRate);
}

void Channel::restartResampling()
{
    // Only called where the signal starts afresh (a new position, a drained end, the
    // first change away from the natural rate), never on a plain speed change.
    m_resampling = !natural();
    if (!m_resampling)
        return;
    if (m_resampler) {
        src_reset(m_resampler);
        return;
    }
    int error = 0;
    m_resampler = src_callback_new(&Channel::resamplerInput, SRC_SINC_FASTEST, m_decoder->channels(), &error, this);
    if (!m_resampler)
        m_resampling = false;
}

bool Channel::play(bool restart)
{
    if (restart && !setPosition(0))
        return false;
    if (m_sourceDone) {
        // The resampler was drained at an end; it starts afresh from here.
        restartResampling();
        m_sourceDone = false;
    }
    m_trace = ChannelTrace{};
    m_trace.playCalled = std::chrono::steady_clock::now();
    m_playing = true;
    return true;
}

void Channel::stop()
{
    m_playing = false;
}

bool Channel::setPosition(std::int64_t frame)
{
    if (frame < 0 || frame > m_length)
        return false;
    if (!m_decoder->seek(frame))
        return false;
    m_position = frame;
    m_sourceDone = false;
    // A jump breaks the signal anyway, so the resampler starts clean; at the natural
    // rate the samples then pass through untouched.
    restartResampling();
    return true;
}

bool Channel::setFrequency(float hz)
{
    if (hz == 0)
        hz = static_cast<float>(m_decoder->sampleRate());
    const double ratio = static_cast<double>(m_deviceRate) / static_cast<double>(hz);
    if (!(hz > 0) || ratio < 1.0 / 256.0 || ratio > 256.0)
        return false;
    m_frequency = hz;
    // Leaving the natural rate starts the resampler; once it runs it stays on until the
    // next jump, so that speed changes do not click.
    if (!m_resampling)
        restartResampling();
    return true;
}

int Channel::pullSource(float *dst, int frames)
{
    const int ch = m_decoder->channels();
    int total = 0;
    while (total < frames) {
        std::int64_t want = frames - total;
        if (m_endFrame >= 0)
            want = std::min(want, m_endFrame - m_position);
        if (want <= 0)
            break;
        want = std::min<std::int64_t>(want, kChunkFrames);
        const std::size_t got = m_decoder->read(m_pcm.data(), static_cast<std::size_t>(want));
        if (got == 0) {
            // End of the data: loop only when no end of its own is set.
            if (m_loop && m_endFrame < 0 && m_position > 0 && m_decoder->seek(0)) {
                m_position = 0;
                continue;
            }
            break;
        }
        const std::size_t samples = got * static_cast<std::size_t>(ch);
        float *to = dst + static_cast<std::ptrdiff_t>(total) * ch;
        for (std::size_t i = 0; i < samples; ++i)
            to[i] = static_cast<float>(m_pcm[i]) * (1.0f / 32768.0f);
        m_position += static_cast<std::int64_t>(got);
        total += static_cast<int>(got);
    }
    return total;
}

long Channel::resamplerInput(void *self, float **data)
{
    auto *c = static_cast<Channel *>(self);
    *data = c->m_in.data();
    return c->pullSource(c->m_in.data(), kChunkFrames);
}

void Channel::mixFrames(const float *src, int frames, float gain, float *out) const
{
    const int ch = m_decoder->channels();
    if (ch == 1) {
        for (int i = 0; i < frames; ++i) {
            const float v = src[i] * gain;
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
    } else {
        for (int i = 0; i < frames; ++i) {
            out[2 * i] += src[i * ch] * gain;
            out[2 * i + 1] += src[i * ch + 1] * gain;
        }
    }
}

void Channel::render(float *out, int frames, float gain, std::int64_t deviceFrame)
{
    int done = 0;
    while (m_playing && done < frames) {
        const int want = std::min(frames - done, kMaxRenderFrames);
        const int produced = renderChunk(want);
        if (produced > 0) {
            mixFrames(m_out.data(), produced, gain, out + 2 * static_cast<std::ptrdiff_t>(done));
            if (m_trace.firstDeviceFrame < 0) {
                m_trace.firstDeviceFrame = deviceFrame + done;
                m_trace.firstFrameMixed = std::chrono::steady_clock::now();
            }
        }
        done += produced;
        // The data or the channel's own end was reached inside this buffer. At the natural
        // rate a position at the end is an end too, even when the buffer was filled exactly:
        // whoever reads the position at its end must also find the channel stopped and its
        // trace complete, in the same step.
        if (produced < want || reachedEnd()) {
            m_playing = false;
            m_sourceDone = m_resampling;
            m_trace.endDeviceFrame = deviceFrame + done;
        }
    }
}

bool Channel::reachedEnd() const
{
    // A resampler may still hold frames of the source; its short read ends the channel.
    if (m_resampling)
        return false;
    if (m_endFrame >= 0 && m_position >= m_endFrame)
        return true;
    const bool loops = m_loop && m_endFrame < 0 && m_length > 0;
    return !loops && m_position >= m_length;
}

int Channel::renderChunk(int frames)
{
    if (!m_resampling)
        return pullSource(m_out.data(), frames);
    const double ratio = static_cast<double>(m_deviceRate) / static_cast<double>(m_frequency);
    const long got = src_callback_read(m_resampler, ratio, frames, m_out.data());
    return got > 0 ? static_cast<int>(got) : 0;
}

} // namespace korvana::audio
