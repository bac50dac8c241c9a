// The installed program as a pupil uses it, on a private X server with a window manager:
// start KorvanaMain from a program folder with the demo book, click a sentence on the page
// shown first, hear its stretch (SDL's disk device records what reached the speakers), read
// the bubble, turn the page with 下一页, close the window, confirm the exit question, and
// find the end of studying in the diary. Input comes from xdotool; the program runs in its
// own process with its own temporary folder, home and settings.

#include "AudioTestSupport.h"
#include "content/ProgramEnv.h"
#include "content/mdlDataBase.h"
#include "content/mdlIniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kSidePanelPx = 150;   // the reader's side panel
constexpr int kDeviceRate = 44100;  // the audio engine's output rate (stereo float)
constexpr float kSilence = 0.003F;  // about -50 dBFS: below every spoken sound, above codec noise
const QString kTitle = QStringLiteral("小学英语点读");

struct ToolResult
{
    int exitCode = -1;
    QString out;
};

ToolResult runTool(const QString &program, const QStringList &args, int timeoutMs = 20000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000) || !p.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "tool did not run: " << program.toStdString() << ' ' << args.join(QLatin1Char(' ')).toStdString();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

QString xdotool(const QStringList &args)
{
    return runTool(QStringLiteral("xdotool"), args).out;
}

// Polls `done` every `pollMs` until it holds or `timeoutMs` passed. A loaded machine delays
// everything, so the limits are generous and the polls cheap.
bool waitUntil(const std::function<bool()> &done, int timeoutMs, int pollMs = 100)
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

// Visible top-level windows whose title matches the regular expression.
QStringList windowsNamed(const QString &pattern)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString windowName(const QString &id)
{
    return xdotool({QStringLiteral("getwindowname"), id});
}

// The window's inner rectangle on the screen. xwininfo reads it straight from the server;
// xdotool's own geometry is off by the frame under some window managers.
QRect windowRect(const QString &id)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out;
    auto field = [&](const char *name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

QImage screenshot(const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path);
}

// The share of pixels inside `area` that differ clearly between two screenshots, leaving
// out the rectangles in `ignore` (the bubble and other floating windows).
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

// What the program's mixer handed to SDL's disk device: interleaved stereo floats.
class DeviceOutput
{
public:
    explicit DeviceOutput(QString path) : m_path(std::move(path)) {}

    qint64 frames() const { return QFileInfo(m_path).size() / static_cast<qint64>(2 * sizeof(float)); }

    // The loudness (largest absolute sample of both channels) of frames [from, to).
    std::vector<float> levels(qint64 from, qint64 to) const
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

    // The first frame at or after `from` that is not silent.
    std::optional<qint64> firstSound(qint64 from) const
    {
        const std::vector<float> l = levels(from, frames());
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] > kSilence)
                return from + static_cast<qint64>(i);
        return std::nullopt;
    }

private:
    QString m_path;
};

