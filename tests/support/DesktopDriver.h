#pragma once
// Driving the program as a pupil would, for tests on a private X server (see
// tests/ui/xvfb/run_under_xvfb.sh): tools run as processes (xdotool for the mouse and the
// keyboard, xwininfo for window geometry, ImageMagick's import for screenshots), windows
// found by their titles, and what reached SDL's disk audio device read back.

#include "ReferenceDecode.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace korvana::test {

struct ToolResult
{
    int exitCode = -1; // -1 when the tool crashed or did not finish
    QString out;       // its standard output, trimmed
};

// Runs a tool to its end while this process keeps handling its own events (a test with
// windows of its own must keep answering the X server); fails the test when it cannot run.
ToolResult runTool(const QString &program, const QStringList &args, int timeoutMs = 20000);
QString xdotool(const QStringList &args);
// Moves the pointer to a point of the screen.
void pointerTo(QPoint global);

// Polls `done` every `pollMs` until it holds or `timeoutMs` passed. A loaded machine delays
// everything, so the limits are generous and the polls cheap.
bool waitUntil(const std::function<bool()> &done, int timeoutMs, int pollMs = 100);

// Visible top-level windows whose title matches the regular expression.
QStringList windowsNamed(const QString &pattern);
QString windowName(const QString &id);
// The window's inner rectangle on the screen, read from the X server with xwininfo
// (xdotool's own geometry is off by the frame under some window managers).
QRect windowRect(const QString &id);

// A screenshot of the whole screen saved as dir/name, and read back.
QImage screenshot(const QString &dir, const QString &name);
// The share of pixels inside `area` that differ clearly between two screenshots, leaving
// out the rectangles in `ignore` (the bubble and other floating windows).
double changedShare(const QImage &a, const QImage &b, const QRect &area, const std::vector<QRect> &ignore);

// About -50 dBFS: below every spoken sound, above codec noise.
inline constexpr float kSilence = 0.003F;
// The audio engine's output rate (stereo float).
inline constexpr int kDeviceRate = 44100;

// What the program's mixer handed to SDL's disk device: interleaved stereo floats.
class DeviceOutput
{
public:
    explicit DeviceOutput(QString path) : m_path(std::move(path)) {}

    qint64 frames() const;
    // The loudness (largest absolute sample of both channels) of frames [from, to).
    std::vector<float> levels(qint64 from, qint64 to) const;
    // The first frame at or after `from` that is not silent.
    std::optional<qint64> firstSound(qint64 from) const;

private:
    QString m_path; // the disk device's output file
};

// Loudness in windows of 20 ms: the mean of the per-frame levels.
std::vector<double> envelope(const std::vector<float> &levels, int rate);
// Pearson correlation of the common length of two series.
double correlation(const std::vector<double> &a, const std::vector<double> &b);
// The sounding part of [from, to) seconds of a decoded track, as per-frame levels (the
// larger channel, full scale 1).
std::vector<float> soundingPart(const Pcm &pcm, double from, double to);

// A copy of the installed program folder in a temporary folder of its own, started as the
// pupil would start it: its own home, temporary and XDG folders, SDL's disk device as the
// speakers, the program folder seam pointed at the copy so the test can read and write its
// settings and diary. The process is killed when the object goes.
class InstalledProgram
{
public:
    explicit InstalledProgram(const QString &installDir);
    ~InstalledProgram();

    QString folder() const { return m_program; }
    QString file(const QString &name) const;
    // Where the speakers' output goes.
    QString audioPath() const { return m_dir.filePath(QStringLiteral("device-out.raw")); }
    QString workPath() const { return m_dir.path(); }
    // Starts KorvanaMain on the X display of this process; false when it cannot start.
    bool start();
    QProcess &process() { return m_process; }
    // Runs the program's korvana-book with these arguments.
    ToolResult book(const QStringList &args) const;

private:
    QTemporaryDir m_dir; // everything of this run
    QString m_program;   // the program folder's copy
    QProcess m_process;  // KorvanaMain
};

} // namespace korvana::test
