#include "extras/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace korvana::extras {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIoBufferSize = 32 * 1024;
// Opening (probing and counting the frames of a video in memory) takes milliseconds; a file
// that keeps FFmpeg busy longer is given up.
constexpr auto kOpenLimit = std::chrono::seconds(3);
// One step of decoding (a frame, a block of samples, a seek).
constexpr auto kStepLimit = std::chrono::seconds(2);
// The demuxers of the containers a courseware video comes in, and nothing else: FFmpeg
// never guesses another format (a playlist, a stream description) from the bytes.
constexpr const char *kContainers = "flv,mov,swf";

// Where FFmpeg's reads stand in the caller's bytes, and until when it may go on.
struct MemoryReader
{
    const char *data = nullptr;
    std::int64_t size = 0;
    std::int64_t position = 0;
    Clock::time_point deadline = Clock::time_point::max();
    bool expired = false; // a read or a check came after the deadline

    bool overdue()
    {
        if (!expired && Clock::now() > deadline)
            expired = true;
        return expired;
    }
};

// FFmpeg's interrupt callback: a non-zero answer ends the open or read that asks.
int interrupted(void *opaque)
{
    return static_cast<MemoryReader *>(opaque)->overdue() ? 1 : 0;
}

// Every open of another resource (a playlist's segments, a reference to an outside file
// in a movie) is refused: a courseware video is one file in memory.
int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

int readBytes(void *opaque, std::uint8_t *buffer, int size)
{
    auto *r = static_cast<MemoryReader *>(opaque);
    if (r->overdue())
        return AVERROR_EXIT;
    const std::int64_t left = r->size - r->position;
    if (left <= 0)
        return AVERROR_EOF;
    const auto n = static_cast<int>(std::min<std::int64_t>(left, size));
    std::memcpy(buffer, r->data + r->position, static_cast<std::size_t>(n));
    r->position += n;
    return n;
}

std::int64_t seekBytes(void *opaque, std::int64_t offset, int whence)
{
    auto *r = static_cast<MemoryReader *>(opaque);
    if (whence & AVSEEK_SIZE)
        return r->size;
    std::int64_t to = -1;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = r->position + offset; break;
    case SEEK_END: to = r->size + offset; break;
    default: return -1;
    }
    if (to < 0 || to > r->size)
        return -1;
    r->position = to;
    return to;
}

} // namespace

struct VideoDecoder::Av
{
    MemoryReader reader;
    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    SwsContext *scaler = nullptr;
    SwrContext *resampler = nullptr;
    int stream = -1;
    int outChannels = 0;
    bool drained = false; // the demuxer's end was reached and the decoder flushed

