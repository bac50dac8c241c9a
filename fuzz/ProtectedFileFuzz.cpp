// The protected-file format with files of any content and size, in both directions and at
// both region sizes. Properties: the result has the plain file's length, and enciphering
// then deciphering gives the file back (except for the one length the format cannot hold,
// a last chunk of exactly two regions, which `protect` refuses). Read in place through the
// deciphering SQLite file system, at offsets taken from the input, the file gives the bytes
// of its deciphered copy, and zeros with a short read past its end.
#include "FuzzSupport.h"

#include "content/CipheredFileVfs.h"
#include "content/mdlDesA.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace korvana::fuzz;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the protected file at source through the file system as SQLite does, at offsets and
// lengths from the pattern, and compares each read with the deciphered copy.
void readInPlace(const QString &source, const QByteArray &deciphered, const QString &keyHex, int factor,
                 const QByteArray &pattern)
{
    const korvana::CipheredFileVfs fs(keyHex, factor);
    sqlite3_vfs *vfs = sqlite3_vfs_find(fs.name().constData());
    require(vfs != nullptr, "the file system is registered");
    std::vector<sqlite3_int64> memory(static_cast<size_t>(vfs->szOsFile) / sizeof(sqlite3_int64) + 1);
    auto *file = reinterpret_cast<sqlite3_file *>(memory.data());
    const QByteArray name = QFile::encodeName(source) + QByteArray(1, '\0');
    int flags = 0;
    require(vfs->xOpen(vfs, name.constData(), file, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) == SQLITE_OK,
            "the protected file opens");
    const qint64 size = deciphered.size();
    // Sixteen reads, four pattern bytes each (the pattern repeated as needed).
    for (qsizetype i = 0; i < 64; i += 4) {
        const auto byte = [&](qsizetype k) {
            return static_cast<qint64>(static_cast<unsigned char>(pattern[(i + k) % pattern.size()]));
        };
        const qint64 offset = ((byte(0) << 16) | (byte(1) << 8) | byte(2)) * (i + 1) % (size + 64);
        const int length = 1 + static_cast<int>(byte(3) * 131 % 9000);
        QByteArray got(length, '\x5A');
        const int rc = file->pMethods->xRead(file, got.data(), length, offset);
        QByteArray want = offset < size ? deciphered.mid(offset, length) : QByteArray();
        want.append(length - want.size(), '\0');
        require(rc == (offset + length > size ? SQLITE_IOERR_SHORT_READ : SQLITE_OK), "a read's result code");
        require(got == want, "a read in place gives the deciphered copy's bytes");
    }
    file->pMethods->xClose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool quiet = (quietQt(), true);
    (void)quiet;
    if (size < 4)
        return 0;
    const bool encipher = (data[0] & 1) != 0;
    const int factor = (data[0] & 2) ? mdlDesA::kAnimationSizeFactor : mdlDesA::kContentSizeFactor;
    // Under 64 KiB (quick, the plain path and the edges of the format), or with bit 2 up
    // to 1 MiB, past both regions at either factor.
    qint64 length = (qint64(data[1]) << 16) | (qint64(data[2]) << 8) | data[3];
    if (!(data[0] & 4))
        length &= 0xFFFF;
    QByteArray pattern = bytesOf(data + 4, size - 4);
    if (pattern.isEmpty())
        pattern = QByteArray(1, '\0');
    // The pattern repeated to the length, copied in doubling blocks: a byte loop over a
    // megabyte would spend nearly all of each run in coverage callbacks.
    QByteArray plain(length, Qt::Uninitialized);
    const qint64 first = std::min<qint64>(length, pattern.size());
    std::memcpy(plain.data(), pattern.constData(), static_cast<std::size_t>(first));
    for (qint64 filled = first; filled < length; filled *= 2)
        std::memcpy(plain.data() + filled, plain.constData(), static_cast<std::size_t>(std::min(filled, length - filled)));

    // The text cipher underneath, with a key and data from the input.
    QByteArray out;
    mdlDesA::CipherBytes(encipher ? 1 : 0, mdlDesA::BytesToHex(pattern.left(20)), pattern, out);

    const QString keyHex = factor == mdlDesA::kContentSizeFactor ? mdlDesA::TextToHex(mdlDesA::ContentKeyText())
                                                                 : mdlDesA::AnimationKeyHex();
    const QString source = scratchFile(QStringLiteral("plain"), plain);
    const QString target = scratchFolder() + QStringLiteral("/protected");
    QFile::remove(target);
    mdlDesA::CipherFile(source, keyHex, encipher ? 1 : 0, factor, target);
    require(QFileInfo(target).size() == length, "the result has the plain file's length");
    // SQLite's file system counts a file of one byte as empty.
    if (!encipher && length != 1)
        readInPlace(source, readAll(target), keyHex, factor, pattern);

    const qint64 region = mdlDesA::kRegionUnit * factor;
    if (encipher && length > 0 && length % mdlDesA::kChunkSize != 2 * region) {
        const QString back = scratchFolder() + QStringLiteral("/back");
        QFile::remove(back);
        mdlDesA::CipherFile(target, keyHex, 0, factor, back);
        QFile f(back);
        require(f.open(QIODevice::ReadOnly) && f.readAll() == plain, "deciphering gives the file back");
    }
    return 0;
}
