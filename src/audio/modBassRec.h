#pragma once
// The voice recorder: captures the default recording input into memory as a complete WAV
// image (PCM, 44100 Hz, 16 bit, stereo) and turns the finished image into a stream that
// plays like any other. Each new recording replaces the previous one; nothing goes to disk.
//
// LuYinHuiDiao runs on the capture thread; everything else on the user-interface thread.
// While a recording runs only the callback touches the buffer; the user-interface thread
// finishes or releases it only after the capture has been stopped.

#include "audio/AudioLibrary.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace modBassRec {

using Handle = bass::Handle;

constexpr std::int32_t kHeaderBytes = 44;
constexpr std::int32_t kGrowthStep = 200000;
constexpr std::int32_t kMinimumPlayable = 100;
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// What the segmented reading window does when it loads: no buffer, recorded length 0,
// growth step 200000. Releases a previous recording and its playback stream.
void Reset();

Handle KaiShiLuYin();
int LuYinHuiDiao(Handle handle, const void *data, std::uint32_t length, void *user);
Handle TingZhiLuYin();
QString LuYinShuRuMing(std::int32_t &level);

// The buffer with a fresh header (both sizes 0) and recorded length 44, the previous
// recording released first: the part of KaiShiLuYin before the capture starts.
bool BeginImage();
// The name shown for the input type in the top 8 bits of `flags`.
QString InputTypeName(std::int32_t flags);

// Bytes used in the buffer, header included; 0 before any recording.
std::int32_t RecordedLength();
Handle RecordingHandle();
Handle PlaybackHandle();
// True from the start of a recording until TingZhiLuYin finished it, also when the
// capture ended on its own (the buffer could not grow).
bool HasUnfinishedRecording();
// A copy of the WAV image (recorded length bytes); only while no capture runs.
QByteArray Image();

// Tests replace how the buffer grows (default: realloc) to count or refuse growth.
using GrowFunction = void *(*)(void *block, std::size_t bytes);
void SetGrowFunction(GrowFunction grow);

} // namespace modBassRec