    ~Av()
    {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    AVStream *track() const { return format->streams[stream]; }
    // Gives the next step of work `limit` from now.
    void allow(Clock::duration limit)
    {
        reader.deadline = Clock::now() + limit;
        reader.expired = false;
    }
    double timeBase() const { return av_q2d(track()->time_base); }

    // The next decoded frame of the track; false at its end or on a broken stream.
    bool receive()
    {
        for (;;) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0)
                return true;
            if (got != AVERROR(EAGAIN) || drained)
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                drained = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    void restartDecoding()
    {
        avcodec_flush_buffers(codec);
        drained = false;
    }
};

VideoDecoder::VideoDecoder(const QByteArray &bytes, Track track)
    : m_bytes(bytes)
{
    if (!open(track)) {
        m_av.reset();
        m_framePts.clear();
    }
}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::isOpen() const
{
    return m_av != nullptr;
}

bool VideoDecoder::open(Track track)
{
    if (m_bytes.isEmpty())
        return false;
    m_av = std::make_unique<Av>();
    Av &av = *m_av;
    const char *container = videoContainerOf(m_bytes);
    const AVInputFormat *format = container ? av_find_input_format(container) : nullptr;
    if (!format)
        return false;
    av.reader.data = m_bytes.constData();
    av.reader.size = m_bytes.size();
    av.allow(kOpenLimit);
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    if (!buffer)
        return false;
    av.io = avio_alloc_context(buffer, kIoBufferSize, 0, &av.reader, readBytes, nullptr, seekBytes);
    if (!av.io) {
        av_free(buffer);
        return false;
    }
    av.format = avformat_alloc_context();
    if (!av.format)
        return false;
    av.format->pb = av.io;
    av.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    av.format->interrupt_callback = {interrupted, &av.reader};
    av.format->io_open = refuseNestedOpen;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    av_dict_set(&options, "protocol_whitelist", "", 0);
    // On failure the context is freed and the pointer cleared.
    const int opened = avformat_open_input(&av.format, nullptr, format, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    if (avformat_find_stream_info(av.format, nullptr) < 0 || av.reader.overdue())
        return false;
    const AVCodec *codec = nullptr;
    const AVMediaType type = track == Track::Picture ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    av.stream = av_find_best_stream(av.format, type, -1, -1, &codec, 0);
    if (av.stream < 0 || !codec)
        return false;
    av.codec = avcodec_alloc_context3(codec);
    if (!av.codec || avcodec_parameters_to_context(av.codec, av.track()->codecpar) < 0)
        return false;
    // One thread: the window decodes one frame at a time, and a small video does not
    // gain from more.
    av.codec->thread_count = 1;
    if (avcodec_open2(av.codec, codec, nullptr) < 0)
        return false;
    av.packet = av_packet_alloc();
    av.frame = av_frame_alloc();
    if (!av.packet || !av.frame)
        return false;
    for (unsigned i = 0; i < av.format->nb_streams; ++i)
        if (static_cast<int>(i) != av.stream)
            av.format->streams[i]->discard = AVDISCARD_ALL;

    if (track == Track::Picture)
        return countFrames();

    if (av.codec->sample_rate <= 0 || av.codec->ch_layout.nb_channels <= 0)
        return false;
    av.outChannels = std::min(2, av.codec->ch_layout.nb_channels);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, av.outChannels);
    const int made = swr_alloc_set_opts2(&av.resampler, &outLayout, AV_SAMPLE_FMT_S16, av.codec->sample_rate,
                                         &av.codec->ch_layout, av.codec->sample_fmt, av.codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    return made == 0 && swr_init(av.resampler) >= 0 && !av.reader.overdue();
}

bool VideoDecoder::countFrames()
{
    // Every packet of the picture track once, without decoding: the exact number of
    // frames and their times (the demuxer also learns where the key frames are).
    Av &av = *m_av;
    while (av_read_frame(av.format, av.packet) >= 0) {
        if (av.packet->stream_index == av.stream) {
            const std::int64_t pts = av.packet->pts != AV_NOPTS_VALUE ? av.packet->pts : av.packet->dts;
            if (pts != AV_NOPTS_VALUE)
                m_framePts.push_back(pts);
        }
        av_packet_unref(av.packet);
    }
    // A count cut short by the deadline is no count.
    if (av.reader.overdue())
        return false;
    std::sort(m_framePts.begin(), m_framePts.end());
    m_framePts.erase(std::unique(m_framePts.begin(), m_framePts.end()), m_framePts.end());
    if (m_framePts.empty())
        return false;
    m_startPts = m_framePts.front();
    if (av_seek_frame(av.format, av.stream, m_startPts, AVSEEK_FLAG_BACKWARD) < 0
        && avformat_seek_file(av.format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) < 0)
        return false;
    av.restartDecoding();
    return true;
}

QSize VideoDecoder::frameSize() const
{
    if (!m_av)
        return {};
    return {m_av->codec->width, m_av->codec->height};
}

double VideoDecoder::frameSeconds(int n) const
{
    if (m_framePts.empty() || !m_av)
        return 0;
    n = std::clamp(n, 0, frameCount() - 1);
    return static_cast<double>(m_framePts[static_cast<std::size_t>(n)]) * m_av->timeBase();
}

int VideoDecoder::frameAt(std::int64_t pts) const
{
    const auto it = std::lower_bound(m_framePts.begin(), m_framePts.end(), pts);
    if (it == m_framePts.end())
        return frameCount() - 1;
    const auto index = static_cast<int>(it - m_framePts.begin());
    if (*it != pts && index > 0 && pts - m_framePts[static_cast<std::size_t>(index - 1)] < *it - pts)
        return index - 1;
    return index;
}

bool VideoDecoder::decodePicture()
{
    if (!m_av || m_framePts.empty())
        return false;
    m_av->allow(kStepLimit);
    if (!m_av->receive())
        return false;
    const AVFrame *f = m_av->frame;
    const std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    m_current = pts != AV_NOPTS_VALUE ? frameAt(pts) : std::min(m_current + 1, frameCount() - 1);
    return true;
}

bool VideoDecoder::nextFrame()
{
    return decodePicture();
}

bool VideoDecoder::seekToFrame(int n)
{
    if (!m_av || m_framePts.empty())
        return false;
    n = std::clamp(n, 0, frameCount() - 1);
    Av &av = *m_av;
    av.allow(kStepLimit);
    // The key frame at or before the frame, then forward; when the demuxer lands after
    // it, start from the beginning of the file instead.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool fromStart = attempt == 1;
        const int sought = fromStart ? av_seek_frame(av.format, -1, 0, AVSEEK_FLAG_BYTE)
                                     : av_seek_frame(av.format, av.stream, m_framePts[static_cast<std::size_t>(n)],
                                                     AVSEEK_FLAG_BACKWARD);
        if (sought < 0)
            continue;
        av.restartDecoding();
        m_current = -1;
        bool first = true;
        while (decodePicture()) {
            if (first && m_current > n)
                break;
            first = false;
            if (m_current >= n)
                return true;
        }
    }
    return false;
}

QImage VideoDecoder::currentImage(QSize box)
{
    if (!m_av || m_current < 0 || box.isEmpty())
        return {};
    const AVFrame *f = m_av->frame;
    if (f->width <= 0 || f->height <= 0)
        return {};
    const QSize size = QSize(f->width, f->height).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    m_av->scaler = sws_getCachedContext(m_av->scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                        size.width(), size.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr);
    if (!m_av->scaler)
        return {};
    QImage image(size, QImage::Format_RGB32);
    std::uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_av->scaler, f->data, f->linesize, 0, f->height, planes, strides);
    return image;
}

