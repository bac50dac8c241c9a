#include "content/CipheredFileVfs.h"

#include "content/clsDesA.h"
#include "content/mdlDesA.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace korvana {

struct CipheredFileVfs::State
{
    sqlite3_vfs vfs{};           // what SQLite calls; pAppData points back here
    sqlite3_vfs *base = nullptr; // the default file system, which does the rest
    QByteArray name;             // the registered name
    QByteArray key;              // the cipher key's bytes
    int sizeFactor = 1;          // region size factor of the protected files
    bool registered = false;     // whether SQLite knows the name
};

namespace {

// A byte range [begin, end) of the file.
struct Range
{
    qint64 begin = 0;
    qint64 end = 0;
};

// The reading side of one open protected file: where its enciphered regions lie and how
// to decipher them. The layout is that of the file's size when it was opened.
class ProtectedLayout
{
public:
    ProtectedLayout(const QByteArray &key, int sizeFactor, qint64 size) : m_sizeFactor(sizeFactor), m_size(size)
    {
        m_cipher.SetCipherKey(key, 128);
    }
    qint64 size() const { return m_size; }

    // The range grown to whole cipher blocks of every region it touches. The head's last
    // block and the tail's first can share a byte (a chunk of exactly two regions), so
    // growing repeats until nothing more is touched.
    Range window(Range r) const
    {
        for (;;) {
            Range grown = r;
            forEachRegion(r, [&](qint64 at, qint64 length) {
                const Range b = blocksTouched(at, length, r);
                if (b.begin < b.end) {
                    grown.begin = std::min(grown.begin, b.begin);
                    grown.end = std::max(grown.end, b.end);
                }
            });
            if (grown.begin == r.begin && grown.end == r.end)
                return r;
            r = grown;
        }
    }

    // Deciphers in place the bytes of window w (from window()), as the whole-file decipher
    // does: each chunk's head before its tail.
    void decipher(char *bytes, Range w)
    {
        forEachRegion(w, [&](qint64 at, qint64 length) {
            const Range b = blocksTouched(at, length, w);
            if (b.begin < b.end)
                m_cipher.TransformInPlace(false, bytes + (b.begin - w.begin), b.end - b.begin);
        });
    }

    // A buffer for a grown window of n bytes, kept for the next read.
    char *scratch(qint64 n)
    {
        m_scratch.resize(static_cast<size_t>(n));
        return m_scratch.data();
    }

private:
    // Calls f(offset, length) for the head and then the tail region of each chunk r touches.
    template <typename F>
    void forEachRegion(Range r, F f) const
    {
        for (qint64 chunk = r.begin / mdlDesA::kChunkSize * mdlDesA::kChunkSize; chunk < r.end;
             chunk += mdlDesA::kChunkSize) {
            const mdlDesA::ChunkRegions regions =
                mdlDesA::RegionsOfChunk(std::min(mdlDesA::kChunkSize, m_size - chunk), m_sizeFactor);
            if (regions.length == 0)
                continue;
            f(chunk + regions.headOffset, regions.length);
            f(chunk + regions.tailOffset, regions.length);
        }
    }
    // The whole blocks of the region [at, at + length) that r overlaps; empty when none.
    static Range blocksTouched(qint64 at, qint64 length, Range r)
    {
        const qint64 lo = std::max(r.begin, at);
        const qint64 hi = std::min(r.end, at + length);
        if (lo >= hi)
            return {};
        constexpr qint64 block = clsDesA::kBlockSize;
        return {at + (lo - at) / block * block, at + (hi - at + block - 1) / block * block};
    }

