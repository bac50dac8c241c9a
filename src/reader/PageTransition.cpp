#include "reader/PageTransition.h"

#include "content/ProgramEnv.h"
#include "reader/ReaderMode.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace korvana::reader {
namespace {

// One display frame in milliseconds, from the primary screen's refresh rate.
int frameInterval()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 60.0;
    return std::clamp(static_cast<int>(std::lround(1000.0 / (rate > 1 ? rate : 60.0))), 4, 40);
}

// The picture at `size` device pixels, drawn at `ratio` device pixels per logical pixel.
QPixmap atSize(const QPixmap &picture, QSize size, qreal ratio)
{
    QPixmap sized = picture.size() == size || picture.isNull()
                        ? picture
                        : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sized.setDevicePixelRatio(ratio);
    return sized;
}

} // namespace

PageTransition::PageTransition(QLabel *stage, ReaderMode *mode, QObject *parent)
    : QObject(parent), m_stage(stage), m_stageObject(stage), m_mode(mode)
{
    setObjectName(QStringLiteral("PageTransition"));
    m_frameTimer.setObjectName(QStringLiteral("transitionFrameTimer"));
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &PageTransition::tick);
    // The pupil can point and click during a transition: the mouse reaches the new page's
    // regions and corners underneath the stage.
    m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_stage->installEventFilter(this);
}

bool PageTransition::start(const TransitionKind &kind, const QPixmap &oldPage, const QPixmap &newPage, int step,
                           std::function<void()> ended)
{
    if (m_running || !m_stage)
        return false;
    // The frames are made in device pixels, so a scaled display shows them as crisp as the
    // pages themselves.
    const qreal ratio = m_stage->devicePixelRatioF();
    const QSize size = (QSizeF(m_stage->size()) * ratio).toSize();
    if (size.isEmpty() || newPage.isNull())
        return false;
    m_kind = kind;
    m_step = std::max(1, step);
    m_newPage = atSize(newPage, size, ratio);
    m_oldPage = oldPage.isNull() ? m_newPage : atSize(oldPage, size, ratio);
    m_frames = TransitionGeometry::frameCount(kind, size, m_step);
    m_durationMs = kind.vertical ? kJumpMs : kTurnMs;
    m_ended = std::move(ended);
    // Frame 0 of every kind is the old page as it stands. The canvas is painted in device
    // pixels, as the frame geometry counts them.
    m_canvas = m_oldPage.copy();
    m_canvas.setDevicePixelRatio(1);
    m_shown = 0;
    m_stageGeometry = m_stage->geometry();
    m_running = true;
    m_mode->set(ReaderMode::Mode::Transition);
    m_stage->setPixmap(QPixmap());
    m_stage->raise();
    m_stage->show();
    m_stage->update();
    m_startedMs = korvana::clock().monotonicMs();
    const int interval = frameInterval();
    // The frames a tick moves on at the nominal tick rate, rounded down: never ahead of the
    // clock while it runs; at least one.
    m_framesPerTick = std::max(1, m_frames * interval / m_durationMs);
    m_frameTimer.start(interval);
    return true;
}

void PageTransition::tick()
{
    if (!m_running)
        return;
    const qint64 elapsed = korvana::clock().monotonicMs() - m_startedMs;
    const qint64 byTime = elapsed * m_frames / std::max(1, m_durationMs);
    const int next = static_cast<int>(std::max<qint64>(byTime, m_shown + m_framesPerTick));
    if (next >= m_frames || !m_stage) {
        finish();
        return;
    }
    QPainter painter(&m_canvas);
    draw(painter, TransitionGeometry::frame(m_kind, m_canvas.size(), m_step, next), m_oldPage, m_newPage);
    painter.end();
    m_shown = next;
    m_stage->update();
}

void PageTransition::draw(QPainter &painter, const Frame &frame, const QPixmap &oldPage, const QPixmap &newPage)
{
    // Stretched copies are not smoothed: a smoothed stretch of a full-screen page takes
    // three times as long and would miss the display's frames, and a frame in motion shows
    // for a sixtieth of a second. The last frame is the new page unscaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const FrameCopy &copy : frame) {
        const QPixmap &source = copy.source == FrameCopy::Source::OldPage ? oldPage : newPage;
        painter.drawPixmap(copy.to, source, copy.from);
    }
}

void PageTransition::cut()
{
    if (m_running)
        finish();
}

void PageTransition::finish()
{
    m_frameTimer.stop();
    m_running = false;
    if (m_stage) {
        // The last frame is the whole new page; the page picture underneath shows the same.
        m_stage->setPixmap(m_newPage);
        m_stage->hide();
    }
    m_canvas = QPixmap();
    m_oldPage = QPixmap();
    m_newPage = QPixmap();
    if (m_mode->mode() == ReaderMode::Mode::Transition)
        m_mode->set(ReaderMode::Mode::Idle);
    if (std::function<void()> ended = std::exchange(m_ended, {}))
        ended();
    emit finished();
}

bool PageTransition::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as a plain object: the stage's events reach here while it is destroyed, when
    // it is no longer a QLabel.
    if (watched != m_stageObject || !m_running)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        // The stage shows the canvas as it stands, one canvas pixel to a device pixel; its own
        // picture stays empty meanwhile.
        QPainter painter(m_stage);
        painter.drawPixmap(m_stage->rect(), m_canvas);
        return true;
    }
    case QEvent::Resize:
    case QEvent::Move:
        // The page moved: the new page shows as it is. A move or resize made while the stage
        // was hidden reaches it only when it is shown at the start, with the place the
        // transition started on; that one is no change.
        if (m_stage && m_stage->geometry() != m_stageGeometry)
            finish();
        break;
    case QEvent::Hide:
        // The window went away or handed its place over.
        finish();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvana::reader
