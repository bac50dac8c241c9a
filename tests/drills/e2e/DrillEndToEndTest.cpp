// The word drill of the installed program as a pupil uses it, on a private X server with a
// window manager: open it from the reader's 单词 button, choose the first unit, type the
// first word and press Enter, hear the success sound (SDL's disk device records what
// reached the speakers) and see the counter change. Input comes from xdotool; the program
// runs in its own process with its own temporary folder, home and settings.

#include "AudioTestSupport.h"
#include "content/ProgramEnv.h"
#include "content/mdlIniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>

namespace {

constexpr int kSidePanelPx = 150;  // the reader's and the drill's side panel
constexpr int kDeviceRate = 44100; // the audio engine's output rate (stereo float)
constexpr float kSilence = 0.003F; // about -50 dBFS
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
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

QString xdotool(const QStringList &args)
{
    return runTool(QStringLiteral("xdotool"), args).out;
}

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

QStringList windowsNamed(const QString &pattern)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The window's inner rectangle on the screen, read from the server.
QRect windowRect(const QString &id)
{
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out;
    auto field = [&](const char *name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// A window's rectangle once the window manager has stopped moving it.
QRect settledRect(const QString &id)
{
    QRect r;
    waitUntil([&] {
        const QRect a = windowRect(id);
        QThread::msleep(300);
        r = windowRect(id);
        return a == r && r.width() > kSidePanelPx;
    }, 20000);
    return r;
}

QImage screenshot(const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path);
}

// The share of pixels inside `area` that differ clearly between two screenshots.
double changedShare(const QImage &a, const QImage &b, const QRect &area)
{
    qint64 counted = 0, changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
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
        out.resize(static_cast<size_t>(bytes.size()) / (2 * sizeof(float)));
        for (size_t i = 0; i < out.size(); ++i) {
            float s[2];
            std::memcpy(s, bytes.constData() + i * sizeof(s), sizeof(s));
            out[i] = std::max(std::fabs(s[0]), std::fabs(s[1]));
        }
        return out;
    }
    std::optional<qint64> firstSound(qint64 from) const
    {
        const std::vector<float> l = levels(from, frames());
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] > kSilence)
                return from + static_cast<qint64>(i);
        return std::nullopt;
    }
    // The device has been silent for the last `seconds`.
    bool quietFor(double seconds) const
    {
        const qint64 n = frames();
        const qint64 span = static_cast<qint64>(seconds * kDeviceRate);
        if (n < span)
            return false;
        const std::vector<float> l = levels(n - span, n);
        return std::none_of(l.begin(), l.end(), [](float v) { return v > kSilence; });
    }

private:
    QString m_path;
};

// Loudness in windows of 20 ms.
std::vector<double> envelope(const std::vector<float> &levels, int rate)
{
    const auto window = static_cast<size_t>(rate / 50);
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

// The sounding part of a decoded effect as per-frame levels (full scale 1).
std::vector<float> soundingPart(const korvana::test::Pcm &pcm)
{
    std::vector<float> levels;
    for (std::int64_t f = 0; f < pcm.frames(); ++f) {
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

class DrillEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("program"));
        ASSERT_EQ(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral(KORVANA_E2E_INSTALL_DIR), m_program}).exitCode, 0);
        for (const char *sub : {"tmp", "home", "config", "data", "cache", "runtime"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_audio = m_dir.filePath(QStringLiteral("device-out.raw"));
        // No reading under a passing mouse, no web page at exit, no key clicks while typing
        // (so the success sound is the only sound after Enter).
        korvana::setProgramFolder(m_program);
        korvana::setExecutableBaseName(QStringLiteral("KorvanaMain"));
        ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("yidaolangdu"), QStringLiteral("没选")), 0);
        ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("shuye"), QStringLiteral("tuichufangwen"), QStringLiteral("没选")), 0);
        ASSERT_NE(mdlIniFile::WriteIniString(QStringLiteral("danci"), QStringLiteral("daziyinxiao"), QStringLiteral("没选")), 0);
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        korvana::setProgramFolder(QString());
        korvana::setExecutableBaseName(QString());
        if (HasFailure()) {
            std::cerr << "program output:\n" << m_process.readAll().toStdString() << '\n';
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

    void startProgram()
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
        env.insert(QStringLiteral("SDL_DISKAUDIODELAY"), QStringLiteral("5"));
        env.remove(QStringLiteral("SDL_DISKAUDIOFILEIN"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_program);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QDir(m_program).filePath(QStringLiteral("KorvanaMain")), {});
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }

    static void clickAt(QPoint p)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }

    QTemporaryDir m_dir;
    QString m_program;
    QString m_audio;
    QProcess m_process;
};