int VideoDecoder::sampleRate() const
{
    return m_av && m_av->resampler ? m_av->codec->sample_rate : 0;
}

int VideoDecoder::channels() const
{
    return m_av ? m_av->outChannels : 0;
}

bool VideoDecoder::nextSamples(std::vector<std::int16_t> &out)
{
    if (!m_av || !m_av->resampler)
        return false;
    Av &av = *m_av;
    av.allow(kStepLimit);
    const int rate = av.codec->sample_rate;
    std::vector<std::int16_t> block;
    while (av.receive()) {
        const AVFrame *f = av.frame;
        std::int64_t at = m_samplePos;
        if (f->pts != AV_NOPTS_VALUE)
            at = std::llround(static_cast<double>(f->pts) * av.timeBase() * rate);
        const int room = swr_get_out_samples(av.resampler, f->nb_samples);
        if (room <= 0)
            continue;
        block.resize(static_cast<std::size_t>(room * av.outChannels));
        std::uint8_t *planes[1] = {reinterpret_cast<std::uint8_t *>(block.data())};
        const int got = swr_convert(av.resampler, planes, room, const_cast<const std::uint8_t **>(f->extended_data),
                                    f->nb_samples);
        if (got <= 0)
            continue;
        if (at < 0)
            at = 0;
        m_samplePos = at + got;
        std::int64_t skip = 0;
        if (m_dropUntil >= 0) {
            if (at + got <= m_dropUntil)
                continue;
            skip = std::max<std::int64_t>(0, m_dropUntil - at);
            m_dropUntil = -1;
        }
        out.insert(out.end(), block.begin() + skip * av.outChannels, block.begin() + static_cast<std::ptrdiff_t>(got) * av.outChannels);
        return true;
    }
    return false;
}

bool VideoDecoder::seekSeconds(double seconds)
{
    if (!m_av || !m_av->resampler)
        return false;
    Av &av = *m_av;
    av.allow(kStepLimit);
    seconds = std::max(0.0, seconds);
    const auto ts = static_cast<std::int64_t>(seconds / av.timeBase());
    if (av_seek_frame(av.format, av.stream, ts, AVSEEK_FLAG_BACKWARD) < 0
        && av_seek_frame(av.format, -1, 0, AVSEEK_FLAG_BYTE) < 0)
        return false;
    av.restartDecoding();
    swr_init(av.resampler);
    m_dropUntil = std::llround(seconds * av.codec->sample_rate);
    m_samplePos = -1;
    return true;
}

} // namespace korvana::extras

namespace korvana::extras {

const char *videoContainerOf(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(12);
    // FLV: signature, version 1, the header and at least the first tag's back pointer.
    if (head.startsWith("FLV\x01") && bytes.size() > 13)
        return "flv";
    // ISO media (MP4, MOV): a box of a known top-level type first.
    static const char *const boxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
    if (head.size() >= 8)
        for (const char *box : boxes)
            if (head.mid(4, 4) == box)
                return "mov";
    if (head.startsWith("FWS") || head.startsWith("CWS"))
        return "swf";
    return nullptr;
}

} // namespace korvana::extras
