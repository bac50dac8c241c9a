// Deciphering a protected 300 MB file against copying the same file, in one run.
// Run: build/bench/cipher_bench [--benchmark_repetitions=3]
#include "content/mdlDesA.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

namespace {

constexpr qint64 kFileSize = 300'000'000;

struct Fixture
{
    QTemporaryDir dir;
    QString plain = dir.filePath(QStringLiteral("plain.bin"));
    QString sealed = dir.filePath(QStringLiteral("sealed.bin"));
    QString out = dir.filePath(QStringLiteral("out.bin"));
    QString key = mdlDesA::TextToHex(mdlDesA::ContentKeyText());

    Fixture()
    {
        QFile f(plain);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + 7);
        for (qint64 written = 0; written < kFileSize; written += block.size())
            f.write(block.constData(), std::min<qint64>(block.size(), kFileSize - written));
        f.close();
        mdlDesA::CipherFile(plain, key, 1, 1, sealed);
        // The 600 MB just written would otherwise be written back during the first
        // benchmark and slow it alone.
        ::sync();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_CipherFileDecipher(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.out);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mdlDesA::CipherFile(f.sealed, f.key, 0, 1, f.out));
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The same read-chunk-and-append pattern without the cipher: the floor for CipherFile.
void BM_ChunkedCopy(benchmark::State &state)
{
    Fixture &f = fixture();
    QByteArray chunk(mdlDesA::kChunkSize, '\0');
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.out);
        state.ResumeTiming();
        QFile in(f.sealed);
        QFile out(f.out);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        qint64 n = 0;
        while ((n = in.read(chunk.data(), chunk.size())) > 0)
            out.write(chunk.constData(), n);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// The kernel's own copy, for scale.
void BM_FilesystemCopy(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.out);
        state.ResumeTiming();
        std::filesystem::copy_file(f.sealed.toStdString(), f.out.toStdString());
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

} // namespace

// Five repetitions of five runs each; --benchmark_enable_random_interleaving=true spreads
// the machine's drift over the three alike. Quote the medians.
BENCHMARK(BM_CipherFileDecipher)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);
BENCHMARK(BM_ChunkedCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);
BENCHMARK(BM_FilesystemCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);

BENCHMARK_MAIN();
