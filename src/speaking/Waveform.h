#pragma once
// Drawing peak envelopes (audio/Waveform.h) on the bar of the segmented-reading window, and
// computing them on a worker thread.

#include "audio/Waveform.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <thread>
#include <vector>

class QPainter;

namespace korvana::speaking {

using audio::Envelope;
using audio::envelopeOf;
using audio::recordingEnvelope;
using audio::stretchEnvelope;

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
