#pragma once
// One playable stream: a decoder, its position in source frames, an optional end at which
// it stops on its own, the loop flag, and the frequency attribute (playback rate, speed
// and pitch together) carried out by libsamplerate, or, with the pitch kept, by time
// stretching through librubberband (the frequency then changes only the tempo). Not
// thread-safe by itself: the mixer and the library calls take the channel's mutex around
// every use.

#include "audio/Decoder.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct SRC_STATE_tag;
namespace RubberBand {
class RubberBandStretcher;
}

namespace korvana::audio {

// What the mixer observed of a channel since its last play call; tests and benchmarks
// use it to find the channel's output in the device stream.
struct ChannelTrace
{
    std::chrono::steady_clock::time_point playCalled{};
    std::chrono::steady_clock::time_point firstFrameMixed{};
    std::int64_t firstDeviceFrame = -1; // device frame index of the first frame it produced
    std::int64_t endDeviceFrame = -1;   // device frame index just past its last frame
};

class Channel
{
public:
    Channel(std::unique_ptr<Decoder> decoder, bool loop, int deviceRate,
            std::vector<std::uint8_t> ownedBytes = {});
    ~Channel();
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    std::mutex &mutex() { return m_mutex; }
    // Read by the mixer without the mutex to skip idle channels cheaply.
    bool playingHint() const { return m_playing.load(std::memory_order_relaxed); }

    int sourceRate() const { return m_decoder->sampleRate(); }
    int sourceChannels() const { return m_decoder->channels(); }
    std::int64_t lengthFrames() const { return m_length; }
    // The source frame being heard: while time is stretched, the frames the stretcher still
    // holds are not counted, so that the position reaches the end only when the channel does.
    std::int64_t positionFrames() const { return m_stretching ? m_heard : m_position; }

    // Starts or resumes from the current position; restart goes back to 0 first.
    bool play(bool restart);
    void stop();
    bool isPlaying() const { return m_playing.load(std::memory_order_relaxed); }
    bool setPosition(std::int64_t frame);
    // The channel stops by itself when its position reaches this frame; -1 clears it.
    // With an end set the loop flag no longer applies: the end of the data is an end too.
    void setEndFrame(std::int64_t frame) { m_endFrame = frame; }
    std::int64_t endFrame() const { return m_endFrame; }

    float frequency() const { return m_frequency; }
    // Hz within 1/256..256 times the device rate; 0 returns to the natural rate.
    bool setFrequency(float hz);
    bool keepsPitch() const { return m_keepPitch; }
    // On: a frequency other than the natural one stretches time and keeps the pitch
    // (duration natural/frequency times as long). Off: the frequency moves the pitch too.
    void setKeepPitch(bool on);

    // Adds `frames` stereo frames times `gain` into `out` (interleaved left, right).
    // `deviceFrame` is the device frame index of out[0], kept for the trace.
    void render(float *out, int frames, float gain, std::int64_t deviceFrame);

    ChannelTrace trace() const { return m_trace; }

private:
    static long resamplerInput(void *self, float **data);
    int pullSource(float *dst, int frames);
    // Up to `frames` frames (at most the size of m_out) into m_out; fewer at an end.
    int renderChunk(int frames);
    // The position stands at the channel's end and nothing more is buffered.
    bool reachedEnd() const;
    // The position stands at the end set for the channel.
    bool atOwnEnd() const;
    void dropResampler();
    bool natural() const;
    // Decides between passing samples through and resampling, and gives the resampler a
    // clean start; it is made here, on the calling thread, never in the mixer.
    void restartResampling();
    // Creates or resets the stretcher for the current frequency and primes it with the
    // silence it wants in front; made on the calling thread, never in the mixer.
    void restartStretching();
    // Up to `frames` stretched frames into m_out; fewer once the end has drained.
    int stretchChunk(int frames);
    void mixFrames(const float *src, int frames, float gain, float *out) const;

    std::mutex m_mutex;
    std::unique_ptr<Decoder> m_decoder;
    std::vector<std::uint8_t> m_owned;
    const bool m_loop;
    const int m_deviceRate;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
    std::int64_t m_endFrame = -1;
    std::atomic<bool> m_playing{false};
    bool m_sourceDone = false;
    float m_frequency = 0;
    SRC_STATE_tag *m_resampler = nullptr;
    bool m_resampling = false;
    std::unique_ptr<RubberBand::RubberBandStretcher> m_stretcher;
    bool m_keepPitch = false;            // the frequency changes the tempo only
    bool m_stretching = false;           // samples go through the stretcher
    bool m_stretchFinal = false;         // the end was handed to the stretcher; it only drains
    std::int64_t m_stretchFed = 0;       // source frames fed since the stretcher started
    double m_stretchBudget = 0;          // output frames the input fed so far stands for
    std::int64_t m_stretchGiven = 0;     // output frames given out since the start
    std::int64_t m_stretchDrop = 0;      // stretcher output still to discard (its start delay)
    double m_timeRatio = 1;              // output frames per source frame while stretching
    double m_heardExact = 0;             // source frames heard so far, as a fraction
    std::int64_t m_heard = 0;            // the source frame being heard while stretching
    std::vector<float> m_planarIn;       // stretcher input, one block per source channel
    std::vector<float> m_planarOut;      // stretcher output, one block per source channel
    std::vector<const float *> m_planarInBlocks; // where each channel's input block starts
    std::vector<float *> m_planarOutBlocks;      // where each channel's output block starts
    std::vector<std::int16_t> m_pcm;
    std::vector<float> m_in;
    std::vector<float> m_out;
    ChannelTrace m_trace;
};

} // namespace korvana::audio
