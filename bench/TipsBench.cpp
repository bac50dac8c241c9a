// Opening a tip file of 10 MB: indexing its lines and showing a tip, without and with the
// window. The window must stay responsive, so the whole open should take well under the
// blink of an eye (about 100 ms).

#include "content/CodePage936.h"
#include "content/ProgramEnv.h"
#include "extras/TipBook.h"
#include "extras/frmMeiRiYiTie.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kTenMegabytes = 10 * 1024 * 1024;

// Tips of ordinary length, one a line, in code page 936.
QByteArray manyLines()
{
    const QByteArray line = korvana::cp936::encode(u"单词练习：先听读音，再拼写单词，写错了不要紧，再试一次。\r\n");
    QByteArray bytes;
    bytes.reserve(kTenMegabytes + line.size());
    while (bytes.size() < kTenMegabytes)
        bytes += line;
    return bytes;
}

// One line of 10 MB.
QByteArray oneLine()
{
    return korvana::cp936::encode(QString(kTenMegabytes / 2, QChar(0x597D)));
}

void BM_TipBookManyLines(benchmark::State &state)
{
    const QByteArray bytes = manyLines();
    for (auto _ : state) {
        korvana::tips::TipBook book(bytes);
        benchmark::DoNotOptimize(book.tip(book.count() / 2));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TipBookManyLines)->Unit(benchmark::kMillisecond);

void BM_TipBookOneLine(benchmark::State &state)
{
    const QByteArray bytes = oneLine();
    for (auto _ : state) {
        korvana::tips::TipBook book(bytes);
        benchmark::DoNotOptimize(book.tip(1));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TipBookOneLine)->Unit(benchmark::kMillisecond);

// The window's whole load: reading the file, indexing, showing the tip and storing its number.
void BM_TipWindowLoadTenMegabytes(benchmark::State &state)
{
    QTemporaryDir folder;
    korvana::setProgramFolder(folder.path());
    const QString path = folder.filePath(QStringLiteral("korvana.tip"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(state.range(0) == 0 ? manyLines() : oneLine()) < 0) {
        state.SkipWithError("cannot write the tip file");
        return;
    }
    f.close();
    frmMeiRiYiTie window;
    window.resize(420, 240);
    for (auto _ : state) {
        window.LoadTips(path);
        benchmark::DoNotOptimize(window.lblTipText->text());
    }
    korvana::setProgramFolder({});
}
BENCHMARK(BM_TipWindowLoadTenMegabytes)->Arg(0)->Arg(1)->ArgNames({"oneLine"})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
