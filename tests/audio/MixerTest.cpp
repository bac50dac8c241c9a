// The mixer as a plain function of its channels, without any device.

#include "audio/Channel.h"
#include "audio/Mixer.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

using korvana::audio::Channel;
using korvana::audio::Mixer;

namespace {

// A 16-bit PCM WAV image of `frames` frames whose sample i (per channel c) is value(i, c).
template <typename F>
QByteArray wav(int rate, int channels, int frames, F value)
{
    // The image is a 44-byte header followed by frames × channels × 2 bytes of sample data. For
    // example, 20000 stereo frames give 80000 data bytes.
    QByteArray b(44 + frames * channels * 2, '\0');
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto put16 = [&](int at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); };
    std::memcpy(b.data(), "RIFF", 4);
    put32(4, static_cast<std::uint32_t>(b.size() - 8));
    std::memcpy(b.data() + 8, "WAVEfmt ", 8);
    // This is a 16-byte fmt chunk with format 1 (integer PCM) and 16 bits per sample. The byte
    // rate is rate × channels × 2 and the block align is channels × 2, so 44100 Hz stereo gives
    // 176400 and 4.
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<std::uint16_t>(channels));
    put32(24, static_cast<std::uint32_t>(rate));
    put32(28, static_cast<std::uint32_t>(rate * channels * 2));
    put16(32, static_cast<std::uint16_t>(channels * 2));
    put16(34, 16);
    std::memcpy(b.data() + 36, "data", 4);
    put32(40, static_cast<std::uint32_t>(frames * channels * 2));
    // Samples are interleaved frame by frame, so channel c of frame i lands at index i × channels
    // + c. They are written through an int16 pointer in the host's byte order.
    auto *s = reinterpret_cast<std::int16_t *>(b.data() + 44);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = value(i, c);
    return b;
}

std::unique_ptr<Channel> channel(const QByteArray &bytes, bool loop = false)
{
    // The decoder reads straight from the array's bytes and receives the full image, header
    // included.
    auto d = korvana::audio::openDecoder(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size()));
    // The check is non-fatal: a failed open is reported, and the Channel is still built from
    // whatever the decoder call returned.
    EXPECT_NE(d, nullptr);
    return std::make_unique<Channel>(std::move(d), loop, 44100);
}

