/*
 * Helpers that drive the installed reader program end to end on an X11 desktop. External tools
 * (xdotool, xwininfo, xprop, import) find windows, move the pointer, read geometry and take
 * screenshots, and changedShare compares screenshots. SDL's disk audio driver writes the program's
 * sound to a file that DeviceOutput reads as stereo float frames. matchFirstSound and awaitSound
 * find the first sound in that stream and compare its loudness envelope with an expected Sound.
 * ReaderScreen maps book coordinates from the inspect JSON to screen pixels. InstalledProgram
 * works on a private copy of the installation with an isolated environment, starts the program,
 * and waits in openReader until its window has settled.
 */
#include "DesktopDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "content/ProgramEnv.h"
#include "content/mdlIniFile.h"
#include "reader/ReaderControls.h"
#include "content/mdlDataBase.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

namespace korvana::test {

// Failures are reported through gtest. A program that cannot start, or runs past timeoutMs and is
// killed, yields a default ToolResult.
ToolResult runTool(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    QElapsedTimer t;
    t.start();
    // Events are processed while polling so that a test's own Qt objects keep working during long
    // tool runs.
    while (p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(10);
    }
    if (p.state() != QProcess::NotRunning) {
        ADD_FAILURE() << "tool did not finish: " << program.toStdString() << ' ' << args.join(QLatin1Char(' ')).toStdString();
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    // A crashed tool reports exit code -1, so it cannot be confused with a normal nonzero exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

QString xdotool(const QStringList &args)
{
    return runTool(QStringLiteral("xdotool"), args).out;
}

void pointerTo(QPoint global)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// The condition is checked before the first sleep, so it returns true at once if already met. It
// returns false only after the deadline has passed. It sleeps without processing events.
bool waitUntil(const std::function<bool()> &done, int timeoutMs, int pollMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(static_cast<unsigned long>(pollMs));
    }
    return true;
}

QStringList windowsNamed(const QString &pattern)
{
    // xdotool treats the pattern as a regular expression on window titles and prints one window id
    // per line.
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString windowName(const QString &id)
{
    return xdotool({QStringLiteral("getwindowname"), id});
}

QRect windowRect(const QString &id)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out;
    auto field = [&](const char *name) {
        // A field missing from the xwininfo output reads as 0.
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

QRect frameRect(const QString &id)
{
    const QString extents =
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}).out;
    // _NET_FRAME_EXTENTS lists left, right, top, bottom. With extents 2, 2, 30, 4 and an inner
    // rect at (100,130) sized 800x600, the result is at (98,100) sized 804x634. Without the
    // property, the inner rect is returned.
    const QRegularExpression re(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const QRegularExpressionMatch m = re.match(extents);
    const QRect inner = windowRect(id);
    if (!m.hasMatch())
        return inner;
    // left, right, top, bottom
    return inner.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
}

QRect screenRect()
{
    const QStringList size = xdotool({QStringLiteral("getdisplaygeometry")}).split(QLatin1Char(' '));
    // Any output other than "width height" gives a null rect.
    return size.size() == 2 ? QRect(0, 0, size[0].toInt(), size[1].toInt()) : QRect();
}

QImage screenshot(const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    // If import fails, no file is written and the returned image is null.
    return QImage(path);
}

// Only every second pixel in both directions is sampled, a quarter of the area, and points inside
// any ignore rect are skipped. A sample counts as changed when the summed RGB difference exceeds
// 60, so (100,100,100) against (130,130,110) gives 70 and counts. An empty sample set gives 0.
double changedShare(const QImage &a, const QImage &b, const QRect &area, const std::vector<QRect> &ignore)
{
    qint64 counted = 0;
    qint64 changed = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            bool skip = false;
            for (const QRect &r : ignore)
                skip = skip || r.contains(x, y);
            if (skip)
                continue;
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            ++counted;
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60)
                ++changed;
        }
    }
    return counted ? static_cast<double>(changed) / static_cast<double>(counted) : 0.0;
}

