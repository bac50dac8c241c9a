#pragma once
// Conversions between bytes, hexadecimal text and code page 936 text; the text cipher on
// hexadecimal text; and the protected-file format, in which only the head and the tail
// of every 16,000,000-byte chunk are enciphered.

#include <QByteArray>
#include <QString>

namespace mdlDesA {

inline constexpr qint64 kChunkSize = 16'000'000;
inline constexpr qint64 kRegionUnit = 160'000;
inline constexpr int kContentSizeFactor = 1;
inline constexpr int kAnimationSizeFactor = 3;

// Each byte as two upper-case digits, nothing between.
QString BytesToHex(const QByteArray &bytes);
// Each pair of digits is one byte; an odd number of digits yields no bytes (false).
bool HexToBytes(QByteArray &bytes, const QString &hex);
// The hexadecimal form of the text's code page 936 bytes.
QString TextToHex(const QString &text);
// Pairs up to 0x80 are single-byte characters; a pair above 0x80 starts a double-byte
// character of four digits (a short tail ends the text). Zero bytes become NUL.
QString HexToText(const QString &hex);

// Key hex -> 16 bytes (cut or zero-filled) -> AES-128; then the whole input enciphered
// (mode 1) or deciphered (any other mode) with the last block zero-filled. Returns the
// cipher's result code (0 success, 255 ciphertext not whole blocks).
int CipherBytes(int mode, const QString &keyHex, const QByteArray &input, QByteArray &output);
// The same on hexadecimal text. Deciphering drops the zero bytes at the end of the
// plaintext unless keepZeros is nonzero (a plaintext of zero bytes only is kept whole);
// odd-length or non-block data deciphers to the empty text.
QString CipherHex(int mode, const QString &keyHex, const QString &dataHex, int keepZeros);
// The text's bytes enciphered under themselves as key; the last text and result are
// remembered. Called from the user-interface thread only.
QString DeriveKeyHex(const QString &text);

// Enciphers (mode 1) or deciphers (other modes) a protected file, appending the result to
// target; an empty target means a fresh temporary file. Returns the target path. A missing
// source writes nothing.
QString CipherFile(const QString &source, const QString &keyHex, int mode, int sizeFactor,
                   const QString &target);

// The same on bytes held in memory: the whole protected file in, the whole result out,
// never written anywhere (the animations are deciphered this way). The regions are
// replaced in place, so bytes moved in are not copied.
QByteArray CipherProtectedBytes(QByteArray data, const QString &keyHex, int mode, int sizeFactor);

// Reads up to count bytes from the 1-based byte position offset. Returns the number read;
// 0 or less, with nothing read, at or past the end and for a missing file.
qint64 ReadFileChunk(const QString &path, QByteArray &bytes, qint64 offset, qint64 count);

// The 16-character key text of the content file (its code page 936 bytes are the key).
QString ContentKeyText();
// The key of the protected courseware animations, as 32 hexadecimal digits.
QString AnimationKeyHex();

// Where the regions of one chunk of length d lie for a size factor: both empty when the
// chunk is stored plain.
struct ChunkRegions
{
    qint64 headOffset = 0;
    qint64 tailOffset = 0;
    qint64 length = 0; // 0: the chunk is plain
};
ChunkRegions RegionsOfChunk(qint64 chunkLength, int sizeFactor);

} // namespace mdlDesA
