#pragma once
// The program's audio library: output device, streams from memory and from files, the
// frequency attribute, the global stream volume and recording, with the calls, units and
// results the engine relies on. Handles are plain numbers and 0 means failure; every call
// on a bad or 0 handle fails harmlessly. Positions are bytes of the decoded 16-bit PCM
// (frames x channels x 2) at the source's own rate; seconds are source time.
//
// Every call is made on the user-interface thread. The device thread mixes; the capture
// thread calls the recording procedure.

#include <QString>

#include <chrono>
#include <cstdint>

namespace bass {

using Handle = std::uint32_t;

constexpr std::uint32_t SAMPLE_LOOP = 4;
constexpr std::uint32_t UNICODE_PATH = 0x80000000u;
constexpr std::uint32_t RECORD_PAUSE = 0x8000;

constexpr int ACTIVE_STOPPED = 0;
constexpr int ACTIVE_PLAYING = 1;

constexpr std::uint32_t ATTRIB_FREQ = 1;
constexpr int CONFIG_GVOL_STREAM = 5;

// Opens the default output device at `freq` Hz (float stereo); false when no device opened
// or the library was already initialised.
bool Init(int device, int freq, std::uint32_t flags = 0);
// Closes the device and releases every stream.
bool Free();

// A stream over the caller's bytes, read in place: they must stay unchanged until the
// stream is freed. SAMPLE_LOOP in flags makes it start over at its end.
Handle StreamCreateMemory(const void *data, std::uint64_t length, std::uint32_t flags);
// A stream from a whole file (the file is read at once).
Handle StreamCreateFile(const QString &path, std::uint32_t flags);
bool StreamFree(Handle h);

// A stream whose samples the caller delivers (interleaved 16-bit at `freq` Hz and `chans`
// channels), like the sound track of a video: it plays silence while nothing is queued,
// and ChannelSetPosition empties the queue. flags: none are used.
Handle StreamCreatePush(int freq, int chans, std::uint32_t flags);
// Marks the end of a push stream: it stops once what is queued has played.
constexpr std::uint32_t STREAMPROC_END = 0x80000000u;
// Queues `length` bytes of samples (whole frames), or with STREAMPROC_END in `length` marks
// the end. The one call that may come from any thread, while the library is up. Returns
// the bytes queued, or -1 for a handle that is not a push stream.
std::int64_t StreamPutData(Handle h, const void *data, std::uint32_t length);
// Kept for the engine's release sequence; this library has no music objects, so it
// only succeeds on nothing.
bool MusicFree(Handle h);

bool ChannelPlay(Handle h, bool restart);
bool ChannelStop(Handle h);
// ACTIVE_STOPPED or ACTIVE_PLAYING.
int ChannelIsActive(Handle h);
// Byte position or length; -1 on a bad handle.
std::int64_t ChannelGetPosition(Handle h);
std::int64_t ChannelGetLength(Handle h);
bool ChannelSetPosition(Handle h, std::int64_t bytes);
// The channel stops by itself exactly when it reaches this byte position (no sample at or
// past it is played); -1 clears it. While an end is set the loop flag does not apply.
bool ChannelSetEnd(Handle h, std::int64_t bytes);
// Conversions for the channel's format: seconds to the first whole frame at or after
// that time, in bytes
// (-1 for negative or not-a-number seconds; infinity gives a position past any end).
std::int64_t ChannelSeconds2Bytes(Handle h, double seconds);
double ChannelBytes2Seconds(Handle h, std::int64_t bytes);

// ATTRIB_FREQ: the playback rate in Hz.
bool ChannelGetAttribute(Handle h, std::uint32_t attrib, float *value);
// The change takes effect at once whatever the time given (the engine only ever asks
// for 0 ms).
bool ChannelSlideAttribute(Handle h, std::uint32_t attrib, float value, std::uint32_t timeMs);

// On: the frequency attribute changes only the tempo, with time stretched and the pitch
// kept (a stream of 44100 Hz at 26460 Hz plays 1/0.6 times as long at the same pitch).
// Off (the default): the frequency moves tempo and pitch together. The end set with
// ChannelSetEnd holds either way.
bool ChannelSetKeepPitch(Handle h, bool on);

// CONFIG_GVOL_STREAM: 0..10000, the volume of every stream.
bool SetConfig(int option, std::uint32_t value);
std::uint32_t GetConfig(int option);

// Recording. The procedure runs on the capture thread with every captured block; it
// returns nonzero to go on and 0 to end the recording.
using RecordProc = int (*)(Handle handle, const void *data, std::uint32_t length, void *user);
bool RecordInit(int device);
bool RecordFree();
// 16-bit interleaved samples at `freq` Hz and `chans` channels.
Handle RecordStart(int freq, int chans, std::uint32_t flags, RecordProc proc, void *user);
// Input type in the top 8 bits of the result (-1 on failure); volume 0..1, or negative
// when the level cannot be read.
std::int32_t RecordGetInput(int input, float *volume);

namespace diag {
// Frames the mixer has produced since Init; after Free, the count the last session
// ended with; -1 before any.
std::int64_t FramesMixed();
// The device frame at which the channel's first frame after its last play call was
// mixed, the frame just past its last one (-1 while it plays), and when those happened.
struct Trace
{
    std::chrono::steady_clock::time_point playCalled{};
    std::chrono::steady_clock::time_point firstFrameMixed{};
    std::int64_t firstDeviceFrame = -1;
    std::int64_t endDeviceFrame = -1;
};
bool ChannelTrace(Handle h, Trace *trace);
} // namespace diag

} // namespace bass