TEST(Mixer, SumsPlayingChannelsWithTheStreamVolumeAndClamps)
{
    // The left samples rise as +i and the right samples fall as -i, so any mix-up of the two
    // output channels changes the sums checked below.
    const QByteArray ramp = wav(44100, 2, 20000, [](int i, int c) { return static_cast<std::int16_t>(c ? -i : i); });
    const QByteArray loud = wav(44100, 1, 20000, [](int, int) { return std::int16_t{30000}; });
    // If this channel were mixed, it would add 0.8 × 1000 / 32768 ≈ 0.0244 to every sample. The
    // exact expectations below leave no room for that.
    const QByteArray idle = wav(44100, 1, 20000, [](int, int) { return std::int16_t{1000}; });
    Mixer mixer(44100);
    auto a = channel(ramp);
    auto b = channel(loud);
    a->play(false);
    b->play(false);
    mixer.add(std::move(a));
    mixer.add(std::move(b));
    mixer.add(channel(idle)); // never played
    // The expectations below treat volume 8000 as a gain of 0.8 applied to every playing channel.
    mixer.setStreamVolume(8000);

    // One call longer than the channels' render step and than the data itself.
    std::vector<float> out(2 * 25000);
    mixer.mix(out.data(), 25000);
    // Frames 4095 and 4096 sit either side of 4096 frames. Frames 9000 and 19999 fall below and
    // above the point where the left sum exceeds 1.
    for (int i : {0, 1, 4095, 4096, 9000, 19999}) {
        SCOPED_TRACE(i);
        const float loudPart = 0.8f * 30000.0f / 32768.0f;
        // At i = 19999 the left sum is 0.7324 + 0.4882 ≈ 1.22, which the mixer clamps to 1.0. At i
        // = 9000 it is 0.7324 + 0.2197 ≈ 0.952, which stays as it is.
        EXPECT_FLOAT_EQ(out[2 * static_cast<std::size_t>(i)], std::min(1.0f, loudPart + 0.8f * static_cast<float>(i) / 32768.0f));
        EXPECT_FLOAT_EQ(out[2 * static_cast<std::size_t>(i) + 1], loudPart - 0.8f * static_cast<float>(i) / 32768.0f);
    }
    // Both played channels hold 20000 frames, so the last 5000 frames of the call must be exactly
    // zero.
    for (std::size_t i = 2 * 20000; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << "sound after the end of both channels at " << i;
    // The count includes every requested frame, the silent tail too.
    EXPECT_EQ(mixer.framesMixed(), 25000);
}

TEST(Mixer, EndFrameStopsInsideABufferAndLoopWrapsWithoutOne)
{
    // Frame p holds the value p + 1, so an output value names the source frame it came from.
    const QByteArray data = wav(44100, 1, 3000, [](int i, int) { return static_cast<std::int16_t>(i + 1); });
    Mixer mixer(44100);
    const std::uint32_t stopping = mixer.add(channel(data, true));
    {
        auto c = mixer.find(stopping);
        std::lock_guard lock(c->mutex());
        // Starting at 100 with the end at 600 leaves 500 frames to play, all inside one 1024-frame
        // buffer.
        c->setPosition(100);
        c->setEndFrame(600);
        c->play(false);
    }
    std::vector<float> out(2 * 1024);
    mixer.mix(out.data(), 1024);
    EXPECT_FLOAT_EQ(out[0], 101.0f / 32768.0f);
    // Output frame 499 comes from source frame 599 (value 600), the last one before the end frame.
    // The mono channel shows at unit gain in the left slot 2 × k.
    EXPECT_FLOAT_EQ(out[2 * 499], 600.0f / 32768.0f);
    EXPECT_EQ(out[2 * 500], 0.0f);
    auto c = mixer.find(stopping);
    EXPECT_FALSE(c->isPlaying());
    // The position stops exactly at the end frame, not at the end of the buffer. The trace records
    // device frame 500 as the stop, 500 frames after the start.
    EXPECT_EQ(c->positionFrames(), 600);
    EXPECT_EQ(c->trace().endDeviceFrame, 500);

    // Without an end the looping channel starts over at the end of its data.
    {
        std::lock_guard lock(c->mutex());
        c->setEndFrame(-1);
        // From 2900 there are 100 frames left: output frame 99 is source frame 2999 (value 3000),
        // and output frame 100 wraps to source frame 0 (value 1).
        c->setPosition(2900);
        c->play(false);
    }
    mixer.mix(out.data(), 1024);
    EXPECT_FLOAT_EQ(out[2 * 99], 3000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(out[2 * 100], 1.0f / 32768.0f);
    EXPECT_TRUE(c->isPlaying());
    // A removal succeeds only once. A second removal of the same handle reports false.
    EXPECT_TRUE(mixer.remove(stopping));
    EXPECT_FALSE(mixer.remove(stopping));
}

// Whoever reads a position at the channel's end (the recorder's progress line does, to
// see that a playback ended) must find the channel stopped and its trace complete, also
// when the end falls exactly on the end of a device buffer.
TEST(Mixer, ChannelEndingOnABufferBoundaryStopsInThatBuffer)
{
    const QByteArray data = wav(44100, 2, 2048, [](int i, int) { return static_cast<std::int16_t>(i); });
    struct Case
    {
        const char *what;
        std::int64_t endFrame;
        std::int64_t stopsAt;
    };
    // With 1024-frame buffers, the data end (2048) falls on the end of the second buffer and the
    // own end (1024) on the end of the first.
    for (const Case k : {Case{"end of the data", -1, 2048}, Case{"end of its own", 1024, 1024}}) {
        SCOPED_TRACE(k.what);
        Mixer mixer(44100);
        const std::uint32_t h = mixer.add(channel(data));
        auto c = mixer.find(h);
        {
            std::lock_guard lock(c->mutex());
            c->setEndFrame(k.endFrame);
            c->play(false);
        }
        std::vector<float> out(2 * 1024);
        // The loop makes exactly stopsAt / 1024 calls, so the stop must happen in the last buffer
        // mixed, not in a later one.
        for (std::int64_t mixed = 0; mixed < k.stopsAt; mixed += 1024)
            mixer.mix(out.data(), 1024);
        std::lock_guard lock(c->mutex());
        EXPECT_EQ(c->positionFrames(), k.stopsAt);
        EXPECT_FALSE(c->isPlaying());
        EXPECT_EQ(c->trace().firstDeviceFrame, 0);
        EXPECT_EQ(c->trace().endDeviceFrame, k.stopsAt);
    }
}

} // namespace
