#pragma once
// Reads a section of the current stretch of unit audio and watches it with its own 50 ms
// timer (tmrMp3Stop of the segmented-reading window). The engine stops the stream exactly
// at the section's end, so nothing past it is heard; the timer then sees the end.

#include <QObject>
#include <QTimer>

namespace korvana::speaking {

class SectionPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 50;

    explicit SectionPlayer(QObject *parent = nullptr);

    // Plays the unit audio from `from` to `to` seconds.
    void play(float from, float to);
    // Stops a running section (the unit stream with it); nothing when none runs.
    void stop();
    // Another player has started the unit stream: the section ends without a word and the
    // stream is left to play; nothing when none runs.
    void release();
    bool isPlaying() const { return tmrMp3Stop.isActive(); }

    // One tick of the end check.
    void tmrMp3Stop_Timer();

    QTimer tmrMp3Stop; // ends a section playback

signals:
    // Every tick: the unit stream's position.
    void position(float seconds);
    // The section has ended (the stream is stopped already).
    void ended();

private:
    float m_end = 0; // where the section ends, seconds of the unit audio
};

} // namespace korvana::speaking
