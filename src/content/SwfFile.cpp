#include "content/SwfFile.h"

#include <QtEndian>

#include <lzma.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvana::swf {
namespace {

constexpr qsizetype kHeaderLength = 8; // signature, version, file length

// Reads bits most significant first from `data`.
class BitReader
{
public:
    BitReader(const QByteArray &data, qsizetype at)
        : m_data(data)
        , m_bit(at * 8)
    {
    }
    std::optional<std::uint32_t> bits(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const qsizetype byte = m_bit / 8;
            if (byte >= m_data.size())
                return std::nullopt;
            value = (value << 1) | ((static_cast<std::uint8_t>(m_data[byte]) >> (7 - m_bit % 8)) & 1u);
            ++m_bit;
        }
        return value;
    }
    std::optional<std::int32_t> signedBits(int count)
    {
        const auto value = bits(count);
        if (!value)
            return std::nullopt;
        if (count > 0 && count < 32 && (*value & (1u << (count - 1))))
            return static_cast<std::int32_t>(*value | ~((1u << count) - 1));
        return static_cast<std::int32_t>(*value);
    }
    qsizetype nextByte() const { return (m_bit + 7) / 8; }

private:
    const QByteArray &m_data;
    qsizetype m_bit; // the next bit to read
};

quint16 le16(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 le32(const QByteArray &data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

void put16(QByteArray &out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(QByteArray &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

QByteArray zeroEnded(const QString &text)
{
    return text.toUtf8() + '\0';
}

// The LZMA stream of a "ZWS" movie: after the eight-byte header, the compressed length
// (4 bytes), the five bytes of LZMA properties, then LZMA data without a size of its own.
constexpr qsizetype kLzmaPropertiesAt = 12;
constexpr qsizetype kLzmaDataAt = 17;
// The decoder's memory (its dictionary) is bounded: a movie declaring a larger one is refused.
constexpr std::uint64_t kLzmaMemoryLimit = 128u * 1024 * 1024;

// The body of a "ZWS" movie (everything after the eight-byte header), `length` bytes as its
// header declares; what decodes when the data is cut short; empty when nothing does.
QByteArray lzmaBody(const QByteArray &bytes, quint32 length)
{
    if (bytes.size() < kLzmaDataAt || length == 0)
        return {};
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr,
                               reinterpret_cast<const std::uint8_t *>(bytes.constData()) + kLzmaPropertiesAt, 5)
        != LZMA_OK)
        return {};
    // The options are the library's (allocated by it); the size is known, an end marker may follow.
    auto *options = static_cast<lzma_options_lzma *>(filters[0].options);
    options->ext_size_low = length;
    options->ext_size_high = 0;
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret made = lzma_raw_decoder_memusage(filters) <= kLzmaMemoryLimit ? lzma_raw_decoder(&stream, filters)
                                                                                 : LZMA_MEMLIMIT_ERROR;
    std::free(options);
    if (made != LZMA_OK)
        return {};
    // The body grows as it decodes, so a small file declaring a large length takes only
    // the memory of what it really holds.
    QByteArray body;
    stream.next_in = reinterpret_cast<const std::uint8_t *>(bytes.constData()) + kLzmaDataAt;
    stream.avail_in = static_cast<std::size_t>(bytes.size() - kLzmaDataAt);
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK && body.size() < static_cast<qsizetype>(length)) {
        const qsizetype done = body.size();
        const qsizetype grown = std::min<qsizetype>(length, std::max<qsizetype>(64 * 1024, done * 2));
        body.resize(grown);
        stream.next_out = reinterpret_cast<std::uint8_t *>(body.data()) + done;
        stream.avail_out = static_cast<std::size_t>(grown - done);
        // A body cut short ends with an error after what decodes; that part is kept.
        status = lzma_code(&stream, LZMA_FINISH);
        body.truncate(static_cast<qsizetype>(stream.total_out));
        if (status == LZMA_BUF_ERROR && stream.avail_in == 0)
            break;
        if (status == LZMA_BUF_ERROR)
            status = LZMA_OK; // the output was full: room is made and decoding goes on
    }
    lzma_end(&stream);
    return body;
}

} // namespace