qint64 DeviceOutput::frames() const
{
    // Each frame is two float samples, one per channel. A trailing partial frame is not counted.
    return QFileInfo(m_path).size() / static_cast<qint64>(2 * sizeof(float));
}


// Returns one level per frame in [from, to): the larger absolute value of the two channels. The
// result is empty for an empty range or when the file cannot be opened or sought. It is shorter
// than requested if the file ends first.
std::vector<float> DeviceOutput::levels(qint64 from, qint64 to) const
    {
        std::vector<float> out;
        QFile f(m_path);
        if (from >= to || !f.open(QIODevice::ReadOnly) || !f.seek(from * 2 * static_cast<qint64>(sizeof(float))))
            return out;
        const QByteArray bytes = f.read((to - from) * 2 * static_cast<qint64>(sizeof(float)));
        const auto n = static_cast<size_t>(bytes.size()) / (2 * sizeof(float));
        out.resize(n);
        for (size_t i = 0; i < n; ++i) {
            float s[2];
            std::memcpy(s, bytes.constData() + i * sizeof(s), sizeof(s));
            out[i] = std::max(std::fabs(s[0]), std::fabs(s[1]));
        }
        return out;
    }

bool DeviceOutput::quietFor(double seconds) const
{
    const qint64 n = frames();
    // Returns false until at least `seconds` worth of frames exists, so a program that has just
    // started does not count as quiet.
    const auto span = static_cast<qint64>(seconds * kDeviceRate);
    if (n < span)
        return false;
    const std::vector<float> l = levels(n - span, n);
    return std::none_of(l.begin(), l.end(), [](float v) { return v > kSilence; });
}

std::optional<qint64> DeviceOutput::firstSound(qint64 from) const
    {
        // The returned index counts frames from the start of the file, not from `from`.
        const std::vector<float> l = levels(from, frames());
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] > kSilence)
                return from + static_cast<qint64>(i);
        return std::nullopt;
    }

std::vector<double> envelope(const std::vector<float> &levels, int rate)
{
    // A window of rate / 50 frames is 20 ms at any rate, so envelopes of sounds at different
    // sample rates line up in time. For example, 44100 Hz gives 882 frames. A trailing partial
    // window is dropped.
    const size_t window = static_cast<size_t>(rate / 50);
    std::vector<double> out;
    for (size_t i = 0; i + window <= levels.size(); i += window) {
        double sum = 0;
        for (size_t j = i; j < i + window; ++j)
            sum += levels[j];
        out.push_back(sum / static_cast<double>(window));
    }
    return out;
}

