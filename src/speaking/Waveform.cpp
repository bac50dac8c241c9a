/*
 * Draws envelope columns as vertical lines, and computes stretch envelopes away from the
 * user-interface thread. request numbers each job; while a worker runs, the new job waits in one
 * slot and replaces any job already there. finished runs on the user-interface thread through a
 * queued call, joins the worker, reports the envelope only if its number is the latest, and then
 * starts the waiting job.
 */
#include "speaking/Waveform.h"

#include <QMetaObject>
#include <QPainter>

namespace korvana::speaking {

void drawEnvelope(QPainter &painter, const Envelope &envelope, const QRect &area, const QColor &color)
{
    painter.setPen(color);
    const double mid = area.top() + area.height() / 2.0;
    // The scale leaves a one-pixel margin: for a height of 100, mid is 50 and the scale is 49, so
    // a peak of 1 lands at 1.
    const double scale = area.height() / 2.0 - 1;
    for (int x = 0; x < envelope.size() && x < area.width(); ++x) {
        const auto i = static_cast<std::size_t>(x);
        painter.drawLine(QPointF(area.left() + x + 0.5, mid - static_cast<double>(envelope.high[i]) * scale),
                         QPointF(area.left() + x + 0.5, mid - static_cast<double>(envelope.low[i]) * scale));
    }
}

WaveformBuilder::WaveformBuilder(QObject *parent)
    : QObject(parent)
{
}

WaveformBuilder::~WaveformBuilder()
{
    if (m_worker.joinable())
        m_worker.join();
}

void WaveformBuilder::request(const QByteArray &audioFile, double start, double end, int columns)
{
    Job job{audioFile, start, end, columns, ++m_latest};
    if (m_worker.joinable())
        m_waiting = std::move(job);
    else
        this->start(std::move(job));
}

void WaveformBuilder::start(Job job)
{
    m_worker = std::thread([this, job = std::move(job)] {
        const Envelope e = stretchEnvelope(job.audio, job.start, job.end, job.columns);
        // Delivered on the user-interface thread; the destructor joins before this object goes.
        QMetaObject::invokeMethod(this, [this, e, serial = job.serial] { finished(e, serial); },
                                  Qt::QueuedConnection);
    });
}

void WaveformBuilder::finished(const Envelope &envelope, std::uint64_t serial)
{
    // The worker has already posted this call, so the join only waits for its thread to finish.
    m_worker.join();
    if (serial == m_latest)
        emit ready(envelope);
    // A waiting job always has a larger serial than the job that just finished; the emptied slot
    // has serial 0 and fails this test.
    if (m_waiting.serial > serial) {
        Job next = std::move(m_waiting);
        m_waiting = Job{};
        start(std::move(next));
    }
}

} // namespace korvana::speaking
