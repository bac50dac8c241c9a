/*
 * Implements the push decoder as a mutex-guarded queue of interleaved samples. push() appends from
 * any thread, and read() hands the samples to the channel, filling gaps with silence until
 * markEnd() is called.
 */
#include "audio/PushDecoder.h"

#include <algorithm>
#include <limits>

namespace korvana::audio {

PushDecoder::PushDecoder(int rate, int channels)
    : m_rate(rate)
    , m_channels(channels)
{
}

std::int64_t PushDecoder::lengthFrames() const
{
    return std::numeric_limits<std::int64_t>::max() / 4;
}

bool PushDecoder::seek(std::int64_t)
{
    // The requested frame is ignored; because the end mark is cleared, a stream that had ended
    // must be marked again.
    const std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_ended = false;
    return true;
}

std::size_t PushDecoder::read(std::int16_t *out, std::size_t frames)
{
    const std::lock_guard lock(m_mutex);
    const auto ch = static_cast<std::size_t>(m_channels);
    const std::size_t queuedFrames = m_queue.size() / ch;
    if (m_ended && queuedFrames == 0)
        return 0;
    const std::size_t take = std::min(frames, queuedFrames);
    std::copy_n(m_queue.begin(), take * ch, out);
    m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(take * ch));
    // After the end mark, short reads are real: e.g. with 100 stereo frames queued, a request for
    // 256 returns 100 and the next returns 0. Without the mark, the same request returns 256, of
    // which 156 frames are silence.
    if (m_ended)
        return take;
    // Starved but not ended: silence keeps the channel running.
    std::fill(out + take * ch, out + frames * ch, std::int16_t{0});
    return frames;
}

std::int64_t PushDecoder::push(const std::int16_t *samples, std::size_t count)
{
    const std::lock_guard lock(m_mutex);
    const auto ch = static_cast<std::size_t>(m_channels);
    // E.g. stereo with count 7 queues 6 samples and drops the last.
    const std::size_t whole = count - count % ch;
    m_queue.insert(m_queue.end(), samples, samples + whole);
    return static_cast<std::int64_t>(m_queue.size() * 2);
}

void PushDecoder::markEnd()
{
    const std::lock_guard lock(m_mutex);
    m_ended = true;
}

std::int64_t PushDecoder::queuedBytes() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<std::int64_t>(m_queue.size() * 2);
}

} // namespace korvana::audio
