// The waveform of the segmented-reading window: decoding a 30-second stretch from the middle
// of a 10-minute VBR MP3 into a peak envelope and drawing it on the bar (goal: under 30 ms).
//
// The MP3 is made at start-up with espeak-ng, sox and lame in a temporary folder.

#include "speaking/Waveform.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

void run(const char *program, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty())
        throw std::runtime_error(std::string(program) + " is not installed");
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw std::runtime_error(std::string(program) + " failed");
}

// Ten minutes of speech, 44100 Hz stereo, VBR MP3.
const QByteArray &longMp3()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString speech = dir.filePath(QStringLiteral("speech.wav"));
        const QString wav = dir.filePath(QStringLiteral("long.wav"));
        const QString mp3 = dir.filePath(QStringLiteral("long.mp3"));
        run("espeak-ng", {QStringLiteral("-w"), speech,
                          QStringLiteral("The quick brown fox jumps over the lazy dog. She sells sea shells by the "
                                         "sea shore, and the shells she sells are surely sea shells.")});
        run("sox", {speech, QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
                    wav, QStringLiteral("repeat"), QStringLiteral("81")});
        run("lame", {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("4"), wav, mp3});
        QFile f(mp3);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}

// The bar at its size on the window: 486 columns, 42 pixels high.
constexpr int kColumns = 486, kHeight = 42;

void BM_StretchWaveform(benchmark::State &state)
{
    const QByteArray &mp3 = longMp3();
    QImage bar(kColumns, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const korvana::speaking::Envelope e = korvana::speaking::stretchEnvelope(mp3, 300.0, 330.0, kColumns);
        if (e.size() != kColumns) {
            state.SkipWithError("the stretch did not decode");
            return;
        }
        QPainter p(&bar);
        p.fillRect(bar.rect(), Qt::white);
        korvana::speaking::drawEnvelope(p, e, QRect(0, 0, kColumns, kHeight / 2), Qt::blue);
        benchmark::DoNotOptimize(bar.constBits());
    }
}
BENCHMARK(BM_StretchWaveform)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