double correlation(const std::vector<double> &a, const std::vector<double> &b)
{
    // Pearson correlation over the shorter length. It is 0 when fewer than two values exist or
    // either series is constant.
    const size_t n = std::min(a.size(), b.size());
    if (n < 2)
        return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

std::vector<float> soundingPart(const Pcm &pcm, double from, double to)
{
    std::vector<float> levels;
    const auto first = static_cast<std::int64_t>(std::llround(from * pcm.rate));
    const auto last = std::min(pcm.frames(), static_cast<std::int64_t>(std::llround(to * pcm.rate)));
    for (std::int64_t f = first; f < last; ++f) {
        float level = 0;
        for (int c = 0; c < pcm.channels; ++c)
            level = std::max(level, std::fabs(pcm.samples[static_cast<size_t>(f * pcm.channels + c)] / 32768.0F));
        levels.push_back(level);
    }
    const auto loud = [](float l) { return l > kSilence; };
    const auto begin = std::find_if(levels.begin(), levels.end(), loud);
    // Quiet frames are trimmed from both ends. If no frame is loud, begin is not before end and
    // the result is empty.
    const auto end = std::find_if(levels.rbegin(), levels.rend(), loud).base();
    return begin < end ? std::vector<float>(begin, end) : std::vector<float>();
}

std::optional<SoundMatch> matchFirstSound(const std::vector<float> &heard, qint64 from, const Sound &expected)
{
    const auto size = static_cast<qint64>(heard.size());
    // The onset is the first loud frame at or after `from`, and a negative `from` counts as 0.
    qint64 onset = std::max<qint64>(from, 0);
    while (onset < size && heard[static_cast<size_t>(onset)] <= kSilence)
        ++onset;
    const auto length = static_cast<qint64>(std::llround(expected.seconds() * kDeviceRate));
    // The smear of the resampler and of the MP3 decoder around the first and last sound.
    const qint64 smear = kDeviceRate / 20;
    // No match is reported until the heard levels cover the whole expected length plus the smear,
    // so a sound still being written is not judged early.
    if (onset >= size || onset + length + smear > size || length == 0)
        return std::nullopt;
    SoundMatch m;
    m.onset = onset;
    m.end = onset + 1;
    // `end` becomes one past the last loud frame in the window, and stays at onset + 1 when only
    // the onset is loud.
    for (qint64 i = onset; i < onset + length + smear; ++i)
        if (heard[static_cast<size_t>(i)] > kSilence)
            m.end = i + 1;
    const auto first = heard.begin() + onset;
    // Only the stretch of the expected length from the onset is compared, and each side's envelope
    // uses its own rate.
    m.likeness = correlation(envelope(std::vector<float>(first, first + length), kDeviceRate),
                             envelope(expected.levels, expected.rate));
    return m;
}

std::optional<SoundMatch> awaitSound(const DeviceOutput &device, qint64 from, const Sound &expected, int timeoutMs)
{
    std::optional<SoundMatch> match;
    // Levels are read starting at `from` and matched from 0, so the match's onset and end count
    // frames after `from`, not from the file start. The whole stream is read again on each poll.
    waitUntil([&] { return (match = matchFirstSound(device.levels(from, device.frames()), 0, expected)).has_value(); },
              timeoutMs);
    return match;
}

qint64 pastMatch(const SoundMatch &match, const Sound &expected)
{
    // Uses the same frame base as match.onset, so the result is relative to the `from` passed to
    // awaitSound.
    return match.onset + static_cast<qint64>(std::llround(expected.seconds() * kDeviceRate)) + kDeviceRate / 20;
}

Pcm readWav(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    auto u32 = [&](qsizetype at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.constData() + at, sizeof(v));
        return v;
    };
    auto u16 = [&](qsizetype at) {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes.constData() + at, sizeof(v));
        return v;
    };
    // Only RIFF/WAVE files are read. Any problem yields an empty Pcm with rate 0.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    Pcm pcm;
    int bits = 0;
    // Chunks are walked in file order, and odd-sized chunks are followed by one pad byte. A "data"
    // chunk is taken only after a 16-bit "fmt " chunk has set the channels, so one that comes
    // earlier is skipped.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = u32(at + 4);
        const qsizetype body = at + 8;
        // A chunk claiming more bytes than the file holds rejects the whole file.
        if (body + size > bytes.size())
            return {};
        if (id == "fmt " && size >= 16) {
            // Format tag 1 is uncompressed PCM, and anything else is rejected.
            if (u16(body) != 1)
                return {};
            pcm.channels = u16(body + 2);
            pcm.rate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
        } else if (id == "data" && bits == 16 && pcm.channels > 0) {
            // Samples stay interleaved by channel.
            pcm.samples.resize(static_cast<size_t>(size) / sizeof(std::int16_t));
            std::memcpy(pcm.samples.data(), bytes.constData() + body, pcm.samples.size() * sizeof(std::int16_t));
            return pcm;
        }
        at = body + size + (size % 2);
    }
    return {};
}

double jsonNumber(const QJsonValue &v)
{
    // Numbers in the inspect JSON may arrive as strings, and a non-numeric string reads as 0.
    return v.isDouble() ? v.toDouble() : v.toString().toDouble();
}

