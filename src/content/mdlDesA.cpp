#include "content/mdlDesA.h"

#include "content/CodePage936.h"
#include "content/FileBinText.h"
#include "content/TempFile.h"
#include "content/clsDesA.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace mdlDesA {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// A pair of digits read as the platform's hexadecimal value parser does: leading valid
// digits count, the first invalid one ends the number ("1z" is 1, "zz" is 0).
int pairValue(QChar high, QChar low)
{
    const int h = hexValue(high);
    if (h < 0)
        return 0;
    const int l = hexValue(low);
    return l < 0 ? h : h * 16 + l;
}

QByteArray keyBytes(const QString &keyHex)
{
    QByteArray key;
    HexToBytes(key, keyHex);
    key = key.left(16);
    key.append(16 - key.size(), '\0');
    return key;
}

} // namespace

QString BytesToHex(const QByteArray &bytes)
{
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar *p = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *p++ = QLatin1Char(kHexDigits[b >> 4]);
        *p++ = QLatin1Char(kHexDigits[b & 0x0F]);
    }
    return out;
}

bool HexToBytes(QByteArray &bytes, const QString &hex)
{
    bytes.clear();
    if (hex.size() % 2 != 0)
        return false;
    bytes.resize(hex.size() / 2);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(pairValue(hex[2 * i], hex[2 * i + 1]));
    return true;
}

QString TextToHex(const QString &text)
{
    return BytesToHex(korvana::cp936::encode(text));
}

QString HexToText(const QString &hex)
{
    const qsizetype even = hex.size() / 2 * 2;
    QString out;
    qsizetype i = 0;
    while (i < even) {
        const int first = pairValue(hex[i], hex[i + 1]);
        if (first <= 0x80) {
            if (first == 0)
                out.append(QChar(0));
            else
                out.append(korvana::cp936::decode(QByteArray(1, static_cast<char>(first))));
            i += 2;
            continue;
        }
        if (i + 4 > even)
            break;
        const char pair[2] = {static_cast<char>(first), static_cast<char>(pairValue(hex[i + 2], hex[i + 3]))};
        out.append(korvana::cp936::decode(QByteArrayView(pair, 2)));
        i += 4;
    }
    return out;
}

int CipherBytes(int mode, const QString &keyHex, const QByteArray &input, QByteArray &output)
{
    clsDesA cipher;
    cipher.SetCipherKey(keyBytes(keyHex), 128);
    if (mode == 1)
        return cipher.ArrayEncrypt(input, output, 0);
    return cipher.ArrayDecrypt(output, input, 0);
}

QString CipherHex(int mode, const QString &keyHex, const QString &dataHex, int keepZeros)
{
    if (dataHex.isEmpty())
        return {};
    QByteArray input;
    QByteArray output;
    if (mode == 1) {
        HexToBytes(input, dataHex);
        CipherBytes(1, keyHex, input, output);
        return BytesToHex(output);
    }
    if (!HexToBytes(input, dataHex))
        return {};
    if (CipherBytes(mode, keyHex, input, output) != 0)
        return {};
    if (keepZeros == 0) {
        qsizetype end = output.size();
        while (end > 0 && output.at(end - 1) == '\0')
            --end;
        if (end > 0)
            output.truncate(end);
    }
    return BytesToHex(output);
}

QString DeriveKeyHex(const QString &text)
{
    static QString lastText;
    static QString lastKey;
    static bool haveLast = false;
    if (haveLast && text == lastText)
        return lastKey;
    const QString hex = TextToHex(text);
    lastKey = CipherHex(1, hex, hex, 0);
    lastText = text;
    haveLast = true;
    return lastKey;
}

ChunkRegions RegionsOfChunk(qint64 chunkLength, int sizeFactor)
{
    const qint64 c = kRegionUnit * sizeFactor;
    if (c <= 0 || chunkLength < 2 * c)
        return {};
    // The tail region ends one byte before the chunk's end; that last byte stays plain.
    return {0, chunkLength - c - 1, c};
}

namespace {

// Enciphers (mode 1) or deciphers the regions of one chunk in place. Head first, then tail,
// in both directions: when the two regions share a byte the order decides what is stored.
void cipherRegions(clsDesA &cipher, int mode, char *chunk, qint64 chunkLength, int sizeFactor)
{
    const ChunkRegions r = RegionsOfChunk(chunkLength, sizeFactor);
    if (r.length == 0)
        return;
    for (const qint64 offset : {r.headOffset, r.tailOffset})
        cipher.TransformInPlace(mode == 1, chunk + offset, r.length);
}

// Reads up to count bytes, going on after short reads; returns what was read.
qint64 readUpTo(QFile &file, char *into, qint64 count)
{
    qint64 got = 0;
    while (got < count) {
        const qint64 n = file.read(into + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

} // namespace

QString CipherFile(const QString &source, const QString &keyHex, int mode, int sizeFactor,
                   const QString &target)
{
    const QString out = target.isEmpty() ? mdlDataBase::LinShiWenJianMing() : target;
    // One pass over the source with one key schedule: each 16,000,000-byte chunk is read
    // into one buffer, its two regions are transformed where they lie and the chunk is
    // appended, so the file costs little more than a copy.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return out;
    clsDesA cipher;
    cipher.SetCipherKey(keyBytes(keyHex), 128);
    QFile sink(out);
    QByteArray chunk;
    for (;;) {
        if (chunk.isEmpty())
            chunk.resize(kChunkSize);
        const qint64 d = readUpTo(in, chunk.data(), kChunkSize);
        if (d <= 0)
            break;
        cipherRegions(cipher, mode, chunk.data(), d, sizeFactor);
        // The target is opened on the first chunk, so a source that cannot be read leaves
        // it as it was.
        if (!sink.isOpen() && !sink.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            break;
        if (sink.write(chunk.constData(), d) != d || d < kChunkSize)
            break;
    }
    return out;
}

QByteArray CipherProtectedBytes(QByteArray out, const QString &keyHex, int mode, int sizeFactor)
{
    clsDesA cipher;
    cipher.SetCipherKey(keyBytes(keyHex), 128);
    for (qint64 start = 0; start < out.size(); start += kChunkSize) {
        const qint64 d = std::min<qint64>(kChunkSize, out.size() - start);
        if (RegionsOfChunk(d, sizeFactor).length == 0)
            break;
        cipherRegions(cipher, mode, out.data() + start, d, sizeFactor);
    }
    return out;
}

qint64 ReadFileChunk(const QString &path, QByteArray &bytes, qint64 offset, qint64 count)
{
    QFile file(path);
    if (offset < 1 || count <= 0 || !file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 available = file.size() - (offset - 1);
    if (available <= 0 || !file.seek(offset - 1))
        return 0;
    const qint64 wanted = std::min(available, count);
    bytes.resize(wanted);
    qint64 got = 0;
    while (got < wanted) {
        const qint64 n = file.read(bytes.data() + got, wanted - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return got;
}

QString ContentKeyText()
{
    // Built from pieces at run time so the key never stands whole in the executable.
    static const char *const pieces[] = {"dU", "Ke", "7r", "Va", "Qx", "2n", "Lo", "9p"};
    static const int order[] = {3, 0, 6, 1, 5, 7, 2, 4};
    QString key;
    for (const int i : order)
        key += QLatin1String(pieces[i]);
    return key;
}

QString AnimationKeyHex()
{
    const char parts[][5] = {"KQTR", "WMBN", "XHE3", "1620"};
    QString key;
    for (const auto &p : parts)
        key += QLatin1String(p);
    return TextToHex(key);
}

} // namespace mdlDesA
