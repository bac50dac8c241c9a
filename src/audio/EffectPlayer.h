#pragma once
// One sound-effect player per window that plays effects: its own effect stream and its
// 100 ms timer tmrWavOver, which runs the window's continuation once the effect is over
// (or at once when the effect could not be opened).

#include "audio/AudioLibrary.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace modBass {

class EffectPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 100;

    explicit EffectPlayer(QObject *parent = nullptr);
    ~EffectPlayer() override;

    // What runs when the effect has ended.
    void setContinuation(std::function<void()> continuation) { m_continuation = std::move(continuation); }
    // The reader sets the global volume from its volume control before each effect.
    void setVolumeSource(std::function<int()> percent) { m_volume = std::move(percent); }

    // Plays xiaoguo/<name>; with poll false the caller decides when to enable tmrWavOver.
    void PlayEffect(const QString &name, bool poll = true);
    bass::Handle handle() const { return m_handle; }

    void tmrWavOver_Timer();

    QTimer tmrWavOver;

private:
    bass::Handle m_handle = 0;
    std::function<void()> m_continuation;
    std::function<int()> m_volume;
};

} // namespace modBass
