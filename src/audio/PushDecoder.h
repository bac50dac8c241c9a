#pragma once
// A decoder fed by its owner instead of a file: the samples another part of the program
// produces (the sound track of a video) are queued here and the mixer plays them as one
// more channel. While the queue is empty and no end was marked it plays silence, so the
// channel keeps running through a late delivery.

#include "audio/Decoder.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace korvana::audio {

class PushDecoder : public Decoder
{
public:
    PushDecoder(int rate, int channels);

    int sampleRate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    // Unknown in advance: a push stream runs until its end is marked.
    std::int64_t lengthFrames() const override;
    // Any seek empties the queue: what was queued belongs to the old position.
    bool seek(std::int64_t frame) override;
    std::size_t read(std::int16_t *out, std::size_t frames) override;

    // Queues interleaved 16-bit samples (whole frames only; a partial frame is dropped).
    // Any thread. Returns the samples now queued, in bytes.
    std::int64_t push(const std::int16_t *samples, std::size_t count);
    // No more samples come: the channel ends once the queue is played.
    void markEnd();
    std::int64_t queuedBytes() const;

private:
    const int m_rate;
    const int m_channels;
    mutable std::mutex m_mutex;      // guards the queue and the end mark
    std::deque<std::int16_t> m_queue; // samples not yet played
    bool m_ended = false;            // the owner marked the end
};

} // namespace korvana::audio
