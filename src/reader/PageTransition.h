#pragma once
// The page-turn transition on the stage (picDisp) laid over the page: the frames of
// TransitionGeometry drawn from the snapshots of the old and the new page, one frame per
// display tick, while the pupil's input stays live. A page change does not wait for it: the
// new page is in place underneath at once and the stage covers it until the last frame,
// which is always the whole new page; then the stage hides.
//
// The positions are chosen by time at a speed fixed for the page's size: a turn crosses the
// page width in kTurnMs, a jump travels the page height (down to H / 2 and back) in kJumpMs,
// whatever the window's size. Each tick shows the latest frame of the step-by-step sequence
// that the program's monotonic clock has reached, and never less than one tick's worth at
// that speed, so a transition ends in its time's worth of ticks even when the clock stands
// still (a test's clock).
//
// Only one transition runs at a time (ZhuanChangZhong); a page change meanwhile cuts the
// running one short and shows without animation. Moving or resizing the stage while it runs
// (a layout pass) or hiding it (the window closes or hands its place over) also ends the
// transition at once; a move or resize made while the stage was hidden does not.

#include "reader/TransitionGeometry.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

class QLabel;
class QPainter;

namespace korvana::reader {

class ReaderMode;

class PageTransition : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTurnMs = 300; // a page turn, previous or next
    static constexpr int kJumpMs = 800; // a jump to another page
    static constexpr int kJumpStep = 2; // the jump's step in pixels

    // The stage is picDisp; the mode shows Transition while one runs.
    PageTransition(QLabel *stage, ReaderMode *mode, QObject *parent = nullptr);

    // ZhuanChangKongXian: no transition runs.
    bool idle() const { return !m_running; }
    // What runs now or ran last, and its step in pixels.
    const TransitionKind &kind() const { return m_kind; }
    int step() const { return m_step; }

    // HengXiangZhuanChang and ZongXiangZhuanChang: starts a transition on the stage from the
    // old to the new page (both scaled to the stage's size when they differ) with a step in
    // pixels per frame; `ended` runs when it ends, however it ends. Returns false and starts
    // nothing when one runs already or the stage has no size.
    bool start(const TransitionKind &kind, const QPixmap &oldPage, const QPixmap &newPage, int step,
               std::function<void()> ended = {});
    // Ends the running transition at once: the whole new page, the stage hidden, the guard clear.
    void cut();

    // Draws the copies of one frame onto a painter's device.
    static void draw(QPainter &painter, const Frame &frame, const QPixmap &oldPage, const QPixmap &newPage);

signals:
    // The transition drew its last frame and the stage is hidden.
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();
    void finish();

    QPointer<QLabel> m_stage;        // picDisp, over the page picture
    const QObject *m_stageObject;    // the stage as a plain identity, safe to compare while it is destroyed
    ReaderMode *m_mode;              // set to Transition while one runs
    QTimer m_frameTimer;             // one tick per display frame, precise
    qint64 m_startedMs = 0;          // when the transition started, program's monotonic clock
    int m_framesPerTick = 1;         // the least a tick moves on
    bool m_running = false;          // ZhuanChangZhong: a transition runs
    TransitionKind m_kind;           // what runs
    QPixmap m_oldPage;               // picShangYiZhang at the stage's size
    QPixmap m_newPage;               // PicXiaYiZhang at the stage's size
    QPixmap m_canvas;                // the stage's picture; keeps what earlier frames drew
    int m_step = 1;                  // pixels per frame of the step-by-step sequence
    int m_frames = 0;                // frames of that sequence before the whole new page
    int m_durationMs = kTurnMs;      // how long the whole sequence takes
    int m_shown = 0;                 // the frame on the stage now
    QRect m_stageGeometry;           // where the stage lay when the transition started
    std::function<void()> m_ended;   // runs when the transition ends
};

} // namespace korvana::reader