    clsDesA m_cipher;  // keyed once per file
    int m_sizeFactor;  // region size factor
    qint64 m_size;     // the file's size when opened
    std::vector<char> m_scratch; // a grown window's bytes
};

// One open file of ours, as SQLite holds it: the default file system's file follows it in
// the same allocation.
struct CipheredFile
{
    sqlite3_file base;         // pMethods: kMethods once open
    sqlite3_file *real;        // the file underneath, opened read-only
    ProtectedLayout *layout;   // owned
};

constexpr int kRealOffset = (sizeof(CipheredFile) + 7) / 8 * 8;

CipheredFile *asFile(sqlite3_file *f)
{
    return reinterpret_cast<CipheredFile *>(f);
}

int closeFile(sqlite3_file *f)
{
    CipheredFile *file = asFile(f);
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    delete file->layout;
    file->layout = nullptr;
    return rc;
}

int readFile(sqlite3_file *f, void *into, int amount, sqlite3_int64 offset)
{
    CipheredFile *file = asFile(f);
    ProtectedLayout &layout = *file->layout;
    if (amount < 0 || offset < 0)
        return SQLITE_IOERR_READ;
    char *out = static_cast<char *>(into);
    // Past the size the file had when opened, SQLite is told of a short read, with zeros,
    // as the default file system does at a file's end.
    const qint64 have = std::clamp<qint64>(layout.size() - offset, 0, amount);
    std::memset(out + have, 0, static_cast<size_t>(amount - have));
    if (have > 0) {
        const Range wanted{offset, offset + have};
        const Range w = layout.window(wanted);
        const qint64 length = w.end - w.begin;
        if (length > INT_MAX)
            return SQLITE_IOERR_READ;
        char *bytes = out;
        if (w.begin != wanted.begin || w.end != wanted.end)
            bytes = layout.scratch(length);
        // A short read here means the file shrank after it was opened: an error, not zeros.
        if (file->real->pMethods->xRead(file->real, bytes, static_cast<int>(length), w.begin) != SQLITE_OK)
            return SQLITE_IOERR_READ;
        layout.decipher(bytes, w);
        if (bytes != out)
            std::memcpy(out, bytes + (offset - w.begin), static_cast<size_t>(have));
    }
    return have < amount ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int refuseWrite(sqlite3_file *, const void *, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int refuseTruncate(sqlite3_file *, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int syncNothing(sqlite3_file *, int)
{
    return SQLITE_OK;
}

int fileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    *size = asFile(f)->layout->size();
    return SQLITE_OK;
}

// Locks, file controls and the device's properties are the real file's.
int lock(sqlite3_file *f, int level)
{
    sqlite3_file *real = asFile(f)->real;
    return real->pMethods->xLock(real, level);
}

int unlock(sqlite3_file *f, int level)
{
    sqlite3_file *real = asFile(f)->real;
    return real->pMethods->xUnlock(real, level);
}

int checkReservedLock(sqlite3_file *f, int *result)
{
    sqlite3_file *real = asFile(f)->real;
    return real->pMethods->xCheckReservedLock(real, result);
}

int fileControl(sqlite3_file *f, int op, void *arg)
{
    sqlite3_file *real = asFile(f)->real;
    return real->pMethods->xFileControl(real, op, arg);
}

int sectorSize(sqlite3_file *f)
{
    sqlite3_file *real = asFile(f)->real;
    return real->pMethods->xSectorSize(real);
}

int deviceCharacteristics(sqlite3_file *f)
{
    sqlite3_file *real = asFile(f)->real;
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1: no shared memory (so no write-ahead log) and no memory mapping.
const sqlite3_io_methods kMethods = {
    .iVersion = 1,
    .xClose = closeFile,
    .xRead = readFile,
    .xWrite = refuseWrite,
    .xTruncate = refuseTruncate,
    .xSync = syncNothing,
    .xFileSize = fileSize,
    .xLock = lock,
    .xUnlock = unlock,
    .xCheckReservedLock = checkReservedLock,
    .xFileControl = fileControl,
    .xSectorSize = sectorSize,
    .xDeviceCharacteristics = deviceCharacteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

CipheredFileVfs::State *stateOf(sqlite3_vfs *vfs)
{
    return static_cast<CipheredFileVfs::State *>(vfs->pAppData);
}

int openFile(sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    CipheredFileVfs::State *state = stateOf(vfs);
    sqlite3_vfs *base = state->base;
    // Anything but a named main database (temporary files for sorting and the like) is
    // plain and goes to the default file system in our place.
    if (!(flags & SQLITE_OPEN_MAIN_DB) || !name || (flags & SQLITE_OPEN_DELETEONCLOSE))
        return base->xOpen(base, name, f, flags, outFlags);

    CipheredFile *file = asFile(f);
    file->base.pMethods = nullptr;
    file->layout = nullptr;
    file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + kRealOffset);
    file->real->pMethods = nullptr;
    const int readOnly = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE))
                         | SQLITE_OPEN_READONLY;
    int rc = base->xOpen(base, name, file->real, readOnly, outFlags);
    sqlite3_int64 size = 0;
    if (rc == SQLITE_OK)
        rc = file->real->pMethods->xFileSize(file->real, &size);
    if (rc == SQLITE_OK) {
        file->layout = new (std::nothrow) ProtectedLayout(state->key, state->sizeFactor, size);
        if (!file->layout)
            rc = SQLITE_NOMEM;
    }
    if (rc != SQLITE_OK) {
        if (file->real->pMethods)
            file->real->pMethods->xClose(file->real);
        return rc;
    }
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int deleteFile(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    return base->xDelete(base, name, syncDir);
}

// A protected file is never written, so it has no journal or log of its own; one that
// happens to lie beside it must neither be rolled into it nor deleted.
int accessFile(sqlite3_vfs *, const char *, int, int *result)
{
    *result = 0;
    return SQLITE_OK;
}

int fullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    return base->xFullPathname(base, name, size, out);
}

void *dlOpen(sqlite3_vfs *vfs, const char *name)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    return base->xDlOpen(base, name);
}

void dlError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    base->xDlError(base, size, out);
}

