#pragma once
// The page's track as a waveform with each item's stretch marked and numbered. Dragging
// across it selects a stretch (reported on release); the playing position is a line.

#include "audio/Waveform.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QWidget>

#include <cstdint>
#include <thread>

namespace korvana::studio {

class WaveformView : public QWidget
{
    Q_OBJECT
public:
    explicit WaveformView(QWidget *parent = nullptr);
    ~WaveformView() override;

    // The track (the bytes of an audio file); its length and envelope are computed on a
    // worker thread.
    void setTrack(const QByteArray &audioFile);
    void setStretches(const QList<QPair<double, double>> &stretches, int selected);
    void setPosition(double seconds); // below 0: nothing playing
    double seconds() const { return m_seconds; }
    // The x of a time and the time at an x, in this widget's pixels.
    int xOf(double seconds) const;
    double timeAt(int x) const;

signals:
    void stretchSelected(double start, double end);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    static constexpr int kColumns = 4000; // the envelope's resolution over the whole track

    void joinWorker();

    std::thread m_worker;                       // computes the envelope
    std::uint64_t m_serial = 0;                 // the latest track's number; older results are dropped
    audio::Envelope m_envelope;                 // the whole track in kColumns columns
    double m_seconds = 0;                       // the track's length
    QList<QPair<double, double>> m_stretches;   // each item's stretch, in reading order
    int m_selected = -1;                        // the selected item
    double m_position = -1;                     // the playing position, seconds
    int m_dragFrom = -1;                        // where a selection drag began (x); -1: none
    int m_dragTo = -1;                          // where it is now
};

} // namespace korvana::studio
