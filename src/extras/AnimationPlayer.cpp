/*
 * Routes each loaded movie to the video or the vector back end by probing its bytes. Exactly one
 * back end at most is shown, covering the whole widget as the active one, and frame, play and stop
 * calls are forwarded to it. The settings held on this player are copied into a back end before
 * each load and each Play. The vector back end is created once, on demand, and then reused.
 */
#include "extras/AnimationPlayer.h"

#include "extras/VectorPlayer.h"
#include "extras/VideoPlayer.h"

#include <QTimer>

namespace korvana::extras {

AnimationPlayer::AnimationPlayer(QWidget *parent)
    : MoviePlayer(parent)
    , m_video(new VideoPlayer(this))
{
    m_video->hide();
}

AnimationPlayer::~AnimationPlayer() = default;

void AnimationPlayer::passSettings(MoviePlayer &backEnd) const
{
    backEnd.setMenu(menu());
    backEnd.setLoop(loop());
    backEnd.setScaleMode(scaleMode());
    backEnd.setFlashVars(FlashVars());
    backEnd.setBackgroundColor(backgroundColor());
}

void AnimationPlayer::activate(MoviePlayer *backEnd)
{
    // Every back end other than the one being activated gets an empty load and is hidden, so at
    // most one holds a movie; a null m_vector is skipped.
    for (MoviePlayer *each : {static_cast<MoviePlayer *>(m_video), static_cast<MoviePlayer *>(m_vector)}) {
        if (each && each != backEnd) {
            each->LoadMovie(0, QString(), QByteArray());
            each->hide();
        }
    }
    m_active = backEnd;
    if (backEnd) {
        // The active back end fills this widget, and resizeEvent keeps it that way.
        backEnd->setGeometry(rect());
        backEnd->show();
    }
    update();
}

void AnimationPlayer::makeVector()
{
    // Made once, so later calls reuse the same back end and its single signal connection.
    if (m_vector)
        return;
    m_vector = new VectorPlayer(this);
    m_vector->hide();
    connect(m_vector, &VectorPlayer::refusedUnderAdministrator, this, &AnimationPlayer::vectorRefusedUnderAdministrator);
}

bool AnimationPlayer::prepareVector()
{
    // Nothing is made when running as administrator or with no emulator folder, and the caller
    // gets false.
    if (VectorPlayer::runsAsAdministrator() || VectorPlayer::emulatorFolder().isEmpty())
        return false;
    // The back end is made now, with the window; its host starts once the window has shown.
    makeVector();
    // The zero-delay shot runs once control returns to the event loop; it is tied to m_vector, so
    // it is dropped if that back end is destroyed first.
    QTimer::singleShot(0, m_vector, [this] {
        passSettings(*m_vector);
        m_vector->prepare();
    });
    return true;
}

bool AnimationPlayer::LoadMovie(int layer, const QString &name, const QByteArray &bytes)
{
    MoviePlayer *backEnd = nullptr;
    if (!bytes.isEmpty()) {
        switch (probeMovie(bytes)) {
        case MovieKind::Video:
            backEnd = m_video;
            break;
        case MovieKind::VectorFlash:
            makeVector();
            backEnd = m_vector;
            break;
        case MovieKind::Nothing:
            break;
        }
    }
    // The old movie is unloaded first in every case, so a failed load leaves nothing active.
    activate(nullptr);
    if (!backEnd)
        return bytes.isEmpty();
    passSettings(*backEnd);
    // A back end that refuses the movie stays hidden, and m_active stays null.
    if (!backEnd->LoadMovie(layer, name, bytes))
        return false;
    activate(backEnd);
    return true;
}

QString AnimationPlayer::Movie() const
{
    return m_active ? m_active->Movie() : QString();
}

int AnimationPlayer::TotalFrames() const
{
    // -1 stands for no movie loaded; FrameNum uses the same value.
    return m_active ? m_active->TotalFrames() : -1;
}

int AnimationPlayer::FrameNum() const
{
    return m_active ? m_active->FrameNum() : -1;
}

void AnimationPlayer::setFrameNum(int frame)
{
    if (m_active)
        m_active->setFrameNum(frame);
}

bool AnimationPlayer::Playing() const
{
    return m_active && m_active->Playing();
}

void AnimationPlayer::Play()
{
    if (!m_active)
        return;
    // Loop and the rest may have changed since the load.
    passSettings(*m_active);
    m_active->Play();
}

void AnimationPlayer::StopPlay()
{
    if (m_active)
        m_active->StopPlay();
}

void AnimationPlayer::resizeEvent(QResizeEvent *event)
{
    MoviePlayer::resizeEvent(event);
    if (m_active)
        m_active->setGeometry(rect());
}

} // namespace korvana::extras
