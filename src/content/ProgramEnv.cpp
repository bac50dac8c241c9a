/*
 * Keeps test overrides for the program folder, the executable name and the clock in file-scope
 * state. Each lookup falls back to the running executable or to a system clock when no override is
 * set. The one random generator is reseeded from whichever clock is installed.
 */
#include "content/ProgramEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace korvana {
namespace {

QString g_folder;
QString g_baseName;

QString runningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without a QCoreApplication, the executable path comes from the Linux /proc/self/exe link.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

class SystemClock : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

SystemClock &systemClock()
{
    // A function-local static, so its timer starts on the first use of the system clock.
    static SystemClock c;
    return c;
}

Clock *g_clock = nullptr;

} // namespace

QString programFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return QFileInfo(runningExecutable()).absolutePath();
}

QString programPath(const QString &name)
{
    return QDir(programFolder()).filePath(name);
}

QString executableBaseName()
{
    if (!g_baseName.isEmpty())
        return g_baseName;
    return QFileInfo(runningExecutable()).completeBaseName();
}

void setProgramFolder(const QString &folder)
{
    g_folder = folder;
}

void setExecutableBaseName(const QString &name)
{
    g_baseName = name;
}

Clock &clock()
{
    return g_clock ? *g_clock : systemClock();
}

void setClock(Clock *c)
{
    g_clock = c;
}

QRandomGenerator &random()
{
    static QRandomGenerator generator;
    return generator;
}

void reseedRandomFromClock()
{
    const QDateTime now = clock().now();
    // The wall-clock milliseconds are XORed with the monotonic milliseconds shifted left by 16 and
    // cut to 32 bits, so a FakeClock at a fixed time gives the same seed.
    random().seed(static_cast<quint32>(now.toMSecsSinceEpoch() ^ (clock().monotonicMs() << 16)));
}

int randomBelow(int bound)
{
    return bound <= 0 ? 0 : static_cast<int>(random().bounded(static_cast<quint32>(bound)));
}

} // namespace korvana
