// Start-up load of a 300 MB book against its floor, in one run, and the memory the loaded
// book holds. Run: build/bench/book_load_bench [--benchmark_repetitions=3]
//
// BM_StartupLoad     what the program does: korvana.dat read in place, each read deciphering
//                    what it covers (three tables into memory, corrections), GuanBiShuJuKu.
// BM_StartupLoadThroughTempFile  the second attempt's way (the first's before): decipher
//                    korvana.dat into a temporary file, DaKaiShuJuKu, GuanBiShuJuKu (wipe).
// BM_Floor           reading korvana.dat once plus stepping through every row of the
//                    deciphered database with SQLCipher, touching each value in place.
#include "LargeBook.h"
#include "content/BookSchema.h"
#include "content/DatabasePasswords.h"
#include "content/SqlCipherDb.h"
#include "content/mdlDataBase.h"
#include "content/mdlDesA.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

namespace {

using namespace korvana::bench;

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

struct Book
{
    QTemporaryDir dir;
    QString plain = dir.filePath(QStringLiteral("content.db"));
    QString dat = dir.filePath(QStringLiteral("korvana.dat"));
    qint64 bytes = 0;

    Book()
    {
        korvana::SqlCipherDb db;
        db.open(plain, QByteArray(korvana::passwords::kContentDatabase), korvana::SqlCipherDb::Mode::Create);
        korvana::schema::createContentTables(db);
        db.exec(QStringLiteral("BEGIN"));
        for (int t = 0; t < kTracks; ++t)
            db.execute(QStringLiteral("INSERT INTO 单元音频 VALUES (?1, ?2)"),
                       {QStringLiteral("U%1").arg(t), noise(kTrackBytes, 1000 + t)});
        int id = 0;
        for (int p = 0; p < kPages; ++p) {
            db.execute(QStringLiteral("INSERT INTO 书页 VALUES (?1,?2,?3,?4,NULL,?5,?5,0,0,10800,15000)"),
                       {QString::number(p + 1), p + 1, noise(kPictureBytes, p), QStringLiteral("U%1").arg(p % kTracks),
                        p + 1});
            for (int i = 0; i < kItemsPerPage; ++i)
                db.execute(QStringLiteral("INSERT INTO 书页项目 VALUES (?1,?2,?3,100,200,3000,450,?4,?5,"
                                          "'Good morning, boys and girls.','早上好，同学们。','播放录音',0,NULL,'','','','')"),
                           {++id, QString::number(p + 1), i + 1, i * 2.5, i * 2.5 + 2.0});
        }
        db.exec(QStringLiteral("COMMIT"));
        db.close();
        QFile::remove(dat);
        QFile(dat).open(QIODevice::WriteOnly);
        mdlDesA::CipherFile(plain, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 1, 1, dat);
        bytes = QFile(dat).size();
        // The book's pages reach the disk before any timing, so no load pays for them.
        ::sync();
    }
};

Book &book()
{
    static Book b;
    return b;
}

// One load as the start-up's first attempt does it, or through a deciphered temporary file.
bool loadInPlace(const QString &dat, const mdlDataBase::LoadOptions &options)
{
    if (!mdlDataBase::IsSqlCipherBook(dat))
        return false;
    const bool opened = mdlDataBase::OpenProtectedBook(dat, options);
    mdlDataBase::GuanBiShuJuKu();
    return opened;
}

bool loadThroughTempFile(const QString &dat, const mdlDataBase::LoadOptions &options)
{
    const QString plain = mdlDesA::CipherFile(dat, mdlDesA::TextToHex(mdlDesA::ContentKeyText()), 0,
                                              mdlDesA::kContentSizeFactor, QString());
    const bool opened = mdlDataBase::DaKaiShuJuKu(plain, options);
    mdlDataBase::GuanBiShuJuKu();
    return opened;
}

void startupLoad(benchmark::State &state, bool (*load)(const QString &, const mdlDataBase::LoadOptions &))
{
    Book &b = book();
    mdlDataBase::LoadOptions options;
    options.correctionsFile = QString();
    // Resident memory before the first load: later loads reuse the freed heap, so their
    // "before" would hide what the book holds.
    mdlDataBase::resetBook();
    malloc_trim(0);
    const double before = residentMB();
    double after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mdlDataBase::resetBook();
        malloc_trim(0);
        state.ResumeTiming();
        if (!load(b.dat, options))
            state.SkipWithError("the book did not load");
        state.PauseTiming();
        after = residentMB();
        state.ResumeTiming();
    }
    mdlDataBase::resetBook();
    state.SetBytesProcessed(state.iterations() * b.bytes);
    state.counters["book_MB"] = static_cast<double>(b.bytes) / 1048576.0;
    state.counters["resident_MB_after_load"] = after;
    state.counters["held_by_book_MB"] = after - before;
    state.counters["held_per_book_byte"] = (after - before) / (static_cast<double>(b.bytes) / 1048576.0);
}

void BM_StartupLoad(benchmark::State &state)
{
    startupLoad(state, loadInPlace);
}

void BM_StartupLoadThroughTempFile(benchmark::State &state)
{
    startupLoad(state, loadThroughTempFile);
}

void BM_Floor(benchmark::State &state)
{
    Book &b = book();
    QByteArray chunk(mdlDesA::kChunkSize, Qt::Uninitialized);
    for (auto _ : state) {
        QFile f(b.dat);
        f.open(QIODevice::ReadOnly);
        while (f.read(chunk.data(), chunk.size()) > 0)
            benchmark::DoNotOptimize(chunk.data());
        f.close();

        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(b.plain).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, (QByteArray("PRAGMA key = '") + korvana::passwords::kContentDatabase + "'").constData(),
                     nullptr, nullptr, nullptr);
        quint64 touched = 0;
        for (const char *sql : {"select * from 书页 order by 顺序", "select * from 书页项目", "select * from 单元音频"}) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const void *p = sqlite3_column_blob(st, c);
                    touched += static_cast<quint64>(sqlite3_column_bytes(st, c)) + (p ? 1 : 0);
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        benchmark::DoNotOptimize(touched);
    }
    state.SetBytesProcessed(state.iterations() * b.bytes);
}

} // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartupLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartupLoadThroughTempFile)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
