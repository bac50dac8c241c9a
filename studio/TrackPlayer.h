#pragma once
// The page's track through the program's audio engine: a stretch plays exactly as the reader
// plays it (the engine stops the stream at the stretch's end), or the track plays on from a
// point while the teacher taps along.

#include "audio/StretchPlayer.h"

#include <QByteArray>
#include <QObject>

namespace korvana::studio {

class TrackPlayer : public QObject
{
    Q_OBJECT
public:
    explicit TrackPlayer(QObject *parent = nullptr);
    ~TrackPlayer() override;

    // The track (the bytes of an audio file). The engine starts and takes the track only
    // when something is first played, so a studio that plays nothing holds no audio device.
    void load(const QByteArray &audioFile);
    // Plays start..end as the reader does.
    void playStretch(double start, double end);
    // Plays from `start` to the end of the track.
    void playFrom(double start);
    void stop();
    // Stops and gives the audio device back (the reader started for a try-out takes it);
    // the next play takes it again.
    void release();
    bool playing() const { return m_player.isPlaying(); }
    double position() const;

signals:
    void positionChanged(double seconds);
    void stopped();

private:
    modBass::StretchPlayer m_player; // the reader's stretch player
    bool ensureLoaded();

    QByteArray m_track;              // the page's track
    QByteArray m_loaded;             // the track the engine holds
    bool m_started = false;          // the engine was started
    bool m_ready = false;            // and started well
};

} // namespace korvana::studio