TEST_F(DrillEndToEnd, PupilSpellsTheFirstWordOfAUnit)
{
    // The first entry of the drill's list and the first word it asks, in textbook order
    // (page key as text, then order): the units come before the lessons.
    struct Word
    {
        QString page;
        double order;
        QString english, unit, lesson;
    };
    std::vector<Word> words;
    for (const QJsonValue &v : inspectBook().value(QStringLiteral("items")).toArray()) {
        const QJsonObject it = v.toObject();
        if (it[QStringLiteral("项目类别")].toString() == QStringLiteral("单词"))
            words.push_back({it[QStringLiteral("书页号")].toString(), it[QStringLiteral("顺序")].toDouble(),
                             it[QStringLiteral("英文")].toString(), it[QStringLiteral("所属单元")].toString(),
                             it[QStringLiteral("所属课文")].toString()});
    }
    ASSERT_FALSE(words.empty()) << "the demo book has no words";
    std::stable_sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        return a.page != b.page ? a.page < b.page : a.order < b.order;
    });
    const auto firstUnit = std::find_if(words.begin(), words.end(), [](const Word &w) { return !w.unit.isEmpty(); });
    const QString entry = firstUnit != words.end() ? firstUnit->unit : words.front().lesson;
    const auto firstWord = std::find_if(words.begin(), words.end(), [&](const Word &w) {
        return firstUnit != words.end() ? w.unit == entry : w.lesson == entry;
    });
    ASSERT_NE(firstWord, words.end());
    const QString english = firstWord->english;
    ASSERT_FALSE(english.isEmpty());
    std::cout << "entry " << entry.toStdString() << ", first word " << english.toStdString() << "\n";

    // The success sound as the program folder holds it.
    QFile effectFile(QDir(m_program).filePath(QStringLiteral("xiaoguo/连续答对1.wav")));
    ASSERT_TRUE(effectFile.open(QIODevice::ReadOnly));
    const korvana::test::Pcm effect = korvana::test::decodeWithSndfile(effectFile.readAll());
    const std::vector<float> effectLevels = soundingPart(effect);
    ASSERT_GT(effectLevels.size(), static_cast<size_t>(effect.rate / 10)) << "the success sound is silent";

    xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    startProgram();
    QString reader;
    ASSERT_TRUE(waitUntil([&] {
        reader = windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).value(0);
        return !reader.isEmpty() && !windowsNamed(QStringLiteral("调整朗读语速")).isEmpty();
    }, 60000)) << "the reader window did not come up";
    const QRect win = settledRect(reader);

    // 单词: the side panel's seventh row (8 px in, 65 x 30 px, at 232 px from the top).
    const DeviceOutput device(m_audio);
    clickAt(QPoint(win.right() - kSidePanelPx + 1 + 8 + 32, win.top() + 232 + 15));
    QString drill;
    ASSERT_TRUE(waitUntil([&] { return !(drill = windowsNamed(QStringLiteral("^背单词$")).value(0)).isEmpty(); }, 20000))
        << "the word drill did not open";
    const QRect d = settledRect(drill);
    EXPECT_EQ(d.size(), win.size()) << "the drill takes the reader's place";
    EXPECT_TRUE(windowsNamed(QStringLiteral("^") + kTitle + QStringLiteral(" \\[")).isEmpty()) << "the reader is hidden";

    // Choose the first entry: a click on the list (which opens it), Escape (which closes it
    // and leaves the list with the focus and no entry), Down (the first entry).
    const qint64 beforeChoice = device.frames();
    clickAt(QPoint(d.left() + 16 + 60, d.top() + 16 + 14));
    QThread::msleep(500);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QThread::msleep(300);
    xdotool({QStringLiteral("key"), QStringLiteral("Down")});
    // The word plays; wait until it has ended and the device is quiet again.
    ASSERT_TRUE(waitUntil([&] { return device.firstSound(beforeChoice).has_value(); }, 20000)) << "the word did not play";
    ASSERT_TRUE(waitUntil([&] { return device.quietFor(0.5); }, 20000));

    // Type the word into the spelling box (16 px in, 136 px down, 40 px high) and press Enter.
    clickAt(QPoint(d.left() + 16 + 60, d.top() + 136 + 20));
    const QRect counter(d.right() - kSidePanelPx + 1 + 16, d.top() + 226, 118, 24);
    const QImage before = screenshot(m_dir.path(), QStringLiteral("before.png"));
    ASSERT_FALSE(before.isNull());
    const qint64 beforeEnter = device.frames();
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), english});
    EXPECT_FALSE(device.firstSound(beforeEnter)) << "typing made a sound";
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    // The success sound reaches the device: its loudness over time follows the file's.
    std::optional<qint64> start;
    ASSERT_TRUE(waitUntil([&] { return (start = device.firstSound(beforeEnter)).has_value(); }, 20000))
        << "Enter played nothing";
    const auto span = static_cast<qint64>(effectLevels.size()) * kDeviceRate / effect.rate;
    ASSERT_TRUE(waitUntil([&] { return device.frames() >= *start + span; }, 30000));
    const double likeness = correlation(envelope(device.levels(*start, *start + span), kDeviceRate),
                                        envelope(effectLevels, effect.rate));
    std::cout << "loudness correlation with the success sound " << likeness << "\n";
    EXPECT_GT(likeness, 0.8);

    // The counter of right answers changed on the screen.
    double share = 0;
    const bool changed = waitUntil([&] {
        const QImage after = screenshot(m_dir.path(), QStringLiteral("after.png"));
        share = after.isNull() ? 0 : changedShare(before, after, counter);
        return share > 0.01;
    }, 10000, 300);
    EXPECT_TRUE(changed) << "the counter did not change (" << share * 100 << " % of its pixels)";

    m_process.kill();
    m_process.waitForFinished(5000);
    // The diary holds the test's opening and the right answer.
    const QDir diaries(QDir(m_program).filePath(QStringLiteral("xuexijilu")));
    const QStringList days = diaries.entryList({QStringLiteral("????_??_??.txt")}, QDir::Files);
    ASSERT_EQ(days.size(), 1);
    const ToolResult diary = runTool(QDir(m_program).filePath(QStringLiteral("korvana-book")),
                                     {QStringLiteral("diary"), diaries.filePath(days.first())});
    EXPECT_TRUE(diary.out.contains(QStringLiteral("开始测试（单词），") + entry)) << diary.out.toStdString();
    EXPECT_TRUE(diary.out.contains(QStringLiteral("答对了：") + english)) << diary.out.toStdString();
}

} // namespace
