#pragma once
// Code page 936 (GBK with the euro sign at 0x80), the encoding of every text the
// program exchanges with files: settings, diaries, tips, hexadecimal conversions and
// checksums. Inside the program all text is QString.

#include <QByteArray>
#include <QString>

namespace korvana::cp936 {

// Characters the code page lacks become "?", as the platform's conversion does.
QByteArray encode(QStringView text);
// Bytes that are not valid code page 936 become U+FFFD, one per byte.
QString decode(QByteArrayView bytes);

// True when the byte opens a double-byte character (0x81..0xFE).
inline bool isLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

} // namespace korvana::cp936
