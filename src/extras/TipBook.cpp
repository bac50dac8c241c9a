#include "extras/TipBook.h"

#include "content/CodePage936.h"

#include <cstring>

namespace korvana::tips {

namespace {

const QString kColon = QStringLiteral("：");
const QString kIndent = QStringLiteral("　　");

// True when the bytes are well-formed UTF-8 and hold at least one character beyond ASCII.
// Stops at the first fault, so a code page 936 file is told apart after a few bytes.
bool validUtf8WithNonAscii(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    bool nonAscii = false;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        int follow = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the byte after the lead
        if (b >= 0xC2 && b <= 0xDF) {
            follow = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = b == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            follow = 3;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + follow >= n) // a character cut off by the end of the file
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k <= follow; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += follow + 1;
    }
    return nonAscii;
}

} // namespace

QString displayText(const QString &line)
{
    QString clean;
    clean.reserve(std::min(line.size(), kMaxShownChars + 1));
    for (const QChar c : line) {
        if (clean.size() > kMaxShownChars)
            break;
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        clean += c;
    }
    if (clean.size() > kMaxShownChars) {
        clean.truncate(kMaxShownChars);
        clean += QStringLiteral("…");
    }
    if (!clean.contains(kColon))
        return kIndent + clean;
    clean.replace(kColon, kColon + QStringLiteral("\n\n") + kIndent);
    return clean;
}

TipBook::TipBook(QByteArray bytes) : m_bytes(std::move(bytes))
{
    qsizetype start = 0;
    if (m_bytes.startsWith("\xEF\xBB\xBF")) {
        m_utf8 = true;
        start = 3;
    } else {
        m_utf8 = validUtf8WithNonAscii(m_bytes);
    }
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    while (start < size) {
        const void *newline = std::memchr(data + start, '\n', static_cast<size_t>(size - start));
        const qsizetype end = newline ? static_cast<const char *>(newline) - data : size;
        qsizetype length = end - start;
        if (length > 0 && data[start + length - 1] == '\r')
            --length;
        if (length > 0)
            m_lines.emplace_back(start, length);
        start = end + 1;
    }
}

QString TipBook::tip(qsizetype number) const
{
    if (number < 1 || number > count())
        return {};
    const auto [start, length] = m_lines[static_cast<size_t>(number - 1)];
    // Only what can be shown is decoded (a code page 936 character takes at most 2 bytes,
    // a UTF-8 one at most 4).
    const qsizetype wanted = std::min(length, (kMaxShownChars + 1) * 4);
    const QByteArrayView bytes(m_bytes.constData() + start, wanted);
    return displayText(m_utf8 ? QString::fromUtf8(bytes) : cp936::decode(bytes));
}

void TipSequence::next()
{
    // A stored number below zero (a hand-edited file) starts again from the first tip.
    m_current = m_current < 0 || m_current + 1 > m_count ? 1 : m_current + 1;
}

void TipSequence::previous()
{
    m_current = m_current - 1 < 1 ? m_count : m_current - 1;
}

} // namespace korvana::tips
