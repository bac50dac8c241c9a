/*
 * Blinks a frame from one timer whose slot shows or hides it by the parity of a counter kept
 * outside, read and advanced through a pointer.
 */
#include "drills/FrameBlinker.h"

namespace korvana::drills {

FrameBlinker::FrameBlinker(QWidget *frame, int limit, int *counter, QObject *parent)
    : QObject(parent), m_frame(frame), m_limit(limit), m_counter(counter)
{
    connect(&timer, &QTimer::timeout, this, &FrameBlinker::tick);
}

void FrameBlinker::start()
{
    timer.start(100);
}

void FrameBlinker::tick()
{
    timer.setInterval(300);
    if (!m_frame) {
        timer.stop();
        return;
    }
    const int n = (*m_counter)++;
    if (n % 2 != 0) {
        m_frame->hide();
        if (m_onHide)
            m_onHide(n);
    } else {
        m_frame->show();
    }
    // Checked again because m_onHide runs first. With limit 5 and a counter from 0, it stops after
    // the showing tick at n 6.
    if (m_frame && !m_frame->isHidden() && *m_counter > m_limit) {
        timer.stop();
        emit finished();
    }
}

} // namespace korvana::drills
