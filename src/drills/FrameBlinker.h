#pragma once
// A frame that blinks to draw the pupil's eye: the first tick after 100 ms, then one every
// 300 ms; on a tick with an odd counter the frame is hidden, on an even one shown; then the
// counter grows. It stops once the frame is shown and the counter has passed its limit.
// Two blinkers of one window may share one counter.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace korvana::drills {

class FrameBlinker : public QObject
{
    Q_OBJECT
public:
    FrameBlinker(QWidget *frame, int limit, int *counter, QObject *parent = nullptr);

    // Starts blinking (the counter is not reset here).
    void start();
    void stop() { timer.stop(); }
    bool isRunning() const { return timer.isActive(); }
    // Runs on a tick that hides the frame, with the counter before it grows.
    void setOnHide(std::function<void(int counter)> onHide) { m_onHide = std::move(onHide); }

    QTimer timer; // the blink timer (tmrXianShiWan, tmrDanciTiShi)

signals:
    // The blinking ended by itself (the frame is shown).
    void finished();

private:
    void tick();

    QPointer<QWidget> m_frame;                // the frame that blinks
    int m_limit;                              // stop when shown and the counter is above this
    int *m_counter;                           // the blink counter, maybe shared
    std::function<void(int counter)> m_onHide; // extra step on hiding ticks
};

} // namespace korvana::drills