// Loudness in windows of 20 ms: the mean of the per-frame levels.
std::vector<double> envelope(const std::vector<float> &levels, int rate)
{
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

// Pearson correlation of the common length of two series.
double correlation(const std::vector<double> &a, const std::vector<double> &b)
{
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

// The sounding part of [from, to) seconds of a decoded track, as per-frame levels (the
// larger channel, full scale 1).
std::vector<float> soundingPart(const korvana::test::Pcm &pcm, double from, double to)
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
    const auto end = std::find_if(levels.rbegin(), levels.rend(), loud).base();
    return begin < end ? std::vector<float>(begin, end) : std::vector<float>();
}

double number(const QJsonValue &v)
{
    return v.isDouble() ? v.toDouble() : v.toString().toDouble();
}

// The page's fitted picture inside the page area (all in twips), as the reader lays it out:
// the book's design size (its first page) scaled to the area, never wider than the page,
// centred.
QRectF fittedPage(double areaW, double areaH, double yeKuan, double yeGao, double pageRight, double pageBottom)
{
    double w = 0;
    double h = 0;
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

class ReaderEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("program"));
        // A fresh copy of the installed program folder, so that no earlier run's diary or
        // settings are found.
        ASSERT_EQ(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral(KORVANA_E2E_INSTALL_DIR), m_program})
                      .exitCode,
                  0);
        for (const char *sub : {"tmp", "home", "config", "data", "cache", "runtime"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_audio = m_dir.filePath(QStringLiteral("device-out.raw"));

        // Settings of this pupil: the page does not read aloud under a merely passing mouse
        // (the click alone plays), and no web page opens at exit.
        korvana::setProgramFolder(m_program);
        korvana::setExecutableBaseName(QStringLiteral("KorvanaMain"));
        ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yidaolangdu"), QStringLiteral("没选")), 0);
        ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tuichufangwen"), QStringLiteral("没选")), 0);
    }

    void TearDown() override
    {
        if (m_reader.state() != QProcess::NotRunning) {
            m_reader.kill();
            m_reader.waitForFinished(5000);
        }
        korvana::setProgramFolder(QString());
        korvana::setExecutableBaseName(QString());
        if (HasFailure()) {
            std::cerr << "program output:\n" << m_reader.readAll().toStdString() << '\n';
            const QString keep = qEnvironmentVariable("KORVANA_E2E_KEEP");
            if (!keep.isEmpty())
                runTool(QStringLiteral("cp"), {QStringLiteral("-a"), m_dir.path(), keep});
        }
    }

    QJsonObject inspectBook()
    {
        const ToolResult r = runTool(QDir(m_program).filePath(QStringLiteral("korvana-book")),
                                     {QStringLiteral("inspect"), QDir(m_program).filePath(QStringLiteral("korvana.dat"))});
        EXPECT_EQ(r.exitCode, 0);
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }

    // The page's unit track as the book stores it, decoded from its first sample.
    korvana::test::Pcm unitTrack(const QString &key)
    {
        mdlDataBase::LoadOptions options;
        options.correctionsFile = QString();
        const bool loaded = mdlDataBase::LoadContentFile(QDir(m_program).filePath(QStringLiteral("korvana.dat")), options);
        EXPECT_TRUE(loaded);
        korvana::RecordSet &tracks = mdlDataBase::rsDanYuanYinPin();
        QByteArray bytes;
        if (loaded) {
            tracks.moveFirst();
            if (tracks.find(QStringLiteral("单元音频号='") + key + QLatin1Char('\'')))
                bytes = tracks.value(QStringLiteral("单元音频")).toByteArray();
        }
        mdlDataBase::resetBook();
        EXPECT_FALSE(bytes.isEmpty()) << "no unit track " << key.toStdString();
        return korvana::test::decodeMp3(bytes);
    }

    void startReader()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), m_audio);
        env.insert(QStringLiteral("SDL_DISKAUDIODELAY"), QStringLiteral("5")); // about 4.6 x real time
        env.remove(QStringLiteral("SDL_DISKAUDIOFILEIN"));
        m_reader.setProcessEnvironment(env);
        m_reader.setWorkingDirectory(m_program);
        m_reader.setProcessChannelMode(QProcess::MergedChannels);
        m_reader.start(QDir(m_program).filePath(QStringLiteral("KorvanaMain")), {});
        ASSERT_TRUE(m_reader.waitForStarted(10000));
    }

    QTemporaryDir m_dir;
    QString m_program;
    QString m_audio;
    QProcess m_reader;
};

