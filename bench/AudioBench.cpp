// Audio engine figures: latency from the play call to the device, seek accuracy on a
// long VBR MP3, and the mixer's share of one core, with the speed moving the pitch or
// keeping it (time stretched).
//
// Test audio is made at start-up with espeak-ng, sox and lame in a temporary folder.
// The latency runs on SDL's dummy device, which consumes buffers at real-time pace.

#include "audio/AudioLibrary.h"
#include "audio/Channel.h"
#include "audio/Decoder.h"
#include "audio/Mixer.h"
#include "audio/modBass.h"
#include "ReferenceDecode.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using korvana::audio::Channel;
using korvana::audio::Mixer;
using korvana::audio::openDecoder;

void run(const char *program, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty())
        throw std::runtime_error(std::string(program) + " is not installed");
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw std::runtime_error(std::string(program) + " failed: " + p.readAllStandardError().toStdString());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Media
{
    QTemporaryDir dir;
    QByteArray speech44;  // about 7 s, 44100 Hz stereo VBR MP3
    QByteArray long22;    // 10 minutes, 22050 Hz mono VBR MP3
    QByteArray long44;    // 10 minutes, 44100 Hz stereo VBR MP3
    QByteArray effect;    // 0.5 s WAV, 44100 Hz stereo
};

Media &media()
{
    static Media m = [] {
        Media x;
        const QString speech = x.dir.filePath(QStringLiteral("speech.wav"));
        run("espeak-ng", {QStringLiteral("-w"), speech,
                          QStringLiteral("The quick brown fox jumps over the lazy dog. She sells sea shells by the "
                                         "sea shore, and the shells she sells are surely sea shells.")});
        auto make = [&](const QString &name, int rate, int channels, int repeat) {
            const QString wav = x.dir.filePath(name + QStringLiteral(".wav"));
            const QString mp3 = x.dir.filePath(name + QStringLiteral(".mp3"));
            QStringList args{speech, QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                             QString::number(channels), wav};
            if (repeat > 0)
                args << QStringLiteral("repeat") << QString::number(repeat);
            run("sox", args);
            run("lame", {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("4"), wav, mp3});
            return readAll(mp3);
        };
        x.speech44 = make(QStringLiteral("speech44"), 44100, 2, 0);
        x.long22 = make(QStringLiteral("long22"), 22050, 1, 81);
        x.long44 = make(QStringLiteral("long44"), 44100, 2, 81);
        const QString fx = x.dir.filePath(QStringLiteral("effect.wav"));
        run("sox", {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                    QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), fx, QStringLiteral("synth"),
                    QStringLiteral("0.5"), QStringLiteral("sine"), QStringLiteral("660")});
        x.effect = readAll(fx);
        return x;
    }();
    return m;
}

// ---- latency: play call to the first frame of the stretch in a device buffer ----------

void BM_PlayToFirstFrame(benchmark::State &state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    modBass::resetState();
    if (!modBass::AudioInit()) {
        state.SkipWithError("no audio device");
        return;
    }
    modBass::LoadPageAudio(media().speech44, 100);
    const bool includeSeek = state.range(0) != 0;
    double worst = 0;
    float start = 0.5f;
    std::uint32_t seed = 7;
    for (auto _ : state) {
        // A random phase against the device's buffer clock, as a pupil's click has.
        state.PauseTiming();
        seed = seed * 1103515245u + 12345u;
        QThread::usleep((seed >> 8) % 23000);
        state.ResumeTiming();
        modBass::StopUnit();
        const auto before = std::chrono::steady_clock::now();
        modBass::SeekUnit(start);
        modBass::SetUnitEnd(start + 1.0f);
        modBass::PlayUnit();
        bass::diag::Trace t;
        do {
            QThread::usleep(200);
            bass::diag::ChannelTrace(modBass::state().hDanYuanYinPin, &t);
        } while (t.firstDeviceFrame < 0);
        const auto from = includeSeek ? before : t.playCalled;
        const double s = std::chrono::duration<double>(t.firstFrameMixed - from).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
        start = start >= 5.0f ? 0.5f : start + 0.37f;
    }
    state.counters["worst_ms"] = worst * 1000;
    modBass::AudioFree();
    modBass::resetState();
}
BENCHMARK(BM_PlayToFirstFrame)->ArgName("with_seek")->Arg(0)->Arg(1)->UseManualTime()->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// ---- seek accuracy on a 10-minute VBR MP3 ---------------------------------------------

