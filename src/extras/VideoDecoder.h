#pragma once
// One track of a video held in memory, read through FFmpeg: either the picture track
// (frames numbered from 0 in presentation order, converted to a given size) or the sound
// track (16-bit interleaved samples at the track's rate, mono or stereo). The bytes never
// leave memory: FFmpeg reads them through a custom I/O context.
//
// Opening counts the picture track's frames exactly by reading every packet once (cheap:
// nothing is decoded), which also gives the presentation time of each frame, so a frame
// number and a time convert both ways and a seek can land on the very frame asked.
//
// Courseware is untrusted: FFmpeg is given only the container the header names (FLV,
// MP4/MOV, SWF), every nested open (a playlist's segments, a movie's outside references)
// is refused, and each open, read or seek ends at a deadline.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace korvana::extras {

// The FFmpeg demuxer for the container `bytes` begin with: "flv", "mov" (MP4, MOV) or "swf"
// (a Flash movie, whose video stream FFmpeg reads); null for anything else, which FFmpeg is
// never given. Only the header is looked at.
const char *videoContainerOf(const QByteArray &bytes);

class VideoDecoder
{
public:
    enum class Track { Picture, Sound };

    // The decoder shares `bytes` (implicitly shared, never copied).
    VideoDecoder(const QByteArray &bytes, Track track);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder &) = delete;
    VideoDecoder &operator=(const VideoDecoder &) = delete;

    // The track was found and can be decoded.
    bool isOpen() const;

    // Picture track.
    int frameCount() const { return static_cast<int>(m_framePts.size()); }
    QSize frameSize() const;
    // Seconds from the first frame to frame n (n clamped to the frames).
    double frameSeconds(int n) const;
    // Decodes the next frame; false at the end of the track or on a broken stream.
    bool nextFrame();
    // Decodes up to frame n (the key frame before it first, then forward); false when it
    // cannot be reached.
    bool seekToFrame(int n);
    // The number of the frame decoded last, -1 before any.
    int currentFrame() const { return m_current; }
    // The frame decoded last scaled to fit `box` (aspect kept), as RGB32; null before any.
    QImage currentImage(QSize box);

    // Sound track.
    int sampleRate() const;
    int channels() const; // 1 or 2
    // Decodes the next block of samples (appended to `out`); false at the end.
    bool nextSamples(std::vector<std::int16_t> &out);
    // Moves to `seconds` from the first video frame; the first block after it starts
    // exactly there (earlier samples are dropped).
    bool seekSeconds(double seconds);

private:
    struct Av;
    bool open(Track track);
    bool countFrames();
    bool decodePicture();
    int frameAt(std::int64_t pts) const;

    QByteArray m_bytes;                 // the whole file, shared with the caller
    std::unique_ptr<Av> m_av;           // FFmpeg's contexts for the track
    std::vector<std::int64_t> m_framePts; // presentation time of each frame, in stream units
    std::int64_t m_startPts = 0;        // the first frame's time, the origin of all seconds
    int m_current = -1;                 // the number of the frame decoded last
    std::int64_t m_dropUntil = -1;      // sound: samples before this output sample are dropped
    std::int64_t m_samplePos = -1;      // sound: the output sample the next block starts at
};

} // namespace korvana::extras
