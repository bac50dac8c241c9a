// The video back end of the animation window.
// Run: build/bench/animation_bench [--benchmark_repetitions=3]
//
// The videos are made here with ffmpeg: 640 x 480 at 25 frames a second, Sorenson H.263
// (the FLV codec of courseware videos, quality 4) with grain so that every frame carries
// detail, and an MP3 sound track at 22050 Hz; stored protected in donghua like the book's
// own. The audio engine runs on SDL's paced silent device, so the sound track is decoded
// and mixed as in the program.
//
// BM_PlaybackCpu    a 10 s video played at its own pace in a 640 x 480 player; the counter
//                   cpu_per_second is the process CPU time per second of video (goal < 0.15,
//                   15 % of one core), measured while it plays
// BM_PlayToFirstFrame  the animation window: cmdBoFang_Click on a file not yet loaded (read,
//                   deciphered in memory, probed, opened, first frame decoded and converted)
//                   -> the first frame painted; median_ms is the median of the single runs
// BM_DecodeAll      the floor: every frame of the 10 s video decoded and converted, no clock
//
// The vector back end, on the demo book's vector movie (written by the SWF writer, stored
// protected):
// BM_VectorPlayToFirstFrame  cmdBoFang_Click -> the emulator reports the movie's first frame
//                   shown. The first run starts the web engine: cold_ms is that run and
//                   engine_start_ms the part until the emulator's page had loaded; median_ms
//                   is the median of the later runs (engine running, movie loaded anew).
//                   rss_mb is the resident memory of this process and its web engine
//                   processes (VmRSS summed) with the movie playing; rss_before_mb the same
//                   before the first movie.

