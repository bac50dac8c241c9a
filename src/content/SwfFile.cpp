#include "content/SwfFile.h"

#include <QtEndian>

#include <lzma.h>

#include <algorithm>

namespace korvana::swf {
namespace {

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

} // namespace korvana::swf
