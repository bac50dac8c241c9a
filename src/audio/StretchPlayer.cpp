/*
 * Plays the shared stretch of the unit stream. The engine end mark stops the audio, and the 50 ms
 * timer turns that stop into an ended signal. The timer's active state is the playing flag.
 */
#include "audio/StretchPlayer.h"

#include "audio/modBass.h"

namespace modBass {

StretchPlayer::StretchPlayer(QObject *parent)
    : QObject(parent)
{
    tmrMp3Stop.setObjectName(QStringLiteral("tmrMp3Stop"));
    tmrMp3Stop.setInterval(kIntervalMs);
    connect(&tmrMp3Stop, &QTimer::timeout, this, &StretchPlayer::tmrMp3Stop_Timer);
}

void StretchPlayer::play(float start, float end)
{
    SetStretch(start, end);
    playCurrent();
}

void StretchPlayer::playCurrent()
{
    // The timer is stopped before the stream, so no stale tick sees the stopped stream and emits
    // ended during a restart.
    tmrMp3Stop.stop();
    StopUnit();
    SeekUnit(state().DuanQiDian);
    SetUnitEnd(state().DuanZhongDian);
    PlayUnit();
    tmrMp3Stop.start();
    emit started();
}

void StretchPlayer::stop()
{
    tmrMp3Stop.stop();
    StopUnit();
}

void StretchPlayer::seekFraction(double fraction)
{
    const EngineState &s = state();
    // Stretch 10..14 s at fraction 0.25 seeks to 11 s.
    SeekUnit(static_cast<float>(s.DuanQiDian + fraction * (s.DuanZhongDian - s.DuanQiDian)));
}

bool StretchPlayer::goesOn(float position, float length, float start, float end, int active)
{
    return length > position && position >= start && position < end && active != 0;
}

double StretchPlayer::progressFraction(float position, float start, float end)
{
    const float done = position - start;
    const float span = end - start;
    if (!(done > 0) || span == 0)
        return 0;
    // Position 11 in 10..14 gives 1 / 4 = 0.25. A NaN difference fails done > 0 and yields 0.
    const double f = static_cast<double>(done) / static_cast<double>(span);
    return f < 0 ? 0 : f;
}

void StretchPlayer::tmrMp3Stop_Timer()
{
    const EngineState &s = state();
    const float p = UnitPosition();
    const float length = UnitLength();
    const int active = UnitIsActive();
    if (goesOn(p, length, s.DuanQiDian, s.DuanZhongDian, active)) {
        emit progress(progressFraction(p, s.DuanQiDian, s.DuanZhongDian));
        return;
    }
    tmrMp3Stop.stop();
    StopUnit();
    emit ended();
}

} // namespace modBass
