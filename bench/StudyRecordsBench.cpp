// Showing one day of the diary with 50,000 lines: reading and checking the records alone,
// and the whole day button of the record viewer (read, fill the text box, caret to the
// end, paint). Run: build/bench/study_records_bench (draws offscreen)
#include "content/ProgramEnv.h"
#include "records/ScoreHistory.h"
#include "records/StudyRecords.h"
#include "records/frmXueXiJiLu.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 50'000;

// A program folder whose diary holds a 50,000-line day: real records written by the
// program, repeated, with a garbage line every thousand lines.
struct BigDay
{
    QTemporaryDir dir;
    korvana::FakeClock clock{QDateTime(QDate(2024, 3, 15), QTime(8, 0, 0))};

    BigDay()
    {
        korvana::setProgramFolder(dir.path());
        korvana::setClock(&clock);
        mdlFileBinText::FixStudyDay();
        for (int i = 0; i < 20; ++i) {
            mdlFileBinText::WriteStudyRecord(QStringLiteral("答对了：apple %1 ").arg(i) + QString(40, QLatin1Char('*')));
            clock.advanceMs(1000);
        }
        const QString path = QDir(dir.path()).filePath(QStringLiteral("xuexijilu/2024_03_15.txt"));
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        const QList<QByteArray> real = in.readAll().split('\n');
        in.close();
        QByteArray all;
        for (int n = 0; n < kLines; ++n) {
            if (n % 1000 == 999)
                all += "not a record at all\r\n";
            else
                all += real.at(n % 20).trimmed() + "\r\n";
        }
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(all);
    }
    ~BigDay()
    {
        korvana::setClock(nullptr);
        korvana::setProgramFolder({});
    }
};

BigDay &bigDay()
{
    static BigDay d;
    return d;
}

void BM_ReadDayRecords50k(benchmark::State &state)
{
    bigDay();
    for (auto _ : state)
        benchmark::DoNotOptimize(mdlFileBinText::ReadDayRecords(QStringLiteral("2024_03_15.txt")));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ReadDayRecords50k)->Unit(benchmark::kMillisecond);

// The chart's reading of the same day: records checked and every line parsed.
void BM_ScoreHistory50k(benchmark::State &state)
{
    bigDay();
    for (auto _ : state)
        benchmark::DoNotOptimize(korvana::records::ReadScoreHistory({QStringLiteral("2024-03-15")}));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ScoreHistory50k)->Unit(benchmark::kMillisecond);

void BM_ViewerShowsDay50k(benchmark::State &state)
{
    bigDay();
    frmXueXiJiLu viewer;
    viewer.tmrXianShiWan.stop();
    viewer.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        viewer.txtXueXiJiLu->clear();
        viewer.cmdJiLuRiQi_Click(0);
        viewer.txtXueXiJiLu->viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["blocks"] = viewer.txtXueXiJiLu->blockCount();
}
BENCHMARK(BM_ViewerShowsDay50k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
