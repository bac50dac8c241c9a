// The deciphering file system is read as SQLite reads it (through its registered methods)
// and compared with the deciphered copy the whole-file path writes.
#include "BookFixture.h"
#include "content/CipheredFileVfs.h"
#include "content/mdlDesA.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using korvana::CipheredFileVfs;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One file opened through the file system's own methods, as SQLite opens a main database.
class OpenedFile
{
public:
    OpenedFile(const CipheredFileVfs &fs, const QString &path)
        : m_vfs(sqlite3_vfs_find(fs.name().constData())),
          m_name(QFile::encodeName(path) + QByteArray(1, '\0')) // a main database's name ends in two zeros
    {
        if (!m_vfs)
            return;
        m_memory.resize(static_cast<size_t>(m_vfs->szOsFile) / sizeof(sqlite3_int64) + 1);
        int outFlags = 0;
        openResult = m_vfs->xOpen(m_vfs, m_name.constData(), file(), SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY,
                                  &outFlags);
    }
    ~OpenedFile()
    {
        if (openResult == SQLITE_OK && file()->pMethods)
            file()->pMethods->xClose(file());
    }
    sqlite3_file *file() { return reinterpret_cast<sqlite3_file *>(m_memory.data()); }
    // xRead's result code; bytes receives what it wrote.
    int read(qint64 offset, int length, QByteArray &bytes)
    {
        bytes = QByteArray(length, '\x5A');
        return file()->pMethods->xRead(file(), bytes.data(), length, offset);
    }

    int openResult = SQLITE_ERROR;

private:
    sqlite3_vfs *m_vfs;
    QByteArray m_name;
    std::vector<sqlite3_int64> m_memory;
};

// The bytes the whole-file path deciphers, padded with zeros past the file's end.
QByteArray expectedRange(const QByteArray &deciphered, qint64 offset, int length)
{
    QByteArray out = offset < deciphered.size() ? deciphered.mid(offset, length) : QByteArray();
    out.append(length - out.size(), '\0');
    return out;
}

} // namespace

// Reads that start and end on each side of every region's edges, of chunk edges and of the
// file's end, and long reads over two chunks, give exactly the bytes of the deciphered copy.
TEST(CipheredFileVfs, ReadsEveryRangeAsTheDecipheredCopyHoldsIt)
{
    constexpr qint64 c = mdlDesA::kRegionUnit;
    constexpr qint64 chunk = mdlDesA::kChunkSize;
    const struct
    {
        const char *name;
        qint64 size;
        int factor;
    } cases[] = {
        {"empty", 0, 1},
        {"shorter than a block", 7, 1},
        {"one chunk too short for regions", 2 * c - 1, 1},
        {"one chunk whose regions share a byte", 2 * c, 1},
        {"a full chunk and an odd last chunk", chunk + 500'017, 1},
        {"two full chunks and a plain remainder", 2 * chunk + 100, 1},
        {"the animations' larger regions", 6 * c + 5, mdlDesA::kAnimationSizeFactor},
    };
    QTemporaryDir dir;
    const QString keyHex = mdlDesA::TextToHex(mdlDesA::ContentKeyText());
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const QString sealed = dir.filePath(QStringLiteral("sealed"));
        const QString copy = dir.filePath(QStringLiteral("copy"));
        ASSERT_TRUE(korvana::test::writeFile(sealed, korvana::test::randomBytes(k.size, static_cast<quint32>(k.size))));
        QFile::remove(copy);
        mdlDesA::CipherFile(sealed, keyHex, 0, k.factor, copy);
        const QByteArray deciphered = readAll(copy);
        ASSERT_EQ(deciphered.size(), k.size);

        const CipheredFileVfs fs(keyHex, k.factor);
        ASSERT_FALSE(fs.name().isEmpty());
        OpenedFile f(fs, sealed);
        ASSERT_EQ(f.openResult, SQLITE_OK);
        sqlite3_int64 size = -1;
        ASSERT_EQ(f.file()->pMethods->xFileSize(f.file(), &size), SQLITE_OK);
        EXPECT_EQ(size, k.size);

        std::vector<qint64> edges{k.size};
        for (qint64 start = 0; start < k.size; start += chunk) {
            const qint64 d = std::min(chunk, k.size - start);
            const mdlDesA::ChunkRegions r = mdlDesA::RegionsOfChunk(d, k.factor);
            edges.insert(edges.end(), {start, start + r.length, start + r.tailOffset, start + r.tailOffset + r.length,
                                       start + d});
        }
        struct Read
        {
            qint64 offset;
            int length;
        };
        std::vector<Read> reads{{0, static_cast<int>(std::min<qint64>(k.size + 10, 3 * c))}};
        for (const qint64 edge : edges) {
            for (const qint64 shift : {-17, -16, -1, 0, 1, 15})
                for (const int length : {1, 16, 33, 1024, 4096})
                    if (edge + shift >= 0)
                        reads.push_back({edge + shift, length});
        }
        if (k.size > chunk)
            reads.push_back({chunk - 2 * c - 3, static_cast<int>(4 * c + 7)});
        for (const Read &r : reads) {
            QByteArray got;
            const int rc = f.read(r.offset, r.length, got);
            const bool pastEnd = r.offset + r.length > k.size;
            EXPECT_EQ(rc, pastEnd ? SQLITE_IOERR_SHORT_READ : SQLITE_OK) << r.offset << "+" << r.length;
            EXPECT_TRUE(got == expectedRange(deciphered, r.offset, r.length)) << r.offset << "+" << r.length;
        }
        EXPECT_EQ(fs.head(sealed, 0x20), deciphered.left(0x20));
    }
}