#include "audio/modBass.h"
#include "content/ProgramEnv.h"
#include "content/mdlDesA.h"
#include "extras/VideoDecoder.h"
#include "extras/AnimationPlayer.h"
#include "extras/VectorPlayer.h"
#include "extras/VideoPlayer.h"
#include "DemoMovie.h"
#include "ProcessTree.h"
#include "extras/frmDongHua.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A 640 x 480 FLV of `seconds`, plain bytes.
QByteArray makeFlv(int seconds)
{
    const QString out = folder().filePath(QStringLiteral("bench_%1.flv").arg(seconds));
    if (!QFile::exists(out)) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=s=640x480:r=25:d=%1,noise=alls=12:allf=t").arg(seconds),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:sample_rate=22050:d=%1").arg(seconds), QStringLiteral("-c:v"),
                 QStringLiteral("flv"), QStringLiteral("-q:v"), QStringLiteral("4"), QStringLiteral("-c:a"),
                 QStringLiteral("libmp3lame"), QStringLiteral("-f"), QStringLiteral("flv"), out});
        p.waitForFinished(120000);
    }
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_PlaybackCpu(benchmark::State &state)
{
    const QByteArray flv = makeFlv(10);
    if (flv.isEmpty()) {
        state.SkipWithError("ffmpeg made no video");
        return;
    }
    modBass::AudioInit();
    for (auto _ : state) {
        korvana::extras::VideoPlayer player;
        player.resize(640, 480);
        player.show();
        if (!player.LoadMovie(0, QStringLiteral("bench"), flv)) {
            state.SkipWithError("the video did not load");
            break;
        }
        QTest::qWait(200);
        const double cpu0 = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        player.Play();
        while (player.Playing())
            QTest::qWait(20);
        const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
        state.counters["cpu_per_second"] = (processCpuSeconds() - cpu0) / seconds;
        state.counters["played_seconds"] = seconds;
        state.SetIterationTime(seconds);
    }
    modBass::AudioFree();
}
BENCHMARK(BM_PlaybackCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_DecodeAll(benchmark::State &state)
{
    const QByteArray flv = makeFlv(10);
    for (auto _ : state) {
        korvana::extras::VideoDecoder d(flv, korvana::extras::VideoDecoder::Track::Picture);
        int frames = 0;
        while (d.nextFrame()) {
            benchmark::DoNotOptimize(d.currentImage(QSize(640, 480)));
            ++frames;
        }
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_DecodeAll)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PlayToFirstFrame(benchmark::State &state)
{
    const QByteArray flv = makeFlv(10);
    QDir(folder().path()).mkdir(QStringLiteral("donghua"));
    QFile sealed(folder().filePath(QStringLiteral("donghua/lesson")));
    if (flv.isEmpty() || !sealed.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no video");
        return;
    }
    sealed.write(mdlDesA::CipherProtectedBytes(flv, mdlDesA::AnimationKeyHex(), 1, mdlDesA::kAnimationSizeFactor));
    sealed.close();
    korvana::setProgramFolder(folder().path());
    modBass::AudioInit();
    frmDongHua window;
    window.resize(1024, 640);
    window.show();
    auto *player = qobject_cast<korvana::extras::AnimationPlayer *>(window.Flash)->video();
    std::vector<double> runs;
    for (auto _ : state) {
        window.Flash->LoadMovie(0, QString(), QByteArray());
        window.txtDongHua->clear();
        QApplication::processEvents();
        bool painted = false;
        const auto connection = QObject::connect(player, &korvana::extras::VideoPlayer::frameShown, player,
                                                 [&] { painted = true; }, Qt::QueuedConnection);
        QElapsedTimer t;
        t.start();
        window.cmdBoFang_Click();
        while (!painted)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        player->repaint();
        const double seconds = static_cast<double>(t.nsecsElapsed()) * 1e-9;
        QObject::disconnect(connection);
        runs.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    std::sort(runs.begin(), runs.end());
    if (!runs.empty())
        state.counters["median_ms"] = runs[runs.size() / 2];
    window.Flash->LoadMovie(0, QString(), QByteArray());
    modBass::AudioFree();
    korvana::setProgramFolder({});
}
BENCHMARK(BM_PlayToFirstFrame)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VectorPlayToFirstFrame(benchmark::State &state)
{
    const QByteArray movie = korvana::demo::demoMovie(2 * mdlDesA::kRegionUnit * mdlDesA::kAnimationSizeFactor + 1);
    QDir(folder().path()).mkpath(QStringLiteral("vector/donghua"));
    QFile sealed(folder().filePath(QStringLiteral("vector/donghua/colours")));
    if (!sealed.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the movie");
        return;
    }
    sealed.write(mdlDesA::CipherProtectedBytes(movie, mdlDesA::AnimationKeyHex(), 1, mdlDesA::kAnimationSizeFactor));
    sealed.close();
    korvana::setProgramFolder(folder().filePath(QStringLiteral("vector")));
    const double before = korvana::test::familyResidentMb(QCoreApplication::applicationPid());
    frmDongHua window;
    window.resize(1024, 640);
    window.show();
    auto *animation = qobject_cast<korvana::extras::AnimationPlayer *>(window.Flash);
    std::vector<double> warm;
    double cold = 0, engineStart = 0, rss = 0;
    bool failed = false;
    for (auto _ : state) {
        window.Flash->LoadMovie(0, QString(), QByteArray());
        window.txtDongHua->clear();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        window.cmdBoFang_Click();
        korvana::extras::VectorPlayer *player = animation->vector();
        if (!player) {
            failed = true;
            break;
        }
        const bool first = warm.empty() && cold == 0;
        while (!player->movieShowing() && t.elapsed() < 60000) {
            if (first && engineStart == 0 && player->pageReady())
                engineStart = static_cast<double>(t.nsecsElapsed()) * 1e-6;
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        const double seconds = static_cast<double>(t.nsecsElapsed()) * 1e-9;
        if (!player->movieShowing()) {
            failed = true;
            break;
        }
        if (first)
            cold = seconds * 1000;
        else
            warm.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
        if (rss == 0) {
            QTest::qWait(1000);
            rss = korvana::test::familyResidentMb(QCoreApplication::applicationPid());
        }
    }
    if (failed)
        state.SkipWithError("the movie did not show (web engine or emulator missing)");
    std::sort(warm.begin(), warm.end());
    state.counters["cold_ms"] = cold;
    state.counters["engine_start_ms"] = engineStart;
    if (!warm.empty())
        state.counters["median_ms"] = warm[warm.size() / 2];
    state.counters["rss_mb"] = rss;
    state.counters["rss_before_mb"] = before;
    window.Flash->LoadMovie(0, QString(), QByteArray());
    korvana::setProgramFolder({});
}
BENCHMARK(BM_VectorPlayToFirstFrame)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qputenv("SDL_AUDIODRIVER", "dummy");
    korvana::extras::VectorPlayer::prepareApplication();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
