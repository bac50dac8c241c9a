/*
 * Plays a section of the unit stream through modBass and polls it every 50 ms: each tick reports
 * the position, and once the stream stops, runs out of data or passes the section's end, the tick
 * stops both the stream and the timer and emits ended.
 */
#include "speaking/SectionPlayer.h"

#include "audio/modBass.h"

namespace korvana::speaking {

SectionPlayer::SectionPlayer(QObject *parent)
    : QObject(parent)
{
    tmrMp3Stop.setObjectName(QStringLiteral("tmrMp3Stop"));
    tmrMp3Stop.setInterval(kIntervalMs);
    connect(&tmrMp3Stop, &QTimer::timeout, this, &SectionPlayer::tmrMp3Stop_Timer);
}

void SectionPlayer::play(float from, float to)
{
    m_end = to;
    // The stream is stopped, seeked and given its end before it plays, so playback begins at
    // `from`.
    modBass::StopUnit();
    modBass::SeekUnit(from);
    modBass::SetUnitEnd(to);
    modBass::PlayUnit();
    tmrMp3Stop.start();
}

void SectionPlayer::stop()
{
    // An idle player leaves the unit stream alone.
    if (!tmrMp3Stop.isActive())
        return;
    tmrMp3Stop.stop();
    modBass::StopUnit();
}

void SectionPlayer::release()
{
    tmrMp3Stop.stop();
}

void SectionPlayer::tmrMp3Stop_Timer()
{
    const float pos = modBass::UnitPosition();
    emit position(pos);
    // Goes on while the stream plays, has data left and has not reached the section's end.
    if (modBass::UnitIsActive() != 0 && modBass::UnitLength() > pos && m_end > pos)
        return;
    modBass::StopUnit();
    tmrMp3Stop.stop();
    emit ended();
}

} // namespace korvana::speaking