// The file is untrusted: one that shrinks after it was opened gives an I/O error for bytes
// it no longer has (never zeros or stale bytes), the bytes it still has stay right, and
// nothing can be written through the file system.
TEST(CipheredFileVfs, AShrunkFileGivesAnIoErrorAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString keyHex = mdlDesA::TextToHex(mdlDesA::ContentKeyText());
    const QString sealed = dir.filePath(QStringLiteral("sealed"));
    const QString copy = dir.filePath(QStringLiteral("copy"));
    const qint64 size = 1'000'000; // regions [0, 160000) and [839999, 999999)
    ASSERT_TRUE(korvana::test::writeFile(sealed, korvana::test::randomBytes(size, 3)));
    mdlDesA::CipherFile(sealed, keyHex, 0, 1, copy);
    const QByteArray deciphered = readAll(copy);

    const CipheredFileVfs fs(keyHex, 1);
    OpenedFile f(fs, sealed);
    ASSERT_EQ(f.openResult, SQLITE_OK);
    ASSERT_TRUE(QFile(sealed).resize(900'000));
    const struct
    {
        qint64 offset;
        int length;
        int rc;
    } reads[] = {
        {0, 4096, SQLITE_OK},
        {850'000, 1024, SQLITE_OK},        // in the tail region, before the new end
        {899'990, 16, SQLITE_IOERR_READ},  // its block reaches past the new end
        {899'000, 1024, SQLITE_IOERR_READ},
        {950'000, 4096, SQLITE_IOERR_READ},
        {999'990, 100, SQLITE_IOERR_READ}, // past the old end too
    };
    for (const auto &r : reads) {
        QByteArray got;
        EXPECT_EQ(f.read(r.offset, r.length, got), r.rc) << r.offset;
        if (r.rc == SQLITE_OK) {
            EXPECT_TRUE(got == deciphered.mid(r.offset, r.length)) << r.offset;
        }
    }

    const QByteArray before = readAll(sealed);
    const char zeros[16] = {};
    EXPECT_NE(f.file()->pMethods->xWrite(f.file(), zeros, 16, 0), SQLITE_OK);
    EXPECT_NE(f.file()->pMethods->xTruncate(f.file(), 0), SQLITE_OK);
    EXPECT_EQ(readAll(sealed), before);

    OpenedFile missing(fs, dir.filePath(QStringLiteral("none")));
    EXPECT_EQ(missing.openResult, SQLITE_CANTOPEN);
    EXPECT_TRUE(fs.head(dir.filePath(QStringLiteral("none")), 0x20).isEmpty());
}