// Seeks the engine's decoder to several places and finds where the decoded block really
// lies in a straight decode of the whole file: the offset in samples (0 is exact) and
// the largest sample difference there.
void BM_SeekAccuracy(benchmark::State &state)
{
    const QByteArray &mp3 = state.range(0) == 22050 ? media().long22 : media().long44;
    const korvana::test::Pcm decoded = korvana::test::decodeMp3(mp3);
    const int channels = decoded.channels;
    const std::vector<std::int16_t> &ref = decoded.samples;
    auto decoder = openDecoder(reinterpret_cast<const std::uint8_t *>(mp3.constData()), static_cast<std::size_t>(mp3.size()));
    if (!decoder || channels == 0) {
        state.SkipWithError("decode failed");
        return;
    }
    const std::int64_t frames = decoder->lengthFrames();
    state.counters["length_s"] = static_cast<double>(frames) / decoder->sampleRate();
    state.counters["length_off_frames"] = static_cast<double>(frames - static_cast<std::int64_t>(ref.size()) / channels);
    const double places[] = {0.013, 0.1, 0.25, 0.5, 0.777, 0.95, 0.999};
    constexpr int kBlock = 4096;
    constexpr int kSearch = 3000;
    std::vector<std::int16_t> got(static_cast<std::size_t>(kBlock * channels));
    double worstOffset = 0;
    double worstDiff = 0;
    for (auto _ : state) {
        for (double place : places) {
            const auto target = static_cast<std::int64_t>(place * static_cast<double>(frames - kBlock));
            decoder->seek(target);
            decoder->read(got.data(), kBlock);
            // Best match within +-kSearch frames.
            std::int64_t bestShift = 0;
            long long bestErr = -1;
            for (std::int64_t shift = -kSearch; shift <= kSearch; ++shift) {
                const std::int64_t at = target + shift;
                if (at < 0 || (at + kBlock) * channels > static_cast<std::int64_t>(ref.size()))
                    continue;
                long long err = 0;
                for (int i = 0; i < kBlock * channels && (bestErr < 0 || err < bestErr); i += 7)
                    err += std::abs(got[static_cast<std::size_t>(i)] - ref[static_cast<std::size_t>(at * channels + i)]);
                if (bestErr < 0 || err < bestErr) {
                    bestErr = err;
                    bestShift = shift;
                }
            }
            int diff = 0;
            for (int i = 0; i < kBlock * channels; ++i)
                diff = std::max(diff, std::abs(got[static_cast<std::size_t>(i)] -
                                               ref[static_cast<std::size_t>((target + bestShift) * channels + i)]));
            worstOffset = std::max(worstOffset, static_cast<double>(std::abs(bestShift)));
            worstDiff = std::max(worstDiff, static_cast<double>(diff));
        }
    }
    state.counters["worst_offset_samples"] = worstOffset;
    state.counters["worst_diff_lsb"] = worstDiff;
}
BENCHMARK(BM_SeekAccuracy)->ArgName("rate")->Arg(22050)->Arg(44100)->Iterations(1)->Unit(benchmark::kMillisecond);