void (*dlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    return base->xDlSym(base, handle, symbol);
}

void dlClose(sqlite3_vfs *vfs, void *handle)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    base->xDlClose(base, handle);
}

int randomness(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    return base->xRandomness(base, size, out);
}

int sleepFor(sqlite3_vfs *vfs, int microseconds)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    return base->xSleep(base, microseconds);
}

int currentTime(sqlite3_vfs *vfs, double *now)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    return base->xCurrentTime(base, now);
}

int lastError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    return base->xGetLastError ? base->xGetLastError(base, size, out) : 0;
}

int currentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now)
{
    sqlite3_vfs *base = stateOf(vfs)->base;
    if (base->iVersion >= 2 && base->xCurrentTimeInt64)
        return base->xCurrentTimeInt64(base, now);
    double days = 0;
    const int rc = base->xCurrentTime(base, &days);
    *now = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

std::atomic<int> g_instances{0}; // numbers the registered names

} // namespace

CipheredFileVfs::CipheredFileVfs(const QString &keyHex, int sizeFactor) : m_state(std::make_unique<State>())
{
    State &s = *m_state;
    mdlDesA::HexToBytes(s.key, keyHex);
    s.sizeFactor = sizeFactor;
    s.base = sqlite3_vfs_find(nullptr);
    if (!s.base)
        return;
    s.name = "korvana-ciphered-" + QByteArray::number(++g_instances);
    sqlite3_vfs &v = s.vfs;
    v.iVersion = 2;
    v.szOsFile = kRealOffset + s.base->szOsFile;
    v.mxPathname = s.base->mxPathname;
    v.zName = s.name.constData();
    v.pAppData = &s;
    v.xOpen = openFile;
    v.xDelete = deleteFile;
    v.xAccess = accessFile;
    v.xFullPathname = fullPathname;
    v.xDlOpen = dlOpen;
    v.xDlError = dlError;
    v.xDlSym = dlSym;
    v.xDlClose = dlClose;
    v.xRandomness = randomness;
    v.xSleep = sleepFor;
    v.xCurrentTime = currentTime;
    v.xGetLastError = lastError;
    v.xCurrentTimeInt64 = currentTimeInt64;
    s.registered = sqlite3_vfs_register(&v, 0) == SQLITE_OK;
}

CipheredFileVfs::~CipheredFileVfs()
{
    if (m_state->registered)
        sqlite3_vfs_unregister(&m_state->vfs);
}

QByteArray CipheredFileVfs::name() const
{
    return m_state->registered ? m_state->name : QByteArray();
}

QByteArray CipheredFileVfs::head(const QString &path, int count) const
{
    if (!m_state->registered || count <= 0)
        return {};
    // A main database's name ends in two zero bytes (SQLite looks past the first for URI
    // parameters).
    const QByteArray name = QFile::encodeName(path) + QByteArray(1, '\0');
    std::vector<sqlite3_int64> memory(static_cast<size_t>(m_state->vfs.szOsFile) / sizeof(sqlite3_int64) + 1);
    auto *file = reinterpret_cast<sqlite3_file *>(memory.data());
    int flags = 0;
    if (openFile(&m_state->vfs, name.constData(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags)
        != SQLITE_OK)
        return {};
    QByteArray bytes(count, '\0');
    const int rc = readFile(file, bytes.data(), count, 0);
    const qint64 size = asFile(file)->layout->size();
    closeFile(file);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return {};
    return bytes.left(std::min<qint64>(size, count));
}

} // namespace korvana
