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

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvana::test {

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
    return QFileInfo(m_path).size() / static_cast<qint64>(2 * sizeof(float));
}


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

std::optional<qint64> DeviceOutput::firstSound(qint64 from) const
    {
        const std::vector<float> l = levels(from, frames());
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i] > kSilence)
                return from + static_cast<qint64>(i);
        return std::nullopt;
    }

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
    const auto end = std::find_if(levels.rbegin(), levels.rend(), loud).base();
    return begin < end ? std::vector<float>(begin, end) : std::vector<float>();
}

InstalledProgram::InstalledProgram(const QString &installDir) : m_program(m_dir.filePath(QStringLiteral("program")))
{
    // A fresh copy, so that no earlier run's diary or settings are found.
    EXPECT_EQ(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), installDir, m_program}).exitCode, 0);
    for (const char *sub : {"tmp", "home", "config", "data", "cache", "runtime"})
        EXPECT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(sub)));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    korvana::setProgramFolder(m_program);
    korvana::setExecutableBaseName(QStringLiteral("KorvanaMain"));
}

InstalledProgram::~InstalledProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    korvana::setProgramFolder(QString());
    korvana::setExecutableBaseName(QString());
}

QString InstalledProgram::file(const QString &name) const
{
    return QDir(m_program).filePath(name);
}

bool InstalledProgram::start()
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
    env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), audioPath());
    env.insert(QStringLiteral("SDL_DISKAUDIODELAY"), QStringLiteral("5")); // about 4.6 x real time
    env.remove(QStringLiteral("SDL_DISKAUDIOFILEIN"));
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

} // namespace korvana::test
