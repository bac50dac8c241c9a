// Start-up load of a 300 MB book made as a Jet 4.0 database (pages enciphered with RC4, the
// pictures and audio on long-value pages) against the same book as our SQLCipher book and
// against the floor, in one run. Run: build/bench/jet_load_bench
//
// BM_Floor           reading the protected korvana.dat once.
// BM_SqlCipherLoad   what the program does with our book: korvana.dat read in place,
//                    GuanBiShuJuKu.
// BM_JetLoad         what it does with the Jet book: decipher korvana.dat into a temporary
//                    file, DaKaiShuJuKu, GuanBiShuJuKu (target: within 1.5 times
//                    BM_SqlCipherLoad).
#include "JetWriter.h"

#include "LargeBook.h"
#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/SqlCipherDb.h"
#include "content/mdlDataBase.h"
#include "content/mdlDesA.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace korvana::test;

using namespace korvana::bench;

// Builds both books once from the same generated pages, items and tracks: one written as a Jet
// book and one as our book. Each is enciphered into its .dat file, and the plain file is then
// removed.
struct Books
{
    // All files live in this folder and are deleted with it. It must stay declared first, because
    // jetDat and ourDat call dir.filePath in their initialisers.
    QTemporaryDir dir;
    QString jetDat = dir.filePath(QStringLiteral("jet.dat"));
    QString ourDat = dir.filePath(QStringLiteral("ours.dat"));
    // Sizes of the enciphered files, reported as the bytes processed by each iteration.
    qint64 jetBytes = 0;
    qint64 ourBytes = 0;

    Books()
    {
        std::vector<PageRow> pages;
        std::vector<ItemRow> items;
        std::vector<AudioRow> audio;
        // There are 20 tracks of 5,000,000 noise bytes each, 100 MB in all. Seeds 1000 to 1019
        // keep them apart from the picture seeds 0 to 199.
        for (int t = 0; t < kTracks; ++t)
            audio.push_back({QStringLiteral("U%1").arg(t), noise(kTrackBytes, 1000 + t)});
        int id = 0;
        for (int p = 0; p < kPages; ++p) {
            PageRow page;
            page.key = QString::number(p + 1);
            page.order = p + 1;
            page.picture = noise(kPictureBytes, p);
            // Pages share the tracks in turn: p = 22 gets U2.
            page.unitAudioKey = QStringLiteral("U%1").arg(p % kTracks);
            page.firstPage = page.lastPage = p + 1;
            page.right = 10800;
            page.bottom = 15000;
            pages.push_back(page);
            for (int i = 0; i < kItemsPerPage; ++i) {
                ItemRow item;
                item.id = ++id;
                item.page = page.key;
                item.order = i + 1;
                // Item i runs from i*2.5 to i*2.5+2.0 seconds. For example, i = 2 runs from 5.0 to
                // 7.0, leaving 0.5 s before the next item starts.
                item.start = i * 2.5;
                item.end = i * 2.5 + 2.0;
                item.english = QStringLiteral("Good morning, boys and girls.");
                item.chinese = QStringLiteral("早上好，同学们。");
                items.push_back(item);
            }
        }
        const QString jetPlain = dir.filePath(QStringLiteral("book.mdb"));
        const QString ourPlain = dir.filePath(QStringLiteral("book.db"));
        // If either writer fails, the run ends, since the benchmarks would have nothing to load.
        if (!writeJetBook(jetPlain, pages, items, audio, jetBookOptions(true))
            || !writeContentDatabase(ourPlain, pages, items, audio))
            qFatal("the books could not be written");
        for (const auto &[plain, dat] : {std::pair{jetPlain, jetDat}, std::pair{ourPlain, ourDat}}) {
            // Creates or empties the .dat file before CipherFile writes it.
            QFile(dat).open(QIODevice::WriteOnly);
            mdlDesA::CipherFile(plain, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 1, mdlDesA::kContentSizeFactor,
                                dat);
            QFile::remove(plain);
        }
        jetBytes = QFile(jetDat).size();
        ourBytes = QFile(ourDat).size();
    }
};

// The function-local static builds the books on the first call. That call comes before any timed
// loop, so the build time is never measured.
Books &books()
{
    static Books b;
    return b;
}

void load(benchmark::State &state, const QString &dat, qint64 bytes)
{
    mdlDataBase::LoadOptions options;
    options.correctionsFile = QString();
    for (auto _ : state) {
        // The reset runs untimed, so each iteration measures only loading into an empty book.
        state.PauseTiming();
        mdlDataBase::resetBook();
        state.ResumeTiming();
        // A failed load is reported with the loader's own error text.
        if (!mdlDataBase::LoadContentFile(dat, options))
            state.SkipWithError(qPrintable(mdlDataBase::LastLoadError()));
    }
    // These counts are read before the final reset empties the book. 200 pages and 8000 items were
    // written.
    state.counters["pages"] = mdlDataBase::rsShuYe().recordCount();
    state.counters["items"] = mdlDataBase::rsShuYeXiangMu().recordCount();
    mdlDataBase::resetBook();
    state.SetBytesProcessed(state.iterations() * bytes);
    // Reported in units of 1,048,576 bytes.
    state.counters["book_MB"] = static_cast<double>(bytes) / 1048576.0;
}

void BM_Floor(benchmark::State &state)
{
    Books &b = books();
    // The floor reads the same Jet .dat file that BM_JetLoad loads, so their bytes per second
    // compare directly. DoNotOptimize keeps each read from being dropped.
    QByteArray chunk(mdlDesA::kChunkSize, Qt::Uninitialized);
    for (auto _ : state) {
        QFile f(b.jetDat);
        f.open(QIODevice::ReadOnly);
        while (f.read(chunk.data(), chunk.size()) > 0)
            benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(state.iterations() * b.jetBytes);
}

void BM_SqlCipherLoad(benchmark::State &state)
{
    load(state, books().ourDat, books().ourBytes);
}

void BM_JetLoad(benchmark::State &state)
{
    load(state, books().jetDat, books().jetBytes);
}

} // namespace

// Three iterations each, in milliseconds.
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqlCipherLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JetLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
