/*
 * Keeps channels in a handle-keyed table and sums the playing ones into the device buffer. Locks
 * are taken table first, then channel.
 */
#include "audio/Mixer.h"

#include <algorithm>
#include <cstring>

namespace korvana::audio {

std::uint32_t nextHandle()
{
    static std::atomic<std::uint32_t> counter{0x10000};
    std::uint32_t h = counter.fetch_add(1);
    // Zero means no handle, as find() treats it, so the value reached after wrapping is skipped.
    if (h == 0) // after wrapping round
        h = counter.fetch_add(1);
    return h;
}

Mixer::Mixer(int deviceRate)
    : m_deviceRate(deviceRate)
{
}

std::uint32_t Mixer::add(std::unique_ptr<Channel> channel)
{
    const std::uint32_t h = nextHandle();
    std::lock_guard lock(m_tableMutex);
    m_channels.emplace(h, std::shared_ptr<Channel>(std::move(channel)));
    return h;
}

bool Mixer::remove(std::uint32_t handle)
{
    // The channel is moved out under the lock but released after it, so any destruction this
    // triggers never holds the table mutex that mix() needs.
    std::shared_ptr<Channel> doomed;
    {
        std::lock_guard lock(m_tableMutex);
        auto it = m_channels.find(handle);
        if (it == m_channels.end())
            return false;
        doomed = std::move(it->second);
        m_channels.erase(it);
    }
    // Anyone else holding it (a library call in progress) lets go soon; the mixer
    // only reaches channels through the table.
    return true;
}

std::shared_ptr<Channel> Mixer::find(std::uint32_t handle) const
{
    if (handle == 0)
        return nullptr;
    std::lock_guard lock(m_tableMutex);
    auto it = m_channels.find(handle);
    return it == m_channels.end() ? nullptr : it->second;
}

bool Mixer::contains(std::uint32_t handle) const
{
    return find(handle) != nullptr;
}

void Mixer::clear()
{
    // Declared before the lock, so it is destroyed after the lock is released and the channels die
    // outside the table mutex.
    std::map<std::uint32_t, std::shared_ptr<Channel>> doomed;
    std::lock_guard lock(m_tableMutex);
    doomed.swap(m_channels);
}

void Mixer::mix(float *out, int frames)
{
    std::memset(out, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames));
    // A volume of 0..10000 becomes a gain of 0..1; e.g. 5000 gives 0.5.
    const float gain = static_cast<float>(m_volume.load()) / 10000.0f;
    // The count before this call is the device frame index of out[0]; it is advanced only after
    // the block is complete.
    const std::int64_t first = m_framesMixed.load();
    {
        std::lock_guard lock(m_tableMutex);
        for (auto &[handle, channel] : m_channels) {
            if (!channel->playingHint())
                continue;
            std::lock_guard channelLock(channel->mutex());
            channel->render(out, frames, gain, first);
        }
    }
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    m_framesMixed.fetch_add(frames);
}

} // namespace korvana::audio
