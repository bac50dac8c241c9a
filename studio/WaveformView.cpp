/*
 * Draws the page's track as a waveform with its numbered stretches, a drag selection, the play
 * position and a time scale. It also turns a mouse drag into a stretch in seconds. setTrack
 * decodes on one worker thread at a time and posts the envelope back to the widget's thread. A
 * serial number drops the results of a track that has since been replaced. xOf and timeAt map
 * between seconds and pixels across the full width.
 */
#include "WaveformView.h"

#include "audio/Decoder.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvana::studio {

WaveformView::WaveformView(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(110);
    setMaximumHeight(260);
    setObjectName(QStringLiteral("waveform"));
}

WaveformView::~WaveformView()
{
    joinWorker();
}

void WaveformView::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void WaveformView::setTrack(const QByteArray &audioFile)
{
    // Joining first keeps at most one worker alive. Assigning to a still-joinable std::thread
    // would end the program.
    joinWorker();
    m_seconds = 0;
    m_envelope = {};
    // Each call bumps the serial. A result an earlier worker posted but that is not yet delivered
    // then fails the check below and is dropped.
    const std::uint64_t serial = ++m_serial;
    update();
    if (audioFile.isEmpty())
        return;
    m_worker = std::thread([this, audioFile, serial] {
        double seconds = 0;
        if (const auto decoder = audio::openDecoder(reinterpret_cast<const std::uint8_t *>(audioFile.constData()),
                                                    static_cast<std::size_t>(audioFile.size()));
            decoder && decoder->sampleRate() > 0)
            seconds = static_cast<double>(decoder->lengthFrames()) / decoder->sampleRate();
        // A track that cannot be opened, or has no length, leaves seconds at 0, and the view shows
        // its no-recording text.
        audio::Envelope e = seconds > 0 ? audio::stretchEnvelope(audioFile, 0, seconds, kColumns) : audio::Envelope{};
        // Delivered on the window's thread; the destructor and the next track join first.
        QMetaObject::invokeMethod(
            this,
            [this, e = std::move(e), seconds, serial] {
                if (serial == m_serial) {
                    m_seconds = seconds;
                    m_envelope = e;
                    update();
                }
            },
            Qt::QueuedConnection);
    });
}

void WaveformView::setStretches(const QList<QPair<double, double>> &stretches, int selected)
{
    m_stretches = stretches;
    m_selected = selected;
    update();
}

void WaveformView::setPosition(double seconds)
{
    m_position = seconds;
    update();
}

int WaveformView::xOf(double seconds) const
{
    // For example, on a 30 s track in a 600 px view, 12 s maps to x = 240. A track of no length
    // maps everything to 0.
    return m_seconds > 0 ? static_cast<int>(std::lround(seconds / m_seconds * width())) : 0;
}

double WaveformView::timeAt(int x) const
{
    // x is clamped to 0..width, so points past either edge give 0 or the track's end. On a 30 s
    // track in a 600 px view, x = 150 gives 7.5 s.
    return width() > 0 ? std::clamp(static_cast<double>(x) / width(), 0.0, 1.0) * m_seconds : 0.0;
}

void WaveformView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xf4, 0xf6, 0xf8));
    if (!(m_seconds > 0)) {
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("这一页还没有录音"));
        return;
    }
    // The stretches under the waveform, the selected one stronger, each with its number.
    for (int i = 0; i < m_stretches.size(); ++i) {
        const auto [start, end] = m_stretches.at(i);
        if (!(end > start))
            continue;
        // The right edge is one pixel short of end's column, so the band does not cover the next
        // stretch's left line.
        const QRect band(QPoint(xOf(start), 0), QPoint(xOf(end) - 1, height() - 1));
        const bool chosen = i == m_selected;
        // Unselected bands alternate alpha 45 and 28 by index, so neighbouring stretches stay
        // apart.
        p.fillRect(band, chosen ? QColor(0xd0, 0x30, 0x30, 60) : QColor(0x20, 0x60, 0xd0, i % 2 ? 28 : 45));
        p.setPen(chosen ? QColor(0xd0, 0x30, 0x30) : QColor(0x20, 0x60, 0xd0));
        p.drawLine(band.topLeft(), band.bottomLeft());
        p.drawText(band.adjusted(3, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(i + 1));
    }
    // The envelope: each pixel column the extremes of the columns it covers.
    if (!m_envelope.empty()) {
        p.setPen(QColor(0x30, 0x50, 0x70));
        const double mid = height() / 2.0, scale = height() / 2.0 - 2;
        const int n = m_envelope.size();
        for (int x = 0; x < width(); ++x) {
            // With n = 1200 and a width of 600, pixel 10 covers columns 20 and 21. When n is below
            // the width, `to` is forced one past `from`, so each pixel still draws one column.
            const int from = static_cast<int>(static_cast<double>(x) * n / width());
            const int to = std::max(from + 1, static_cast<int>(static_cast<double>(x + 1) * n / width()));
            // Both extremes start at 0, so every line reaches the midline even when a column lies
            // wholly on one side.
            float lo = 0, hi = 0;
            for (int c = from; c < to && c < n; ++c) {
                lo = std::min(lo, m_envelope.low[static_cast<std::size_t>(c)]);
                hi = std::max(hi, m_envelope.high[static_cast<std::size_t>(c)]);
            }
            // Larger values go upward, hence mid minus value times scale; scale leaves a 2 px
            // margin at the top and bottom.
            p.drawLine(QPointF(x + 0.5, mid - static_cast<double>(hi) * scale), QPointF(x + 0.5, mid - static_cast<double>(lo) * scale));
        }
    }
    if (m_dragFrom >= 0) {
        const QRect sel(QPoint(std::min(m_dragFrom, m_dragTo), 0), QPoint(std::max(m_dragFrom, m_dragTo), height() - 1));
        p.fillRect(sel, QColor(0x20, 0xa0, 0x40, 70));
    }
    if (m_position >= 0) {
        p.setPen(QPen(QColor(0xe0, 0x80, 0x00), 2));
        p.drawLine(xOf(m_position), 0, xOf(m_position), height());
    }
    // A time scale: a tick every second, a number every five.
    p.setPen(QColor(0x90, 0x90, 0x90));
    // Ticks fall on whole seconds up to the track's truncated length. Second 0 gets a long tick
    // but no number.
    for (int s = 0; s <= static_cast<int>(m_seconds); ++s) {
        const int x = xOf(s);
        p.drawLine(x, height() - (s % 5 == 0 ? 8 : 4), x, height());
        if (s % 5 == 0 && s > 0)
            p.drawText(x + 2, height() - 2, QStringLiteral("%1s").arg(s));
    }
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_seconds > 0) {
        // A non-negative m_dragFrom marks a drag in progress for the move and release handlers.
        m_dragFrom = m_dragTo = static_cast<int>(event->position().x());
        update();
    }
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragFrom >= 0) {
        // Clamped to 0..width, so timeAt stays within the track.
        m_dragTo = std::clamp(static_cast<int>(event->position().x()), 0, width());
        update();
    }
}

void WaveformView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragFrom < 0)
        return;
    m_dragTo = std::clamp(static_cast<int>(event->position().x()), 0, width());
    const int from = std::min(m_dragFrom, m_dragTo), to = std::max(m_dragFrom, m_dragTo);
    // Cleared before emitting, so the overlay is gone whatever the receiving slot does.
    m_dragFrom = m_dragTo = -1;
    update();
    // Drags under 3 px count as clicks and emit nothing.
    if (to - from >= 3)
        emit stretchSelected(timeAt(from), timeAt(to));
}

} // namespace korvana::studio
