/*
 * Wraps the reader's stretch player for the studio. load only records the track's bytes. The first
 * play starts the engine through ensureLoaded, and the engine is handed the track again only after
 * it changes. release gives the engine back, and the next play starts it again.
 */
#include "TrackPlayer.h"

#include "audio/modBass.h"

namespace korvana::studio {

TrackPlayer::TrackPlayer(QObject *parent)
    : QObject(parent)
{
    connect(&m_player, &modBass::StretchPlayer::progress, this, [this] { emit positionChanged(position()); });
    connect(&m_player, &modBass::StretchPlayer::ended, this, &TrackPlayer::stopped);
}

TrackPlayer::~TrackPlayer()
{
    m_player.stop();
    if (m_ready)
        modBass::AudioFree();
}

void TrackPlayer::load(const QByteArray &audioFile)
{
    // Stops only when the bytes differ, so loading the same page's track again keeps a playing
    // stretch going.
    if (audioFile != m_track)
        stop();
    m_track = audioFile;
}

bool TrackPlayer::ensureLoaded()
{
    // m_started keeps a failed start from being retried on every play; only release clears it.
    if (!m_started) {
        m_started = true;
        m_ready = modBass::AudioInit(nullptr);
    }
    if (!m_ready || m_track.isEmpty())
        return false;
    if (m_track != m_loaded) {
        // At the reader's normal speed, as a page change loads it.
        modBass::LoadPageAudio(m_track, 100);
        m_loaded = m_track;
    }
    return modBass::state().hDanYuanYinPin != 0;
}

void TrackPlayer::playStretch(double start, double end)
{
    // An empty or reversed stretch returns before ensureLoaded, so it never starts the engine.
    if (!(end > start) || !ensureLoaded())
        return;
    m_player.play(static_cast<float>(start), static_cast<float>(end));
}

void TrackPlayer::playFrom(double start)
{
    if (ensureLoaded())
        playStretch(start, modBass::UnitLength());
}

void TrackPlayer::stop()
{
    if (m_player.isPlaying()) {
        m_player.stop();
        emit stopped();
    }
}

void TrackPlayer::release()
{
    stop();
    if (m_ready)
        modBass::AudioFree();
    // Clearing m_loaded makes the next play hand the track over again, and position reads 0 until
    // then.
    m_started = m_ready = false;
    m_loaded.clear();
}

double TrackPlayer::position() const
{
    return m_loaded.isEmpty() ? 0.0 : modBass::UnitPosition();
}

} // namespace korvana::studio