// Time of one seek (decode-and-discard included) on the 10-minute file.
void BM_SeekTime(benchmark::State &state)
{
    const QByteArray &mp3 = state.range(0) == 22050 ? media().long22 : media().long44;
    auto decoder = openDecoder(reinterpret_cast<const std::uint8_t *>(mp3.constData()), static_cast<std::size_t>(mp3.size()));
    const std::int64_t frames = decoder->lengthFrames();
    std::int64_t pos = 12345;
    for (auto _ : state) {
        decoder->seek(pos);
        pos = (pos * 7919 + 104729) % frames;
    }
}
BENCHMARK(BM_SeekTime)->ArgName("rate")->Arg(22050)->Arg(44100)->Unit(benchmark::kMillisecond);

// LoadUnitAudio of a 10-minute unit: the decoder opens and scans the whole file for its
// exact length.
void BM_LoadUnitAudio(benchmark::State &state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    modBass::resetState();
    if (!modBass::AudioInit()) {
        state.SkipWithError("no audio device");
        return;
    }
    const QByteArray &mp3 = state.range(0) == 22050 ? media().long22 : media().long44;
    for (auto _ : state)
        modBass::LoadUnitAudio(mp3);
    modBass::AudioFree();
    modBass::resetState();
}
BENCHMARK(BM_LoadUnitAudio)->ArgName("rate")->Arg(22050)->Arg(44100)->Unit(benchmark::kMillisecond);

// ---- mixer CPU: unit audio plus one effect, 44.1 kHz stereo ---------------------------

// Mixes device buffers of 1024 frames at 44.1 kHz and reports the share of one core that
// takes in real time (percent).
void mixAndReportCoreShare(benchmark::State &state, Mixer &mixer)
{
    constexpr int kFrames = 1024;
    std::vector<float> out(2 * kFrames);
    for (auto _ : state) {
        mixer.mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    const double bufferSeconds = static_cast<double>(kFrames) / 44100.0;
    state.counters["core_share_pct"] = benchmark::Counter(
        bufferSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arg: speed percent of the unit audio (100 passes samples through, others resample).
void BM_MixerUnitPlusEffect(benchmark::State &state)
{
    Mixer mixer(44100);
    const QByteArray &unit = state.range(1) == 22050 ? media().long22 : media().long44;
    auto u = std::make_unique<Channel>(
        openDecoder(reinterpret_cast<const std::uint8_t *>(unit.constData()), static_cast<std::size_t>(unit.size())),
        true, 44100);
    auto e = std::make_unique<Channel>(openDecoder(reinterpret_cast<const std::uint8_t *>(media().effect.constData()),
                                                   static_cast<std::size_t>(media().effect.size())),
                                       true, 44100);
    u->setFrequency(static_cast<float>(u->sourceRate() * state.range(0) / 100));
    u->play(false);
    e->play(false);
    mixer.add(std::move(u));
    mixer.add(std::move(e));
    mixAndReportCoreShare(state, mixer);
}
BENCHMARK(BM_MixerUnitPlusEffect)
    ->ArgNames({"speed", "rate"})
    ->Args({100, 44100})
    ->Args({170, 44100})
    ->Args({100, 22050})
    ->Unit(benchmark::kMicrosecond);

// ---- pitch-keeping playback CPU: the unit audio time-stretched, 44.1 kHz stereo --------

// Arg: speed percent of the unit audio, played with the pitch kept.
void BM_PitchKeepingPlayback(benchmark::State &state)
{
    Mixer mixer(44100);
    const QByteArray &unit = media().long44;
    auto u = std::make_unique<Channel>(
        openDecoder(reinterpret_cast<const std::uint8_t *>(unit.constData()), static_cast<std::size_t>(unit.size())),
        true, 44100);
    u->setKeepPitch(true);
    u->setFrequency(static_cast<float>(u->sourceRate() * state.range(0) / 100));
    u->play(false);
    mixer.add(std::move(u));
    mixAndReportCoreShare(state, mixer);
}
BENCHMARK(BM_PitchKeepingPlayback)->ArgName("speed")->Arg(60)->Arg(140)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