qsizetype pageWithPrinted(const QJsonArray &pages, int printed)
{
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QJsonObject p = pages.at(i).toObject();
        // A page matches when either its first or its last printed page number equals `printed`.
        // The first match wins, and -1 means none.
        if (jsonNumber(p[QStringLiteral("起始页数")]) == printed || jsonNumber(p[QStringLiteral("结束页数")]) == printed)
            return i;
    }
    return -1;
}

QRectF fittedPage(double areaW, double areaH, double yeKuan, double yeGao, double pageRight, double pageBottom)
{
    double w = 0;
    double h = 0;
    // The design aspect yeKuan:yeGao is fitted to the full height when the area is relatively
    // wider, otherwise to the full width. If the width would exceed the page's right edge, the
    // page's own right and bottom are used instead, so it is never enlarged. The box is centred.
    // For area 12000x9000 and design 12000x16000, h = 9000 and w = 6750, giving (2625, 0, 6750,
    // 9000).
    if (areaW / areaH >= yeKuan / yeGao) {
        h = areaH;
        w = areaH / yeGao * yeKuan;
    } else {
        w = areaW;
        h = areaW / yeKuan * yeGao;
    }
    w = std::round(w);
    h = std::round(h);
    if (w > pageRight) {
        w = pageRight;
        h = pageBottom;
    }
    return QRectF(std::round((areaW - w) / 2), std::round((areaH - h) / 2), w, h);
}

// For pages, 坐标宽 and 坐标高 act as right and bottom edges, so the design size is each minus 坐标左 or
// 坐标上.
ReaderScreen::ReaderScreen(QRect window, const QJsonObject &firstPage)
    : m_window(window),
      m_designW(jsonNumber(firstPage[QStringLiteral("坐标宽")]) - jsonNumber(firstPage[QStringLiteral("坐标左")])),
      m_designH(jsonNumber(firstPage[QStringLiteral("坐标高")]) - jsonNumber(firstPage[QStringLiteral("坐标上")]))
{
}

QRect ReaderScreen::pageArea() const
{
    // The side panel takes the rightmost kSidePanelPx of the window, and the page is drawn in the
    // rest.
    return QRect(m_window.left(), m_window.top(), m_window.width() - kSidePanelPx, m_window.height());
}

QPoint ReaderScreen::itemCentre(const QJsonObject &page, const QJsonObject &item) const
{
    // The layout is computed in twips, like the book coordinates, and converted back to pixels
    // only at the end.
    const double areaW = (m_window.width() - kSidePanelPx) * kTwipsPerPixel;
    const double areaH = m_window.height() * kTwipsPerPixel;
    const double pageW = jsonNumber(page[QStringLiteral("坐标宽")]) - jsonNumber(page[QStringLiteral("坐标左")]);
    const double pageH = jsonNumber(page[QStringLiteral("坐标高")]) - jsonNumber(page[QStringLiteral("坐标上")]);
    // The box is fitted with the first page's design aspect but capped by this page's own edges.
    const QRectF fitted = fittedPage(areaW, areaH, m_designW, m_designH, jsonNumber(page[QStringLiteral("坐标宽")]),
                                     jsonNumber(page[QStringLiteral("坐标高")]));
    const double scaleX = fitted.width() / pageW;
    const double scaleY = fitted.height() / pageH;
    // For items, 坐标宽 and 坐标高 are sizes, unlike a page's. Half of each is added to the top-left to
    // get the centre, then scaled by the fitted-to-page ratio.
    const double cx = fitted.left()
                      + (jsonNumber(item[QStringLiteral("坐标左")]) + jsonNumber(item[QStringLiteral("坐标宽")]) / 2) * scaleX;
    const double cy = fitted.top()
                      + (jsonNumber(item[QStringLiteral("坐标上")]) + jsonNumber(item[QStringLiteral("坐标高")]) / 2) * scaleY;
    // Truncating to int can place the point up to one pixel left of or above the exact centre.
    return QPoint(m_window.left() + static_cast<int>(cx / kTwipsPerPixel),
                  m_window.top() + static_cast<int>(cy / kTwipsPerPixel));
}

