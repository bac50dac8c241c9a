/*
 * Implements the audio API on SDL with one output device and one separate capture device. The
 * output callback drives a Mixer, which holds a Channel for each stream handle. The capture
 * callback hands each block to the caller's record procedure. Init must succeed before any stream
 * call: each stream creator builds a decoder, wraps it in a Channel at the device rate and adds it
 * to the mixer, which returns the handle. Push streams also record their queue in a mutex-guarded
 * map, so StreamPutData can reach them from any thread, and the entry is removed before the
 * channel goes. Calls on a channel first check whether the handle names the running recording,
 * then look it up in the mixer.
 */
#include "audio/AudioLibrary.h"

#include "audio/Mixer.h"
#include "audio/PushDecoder.h"

#include <QFile>

#include <SDL.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace bass {
namespace {

using korvana::audio::Channel;
using korvana::audio::Mixer;

// Buffer size in frames asked of both the output and the capture device; the size SDL actually
// grants, returned in `have`, is not read.
constexpr int kDeviceFrames = 1024;

// Output side: touched only on the user-interface thread; the device thread sees the
// mixer through the callback's user pointer.
struct Output
{
    // 0 while no output device is open.
    SDL_AudioDeviceID device = 0;
    std::unique_ptr<Mixer> mixer;
};
// A non-null mixer is the "library is up" test used by nearly every call below.
Output g_out;
// The queues of the push streams, by handle: StreamPutData reaches them from other threads.
// An entry goes before its channel does, under the mutex, so a delivery never meets a
// freed queue.
std::mutex g_pushMutex;
// The pointers are not owned here; each queue lives inside its channel's decoder.
std::map<Handle, korvana::audio::PushDecoder *> g_pushQueues;

// Erasing a handle that is absent does nothing, so this may be called for any handle.
void forgetPushQueue(Handle h)
{
    const std::lock_guard lock(g_pushMutex);
    g_pushQueues.erase(h);
}

// The mixer's frame count when the last session closed.
std::int64_t g_lastFramesMixed = -1;

// Recording side. The capture thread reads proc and user (set before the device is
// resumed) and the atomics.
struct Recording
{
    SDL_AudioDeviceID device = 0;
    int freq = 0;
    int chans = 0;
    // 0 until RecordStart hands out a handle; closeCapture resets it.
    std::atomic<Handle> handle{0};
    std::atomic<bool> active{false};
    // Bytes given to the procedure since the last RecordStart, reported as the recording's
    // position.
    std::atomic<std::int64_t> bytes{0};
    RecordProc proc = nullptr;
    void *user = nullptr;
};
Recording g_rec;

// The hint keeps SDL from installing its own signal handlers. Init and RecordInit each call this,
// and each path that succeeds is matched by one SDL_QuitSubSystem.
bool sdlAudioUp()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// `len` is in bytes of interleaved float stereo, so the frame count is len / 8; for example, 8192
// bytes give 1024 frames.
void outputCallback(void *user, Uint8 *stream, int len)
{
    auto *mixer = static_cast<Mixer *>(user);
    mixer->mix(reinterpret_cast<float *>(stream), len / static_cast<int>(2 * sizeof(float)));
}

// Once the procedure returns 0, `active` goes false and later blocks are dropped while the device
// keeps running; the final block is still counted in `bytes`.
void captureCallback(void *, Uint8 *stream, int len)
{
    if (!g_rec.active.load())
        return;
    const Handle h = g_rec.handle.load();
    const int goOn = g_rec.proc(h, stream, static_cast<std::uint32_t>(len), g_rec.user);
    g_rec.bytes.fetch_add(len);
    if (!goOn)
        g_rec.active = false;
}

// Null before Init and after Free; the shared pointer keeps the channel alive for the caller even
// if the mixer drops it meanwhile.
std::shared_ptr<Channel> channel(Handle h)
{
    if (!g_out.mixer)
        return nullptr;
    return g_out.mixer->find(h);
}

// A handle is the recording only while a capture device is open and it is the latest handle from
// RecordStart.
bool isRecording(Handle h)
{
    return h != 0 && g_rec.device != 0 && g_rec.handle.load() == h;
}

// Bytes per frame of the 16-bit source: 4 for stereo, 2 for mono.
int frameBytes(const Channel &c)
{
    return c.sourceChannels() * 2;
}

// A null decoder (data that could not be opened) gives handle 0. `owned` moves into the channel,
// so the bytes the decoder reads live as long as it does. Callers must have checked that the mixer
// exists.
Handle addStream(std::unique_ptr<korvana::audio::Decoder> decoder, std::uint32_t flags,
                 std::vector<std::uint8_t> owned = {})
{
    if (!decoder)
        return 0;
    auto c = std::make_unique<Channel>(std::move(decoder), (flags & SAMPLE_LOOP) != 0, g_out.mixer->deviceRate(),
                                       std::move(owned));
    return g_out.mixer->add(std::move(c));
}

// Safe to call when nothing is open; it only clears the flags then.
void closeCapture()
{
    if (g_rec.device != 0) {
        // Closing joins the capture thread: no procedure call runs after this.
        SDL_CloseAudioDevice(g_rec.device);
        g_rec.device = 0;
    }
    g_rec.active = false;
    g_rec.handle = 0;
}

// The second argument 1 opens a recording device. With allowed changes 0, SDL delivers exactly
// 16-bit little-endian data at `freq` and `chans`.
bool openCapture(int freq, int chans)
{
    SDL_AudioSpec want{};
    want.freq = freq;
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(chans);
    want.samples = kDeviceFrames;
    want.callback = captureCallback;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (dev == 0)
        return false;
    g_rec.device = dev;
    g_rec.freq = freq;
    g_rec.chans = chans;
    return true;
}

} // namespace