TEST_F(ReaderEndToEnd, PupilReadsASentenceTurnsThePageAndQuits)
{
    // The book as the program will load it.
    const QJsonObject book = inspectBook();
    ASSERT_TRUE(book.value(QStringLiteral("loaded")).toBool());
    const QJsonArray pages = book.value(QStringLiteral("pages")).toArray();
    ASSERT_GE(pages.size(), 2);
    // Pages come in reading order; the first gives the design size of every page.
    const QJsonObject first = pages.first().toObject();
    const double yeKuan = number(first[QStringLiteral("坐标宽")]) - number(first[QStringLiteral("坐标左")]);
    const double yeGao = number(first[QStringLiteral("坐标高")]) - number(first[QStringLiteral("坐标上")]);
    // With no settings the reader reopens printed page 2.
    QJsonObject shown;
    qsizetype shownIndex = -1;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QJsonObject p = pages.at(i).toObject();
        if (number(p[QStringLiteral("起始页数")]) == 2 || number(p[QStringLiteral("结束页数")]) == 2) {
            shown = p;
            shownIndex = i;
            break;
        }
    }
    ASSERT_GE(shownIndex, 0) << "no page carries printed page 2";
    ASSERT_LT(shownIndex + 1, pages.size()) << "the page shown first has no next page";
    const QJsonObject next = pages.at(shownIndex + 1).toObject();
    const QString shownKey = shown[QStringLiteral("书页号")].toString();

    // A plain sentence of that page: its own stretch (not a group's), both texts, and a
    // stretch well inside the unit audio, so that playing from the start would show.
    QJsonObject item;
    for (const QJsonValue &v : book.value(QStringLiteral("items")).toArray()) {
        const QJsonObject it = v.toObject();
        if (it[QStringLiteral("书页号")].toString() == shownKey && it[QStringLiteral("点击执行")].toString() == QStringLiteral("播放录音")
            && it[QStringLiteral("关联序号")].isNull() && it[QStringLiteral("英文")].isString()
            && it[QStringLiteral("中文描述")].isString() && it[QStringLiteral("英文")].toString().contains(QLatin1Char(' '))
            && number(it[QStringLiteral("音频起点")]) > 1.0) {
            item = it;
            break;
        }
    }
    ASSERT_FALSE(item.isEmpty()) << "no plain sentence on page " << shownKey.toStdString();
    const double stretch = number(item[QStringLiteral("音频终点")]) - number(item[QStringLiteral("音频起点")]);
    const QString english = item[QStringLiteral("英文")].toString();
    const QString chinese = item[QStringLiteral("中文描述")].toString();
    ASSERT_GT(stretch, 0.5);

    // Keep the pointer off the window while it opens.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    startReader();

    // The reader's first layout pass shows the speed hint and reopens the saved page in the
    // same step: once the hint is on the screen, the page is in place for the next input.
    QString reader;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList w = windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\["));
        reader = w.value(0);
        return !reader.isEmpty() && !windowsNamed(QStringLiteral("调整朗读语速")).isEmpty();
    }, 60000)) << "the reader window did not come up";
    // Let the window manager finish placing it: the same geometry twice in a row.
    QRect win;
    ASSERT_TRUE(waitUntil([&] {
        const QRect a = windowRect(reader);
        QThread::msleep(300);
        win = windowRect(reader);
        return a == win && win.width() > kSidePanelPx;
    }, 20000));

    // Where the item is on the screen.
    const double areaW = (win.width() - kSidePanelPx) * kTwipsPerPixel;
    const double areaH = win.height() * kTwipsPerPixel;
    const double pageW = number(shown[QStringLiteral("坐标宽")]) - number(shown[QStringLiteral("坐标左")]);
    const double pageH = number(shown[QStringLiteral("坐标高")]) - number(shown[QStringLiteral("坐标上")]);
    const QRectF page = fittedPage(areaW, areaH, yeKuan, yeGao, number(shown[QStringLiteral("坐标宽")]),
                                   number(shown[QStringLiteral("坐标高")]));
    const double scaleX = page.width() / pageW;
    const double scaleY = page.height() / pageH;
    const double cx = page.left() + (number(item[QStringLiteral("坐标左")]) + number(item[QStringLiteral("坐标宽")]) / 2) * scaleX;
    const double cy = page.top() + (number(item[QStringLiteral("坐标上")]) + number(item[QStringLiteral("坐标高")]) / 2) * scaleY;
    const QPoint target(win.left() + static_cast<int>(cx / kTwipsPerPixel), win.top() + static_cast<int>(cy / kTwipsPerPixel));
    const QRect pageArea(win.left(), win.top(), win.width() - kSidePanelPx, win.height());

    // (b) Pointing at the sentence shows its texts in the bubble.
    const DeviceOutput device(m_audio);
    const qint64 beforeClick = device.frames();
    xdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y())});
    // The bubble puts every English sentence on a line of its own: compare without blanks.
    const auto solid = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    QString bubble;
    const bool bubbleShown = waitUntil([&] {
        for (const QString &w : windowsNamed(QRegularExpression::escape(chinese))) {
            const QString name = windowName(w);
            if (solid(name).contains(solid(english)) && name.contains(chinese)) {
                bubble = name;
                return true;
            }
        }
        return false;
    }, 20000);
    EXPECT_TRUE(bubbleShown) << "no bubble with \"" << chinese.toStdString() << "\" and \"" << english.toStdString() << '"';
    EXPECT_TRUE(bubble.startsWith(chinese)) << "the Chinese line comes first: " << bubble.toStdString();

    // (a) The click plays exactly the item's stretch.
    ASSERT_FALSE(device.firstSound(beforeClick)) << "sound before the click";
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    std::optional<qint64> start;
    ASSERT_TRUE(waitUntil([&] { return (start = device.firstSound(beforeClick)).has_value(); }, 20000))
        << "the click played nothing";
    // Listen on for three seconds of device time past the stretch: the next sentence of the
    // unit audio starts within that, so a stretch that runs on would be heard.
    const qint64 listen = static_cast<qint64>((stretch + 3.0) * kDeviceRate);
    ASSERT_TRUE(waitUntil([&] { return device.frames() >= *start + listen; }, 30000));
    const std::vector<float> heard = device.levels(*start, *start + listen);
    qint64 last = 0;
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i] > kSilence)
            last = static_cast<qint64>(i);
    const double soundSeconds = static_cast<double>(last + 1) / kDeviceRate;
    // What the book holds there: the sounding part of the unit track inside the stretch.
    const korvana::test::Pcm track = unitTrack(shown[QStringLiteral("单元音频号")].toString());
    ASSERT_GT(track.rate, 0);
    const std::vector<float> expected =
        soundingPart(track, number(item[QStringLiteral("音频起点")]), number(item[QStringLiteral("音频终点")]));
    const double expectedSeconds = static_cast<double>(expected.size()) / track.rate;
    ASSERT_GT(expectedSeconds, 0.3) << "the stretch holds no speech";
    std::cout << "stretch " << stretch << " s, sounding in the track " << expectedSeconds << " s, heard "
              << soundSeconds << " s\n";
    // The same length, give or take the smear of the resampler and of the MP3 decoder around
    // the first and last sound (a few milliseconds each), and a stretch that stops at its end:
    // the unit track goes on with the next sentence after a short pause, which would add
    // at least that pause and that sentence.
    EXPECT_NEAR(soundSeconds, expectedSeconds, 0.03);
    EXPECT_LE(soundSeconds, stretch + 0.03) << "sound ran past the stretch";
    // And the same sentence: its loudness over time follows that of the track.
    const double likeness = correlation(envelope(std::vector<float>(heard.begin(), heard.begin() + last + 1), kDeviceRate),
                                 envelope(expected, track.rate));
    std::cout << "loudness correlation with the track " << likeness << "\n";
    EXPECT_GT(likeness, 0.9);

    // (c) 下一页 turns to the next page. Floating windows (the bubble) are left out of the
    // comparison wherever they were before or after.
    std::vector<QRect> floating;
    auto addFloating = [&] {
        for (const QString &w : windowsNamed(QStringLiteral(".")))
            if (const QRect r = windowRect(w); w != reader && !r.contains(pageArea))
                floating.push_back(r.adjusted(-2, -2, 2, 2));
    };
    addFloating();
    const QImage before = screenshot(m_dir.path(), QStringLiteral("before.png"));
    ASSERT_FALSE(before.isNull());
    // The side panel's first row: 上一页 and 下一页, 65 x 30 pixels each, 8 pixels in.
    const QPoint nextButton(win.right() - kSidePanelPx + 1 + 8 + 65 + 4 + 32, win.top() + 8 + 15);
    xdotool({QStringLiteral("mousemove"), QString::number(nextButton.x()), QString::number(nextButton.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    double share = 0;
    const bool turned = waitUntil([&] {
        addFloating();
        const QImage after = screenshot(m_dir.path(), QStringLiteral("after.png"));
        share = after.isNull() ? 0 : changedShare(before, after, pageArea, floating);
        return share > 0.03;
    }, 20000, 300);
    EXPECT_TRUE(turned) << "the page area did not change (" << share * 100 << " % of pixels)";
    std::cout << "page area changed in " << share * 100 << " % of its pixels\n";

    // (d) Closing asks first; 确定 (the default, Return) ends the program.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), reader});
    QString box;
    ASSERT_TRUE(waitUntil([&] {
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        return waitUntil([&] {
            box = windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral("$")).value(0);
            return !box.isEmpty();
        }, 15000);
    }, 40000, 0)) << "no exit question";
    EXPECT_EQ(m_reader.state(), QProcess::Running) << "the program ended without asking";
    QElapsedTimer answered;
    answered.start();
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(m_reader.waitForFinished(30000)) << "the program did not end after 确定";
    // Return answered, not the box's own ten-second countdown.
    std::cout << "ended " << answered.elapsed() << " ms after Return\n";
    EXPECT_LT(answered.elapsed(), 8000);
    EXPECT_EQ(m_reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_reader.exitCode(), 0);

    // The diary of the day ends with the end of studying.
    const QDir diaries(QDir(m_program).filePath(QStringLiteral("xuexijilu")));
    const QStringList days = diaries.entryList({QStringLiteral("????_??_??.txt")}, QDir::Files);
    ASSERT_EQ(days.size(), 1) << "diary files: " << diaries.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    const ToolResult diary = runTool(QDir(m_program).filePath(QStringLiteral("korvana-book")),
                                     {QStringLiteral("diary"), diaries.filePath(days.first())});
    EXPECT_EQ(diary.exitCode, 0) << diary.out.toStdString();
    EXPECT_TRUE(diary.out.contains(QStringLiteral("开始学习"))) << diary.out.toStdString();
    EXPECT_TRUE(diary.out.endsWith(QStringLiteral("结束学习"))) << diary.out.toStdString();

    // The page read last is the one turned to: the settings keep its first printed number.
    EXPECT_EQ(mdlIniFile::ReadIniInt(QStringLiteral("shuye"), QStringLiteral("yeshu"), -1),
              static_cast<int>(number(next[QStringLiteral("起始页数")])));
}

// The courseware video of the demo book: 动画 opens the animation window in the reader's
// place, 播放 plays the first file (the video) with moving pictures and its sound, a click
// on the middle of the progress bar jumps, and 返回 brings the reader back.
TEST_F(ReaderEndToEnd, PupilWatchesTheCoursewareVideoAndReturns)
{
    ASSERT_FALSE(QDir(QDir(m_program).filePath(QStringLiteral("donghua"))).entryList(QDir::Files).isEmpty());
    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    startReader();
    QString reader;
    ASSERT_TRUE(waitUntil([&] {
        reader = windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).value(0);
        return !reader.isEmpty() && !windowsNamed(QStringLiteral("调整朗读语速")).isEmpty();
    }, 60000)) << "the reader window did not come up";
    QRect win;
    ASSERT_TRUE(waitUntil([&] {
        const QRect a = windowRect(reader);
        QThread::msleep(300);
        win = windowRect(reader);
        return a == win && win.width() > kSidePanelPx;
    }, 20000));

    // 动画 sits right of 跟读 in the side panel's eighth row of buttons (y 268, 30 high).
    const QPoint animationButton(win.right() - kSidePanelPx + 1 + 8 + 65 + 4 + 32, win.top() + 268 + 15);
    xdotool({QStringLiteral("mousemove"), QString::number(animationButton.x()), QString::number(animationButton.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    QString animation;
    ASSERT_TRUE(waitUntil([&] {
        animation = windowsNamed(QStringLiteral("^动画课件$")).value(0);
        return !animation.isEmpty() && windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).isEmpty();
    }, 20000)) << "the animation window did not take the reader's place";
    QRect place;
    ASSERT_TRUE(waitUntil([&] {
        const QRect a = windowRect(animation);
        QThread::msleep(300);
        place = windowRect(animation);
        return a == place && place.width() > 400;
    }, 20000));
    EXPECT_EQ(place, win);

    // 播放 at (105, 120) twips, 1005 x 360; the player right of the list from (3460, 660).
    const DeviceOutput device(m_audio);
    const qint64 before = device.frames();
    xdotool({QStringLiteral("mousemove"), QString::number(place.left() + 7 + 33), QString::number(place.top() + 8 + 12),
             QStringLiteral("click"), QStringLiteral("1")});
    const QRect playerArea(place.left() + 231 + 10, place.top() + 44 + 10, place.width() - 231 - 30, place.height() - 44 - 30);
    QImage first;
    ASSERT_TRUE(waitUntil([&] {
        first = screenshot(m_dir.path(), QStringLiteral("video1.png"));
        return !first.isNull() && first.pixelColor(playerArea.center()) != QColor(Qt::white);
    }, 20000, 300)) << "no picture in the player";
    double share = 0;
    EXPECT_TRUE(waitUntil([&] {
        const QImage later = screenshot(m_dir.path(), QStringLiteral("video2.png"));
        share = later.isNull() ? 0 : changedShare(first, later, playerArea, {});
        return share > 0.05;
    }, 10000, 300)) << "the picture did not move (" << share * 100 << " % of pixels changed)";
    std::cout << "player area changed in " << share * 100 << " % of its pixels\n";

    // The middle of the progress bar (105, 540 twips, 3255 wide).
    xdotool({QStringLiteral("mousemove"), QString::number(place.left() + 7 + 108), QString::number(place.top() + 36 + 3),
             QStringLiteral("click"), QStringLiteral("1")});
    // Its sound reached the device.
    EXPECT_TRUE(waitUntil([&] { return device.firstSound(before).has_value(); }, 20000)) << "no sound from the video";

    // 返回 at (2325, 120) twips.
    xdotool({QStringLiteral("mousemove"), QString::number(place.left() + 155 + 33), QString::number(place.top() + 8 + 12),
             QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] {
        return windowsNamed(QStringLiteral("^动画课件$")).isEmpty()
               && !windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).isEmpty();
    }, 20000)) << "the reader did not come back";
    EXPECT_EQ(m_reader.state(), QProcess::Running);
    // No deciphered video in the program's temporary folder (the demo video is an FLV).
    const QDir tmp(m_dir.filePath(QStringLiteral("tmp")));
    for (const QString &name : tmp.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(tmp.filePath(name));
        EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.read(3) == "FLV") << name.toStdString();
    }
}

} // namespace
