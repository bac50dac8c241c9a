#pragma once
// The table of playable channels and the mixing of them into the device's buffer.
// mix() is the whole of the device callback: a pure function of the channels' state,
// so it can be driven without any device. Thread-safe: the device thread mixes while
// the user-interface thread adds, removes and controls channels.

#include "audio/Channel.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace korvana::audio {

class Mixer
{
public:
    explicit Mixer(int deviceRate);

    int deviceRate() const { return m_deviceRate; }

    // Takes the channel; returns its handle (never 0).
    std::uint32_t add(std::unique_ptr<Channel> channel);
    // Removes it; the channel is destroyed after the mixer can no longer reach it.
    bool remove(std::uint32_t handle);
    std::shared_ptr<Channel> find(std::uint32_t handle) const;
    bool contains(std::uint32_t handle) const;
    void clear();

    // Global volume of every stream, 0..10000.
    void setStreamVolume(int level) { m_volume = level; }
    int streamVolume() const { return m_volume; }

    // Fills `frames` interleaved stereo float frames.
    void mix(float *out, int frames);
    // Frames mixed since the mixer was made.
    std::int64_t framesMixed() const { return m_framesMixed.load(); }

private:
    const int m_deviceRate;
    mutable std::mutex m_tableMutex;
    std::map<std::uint32_t, std::shared_ptr<Channel>> m_channels;
    std::atomic<int> m_volume{10000};
    std::atomic<std::int64_t> m_framesMixed{0};
};

// Handles of all mixers of the process come from one counter, so a handle that was
// freed (or belongs to an earlier session) is never mistaken for a new one.
std::uint32_t nextHandle();

} // namespace korvana::audio
