#include "audio/Channel.h"

#include <rubberband/RubberBandStretcher.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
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
    m_planarIn.resize(kChunkFrames * ch);
    m_planarOut.resize(kMaxRenderFrames * ch);
    for (std::size_t c = 0; c < ch; ++c) {
        m_planarInBlocks.push_back(m_planarIn.data() + c * kChunkFrames);
        m_planarOutBlocks.push_back(m_planarOut.data() + c * kMaxRenderFrames);
    }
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
    m_heard = m_position;
    m_heardExact = static_cast<double>(m_position);
    m_stretching = m_keepPitch && m_frequency != static_cast<float>(m_decoder->sampleRate());
    if (m_stretching) {
        m_resampling = false;
        restartStretching();
        return;
    }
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

void Channel::restartStretching()
{
    using RubberBand::RubberBandStretcher;
    const int ch = m_decoder->channels();
    // Output frames are device frames: the time ratio gives the tempo at the device rate,
    // and the pitch scale undoes the change of rate, so a tone keeps its frequency.
    m_timeRatio = static_cast<double>(m_deviceRate) / static_cast<double>(m_frequency);
    const double pitch = static_cast<double>(m_decoder->sampleRate()) / static_cast<double>(m_deviceRate);
    if (!m_stretcher) {
        m_stretcher = std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(m_decoder->sampleRate()),
                                                            static_cast<std::size_t>(ch),
                                                            RubberBandStretcher::OptionProcessRealTime,
                                                            m_timeRatio, pitch);
        m_stretcher->setMaxProcessSize(kChunkFrames);
    } else {
        m_stretcher->reset();
        m_stretcher->setTimeRatio(m_timeRatio);
        m_stretcher->setPitchScale(pitch);
    }
    // The stretcher wants silence in front of the signal and delays its output; the
    // delay is dropped so that the output starts with the first source frame.
    std::fill(m_planarIn.begin(), m_planarIn.end(), 0.0f);
    for (std::size_t pad = m_stretcher->getPreferredStartPad(); pad > 0;) {
        const std::size_t n = std::min<std::size_t>(pad, kChunkFrames);
        m_stretcher->process(m_planarInBlocks.data(), n, false);
        pad -= n;
    }
    m_stretchDrop = static_cast<std::int64_t>(m_stretcher->getStartDelay());
    m_stretchFinal = false;
    m_stretchFed = 0;
    m_stretchBudget = 0;
    m_stretchGiven = 0;
}

void Channel::setKeepPitch(bool on)
{
    if (on == m_keepPitch)
        return;
    m_keepPitch = on;
    // The other path starts clean from the frame being heard.
    if (m_stretching && m_heard != m_position && m_decoder->seek(m_heard))
        m_position = m_heard;
    m_sourceDone = false;
    restartResampling();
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
    // Leaving the natural rate starts the resampler or the stretcher; once one runs it
    // stays on until the next jump, so that speed changes do not click.
    if (m_stretching) {
        m_timeRatio = static_cast<double>(m_deviceRate) / static_cast<double>(hz);
        m_stretcher->setTimeRatio(m_timeRatio);
    } else if (!m_resampling || (m_keepPitch && hz != static_cast<float>(m_decoder->sampleRate()))) {
        restartResampling();
    }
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
            m_sourceDone = m_resampling || m_stretching;
            m_heard = m_position;
            m_heardExact = static_cast<double>(m_position);
            m_trace.endDeviceFrame = deviceFrame + done;
        }
    }
}

bool Channel::atOwnEnd() const
{
    return m_endFrame >= 0 && m_position >= m_endFrame;
}

bool Channel::reachedEnd() const
{
    // A resampler or stretcher may still hold frames of the source; its short read ends
    // the channel.
    if (m_resampling || m_stretching)
        return false;
    if (m_endFrame >= 0 && m_position >= m_endFrame)
        return true;
    const bool loops = m_loop && m_endFrame < 0 && m_length > 0;
    return !loops && m_position >= m_length;
}

int Channel::stretchChunk(int frames)
{
    const int ch = m_decoder->channels();
    const std::vector<float *> &out = m_planarOutBlocks;
    const std::vector<const float *> &in = m_planarInBlocks;
    int done = 0;
    while (done < frames) {
        const int available = m_stretcher->available();
        if (available > 0) {
            if (m_stretchDrop > 0) {
                const auto n = std::min<std::int64_t>({available, m_stretchDrop, kMaxRenderFrames});
                m_stretchDrop -= static_cast<std::int64_t>(m_stretcher->retrieve(out.data(), static_cast<std::size_t>(n)));
                continue;
            }
            // The output never runs longer than the input fed at its tempo: what the
            // stretcher gives beyond that, when it drains, is the blur of its window past
            // the end.
            const auto allowed = static_cast<std::int64_t>(std::ceil(m_stretchBudget)) - m_stretchGiven;
            if (allowed <= 0) {
                if (m_stretchFinal)
                    break;
                m_stretcher->retrieve(out.data(), static_cast<std::size_t>(std::min(available, kMaxRenderFrames)));
                continue;
            }
            const int n = static_cast<int>(m_stretcher->retrieve(
                out.data(), static_cast<std::size_t>(std::min<std::int64_t>({available, frames - done, allowed}))));
            m_stretchGiven += n;
            float *to = m_out.data() + static_cast<std::ptrdiff_t>(done) * ch;
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < ch; ++c)
                    to[i * ch + c] = out[static_cast<std::size_t>(c)][i];
            done += n;
            // The source frame heard moves by the output at the tempo; it never passes
            // what was fed, and reaches it when the channel ends.
            m_heardExact = std::min(m_heardExact + n / m_timeRatio, static_cast<double>(m_position));
            m_heard = std::min(static_cast<std::int64_t>(m_heardExact), std::max<std::int64_t>(m_position - 1, 0));
            if (n == 0)
                break;
            continue;
        }
        // Drained; with nothing fed since the start there is nothing to hear at all.
        if (m_stretchFinal || (m_stretchFed == 0 && atOwnEnd()))
            break;
        const int want = static_cast<int>(std::clamp<std::size_t>(m_stretcher->getSamplesRequired(), 1, kChunkFrames));
        const int got = pullSource(m_in.data(), want);
        for (int i = 0; i < got; ++i)
            for (int c = 0; c < ch; ++c)
                m_planarIn[static_cast<std::size_t>(c * kChunkFrames + i)] = m_in[static_cast<std::size_t>(i * ch + c)];
        // A short read is the end (the data's or the channel's own): nothing past it is
        // fed, and the stretcher gives out what it holds.
        m_stretchFinal = got < want;
        m_stretchFed += got;
        m_stretchBudget += got * m_timeRatio;
        m_stretcher->process(in.data(), static_cast<std::size_t>(got), m_stretchFinal);
    }
    return done;
}

int Channel::renderChunk(int frames)
{
    if (m_stretching)
        return stretchChunk(frames);
    if (!m_resampling)
        return pullSource(m_out.data(), frames);
    const double ratio = static_cast<double>(m_deviceRate) / static_cast<double>(m_frequency);
    const long got = src_callback_read(m_resampler, ratio, frames, m_out.data());
    return got > 0 ? static_cast<int>(got) : 0;
}

} // namespace korvana::audio
