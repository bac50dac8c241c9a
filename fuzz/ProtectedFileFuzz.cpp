// The protected-file format with files of any content and size, in both directions and at
// both region sizes. Properties: the result has the plain file's length, and enciphering
// then deciphering gives the file back (except for the one length the format cannot hold,
// a last chunk of exactly two regions, which `protect` refuses).
#include "FuzzSupport.h"

#include "content/mdlDesA.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

using namespace korvana::fuzz;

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
