#include "extras/TipBook.h"

#include "content/CodePage936.h"

#include <QStringDecoder>

#include <cstring>

namespace korvana::tips {

namespace {

const QString kColon = QStringLiteral("：");
const QString kIndent = QStringLiteral("　　");

bool validUtf8WithNonAscii(const QByteArray &bytes)
{
    bool nonAscii = false;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    if (!nonAscii)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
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
