/*
 * Builds test audio by running command-line tools (espeak-ng, sox, lame) through QProcess, decodes
 * files with libsndfile apart from the engine, and records the engine's output through SDL's disk
 * driver. DiskDevice sets SDL's environment in its constructor, so it has to exist before open()
 * starts the engine. close() frees the engine and only then reads the output file, so sample() and
 * frames() mean something only after close(). expectOnlyThis and waitFor are the checks the tests
 * build on those recordings.
 */
#include "AudioTestSupport.h"

#include "audio/AudioLibrary.h"
#include "audio/modBass.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>

namespace korvana::test {

QString tool(const char *name)
{
    // findExecutable searches PATH and gives an empty string when the tool is not there. EXPECT
    // marks the test failed but lets it go on, so the caller still gets the empty path.
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(path.isEmpty()) << name << " is not installed (scripts/packages/audio.txt lists it)";
    return path;
}

void run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // After 60 s the wait gives up. An ASSERT inside this void helper returns only from run(), not
    // from the calling test, so the caller carries on after a failure.
    ASSERT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
}

QString speechWav(const QTemporaryDir &dir, const QString &name, const QString &text, int rate, int channels)
{
    const QString raw = dir.filePath(name + QStringLiteral("-espeak.wav"));
    const QString out = dir.filePath(name + QStringLiteral(".wav"));
    // espeak-ng writes a WAV at its own rate and format. sox then turns it into 16-bit audio at
    // the asked rate.
    run(tool("espeak-ng"), {QStringLiteral("-w"), raw, text});
    QStringList args{raw, QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-r"), QString::number(rate), out};
    // The sox remix "1 1v0.6" builds two outputs from input channel 1: the left at full level and
    // the right at 0.6. Any channels value other than 2 leaves espeak's single channel as it is.
    if (channels == 2)
        args << QStringLiteral("remix") << QStringLiteral("1") << QStringLiteral("1v0.6");
    run(tool("sox"), args);
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, not a failure.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray vbrMp3(const QTemporaryDir &dir, const QString &wavPath)
{
    const QString out = dir.filePath(QFileInfo(wavPath).completeBaseName() + QStringLiteral(".mp3"));
    // "-V 4" picks lame's variable-bit-rate quality level. The MP3 is named after the WAV's base
    // name.
    run(tool("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("4"), wavPath, out});
    return readAll(out);
}

QByteArray soxConvert(const QTemporaryDir &dir, const QString &wavPath, const QString &ext)
{
    // The "-converted." suffix keeps the output apart from the source when ext is "wav"; without
    // it sox would be asked to write over its own input.
    const QString out = dir.filePath(QFileInfo(wavPath).completeBaseName() + QStringLiteral("-converted.") + ext);
    run(tool("sox"), {wavPath, out});
    return readAll(out);
}

Pcm decodeWithSndfile(const QByteArray &bytes)
{
    Pcm pcm;
    // sf_open takes a path, so the bytes go through a file in a temporary folder. The folder is
    // removed when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return pcm;
    f.write(bytes);
    f.close();
    SF_INFO info{};
    SNDFILE *sf = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    // If libsndfile cannot read the file, the Pcm comes back as default-built, with no samples.
    if (!sf)
        return pcm;
    pcm.rate = info.samplerate;
    pcm.channels = info.channels;
    // The buffer is sized from the header's frame count, and then cut down to the frames actually
    // read, so a short read leaves no trailing zeros.
    pcm.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(sf, pcm.samples.data(), info.frames);
    pcm.samples.resize(static_cast<std::size_t>(got * info.channels));
    sf_close(sf);
    return pcm;
}

DiskDevice::DiskDevice(const QString &captureFile, int delayMs)
{
    // SDL reads these when the audio subsystem starts.
    m_env.set("SDL_AUDIODRIVER", "disk");
    m_env.set("SDL_DISKAUDIOFILE", outputPath().toLocal8Bit());
    m_env.set("SDL_DISKAUDIODELAY", QByteArray::number(delayMs));
    // An empty captureFile gets an empty file in the device's own folder, so capture reads
    // silence.
    const QString in = captureFile.isEmpty() ? m_dir.filePath(QStringLiteral("in.raw")) : captureFile;
    if (captureFile.isEmpty()) {
        QFile f(in);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    m_env.set("SDL_DISKAUDIOFILEIN", in.toLocal8Bit());
}

DiskDevice::~DiskDevice()
{
    // The engine is freed only if open() succeeded and close() has not already freed it.
    // resetState runs in every case.
    if (m_open)
        modBass::AudioFree();
    modBass::resetState();
}

bool DiskDevice::open()
{
    // m_open records success, so close() and the destructor call AudioFree at most once.
    m_open = modBass::AudioInit();
    return m_open;
}

void DiskDevice::close()
{
    if (!m_open)
        return;
    modBass::AudioFree();
    m_open = false;
    // FramesMixed is read after AudioFree, once the mixer has stopped, so it matches the full
    // length of the file.
    const std::int64_t mixed = bass::diag::FramesMixed();
    const QByteArray raw = readAll(outputPath());
    // The raw file holds floats. A trailing partial float, if there is one, is dropped by the
    // integer division.
    m_out.resize(static_cast<std::size_t>(raw.size()) / sizeof(float));
    std::memcpy(m_out.data(), raw.constData(), m_out.size() * sizeof(float));
    // Two floats make one stereo frame.
    const auto fileFrames = static_cast<std::int64_t>(m_out.size() / 2);
    // Silence written while the device was still paused comes first.
    m_offset = fileFrames - mixed;
    m_frames = mixed;
}

float DiskDevice::sample(std::int64_t frame, int channel) const
{
    // Negative frames and frames past the recording read as 0. This lets checks look beyond the
    // recorded range without a bounds test.
    const std::int64_t i = (m_offset + frame) * 2 + channel;
    if (frame < 0 || i < 0 || i >= static_cast<std::int64_t>(m_out.size()))
        return 0;
    return m_out[static_cast<std::size_t>(i)];
}

void expectOnlyThis(const DiskDevice &dev, std::int64_t first, const std::vector<float> &expected, float tolerance)
{
    // `expected` is interleaved stereo, so its frame count is half its size.
    const auto n = static_cast<std::int64_t>(expected.size() / 2);
    ASSERT_LE(first + n, dev.frames());
    std::int64_t before = 0, wrong = 0, after = 0;
    // A frame counts as sound if either side is non-zero.
    for (std::int64_t f = 0; f < first; ++f)
        before += dev.sample(f, 0) != 0 || dev.sample(f, 1) != 0;
    float worst = 0;
    for (std::int64_t i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) {
            const float d = std::abs(dev.sample(first + i, c) - expected[static_cast<std::size_t>(2 * i + c)]);
            worst = std::max(worst, d);
            // Each sample outside the tolerance is counted. `worst` keeps the largest difference
            // for the failure message.
            wrong += d > tolerance;
        }
    for (std::int64_t f = first + n; f < dev.frames(); ++f)
        after += dev.sample(f, 0) != 0 || dev.sample(f, 1) != 0;
    EXPECT_EQ(before, 0) << "frames of sound before the stretch";
    // Dividing by 1/32768 gives the difference in steps of 16-bit audio.
    EXPECT_EQ(wrong, 0) << "samples off; worst difference " << worst / (1.0f / 32768) << " LSB";
    EXPECT_EQ(after, 0) << "frames of sound after the stretch";
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // processEvents runs for up to 10 ms, which lets timers and queued signals fire. The 2 ms
        // sleep keeps the loop from spinning. done() is checked before the deadline, so a
        // condition that already holds returns true even when ms is 0.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace korvana::test
