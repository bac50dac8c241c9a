#pragma once
// Peak envelopes of audio for drawing a waveform: the stretch of unit audio on the bar of the
// segmented-reading window, and the pupil's recording under it on the same time scale.

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <thread>
#include <vector>

class QPainter;

namespace korvana::speaking {

// The lowest and highest sample (-1..1, over all channels) of each column.
struct Envelope
{
    std::vector<float> low;
    std::vector<float> high;
    int size() const { return static_cast<int>(low.size()); }
    bool empty() const { return low.empty(); }
};

// Columns of `framesPerColumn` frames over interleaved 16-bit samples, at most `maxColumns`
// (fewer when the samples run out; a last partial column counts).
Envelope envelopeOf(const std::int16_t *samples, std::int64_t frames, int channels, double framesPerColumn,
                    int maxColumns);

// The envelope of seconds start..end of an audio file held in memory, in `columns` columns;
// empty when the file does not decode or the stretch is empty.
Envelope stretchEnvelope(const QByteArray &audioFile, double start, double end, int columns);

// The envelope of a recording (a 16-bit PCM WAV image) drawn on a bar of `columns` columns
// that stands for `stretchSeconds`: as many columns as the recording covers, at most all.
Envelope recordingEnvelope(const QByteArray &wavImage, double stretchSeconds, int columns);

// Draws one vertical line a column, from its lowest to its highest sample, centred in `area`.
void drawEnvelope(QPainter &painter, const Envelope &envelope, const QRect &area, const QColor &color);

// Computes stretch envelopes on a worker thread, one at a time; a request made while one runs
// replaces any request still waiting, and only the result of the latest request is reported.
class WaveformBuilder : public QObject
{
    Q_OBJECT
public:
    explicit WaveformBuilder(QObject *parent = nullptr);
    ~WaveformBuilder() override;

    void request(const QByteArray &audioFile, double start, double end, int columns);
    bool busy() const { return m_worker.joinable(); }

signals:
    void ready(const korvana::speaking::Envelope &envelope);

private:
    struct Job
    {
        QByteArray audio;
        double start = 0, end = 0;
        int columns = 0;
        std::uint64_t serial = 0;
    };
    void start(Job job);
    void finished(const Envelope &envelope, std::uint64_t serial);

    std::thread m_worker;        // the running computation, joined before the next
    Job m_waiting;               // the request that comes next (columns 0: none)
    std::uint64_t m_latest = 0;  // serial number of the latest request
};

} // namespace korvana::speaking
Q_DECLARE_METATYPE(korvana::speaking::Envelope)