QRect ReaderScreen::control(const QString &objectName) const
{
    return readerControl(m_window, objectName);
}

QRect readerControl(QRect window, const QString &objectName)
{
    // Panel geometries are relative to the panel. A name with no geometry fails the test but still
    // yields an empty rect.
    const QRect inPanel = korvana::reader::ReaderControls::sidePanelGeometry().value(objectName);
    EXPECT_FALSE(inPanel.isEmpty()) << "no side-panel control " << objectName.toStdString();
    // right() is the last pixel column, so right() - kSidePanelPx + 1 is the panel's left edge.
    return inPanel.translated(window.right() - ReaderScreen::kSidePanelPx + 1, window.top());
}

// m_program is built from m_dir in the initializer list, so m_dir must be declared before
// m_program in the class.
InstalledProgram::InstalledProgram(const QString &installDir) : m_program(m_dir.filePath(QStringLiteral("program")))
{
    // A fresh copy, so that no earlier run's diary or settings are found.
    EXPECT_EQ(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), installDir, m_program}).exitCode, 0);
    // Folders for the isolated HOME, XDG and TMPDIR paths that start() sets.
    for (const char *sub : {"tmp", "home", "config", "data", "cache", "runtime"})
        EXPECT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(sub)));
    // The runtime folder is made private to its owner, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // In-process calls such as mdlIniFile and mdlDataBase then work on this copy. The destructor
    // resets both settings.
    korvana::setProgramFolder(m_program);
    korvana::setExecutableBaseName(QStringLiteral("KorvanaMain"));
}

InstalledProgram::~InstalledProgram()
{
    // A program still running is killed so the next test starts without it.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    korvana::setProgramFolder(QString());
    korvana::setExecutableBaseName(QString());
}

bool InstalledProgram::writeQuietPupilSettings() const
{
    // Written through the in-process ini code into the copy chosen in the constructor. A zero
    // return marks failure, and writing stops at the first one.
    return mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yidaolangdu"), QStringLiteral("没选")) != 0
           && mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tuichufangwen"), QStringLiteral("没选")) != 0
           && mdlIniFile::WriteIniString(QStringLiteral("meiriyitie"), QStringLiteral("zuixiaohua"), QStringLiteral("选中")) != 0;
}

void InstalledProgram::reportFailure()
{
    // stdout and stderr are merged in start(), so this shows both.
    std::cerr << "program output:\n" << m_process.readAll().toStdString() << '\n';
    const QString keep = qEnvironmentVariable("KORVANA_E2E_KEEP");
    // Setting KORVANA_E2E_KEEP to a folder keeps a copy of the work folder for inspection after a
    // failure.
    if (!keep.isEmpty())
        runTool(QStringLiteral("cp"), {QStringLiteral("-a"), workPath(), keep});
}

QString InstalledProgram::file(const QString &name) const
{
    return QDir(m_program).filePath(name);
}

bool InstalledProgram::start(const QString &captureFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    // SDL's disk driver writes all sound output to audioPath() for DeviceOutput to read, with no
    // sound device needed.
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), audioPath());
    env.insert(QStringLiteral("SDL_DISKAUDIODELAY"), QStringLiteral("5")); // about 4.6 x real time
    // With no capture file, an inherited SDL_DISKAUDIOFILEIN is removed so input cannot leak in
    // from the test's own environment.
    if (captureFile.isEmpty())
        env.remove(QStringLiteral("SDL_DISKAUDIOFILEIN"));
    else
        env.insert(QStringLiteral("SDL_DISKAUDIOFILEIN"), captureFile);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_program);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(file(QStringLiteral("KorvanaMain")), {});
    return m_process.waitForStarted(10000);
}

