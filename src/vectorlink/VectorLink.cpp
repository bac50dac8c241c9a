/*
 * Frames messages for a byte stream and reads them back. A frame is a four-byte big-endian body
 * length, then the body: a kind letter, a four-byte length with the compact JSON values (0 when
 * there are none), then each block as a four-byte length and its bytes. Reader::next() cuts whole
 * frames from the fed bytes; a frame that is too long or malformed breaks the reader for good.
 */
#include "vectorlink/VectorLink.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

namespace korvana::vectorlink {
namespace {

constexpr qsizetype kLengthBytes = 4;

void appendLength(QByteArray &out, qsizetype length)
{
    char bytes[kLengthBytes];
    qToBigEndian(static_cast<quint32>(length), bytes);
    out.append(bytes, kLengthBytes);
}

quint32 lengthAt(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.data() + at);
}

} // namespace

QByteArray encode(const Message &message)
{
    const QByteArray values = message.values.isEmpty() ? QByteArray() : QJsonDocument(message.values).toJson(QJsonDocument::Compact);
    // Body size is the kind byte, the values length and values, plus each block with its length: a
    // message with no values and one 3-byte block gives 1+4+0+4+3 = 12, so its frame is 16 bytes.
    qsizetype body = 1 + kLengthBytes + values.size();
    for (const QByteArray &block : message.blocks)
        body += kLengthBytes + block.size();
    QByteArray out;
    out.reserve(kLengthBytes + body);
    appendLength(out, body);
    out.append(message.kind);
    appendLength(out, values.size());
    out.append(values);
    for (const QByteArray &block : message.blocks) {
        appendLength(out, block.size());
        out.append(block);
    }
    return out;
}

Reader::Reader(qsizetype maxFrameBytes)
    : m_maxFrameBytes(maxFrameBytes)
{
}

void Reader::feed(QByteArrayView bytes)
{
    if (m_broken || bytes.isEmpty())
        return;
    if (m_buffer.size() < kLengthBytes && m_buffer.size() + bytes.size() >= kLengthBytes) {
        // The frame's length is known from here: room for all of it at once, not in steps.
        QByteArray head = m_buffer + bytes.first(kLengthBytes - m_buffer.size()).toByteArray();
        const quint32 length = lengthAt(head, 0);
        // A length above the limit reserves nothing; next() then marks the stream broken.
        if (length <= static_cast<quint64>(m_maxFrameBytes))
            m_buffer.reserve(kLengthBytes + static_cast<qsizetype>(length));
    }
    m_buffer.append(bytes.data(), bytes.size());
}

std::optional<Message> Reader::next()
{
    if (m_broken || m_buffer.size() < kLengthBytes)
        return std::nullopt;
    const quint32 length = lengthAt(m_buffer, 0);
    // An oversized length breaks the stream without waiting for the body; the held bytes are
    // dropped, and every later feed and next does nothing.
    if (length > static_cast<quint64>(m_maxFrameBytes)) {
        m_broken = true;
        m_buffer = QByteArray();
        return std::nullopt;
    }
    const qsizetype frame = kLengthBytes + static_cast<qsizetype>(length);
    if (m_buffer.size() < frame)
        return std::nullopt;
    std::optional<Message> message = parse(QByteArrayView(m_buffer).sliced(kLengthBytes, length));
    if (m_buffer.size() == frame)
        m_buffer = QByteArray(); // a large frame's room goes back at once
    else
        m_buffer.remove(0, frame);
    if (!message) {
        m_broken = true;
        m_buffer = QByteArray();
    }
    return message;
}

std::optional<Message> Reader::parse(QByteArrayView body)
{
    if (body.size() < 1 + kLengthBytes)
        return std::nullopt;
    Message message;
    message.kind = body.at(0);
    // The kind must be an ASCII letter; any other byte makes the body malformed.
    if (!((message.kind >= 'a' && message.kind <= 'z') || (message.kind >= 'A' && message.kind <= 'Z')))
        return std::nullopt;
    const quint32 valuesLength = lengthAt(body, 1);
    qsizetype at = 1 + kLengthBytes;
    // Compared as 64-bit values so the check cannot wrap; body.size() - at is never negative,
    // since the body has at least five bytes.
    if (valuesLength > static_cast<quint64>(body.size() - at))
        return std::nullopt;
    if (valuesLength > 0) {
        QJsonParseError error;
        const QJsonDocument values = QJsonDocument::fromJson(body.sliced(at, valuesLength).toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !values.isObject())
            return std::nullopt;
        message.values = values.object();
    }
    at += valuesLength;
    // Blocks must fill the rest of the body exactly: a trailing partial length or a block running
    // past the end fails the whole message.
    while (at < body.size()) {
        if (body.size() - at < kLengthBytes)
            return std::nullopt;
        const quint32 blockLength = lengthAt(body, at);
        at += kLengthBytes;
        if (blockLength > static_cast<quint64>(body.size() - at))
            return std::nullopt;
        message.blocks.append(body.sliced(at, blockLength).toByteArray());
        at += blockLength;
    }
    return message;
}

} // namespace korvana::vectorlink
