#pragma once
// Test audio made at test time (espeak-ng speech, lame MP3, sox conversions), a decode of
// it that does not go through the engine, and the SDL disk device that records what the
// engine hands to the output.

#include "ReferenceDecode.h"
#include "ScopedEnv.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <vector>

namespace korvana::test {

// Paths of the command-line tools; the test fails when one is missing.
QString tool(const char *name);
// Runs a program and fails the test when it does not exit with 0.
void run(const QString &program, const QStringList &args);

// Speech as a WAV file at `rate` Hz with `channels` channels (stereo has a quieter right
// channel, so that the two differ). Returns the file's path inside `dir`.
QString speechWav(const QTemporaryDir &dir, const QString &name, const QString &text, int rate, int channels);
// The WAV encoded as VBR MP3 with lame; returns the MP3's bytes.
QByteArray vbrMp3(const QTemporaryDir &dir, const QString &wavPath);
// Converts with sox to another file type (by extension) and returns its bytes.
QByteArray soxConvert(const QTemporaryDir &dir, const QString &wavPath, const QString &ext);
QByteArray readAll(const QString &path);

// WAV, FLAC, Ogg through libsndfile, whole file.
Pcm decodeWithSndfile(const QByteArray &bytes);

// The disk driver of SDL as the output (and capture) device. The output file holds every
// frame the engine's mixer produced, possibly after up to one buffer of silence. The SDL
// variables it sets are put back as they were when it goes.
class DiskDevice
{
public:
    // `captureFile` empty: capture reads nothing (silence).
    // `delayMs`: pause per device buffer (5 is about 4.6 times real time, 23 real time).
    explicit DiskDevice(const QString &captureFile = {}, int delayMs = 5);
    ~DiskDevice();
    // Opens the engine on this device.
    bool open();
    // Closes the engine and reads what reached the device: stereo float frames, indexed
    // by the mixer's own frame counter.
    void close();
    // Frame i of the mixer's output (left or right); valid after close().
    float sample(std::int64_t frame, int channel) const;
    std::int64_t frames() const { return m_frames; }
    QString outputPath() const { return m_dir.filePath(QStringLiteral("out.raw")); }

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env; // SDL's driver choice and the disk driver's files and pace
    std::vector<float> m_out;
    std::int64_t m_offset = 0;
    std::int64_t m_frames = 0;
    bool m_open = false;
};

// The device output from `first` is `expected` (interleaved stereo) within `tolerance`;
// everything before and after it is silence.
void expectOnlyThis(const DiskDevice &dev, std::int64_t first, const std::vector<float> &expected, float tolerance);

// Waits, letting timers run, until `done` holds or `ms` passed.
bool waitFor(const std::function<bool()> &done, int ms = 20000);

} // namespace korvana::test
