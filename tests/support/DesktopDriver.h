#pragma once
// Driving the program as a pupil would, for tests on a private X server (see
// tests/ui/xvfb/run_under_xvfb.sh): tools run as processes (xdotool for the mouse and the
// keyboard, xwininfo for window geometry, ImageMagick's import for screenshots), windows
// found by their titles, and what reached SDL's disk audio device read back.

#include "ReferenceDecode.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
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

// The window's outer rectangle on the screen: its inner one with the frame the window
// manager announces around it (_NET_FRAME_EXTENTS; none for a window it does not frame).
QRect frameRect(const QString &id);
// The X screen's rectangle.
QRect screenRect();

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
    // The device has been silent for the last `seconds`.
    bool quietFor(double seconds) const;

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

// Per-frame levels of a sound as it should be heard: a stretch of a unit track or an effect.
struct Sound
{
    QString name;              // what it is, for messages
    std::vector<float> levels; // the sounding part, per frame (the larger channel, full scale 1)
    int rate = 0;              // frames per second of `levels`
    double seconds() const { return rate ? static_cast<double>(levels.size()) / rate : 0; }
};

// A heard sound compared with an expected one.
struct SoundMatch
{
    qint64 onset = 0;    // the heard sound's first frame, an index into the heard levels
    qint64 end = 0;      // one past its last sounding frame within the expected length
    double likeness = 0; // correlation of the loudness envelopes
    double seconds() const { return static_cast<double>(end - onset) / kDeviceRate; }
};

// Compares the first sound at or after `from` in the device levels `heard` with `expected`,
// over the expected length and a little more (the resampler's and the decoder's smear).
// Nothing while `heard` does not yet reach that far past the onset, or holds no sound.
std::optional<SoundMatch> matchFirstSound(const std::vector<float> &heard, qint64 from, const Sound &expected);
// Waits up to timeoutMs for the first sound `device` plays from its frame `from` on to be
// compared with `expected` (matchFirstSound); nothing when none could be by then.
std::optional<SoundMatch> awaitSound(const DeviceOutput &device, qint64 from, const Sound &expected, int timeoutMs);
// The index just past a matched sound, where the next sound may start.
qint64 pastMatch(const SoundMatch &match, const Sound &expected);

// A 16-bit PCM WAV file; empty when it is not one.
Pcm readWav(const QString &path);

// A number in `korvana-book inspect`'s output, stored as a number or as text.
double jsonNumber(const QJsonValue &v);

// The index of the inspected page that carries this printed page number; -1 when none.
qsizetype pageWithPrinted(const QJsonArray &pages, int printed);

// Where things are in the reader window on the screen: the side panel (150 pixels) at the
// right, the page area to its left with the page's picture fitted into it as the reader
// lays it out. Pages and items are `korvana-book inspect` objects.
class ReaderScreen
{
public:
    static constexpr int kSidePanelPx = 150;
    static constexpr int kTwipsPerPixel = 15;

    // `firstPage` gives the design size of every page.
    ReaderScreen(QRect window, const QJsonObject &firstPage);

    QRect window() const { return m_window; }
    QRect pageArea() const;
    // The centre of an item's region on the shown page.
    QPoint itemCentre(const QJsonObject &page, const QJsonObject &item) const;
    // Where a control of the side panel (by objectName) lies on the screen.
    QRect control(const QString &objectName) const;

private:
    QRect m_window;      // the reader's inner rectangle on the screen
    double m_designW = 0; // the first page's width, twips
    double m_designH = 0; // the first page's height, twips
};

// Where a control of the reader's side panel (by objectName) lies on the screen, for a
// reader window whose inner rectangle is `window`: from the layout the reader applies.
QRect readerControl(QRect window, const QString &objectName);

// The page's fitted picture inside the page area (all in twips), as the reader lays it out:
// the book's design size scaled to the area, never wider than the page, centred.
QRectF fittedPage(double areaW, double areaH, double yeKuan, double yeGao, double pageRight, double pageBottom);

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
    // The settings every end-to-end pupil starts with: nothing read aloud under a merely
    // passing mouse, no web page at exit, the daily tip minimised so it lies over nothing.
    // False when the settings file cannot be written.
    bool writeQuietPupilSettings() const;
    // After a failed test: the program's output on the error stream, and the whole run's
    // folder (screenshots, device audio, diary) copied to KORVANA_E2E_KEEP when it is set.
    void reportFailure();
    QString file(const QString &name) const;
    // Where the speakers' output goes.
    QString audioPath() const { return m_dir.filePath(QStringLiteral("device-out.raw")); }
    QString workPath() const { return m_dir.path(); }
    // Starts KorvanaMain on the X display of this process; false when it cannot start. The
    // microphone reads `captureFile` (16-bit stereo samples at 44.1 kHz, silence past its
    // end); with none it hears silence.
    bool start(const QString &captureFile = {});
    QProcess &process() { return m_process; }
    // Runs the program's korvana-book with these arguments.
    ToolResult book(const QStringList &args) const;
    // The book as `korvana-book inspect` reports it.
    QJsonObject inspect() const;
    // A unit track as the book stores it, decoded from its first sample.
    Pcm unitTrack(const QString &key) const;
    // The sounding part of an effect from the program's xiaoguo folder.
    Sound effect(const QString &name) const;
    // Starts the program and waits until the reader is on the screen, its first layout done
    // (the speed hint shows) and its geometry settled; the window's id, empty on failure.
    QString openReader(QRect &geometry, const QString &captureFile = {});
    // The only day of the diary, as `korvana-book diary` shows it.
    QString diaryOfTheDay() const;

private:
    QTemporaryDir m_dir; // everything of this run
    QString m_program;   // the program folder's copy
    QProcess m_process;  // KorvanaMain
};

} // namespace korvana::test