ToolResult InstalledProgram::book(const QStringList &args) const
{
    return runTool(file(QStringLiteral("korvana-book")), args);
}

QJsonObject InstalledProgram::inspect() const
{
    // Output that is not a JSON object gives an empty object.
    const ToolResult r = book({QStringLiteral("inspect"), file(QStringLiteral("korvana.dat"))});
    EXPECT_EQ(r.exitCode, 0);
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

Pcm InstalledProgram::unitTrack(const QString &key) const
{
    mdlDataBase::LoadOptions options;
    // An empty corrections file loads the content alone, without corrections.
    options.correctionsFile = QString();
    const bool loaded = mdlDataBase::LoadContentFile(file(QStringLiteral("korvana.dat")), options);
    EXPECT_TRUE(loaded);
    korvana::RecordSet &tracks = mdlDataBase::rsDanYuanYinPin();
    QByteArray bytes;
    if (loaded) {
        tracks.moveFirst();
        if (tracks.find(QStringLiteral("单元音频号=") + korvana::RecordSet::textLiteral(key)))
            bytes = tracks.value(QStringLiteral("单元音频")).toByteArray();
    }
    // The global book state is reset whether or not the track was found, so later in-process loads
    // start clean.
    mdlDataBase::resetBook();
    EXPECT_FALSE(bytes.isEmpty()) << "no unit track " << key.toStdString();
    return decodeMp3(bytes);
}

Sound InstalledProgram::effect(const QString &name) const
{
    const Pcm pcm = readWav(QDir(file(QStringLiteral("xiaoguo"))).filePath(name));
    EXPECT_GT(pcm.rate, 0) << "no effect " << name.toStdString();
    // The rate check avoids dividing by zero when the WAV could not be read.
    const double seconds = pcm.rate ? static_cast<double>(pcm.frames()) / pcm.rate : 0;
    return Sound{name, soundingPart(pcm, 0, seconds), pcm.rate};
}

QString InstalledProgram::openReader(QRect &geometry, const QString &captureFile)
{
    // Keep the pointer off the window while it opens.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    if (!start(captureFile))
        return {};
    // The reader's first layout pass shows the speed hint and reopens the saved page in the
    // same step: once the hint is on the screen, the page is in place for the next input.
    QString reader;
    // Waits up to 60 seconds for both the reader's titled window and the speed hint window.
    if (!waitUntil([&] {
            reader = windowsNamed(QStringLiteral("^小学英语点读 \\[")).value(0);
            return !reader.isEmpty() && !windowsNamed(QStringLiteral("调整朗读语速")).isEmpty();
        }, 60000))
        return {};
    // Let the window manager finish placing it: the same geometry twice in a row.
    const bool settled = waitUntil([&] {
        const QRect a = windowRect(reader);
        QThread::msleep(300);
        geometry = windowRect(reader);
        // The width check also ensures pageArea() has a positive width.
        return a == geometry && geometry.width() > ReaderScreen::kSidePanelPx;
    }, 20000);
    return settled ? reader : QString();
}

QString InstalledProgram::diaryOfTheDay() const
{
    const QDir diaries(file(QStringLiteral("xuexijilu")));
    // Exactly one dated diary file is expected, and the listing of all files is printed otherwise.
    // The diary is decoded by the book tool's diary command.
    const QStringList days = diaries.entryList({QStringLiteral("????_??_??.txt")}, QDir::Files);
    EXPECT_EQ(days.size(), 1) << "diary files: " << diaries.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    if (days.isEmpty())
        return {};
    const ToolResult diary = book({QStringLiteral("diary"), diaries.filePath(days.first())});
    EXPECT_EQ(diary.exitCode, 0) << diary.out.toStdString();
    return diary.out;
}

} // namespace korvana::test
