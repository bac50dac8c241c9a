/*
 * Plays a named effect stream through the modBass calls and polls it every 100 ms. Once the stream
 * is no longer active, it stops polling and runs the continuation once.
 */
#include "audio/EffectPlayer.h"

#include "audio/modBass.h"

namespace modBass {

EffectPlayer::EffectPlayer(QObject *parent)
    : QObject(parent)
{
    tmrWavOver.setObjectName(QStringLiteral("tmrWavOver"));
    tmrWavOver.setInterval(kIntervalMs);
    connect(&tmrWavOver, &QTimer::timeout, this, &EffectPlayer::tmrWavOver_Timer);
}

EffectPlayer::~EffectPlayer()
{
    FreeStream(m_handle);
}

void EffectPlayer::PlayEffect(const QString &name, bool poll)
{
    FreeStream(m_handle);
    m_handle = OpenFileStream(EffectPath(name));
    // The source's percent times 100 gives 0..10000; e.g. 75 becomes 7500.
    if (m_volume)
        SetStreamVolume(m_volume() * 100);
    PlayChannel(m_handle);
    if (poll)
        tmrWavOver.start();
}

void EffectPlayer::tmrWavOver_Timer()
{
    if (m_handle != 0 && ChannelIsActive(m_handle) != 0)
        return;
    tmrWavOver.stop();
    if (m_continuation)
        m_continuation();
}

} // namespace modBass
