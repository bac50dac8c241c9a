/*
 * Builds SWF movies in memory. BitWriter packs fields most significant bit first for RECT, MATRIX
 * and shape records. Actions gathers AVM1 action records. MovieWriter appends tags to a buffer,
 * and only bytes() or lzmaBytes() put the header, stage rectangle, frame rate and frame count in
 * front and the End tag behind. The frame count is read from showFrame() calls when bytes() runs,
 * so every frame must be added before the file is taken; lzmaBytes() repacks the output of
 * bytes().
 */
#include "content/SwfWriter.h"

#include <lzma.h>

#include <algorithm>
#include <cmath>

namespace korvana::swf {
namespace {

// Little-endian, low byte first; bits above the lowest sixteen are dropped.
void put16(QByteArray &out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Two little-endian halves, low half first: 0x12345678 is written 78 56 34 12.
void put32(QByteArray &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// UTF-8 with a terminating zero, as SWF strings are stored; an empty text gives the single zero
// byte.
QByteArray zeroEnded(const QString &text)
{
    return text.toUtf8() + '\0';
}

} // namespace

// Takes the `count` low bits of value, highest first, into m_pending and flushes each full byte;
// bits(5, 3) appends 1, 0, 1.
void BitWriter::bits(std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        m_pending = (m_pending << 1) | ((value >> i) & 1u);
        if (++m_pendingCount == 8) {
            m_bytes += static_cast<char>(m_pending);
            m_pending = 0;
            m_pendingCount = 0;
        }
    }
}

// Masks to `count` bits of two's complement, so -1 in 3 bits writes 111; the 32 case avoids
// shifting by 32.
void BitWriter::signedBits(std::int32_t value, int count)
{
    bits(static_cast<std::uint32_t>(value) & (count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1)), count);
}

// Pads with zero bits; with nothing pending nothing is written.
void BitWriter::align()
{
    if (m_pendingCount > 0)
        bits(0, 8 - m_pendingCount);
}

// Aligns first, so later bits start a fresh byte.
QByteArray BitWriter::bytes()
{
    align();
    return m_bytes;
}

// The smallest width w with value in [-2^(w-1), 2^(w-1)): 0 and -1 need 1, 1 needs 2, 5000 needs
// 14 (13 only reaches 4095). The loop stops at 32, so no shift reaches bit 31.
int BitWriter::signedWidth(std::int32_t value)
{
    int width = 1;
    while (width < 32 && (value < -(1 << (width - 1)) || value >= (1 << (width - 1))))
        ++width;
    return width;
}

// QRect's right and bottom are inclusive, so +1 gives the exclusive Xmax and Ymax that readMovie
// turns back with -1. All four share the widest width: 0, 16000, 0, 12000 take 15 bits each, 5 +
// 60 = 65 bits, padded to 9 bytes.
QByteArray rectRecord(const QRect &twips)
{
    const std::int32_t values[] = {twips.left(), twips.right() + 1, twips.top(), twips.bottom() + 1};
    int width = 1;
    for (const std::int32_t v : values)
        width = std::max(width, BitWriter::signedWidth(v));
    BitWriter out;
    out.bits(static_cast<std::uint32_t>(width), 5);
    for (const std::int32_t v : values)
        out.signedBits(v, width);
    return out.bytes();
}

// The zero HasScale and HasRotate flags leave only the translation, whose two values share one
// width.
QByteArray translateRecord(int x, int y)
{
    BitWriter out;
    out.bits(0, 1); // no scale
    out.bits(0, 1); // no rotation
    const int width = std::max(BitWriter::signedWidth(x), BitWriter::signedWidth(y));
    out.bits(static_cast<std::uint32_t>(width), 5);
    out.signedBits(x, width);
    out.signedBits(y, width);
    return out.bytes();
}

QByteArray rgbRecord(quint32 rgb)
{
    QByteArray out;
    out += static_cast<char>((rgb >> 16) & 0xFF);
    out += static_cast<char>((rgb >> 8) & 0xFF);
    out += static_cast<char>(rgb & 0xFF);
    return out;
}

// Codes below 0x80 are a single byte and any data passed with them is dropped; from 0x80 up a
// 16-bit length and the data follow.
Actions &Actions::record(std::uint8_t code, const QByteArray &data)
{
    m_code += static_cast<char>(code);
    if (code >= 0x80) {
        put16(m_code, static_cast<std::uint32_t>(data.size()));
        m_code += data;
    }
    return *this;
}

// Push type 0: a zero-ended string.
Actions &Actions::pushString(const QString &text)
{
    return record(0x96, QByteArray(1, '\0') + zeroEnded(text));
}

// Push type 7: a 32-bit little-endian integer.
Actions &Actions::pushInt(std::int32_t value)
{
    QByteArray data(1, '\x07');
    put32(data, static_cast<std::uint32_t>(value));
    return record(0x96, data);
}

// Push type 5: one byte, 1 or 0.
Actions &Actions::pushBool(bool value)
{
    QByteArray data(1, '\x05');
    data += value ? '\x01' : '\x00';
    return record(0x96, data);
}

// Push type 2 carries no value.
Actions &Actions::pushNull()
{
    return record(0x96, QByteArray(1, '\x02'));
}

Actions &Actions::getUrl(const QString &url, const QString &target)
{
    return record(0x83, zeroEnded(url) + zeroEnded(target));
}

// Argument count 0 goes in first, then the class name, the order NewObject pops them in.
Actions &Actions::newObject(const QString &className)
{
    return pushInt(0).pushString(className).op(ActionNewObject);
}

Actions &Actions::op(std::uint8_t code)
{
    return record(code, {});
}

Actions &Actions::variable(const QString &name)
{
    return pushString(name).op(ActionGetVariable);
}

Actions &Actions::member(const QString &name)
{
    return pushString(name).op(ActionGetMember);
}

// A discarded result is popped so the stack stays level.
Actions &Actions::callMethod(const QString &method, bool keepResult)
{
    pushString(method).op(ActionCallMethod);
    return keepResult ? *this : op(ActionPop);
}

// The body length counts only body's actions, without End, and those bytes follow the record at
// once.
Actions &Actions::function(const QStringList &parameters, const Actions &body)
{
    QByteArray data = zeroEnded(QString()); // anonymous: the function is pushed
    put16(data, static_cast<std::uint32_t>(parameters.size()));
    for (const QString &p : parameters)
        data += zeroEnded(p);
    put16(data, static_cast<std::uint32_t>(body.size()));
    record(0x9B, data);
    m_code += body.m_code;
    return *this;
}

// If's offset counts from the end of its own record, so jumping block.size() bytes lands just
// after the block.
Actions &Actions::skipIf(const Actions &block)
{
    QByteArray offset;
    put16(offset, static_cast<std::uint32_t>(block.size()));
    record(0x9D, offset);
    m_code += block.m_code;
    return *this;
}

Actions &Actions::append(const Actions &other)
{
    m_code += other.m_code;
    return *this;
}

// The End action is a single zero byte.
QByteArray Actions::bytes(bool close) const
{
    return close ? m_code + '\0' : m_code;
}

// Twenty twips a pixel: 800 by 600 pixels is a 16000 by 12000 twip stage.
MovieWriter::MovieWriter(int version, const QSize &pixels, double frameRate)
    : m_version(version)
    , m_frame(0, 0, pixels.width() * 20, pixels.height() * 20)
    , m_frameRate(frameRate)
{
}

// A length of 63 is the escape, so bodies of 63 bytes or more take the long form with a 32-bit
// length. Code 9 with 3 bytes gives 9 << 6 | 3 = 0x0243, written 43 02.
void MovieWriter::tag(int code, const QByteArray &body)
{
    if (body.size() < 0x3F) {
        put16(m_tags, static_cast<std::uint32_t>(code << 6) | static_cast<std::uint32_t>(body.size()));
    } else {
        put16(m_tags, static_cast<std::uint32_t>(code << 6) | 0x3Fu);
        put32(m_tags, static_cast<std::uint32_t>(body.size()));
    }
    m_tags += body;
}

void MovieWriter::backgroundColour(quint32 rgb)
{
    tag(SetBackgroundColor, rgbRecord(rgb));
}

// The body holds the id, bounds, a one-entry fill style array (solid, RGB) and an empty line style
// array; after them come shape records with 1-bit fill indexes and 0-bit line indexes.
void MovieWriter::solidRectangle(std::uint16_t id, const QRect &twips, quint32 rgb)
{
    QByteArray body;
    put16(body, id);
    body += rectRecord(twips);
    body += '\x01';     // one fill style
    body += '\x00';     // solid
    body += rgbRecord(rgb);
    body += '\x00';     // no line styles
    BitWriter shape;
    shape.bits(1, 4);   // fill index bits
    shape.bits(0, 4);   // line index bits
    // Move to the top left corner with fill style 1 on the left side (the outline goes
    // clockwise, so the inside lies to the right: use fill style 1 as FillStyle1).
    const int left = twips.left(), top = twips.top(), w = twips.width(), h = twips.height();
    // The move is absolute, to the rectangle's top left corner.
    const int moveWidth = std::max(BitWriter::signedWidth(left), BitWriter::signedWidth(top));
    shape.bits(0, 1);         // a style change record
    shape.bits(0, 1);         // no new styles
    shape.bits(0, 1);         // no line style
    shape.bits(1, 1);         // fill style 1
    shape.bits(0, 1);         // no fill style 0
    shape.bits(1, 1);         // move to
    shape.bits(static_cast<std::uint32_t>(moveWidth), 5);
    shape.signedBits(left, moveWidth);
    shape.signedBits(top, moveWidth);
    // One bit, as the fill index width above says.
    shape.bits(1, 1);         // fill style 1 index
    // Four straight edges: right, down, left, up.
    const auto edge = [&shape](int dx, int dy) {
        const int width = std::max(BitWriter::signedWidth(dx), BitWriter::signedWidth(dy));
        const int stored = std::max(width, 2);
        shape.bits(1, 1);                                     // an edge
        shape.bits(1, 1);                                     // straight
        shape.bits(static_cast<std::uint32_t>(stored - 2), 4);
        if (dx != 0 && dy != 0) {
            shape.bits(1, 1);                                 // general line
            shape.signedBits(dx, stored);
            shape.signedBits(dy, stored);
        } else {
            shape.bits(0, 1);
            shape.bits(dx == 0 ? 1 : 0, 1);                  // vertical
            shape.signedBits(dx == 0 ? dy : dx, stored);
        }
    };
    edge(w, 0);
    edge(0, h);
    edge(-w, 0);
    edge(0, -h);
    // An end record: a non-edge record with all five flags clear.
    shape.bits(0, 6);         // the end of the shape
    body += shape.bytes();
    tag(DefineShape, body);
}

// A negative character writes no id, so with `replace` only the matrix of what is already at the
// depth changes.
void MovieWriter::place(std::uint16_t depth, int character, int x, int y, bool replace)
{
    QByteArray body;
    std::uint8_t flags = 0x04;              // has a matrix
    if (character >= 0)
        flags |= 0x02;                      // has a character
    if (replace)
        flags |= 0x01;                      // move (modify what is at the depth)
    body += static_cast<char>(flags);
    put16(body, depth);
    if (character >= 0)
        put16(body, static_cast<std::uint32_t>(character));
    body += translateRecord(x, y);
    tag(PlaceObject2, body);
}

void MovieWriter::actions(const Actions &code)
{
    tag(DoAction, code.bytes());
}

// m_frames becomes the frame count that bytes() writes.
void MovieWriter::showFrame()
{
    tag(ShowFrame, {});
    ++m_frames;
}

// Compresses the uncompressed body and writes "ZWS", the version and uncompressed length copied
// from the plain header, the compressed length and the five property bytes: the layout lzmaBody in
// SwfFile.cpp reads at offsets 12 and 17.
QByteArray MovieWriter::lzmaBytes() const
{
    const QByteArray plain = bytes();
    const QByteArray body = plain.mid(kHeaderLength);
    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, 6) != 0)
        return {};
    // No end marker: the header carries the length.
    options.ext_flags = 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::uint8_t properties[5] = {};
    if (lzma_properties_encode(&filters[0], properties) != LZMA_OK)
        return {};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        return {};
    // Half again the body plus 1024 bytes leaves room for one LZMA_FINISH call to end the stream;
    // any other end gives an empty result.
    QByteArray packed(body.size() + body.size() / 2 + 1024, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<const std::uint8_t *>(body.constData());
    stream.avail_in = static_cast<std::size_t>(body.size());
    stream.next_out = reinterpret_cast<std::uint8_t *>(packed.data());
    stream.avail_out = static_cast<std::size_t>(packed.size());
    const lzma_ret ended = lzma_code(&stream, LZMA_FINISH);
    packed.truncate(static_cast<qsizetype>(stream.total_out));
    lzma_end(&stream);
    if (ended != LZMA_STREAM_END)
        return {};
    QByteArray out = QByteArrayLiteral("ZWS") + plain.mid(3, 5);
    put32(out, static_cast<std::uint32_t>(packed.size()));
    out.append(reinterpret_cast<const char *>(properties), 5);
    return out + packed;
}

// The declared length is header plus uncompressed body, as readMovie expects for every signature.
QByteArray MovieWriter::bytes(bool compress) const
{
    QByteArray body = rectRecord(m_frame);
    // Frame rate is 8.8 fixed point: 24 frames a second is 6144, written 00 18.
    put16(body, static_cast<std::uint32_t>(std::lround(m_frameRate * 256)));
    put16(body, static_cast<std::uint32_t>(m_frames));
    body += m_tags;
    // Code 0 with length 0.
    body += QByteArray(2, '\0'); // End
    QByteArray out = compress ? QByteArrayLiteral("CWS") : QByteArrayLiteral("FWS");
    out += static_cast<char>(m_version);
    put32(out, static_cast<std::uint32_t>(kHeaderLength + body.size()));
    // qCompress puts a big-endian length in front of the zlib stream; SWF wants the bare stream.
    out += compress ? qCompress(body).mid(4) : body;
    return out;
}

} // namespace korvana::swf