std::optional<Movie> readMovie(const QByteArray &bytes)
{
    if (bytes.size() < kHeaderLength)
        return std::nullopt;
    Movie movie;
    movie.signature = bytes[0];
    if ((movie.signature != 'F' && movie.signature != 'C' && movie.signature != 'Z') || bytes[1] != 'W' || bytes[2] != 'S')
        return std::nullopt;
    movie.version = static_cast<std::uint8_t>(bytes[3]);
    movie.fileLength = le32(bytes, 4);

    // The body, after the first eight bytes, uncompressed. A declared length beyond reason
    // is refused rather than allocated.
    constexpr quint32 kLargest = 512u * 1024 * 1024;
    QByteArray body;
    if (movie.signature == 'F') {
        body = bytes.mid(kHeaderLength);
    } else if (movie.signature == 'Z') {
        if (movie.fileLength < kHeaderLength || movie.fileLength > kLargest)
            return std::nullopt;
        body = lzmaBody(bytes, movie.fileLength - kHeaderLength);
        if (body.isEmpty())
            return std::nullopt;
    } else {
        // qUncompress wants the uncompressed length in front, big-endian.
        if (movie.fileLength < kHeaderLength || movie.fileLength > kLargest)
            return std::nullopt;
        QByteArray framed(4, '\0');
        qToBigEndian<quint32>(movie.fileLength - kHeaderLength, framed.data());
        body = qUncompress(framed + bytes.mid(kHeaderLength));
        if (body.isEmpty())
            return std::nullopt;
    }

    BitReader rect(body, 0);
    const auto width = rect.bits(5);
    if (!width)
        return std::nullopt;
    const auto xMin = rect.signedBits(static_cast<int>(*width));
    const auto xMax = rect.signedBits(static_cast<int>(*width));
    const auto yMin = rect.signedBits(static_cast<int>(*width));
    const auto yMax = rect.signedBits(static_cast<int>(*width));
    qsizetype at = rect.nextByte();
    if (!xMin || !xMax || !yMin || !yMax || at + 4 > body.size())
        return std::nullopt;
    movie.frame = QRect(QPoint(*xMin, *yMin), QPoint(*xMax - 1, *yMax - 1));
    movie.frameRate = le16(body, at) / 256.0;
    movie.frameCount = le16(body, at + 2);
    at += 4;

    while (at + 2 <= body.size()) {
        const quint16 head = le16(body, at);
        at += 2;
        Tag tag;
        tag.code = head >> 6;
        qsizetype length = head & 0x3F;
        if (length == 0x3F) {
            if (at + 4 > body.size())
                break;
            length = le32(body, at);
            at += 4;
        }
        if (length > body.size() - at)
            break;
        tag.body = body.mid(at, length);
        at += length;
        if (tag.code == SetBackgroundColor && !movie.background && tag.body.size() >= 3)
            movie.background = static_cast<quint32>(static_cast<std::uint8_t>(tag.body[0]) << 16
                                                    | static_cast<std::uint8_t>(tag.body[1]) << 8
                                                    | static_cast<std::uint8_t>(tag.body[2]));
        movie.tags.append(tag);
        if (tag.code == End)
            break;
    }
    return movie;
}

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

void BitWriter::signedBits(std::int32_t value, int count)
{
    bits(static_cast<std::uint32_t>(value) & (count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1)), count);
}

void BitWriter::align()
{
    if (m_pendingCount > 0)
        bits(0, 8 - m_pendingCount);
}

QByteArray BitWriter::bytes()
{
    align();
    return m_bytes;
}

int BitWriter::signedWidth(std::int32_t value)
{
    int width = 1;
    while (width < 32 && (value < -(1 << (width - 1)) || value >= (1 << (width - 1))))
        ++width;
    return width;
}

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

Actions &Actions::record(std::uint8_t code, const QByteArray &data)
{
    m_code += static_cast<char>(code);
    if (code >= 0x80) {
        put16(m_code, static_cast<std::uint32_t>(data.size()));
        m_code += data;
    }
    return *this;
}

Actions &Actions::pushString(const QString &text)
{
    return record(0x96, QByteArray(1, '\0') + zeroEnded(text));
}

Actions &Actions::pushInt(std::int32_t value)
{
    QByteArray data(1, '\x07');
    put32(data, static_cast<std::uint32_t>(value));
    return record(0x96, data);
}

Actions &Actions::pushBool(bool value)
{
    QByteArray data(1, '\x05');
    data += value ? '\x01' : '\x00';
    return record(0x96, data);
}

Actions &Actions::pushNull()
{
    return record(0x96, QByteArray(1, '\x02'));
}

Actions &Actions::getUrl(const QString &url, const QString &target)
{
    return record(0x83, zeroEnded(url) + zeroEnded(target));
}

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

Actions &Actions::callMethod(const QString &method, bool keepResult)
{
    pushString(method).op(ActionCallMethod);
    return keepResult ? *this : op(ActionPop);
}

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

QByteArray Actions::bytes(bool close) const
{
    return close ? m_code + '\0' : m_code;
}

MovieWriter::MovieWriter(int version, const QSize &pixels, double frameRate)
    : m_version(version)
    , m_frame(0, 0, pixels.width() * 20, pixels.height() * 20)
    , m_frameRate(frameRate)
{
}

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
    shape.bits(0, 6);         // the end of the shape
    body += shape.bytes();
    tag(DefineShape, body);
}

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

void MovieWriter::showFrame()
{
    tag(ShowFrame, {});
    ++m_frames;
}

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

QByteArray MovieWriter::bytes(bool compress) const
{
    QByteArray body = rectRecord(m_frame);
    put16(body, static_cast<std::uint32_t>(std::lround(m_frameRate * 256)));
    put16(body, static_cast<std::uint32_t>(m_frames));
    body += m_tags;
    body += QByteArray(2, '\0'); // End
    QByteArray out = compress ? QByteArrayLiteral("CWS") : QByteArrayLiteral("FWS");
    out += static_cast<char>(m_version);
    put32(out, static_cast<std::uint32_t>(kHeaderLength + body.size()));
    // qCompress puts a big-endian length in front of the zlib stream; SWF wants the bare stream.
    out += compress ? qCompress(body).mid(4) : body;
    return out;
}

} // namespace korvana::swf
