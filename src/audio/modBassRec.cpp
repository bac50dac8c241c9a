/*
 * Records into a WAV image built in memory. BeginImage writes a header with zero sizes into a
 * freshly allocated block. The capture callback LuYinHuiDiao appends each block and grows the
 * buffer by growthStep. TingZhiLuYin stops the capture, patches both sizes and opens a playback
 * stream over the buffer in place. The state g is shared by the user-interface thread and the
 * capture callback; only the length and the live handle are atomic. The usual order is
 * KaiShiLuYin, then callbacks, then TingZhiLuYin, then PlaybackHandle or Image.
 */
#include "audio/modBassRec.h"

#include "audio/modBass.h"

#include <QByteArray>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace modBassRec {
namespace {

struct RecorderState
{
    // Owned by the capture thread while a recording runs, by the user-interface thread
    // otherwise.
    unsigned char *buffer = nullptr;
    std::int64_t capacity = 0;
    // Bytes used, counting the header.
    std::atomic<std::int32_t> recordedLength{0};
    std::int32_t growthStep = kGrowthStep;
    // The input queried by LuYinShuRuMing.
    std::int32_t inputIndex = 0;
    // Cleared by the callback when the buffer cannot grow.
    std::atomic<Handle> recordingHandle{0};
    // The capture last started, for stopping it even after the callback gave up.
    Handle startedHandle = 0;
    // Set from a successful BeginImage until TingZhiLuYin or a reset. It lets a capture that the
    // callback ended still be finished.
    bool unfinished = false;
    // Reads buffer in place, so it is freed before the buffer.
    Handle playbackHandle = 0;
    GrowFunction grow = nullptr;
};

RecorderState g;

void *grow(void *block, std::size_t bytes)
{
    // With no function set, this falls back to realloc. A function set through SetGrowFunction
    // replaces it for every allocation.
    return g.grow ? g.grow(block, bytes) : std::realloc(block, bytes);
}

void putU32(unsigned char *p, std::uint32_t v)
{
    // Little-endian: 0x12345678 is written as 78 56 34 12.
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void putU16(unsigned char *p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void writeHeader(unsigned char *p)
{
    // Two bytes per sample per channel: with 2 channels a frame is 4 bytes.
    constexpr std::uint16_t blockAlign = kChannels * 16 / 8;
    std::memcpy(p, "RIFF", 4);
    // The RIFF and data sizes stay 0 until TingZhiLuYin patches them.
    putU32(p + 4, 0);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    putU32(p + 16, 16);
    putU16(p + 20, 1);
    putU16(p + 22, kChannels);
    putU32(p + 24, kRate);
    putU32(p + 28, blockAlign * kRate);
    putU16(p + 32, blockAlign);
    putU16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    putU32(p + 40, 0);
}

// Ends a capture that may still run; after this the callback is not called again.
void stopCapture()
{
    bass::ChannelStop(g.startedHandle);
    // Clearing the handle makes RecordingHandle report no capture, even when the callback had not
    // cleared it.
    g.recordingHandle = 0;
}

void releaseRecording()
{
    bass::StreamFree(g.playbackHandle);
    g.playbackHandle = 0;
    std::free(g.buffer);
    g.buffer = nullptr;
    g.capacity = 0;
}

} // namespace

void Reset()
{
    stopCapture();
    releaseRecording();
    // Unlike BeginImage, a reset also restores growthStep and forgets the started capture.
    g.startedHandle = 0;
    g.unfinished = false;
    g.recordedLength = 0;
    g.growthStep = kGrowthStep;
}

bool BeginImage()
{
    // A capture still writing into the old buffer is ended before the buffer goes.
    stopCapture();
    releaseRecording();
    g.unfinished = false;
    g.recordedLength = 0;
    auto *block = static_cast<unsigned char *>(grow(nullptr, static_cast<std::size_t>(g.growthStep)));
    if (!block)
        return false;
    g.buffer = block;
    g.capacity = g.growthStep;
    // The first block must hold the whole header, so growthStep must be at least the header size.
    writeHeader(g.buffer);
    g.recordedLength = kHeaderBytes;
    g.unfinished = true;
    return true;
}

Handle KaiShiLuYin()
{
    // Any earlier capture and recording are already gone here, whether or not the allocation
    // succeeded.
    if (!BeginImage())
        return 0;
    const Handle h = bass::RecordStart(kRate, kChannels, 0, &LuYinHuiDiao, nullptr);
    g.startedHandle = h;
    g.recordingHandle = h;
    // A failed start leaves no image and no unfinished recording.
    if (h == 0) {
        releaseRecording();
        g.unfinished = false;
        g.recordedLength = 0;
    }
    return h;
}

int LuYinHuiDiao(Handle, const void *data, std::uint32_t length, void *)
{
    // Returning 0 ends the capture.
    if (!g.buffer || !data)
        return 0;
    // A relaxed load suffices, because only this callback writes the length while a capture runs.
    const std::int64_t used = g.recordedLength.load(std::memory_order_relaxed);
    const std::int64_t step = g.growthStep;
    // Example with step 65536: used 65000 and length 1000 give 66000 ≥ 65536, so the buffer grows
    // to 65000 + 1000 + 65536 = 131536 bytes.
    if ((used % step) + length >= step) {
        // The block crosses a step boundary: room for it and one more step.
        const std::int64_t size = used + length + step;
        // The limit keeps the size within the int32 length counter.
        void *bigger = size <= std::numeric_limits<std::int32_t>::max()
                           ? grow(g.buffer, static_cast<std::size_t>(size))
                           : nullptr;
        if (!bigger) {
            // The recording ends here; what was captured stays in the buffer.
            g.recordingHandle = 0;
            return 0;
        }
        g.buffer = static_cast<unsigned char *>(bigger);
        g.capacity = size;
    }
    std::memcpy(g.buffer + used, data, length);
    g.recordedLength.store(static_cast<std::int32_t>(used + length));
    return 1;
}

Handle TingZhiLuYin()
{
    stopCapture();
    // Guards a second call: a finished or never-started recording returns 0.
    if (!g.unfinished)
        return 0;
    g.unfinished = false;
    const std::int32_t length = g.recordedLength.load();
    if (!g.buffer || length < kMinimumPlayable)
        return 0;
    // RIFF size is the total minus 8, and data size is the total minus the header. For 44 + 17640
    // bytes this gives 17676 and 17640.
    putU32(g.buffer + 4, static_cast<std::uint32_t>(length - 8));
    putU32(g.buffer + 40, static_cast<std::uint32_t>(length - kHeaderBytes));
    bass::StreamFree(g.playbackHandle);
    g.playbackHandle = bass::StreamCreateMemory(g.buffer, static_cast<std::uint64_t>(length), bass::UNICODE_PATH);
    return g.playbackHandle;
}

QString InputTypeName(std::int32_t flags)
{
    static const char16_t *const names[] = {u"digital",   u"line-in",    u"麦克风",   u"midi synth", u"analog cd",
                                            u"telephone", u"pc speaker", u"wave/pcm", u"aux",        u"analog"};
    // The input type sits in the top 8 bits of the flags, and values 1..10 index the table. A
    // failed query (-1) gives 255 and the fallback name.
    const std::uint32_t type = static_cast<std::uint32_t>(flags) >> 24;
    if (type >= 1 && type <= 10)
        return QString::fromUtf16(names[type - 1]);
    return QString::fromUtf16(u"未知");
}

QString LuYinShuRuMing(std::int32_t &level)
{
    float volume = -1;
    const std::int32_t flags = bass::RecordGetInput(g.inputIndex, &volume);
    // When the chosen input reports no volume or the query fails, the master input's volume is
    // used. If that also fails, 1 is used.
    if (volume < 0 || flags == -1) {
        bass::RecordGetInput(-1, &volume);
        if (volume < 0)
            volume = 1;
    }
    // Volume 0.755 gives level 7550, truncated toward zero.
    level = static_cast<std::int32_t>(std::trunc(static_cast<double>(volume) * 10000));
    return InputTypeName(flags);
}

std::int32_t RecordedLength()
{
    return g.recordedLength.load();
}

Handle RecordingHandle()
{
    return g.recordingHandle.load();
}

Handle PlaybackHandle()
{
    return g.playbackHandle;
}

bool HasUnfinishedRecording()
{
    return g.unfinished;
}

QByteArray Image()
{
    if (!g.buffer)
        return {};
    // A copy of the image including the header. Its size fields stay 0 until TingZhiLuYin has run.
    return QByteArray(reinterpret_cast<const char *>(g.buffer), g.recordedLength.load());
}

void SetGrowFunction(GrowFunction f)
{
    g.grow = f;
}

} // namespace modBassRec
