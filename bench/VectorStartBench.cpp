// The vector movie's start and the memory the web engine keeps, each run in a fresh process
// (a cold engine is one this process has not started yet). The figures hold for a program
// whose engine runs in it and for one whose engine runs in a vector host below it: the
// memory and the processes counted are those of the process and all its descendants.
// Run: build/bench/vector_start_bench [RUNS]   (as root through tests/support/run_unprivileged.sh)
//
// The demo book's vector movie, stored protected in donghua, played through the animation
// window (frmDongHua) on the offscreen platform. Each run is one child process of this
// program with a cache folder ($XDG_CACHE_HOME) of its own:
//
// cold    the window opens and 播放 is pressed at once; fresh cache folder
// early   the window opens, 播放 is pressed 3 s later (whatever the window starts on its
//         opening has had its time); fresh cache folder
// warm    as cold, with a cache folder a run before has filled
//
// first_ms      播放 -> the emulator reports the movie's first frame shown
// rss_before    resident memory (VmRSS, MB) of the process and all its descendants before
//               the window first opens
// rss_playing   the same 1 s after the first frame
// rss_closed    the same 10 s after the window closed
// procs_closed  descendant processes 10 s after the window closed (the engine's)
// again_ms      the window opened again after that and 播放 pressed as in the case (at once,
//               or 3 s later for early) -> first frame
//
// Printed: every run, then the median of each figure per case.

#include "DemoMovie.h"
#include "ProcessTree.h"
#include "content/ProgramEnv.h"
#include "content/mdlDesA.h"
#include "extras/AnimationPlayer.h"
#include "extras/VectorPlayer.h"
#include "extras/frmDongHua.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kGiveUpMs = 60000;

struct Family
{
    double residentMb = 0; // VmRSS of this process and its descendants
    int descendants = 0;   // processes below this one
};

Family family()
{
    const qint64 self = QCoreApplication::applicationPid();
    return {korvana::test::familyResidentMb(self), static_cast<int>(korvana::test::processFamily(self).size()) - 1};
}

korvana::extras::VectorPlayer *vectorOf(frmDongHua &window)
{
    auto *animation = qobject_cast<korvana::extras::AnimationPlayer *>(window.Flash);
    return animation ? animation->vector() : nullptr;
}

// Presses 播放 in `window` and waits for the first frame; milliseconds, -1 when it never came.
double playToFirstFrame(frmDongHua &window)
{
    QElapsedTimer t;
    t.start();
    window.cmdBoFang_Click();
    while (t.elapsed() < kGiveUpMs) {
        if (korvana::extras::VectorPlayer *player = vectorOf(window); player && player->movieShowing())
            return static_cast<double>(t.nsecsElapsed()) * 1e-6;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return -1;
}

frmDongHua *openWindow()
{
    auto *window = new frmDongHua;
    window->resize(1024, 640);
    window->show();
    QApplication::processEvents();
    return window;
}

void closeWindow(frmDongHua *window)
{
    QPointer<frmDongHua> gone(window);
    window->close();
    while (gone)
        QTest::qWait(10);
}

// One run in this process: prints "key=value ..." on one line.
int runOnce(const QString &kind, const QString &folder)
{
    korvana::setProgramFolder(folder);
    const Family before = family();
    frmDongHua *window = openWindow();
    if (kind == QLatin1String("early"))
        QTest::qWait(3000);
    const double first = playToFirstFrame(*window);
    if (first < 0) {
        std::printf("failed=1\n");
        return 1;
    }
    QTest::qWait(1000);
    const Family playing = family();
    closeWindow(window);
    QTest::qWait(10000);
    const Family closed = family();
    window = openWindow();
    if (kind == QLatin1String("early"))
        QTest::qWait(3000);
    const double again = playToFirstFrame(*window);
    closeWindow(window);
    std::printf("first_ms=%.0f rss_before=%.0f rss_playing=%.0f rss_closed=%.0f procs_closed=%d again_ms=%.0f\n", first,
                before.residentMb, playing.residentMb, closed.residentMb, closed.descendants, again);
    std::fflush(stdout);
    korvana::setProgramFolder({});
    return 0;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs this program as a child for one run of `kind`; its figures by name, empty on failure.
std::map<QString, double> child(const QString &kind, const QString &folder, const QString &cache)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), kind, folder});
    p.waitForFinished(4 * kGiveUpMs);
    std::map<QString, double> figures;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("first_ms="))
            continue;
        for (const QByteArray &pair : line.split(' ')) {
            const QList<QByteArray> kv = pair.split('=');
            if (kv.size() == 2)
                figures[QString::fromLatin1(kv[0])] = kv[1].toDouble();
        }
    }
    return figures;
}

int drive(int runs)
{
    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("program"));
    QDir().mkpath(folder + QStringLiteral("/donghua"));
    const QByteArray movie = korvana::demo::demoMovie(2 * mdlDesA::kRegionUnit * mdlDesA::kAnimationSizeFactor + 1);
    QFile sealed(folder + QStringLiteral("/donghua/colours"));
    if (!sealed.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write the movie\n");
        return 1;
    }
    sealed.write(mdlDesA::CipherProtectedBytes(movie, mdlDesA::AnimationKeyHex(), 1, mdlDesA::kAnimationSizeFactor));
    sealed.close();

    const QString warmCache = work.filePath(QStringLiteral("warm-cache"));
    child(QStringLiteral("cold"), folder, warmCache); // fills the warm case's cache
    const QStringList kinds = {QStringLiteral("cold"), QStringLiteral("early"), QStringLiteral("warm")};
    const QStringList names = {QStringLiteral("first_ms"),    QStringLiteral("rss_before"),   QStringLiteral("rss_playing"),
                               QStringLiteral("rss_closed"),  QStringLiteral("procs_closed"), QStringLiteral("again_ms")};
    std::map<QString, std::map<QString, std::vector<double>>> all;
    for (int run = 0; run < runs; ++run) {
        for (const QString &kind : kinds) {
            const QString cache = kind == QLatin1String("warm") ? warmCache
                                                                 : work.filePath(QStringLiteral("cache-%1-%2").arg(kind).arg(run));
            const auto figures = child(kind == QLatin1String("warm") ? QStringLiteral("cold") : kind, folder, cache);
            std::printf("%-5s run %d:", qPrintable(kind), run + 1);
            if (figures.empty())
                std::printf(" failed");
            for (const auto &[name, value] : figures) {
                std::printf(" %s=%.0f", qPrintable(name), value);
                all[kind][name].push_back(value);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf("\nmedian of %d runs\n%-6s", runs, "case");
    for (const QString &name : names)
        std::printf(" %12s", qPrintable(name));
    std::printf("\n");
    for (const QString &kind : kinds) {
        std::printf("%-6s", qPrintable(kind));
        for (const QString &name : names)
            std::printf(" %12.0f", median(all[kind][name]));
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qputenv("SDL_AUDIODRIVER", "dummy");
    korvana::extras::VectorPlayer::prepareApplication();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--run"))
        return runOnce(args.at(2), args.at(3));
    return drive(args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5);
}
