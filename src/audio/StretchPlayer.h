#pragma once
// Plays one stretch of the unit audio (DuanQiDian .. DuanZhongDian) and watches it with
// the 50 ms timer tmrMp3Stop. The engine itself stops the stream exactly at the end of
// the stretch, so nothing past it is heard; the timer then sees the end and reports it.
// A stretch plays exactly while tmrMp3Stop is enabled.

#include <QObject>
#include <QTimer>

namespace modBass {

class StretchPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 50;

    explicit StretchPlayer(QObject *parent = nullptr);

    // Sets the shared stretch and plays it.
    void play(float start, float end);
    // Plays the shared stretch (DuanQiDian .. DuanZhongDian) from its start.
    void playCurrent();
    // Stops the stretch without reporting its end.
    void stop();
    bool isPlaying() const { return tmrMp3Stop.isActive(); }
    // Seeks inside the stretch to the given fraction of it (a click at y of height H
    // gives y / H).
    void seekFraction(double fraction);

    // One tick of the end check; public so that a window's own timer can drive it.
    void tmrMp3Stop_Timer();

    // The stretch goes on while the audio has not ended, the position lies inside the
    // stretch and the stream plays (compared in single precision).
    static bool goesOn(float position, float length, float start, float end, int active);
    // Progress through the stretch, 0..1; 0 before the start or for an empty stretch.
    static double progressFraction(float position, float start, float end);

    QTimer tmrMp3Stop;

signals:
    // A stretch has started to play (the unit stream is this player's now).
    void started();
    // Every tick while the stretch plays.
    void progress(double fraction);
    // The stretch has ended (the stream is stopped already).
    void ended();
};

} // namespace modBass