// The device number and flags are ignored. The mixer exists before the device opens because its
// pointer is the callback's user data; the device is unpaused only once g_out holds both.
bool Init(int, int freq, std::uint32_t)
{
    if (g_out.mixer || freq <= 0)
        return false;
    if (!sdlAudioUp())
        return false;
    auto mixer = std::make_unique<Mixer>(freq);
    SDL_AudioSpec want{};
    want.freq = freq;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = outputCallback;
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        // Undoes this call's subsystem init so that a failed Init leaves the count as it was.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    g_out.device = dev;
    g_out.mixer = std::move(mixer);
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

bool Free()
{
    if (!g_out.mixer)
        return false;
    // Closing joins the device thread; only then may the channels go.
    SDL_CloseAudioDevice(g_out.device);
    g_out.device = 0;
    // Saved for diag::FramesMixed, which has no mixer to ask after this.
    g_lastFramesMixed = g_out.mixer->framesMixed();
    {
        const std::lock_guard lock(g_pushMutex);
        // The map is emptied before the mixer and its queues are destroyed, so a late
        // StreamPutData finds no entry.
        g_pushQueues.clear();
    }
    g_out.mixer.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

Handle StreamCreateMemory(const void *data, std::uint64_t length, std::uint32_t flags)
{
    if (!g_out.mixer || !data || length == 0)
        return 0;
    return addStream(korvana::audio::openDecoder(static_cast<const std::uint8_t *>(data), length), flags);
}

Handle StreamCreateFile(const QString &path, std::uint32_t flags)
{
    if (!g_out.mixer || path.isEmpty())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The whole file is read into memory at once; an empty or unreadable file gives 0.
    const QByteArray bytes = file.readAll();
    std::vector<std::uint8_t> owned(bytes.begin(), bytes.end());
    if (owned.empty())
        return 0;
    // The vector's storage moves into the channel unchanged, so the decoder may read it.
    auto decoder = korvana::audio::openDecoder(owned.data(), owned.size());
    return addStream(std::move(decoder), flags, std::move(owned));
}

bool StreamFree(Handle h)
{
    // Done first and for any handle, so a push delivery never reaches a queue whose channel is
    // being removed.
    forgetPushQueue(h);
    return g_out.mixer && h != 0 && g_out.mixer->remove(h);
}

Handle StreamCreatePush(int freq, int chans, std::uint32_t flags)
{
    if (!g_out.mixer || freq <= 0 || chans < 1 || chans > 2)
        return 0;
    // The raw queue pointer is taken before the decoder moves into the channel; it stays valid
    // while that channel exists.
    auto decoder = std::make_unique<korvana::audio::PushDecoder>(freq, chans);
    korvana::audio::PushDecoder *queue = decoder.get();
    // SAMPLE_LOOP is cleared, so push streams never loop.
    const Handle h = addStream(std::move(decoder), flags & ~SAMPLE_LOOP);
    if (h != 0) {
        const std::lock_guard lock(g_pushMutex);
        g_pushQueues[h] = queue;
    }
    return h;
}

std::int64_t StreamPutData(Handle h, const void *data, std::uint32_t length)
{
    const std::lock_guard lock(g_pushMutex);
    const auto it = g_pushQueues.find(h);
    if (it == g_pushQueues.end())
        return -1;
    // The top bit of `length` is a flag and not part of a size.
    if (length & STREAMPROC_END) {
        it->second->markEnd();
        return it->second->queuedBytes();
    }
    if (!data || length == 0)
        return it->second->queuedBytes();
    // The byte count becomes a count of 16-bit samples: 4096 bytes of stereo are 2048 samples, or
    // 1024 frames.
    return it->second->push(static_cast<const std::int16_t *>(data), length / 2);
}

bool MusicFree(Handle)
{
    return false;
}

bool ChannelPlay(Handle h, bool restart)
{
    // For the recording, play resumes the capture device and turns delivery back on.
    if (isRecording(h)) {
        g_rec.active = true;
        SDL_PauseAudioDevice(g_rec.device, 0);
        return true;
    }
    auto c = channel(h);
    if (!c)
        return false;
    // Channel state is changed only under the channel's own mutex.
    std::lock_guard lock(c->mutex());
    return c->play(restart);
}

bool ChannelStop(Handle h)
{
    if (isRecording(h)) {
        // Pausing waits for a running capture call to return; none follows.
        SDL_PauseAudioDevice(g_rec.device, 1);
        g_rec.active = false;
        return true;
    }
    auto c = channel(h);
    if (!c)
        return false;
    std::lock_guard lock(c->mutex());
    c->stop();
    return true;
}

int ChannelIsActive(Handle h)
{
    if (isRecording(h))
        return g_rec.active.load() ? ACTIVE_PLAYING : ACTIVE_STOPPED;
    auto c = channel(h);
    if (!c)
        return ACTIVE_STOPPED;
    return c->isPlaying() ? ACTIVE_PLAYING : ACTIVE_STOPPED;
}

std::int64_t ChannelGetPosition(Handle h)
{
    if (isRecording(h))
        return g_rec.bytes.load();
    auto c = channel(h);
    if (!c)
        return -1;
    std::lock_guard lock(c->mutex());
    // Frames become bytes: at frame 44100 of a stereo source the position is 176400.
    return c->positionFrames() * frameBytes(*c);
}

std::int64_t ChannelGetLength(Handle h)
{
    auto c = channel(h);
    if (!c)
        return -1;
    std::lock_guard lock(c->mutex());
    return c->lengthFrames() * frameBytes(*c);
}

bool ChannelSetPosition(Handle h, std::int64_t bytes)
{
    auto c = channel(h);
    if (!c || bytes < 0)
        return false;
    std::lock_guard lock(c->mutex());
    // Rounds down to a whole frame: 7 bytes of stereo seek to frame 1.
    return c->setPosition(bytes / frameBytes(*c));
}

bool ChannelSetEnd(Handle h, std::int64_t bytes)
{
    auto c = channel(h);
    if (!c)
        return false;
    std::lock_guard lock(c->mutex());
    // Any negative value clears the end; the Channel uses -1 to mean no end.
    c->setEndFrame(bytes < 0 ? -1 : bytes / frameBytes(*c));
    return true;
}

std::int64_t ChannelSeconds2Bytes(Handle h, double seconds)
{
    // Anything beyond a year is past the end of any stream; the limit keeps the
    // arithmetic in range.
    constexpr double kLongest = 366.0 * 24 * 3600;
    if (std::isnan(seconds) || seconds < 0)
        return -1;
    // Infinity is clamped here, so the multiplication below stays in range.
    seconds = std::min(seconds, kLongest);
    // The first frame at or after that time, so that the position read back is never
    // earlier than the time asked for.
    if (isRecording(h))
        return static_cast<std::int64_t>(std::ceil(seconds * g_rec.freq)) * g_rec.chans * 2;
    auto c = channel(h);
    if (!c)
        return -1;
    // For example, 0.5 s at 44100 Hz stereo gives ceil(22050) * 4 = 88200 bytes.
    return static_cast<std::int64_t>(std::ceil(seconds * c->sourceRate())) * frameBytes(*c);
}

double ChannelBytes2Seconds(Handle h, std::int64_t bytes)
{
    if (bytes < 0)
        return -1;
    if (isRecording(h))
        return static_cast<double>(bytes) / (2.0 * g_rec.chans * g_rec.freq);
    auto c = channel(h);
    if (!c)
        return -1;
    // The integer division comes first and drops a partial frame, so 7 bytes of stereo count as 1
    // frame.
    return static_cast<double>(bytes / frameBytes(*c)) / c->sourceRate();
}

bool ChannelGetAttribute(Handle h, std::uint32_t attrib, float *value)
{
    // ATTRIB_FREQ is the only attribute supported.
    if (attrib != ATTRIB_FREQ || !value)
        return false;
    if (isRecording(h)) {
        *value = static_cast<float>(g_rec.freq);
        return true;
    }
    auto c = channel(h);
    if (!c)
        return false;
    std::lock_guard lock(c->mutex());
    *value = c->frequency();
    return true;
}

bool ChannelSlideAttribute(Handle h, std::uint32_t attrib, float value, std::uint32_t)
{
    // Channel::setFrequency treats 0 as the source's own rate and refuses rates that differ from
    // the device rate by more than a factor of 256.
    if (attrib != ATTRIB_FREQ || !std::isfinite(value))
        return false;
    auto c = channel(h);
    if (!c)
        return false;
    std::lock_guard lock(c->mutex());
    return c->setFrequency(value);
}

bool ChannelSetKeepPitch(Handle h, bool on)
{
    auto c = channel(h);
    if (!c)
        return false;
    std::lock_guard lock(c->mutex());
    c->setKeepPitch(on);
    return true;
}

bool SetConfig(int option, std::uint32_t value)
{
    // CONFIG_GVOL_STREAM is the only option, and its range is 0..10000.
    if (option != CONFIG_GVOL_STREAM || value > 10000 || !g_out.mixer)
        return false;
    g_out.mixer->setStreamVolume(static_cast<int>(value));
    return true;
}

std::uint32_t GetConfig(int option)
{
    // -1 cast to unsigned is the failure value.
    if (option != CONFIG_GVOL_STREAM || !g_out.mixer)
        return static_cast<std::uint32_t>(-1);
    return static_cast<std::uint32_t>(g_out.mixer->streamVolume());
}

bool RecordInit(int)
{
    if (g_rec.device != 0)
        return false;
    if (!sdlAudioUp())
        return false;
    // Opens capture at 44100 Hz stereo; RecordStart reopens the device only if it needs another
    // format.
    if (!openCapture(44100, 2)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool RecordFree()
{
    if (g_rec.device == 0)
        return false;
    closeCapture();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

Handle RecordStart(int freq, int chans, std::uint32_t flags, RecordProc proc, void *user)
{
    if (g_rec.device == 0 || !proc || freq <= 0 || chans < 1 || chans > 2)
        return 0;
    // One recording at a time: a new start ends the running one.
    SDL_PauseAudioDevice(g_rec.device, 1);
    g_rec.active = false;
    if (freq != g_rec.freq || chans != g_rec.chans) {
        // If the reopen fails, no capture device remains open and 0 is returned.
        closeCapture();
        if (!openCapture(freq, chans))
            return 0;
    }
    // The procedure and its user pointer are set while the device is paused, before the capture
    // thread can read them.
    g_rec.proc = proc;
    g_rec.user = user;
    g_rec.bytes = 0;
    const Handle h = korvana::audio::nextHandle();
    g_rec.handle = h;
    // `active` is set even with RECORD_PAUSE; the device then stays paused until ChannelPlay.
    g_rec.active = true;
    if (!(flags & RECORD_PAUSE))
        SDL_PauseAudioDevice(g_rec.device, 0);
    return h;
}

std::int32_t RecordGetInput(int input, float *volume)
{
    // Only input -1 and input 0 are accepted.
    if (g_rec.device == 0 || input < -1 || input > 0) {
        if (volume)
            *volume = -1;
        return -1;
    }
    // The sound server does not report input kinds or levels to programs. The default
    // recording input of a desktop is a microphone; the level is left unknown.
    if (volume)
        *volume = -1;
    constexpr std::int32_t kMicrophone = 3;
    // The type goes into the top 8 bits; input -1 reports type 0.
    return input == 0 ? (kMicrophone << 24) : 0;
}

namespace diag {

std::int64_t FramesMixed()
{
    // The saved count is -1 until the first Free.
    return g_out.mixer ? g_out.mixer->framesMixed() : g_lastFramesMixed;
}

bool ChannelTrace(Handle h, Trace *trace)
{
    auto c = channel(h);
    if (!c || !trace)
        return false;
    // The trace is copied under the channel mutex so that all four fields come from one moment.
    std::lock_guard lock(c->mutex());
    const korvana::audio::ChannelTrace t = c->trace();
    trace->playCalled = t.playCalled;
    trace->firstFrameMixed = t.firstFrameMixed;
    trace->firstDeviceFrame = t.firstDeviceFrame;
    trace->endDeviceFrame = t.endDeviceFrame;
    return true;
}

} // namespace diag

} // namespace bass
