#pragma once
// The audio engine: the one unit-audio stream (a textbook unit's recording, played in
// stretches), sound-effect streams from files, the global volume, and the rules of the
// reader's two listener controls. Every operation fails quietly: 0, false or 0.0.
// Everything here runs on the user-interface thread.

#include "audio/AudioLibrary.h"
#include "content/mdlDataBase.h"

#include <QByteArray>
#include <QString>
#include <Qt>

#include <cstdint>

namespace modBass {

using Handle = bass::Handle;

// Engine state and the stretch shared by the players.
struct EngineState
{
    Handle hDanYuanYinPin = 0;  // the unit-audio stream; 0 when none or creation failed
    QByteArray YinPinShuJu;     // the bytes that stream reads in place
    float DuanQiDian = 0;       // start of the stretch being played, seconds
    float DuanZhongDian = 0;    // its end, seconds
    QString DangQianYinPinHao;  // key of the loaded unit audio; "要更换" forces a reload
    int JiZhunPinLv = 0;        // base frequency: natural rate of the loaded unit audio, Hz
    bool keepPitch = false;     // the speed stretches time and keeps the pitch
};

// The program's one unit-audio state, read-only: it changes only through the calls below.
const EngineState &state();
// Back to the state before the first load (tests; the stream is not freed).
void resetState();

// The value of DangQianYinPinHao that makes the next page change reload its audio.
inline constexpr char16_t kForceReload[] = u"要更换";
// Marks the loaded unit audio as stale, so that the next page change reloads it (a window
// that loaded audio of its own does this before it gives the reader back).
void ForceUnitReload();

// The stretch played next: DuanQiDian .. DuanZhongDian, in seconds.
void SetStretch(float start, float end);

bool AudioInit(void *window = nullptr);
void AudioFree();

// Frees the previous stream, keeps a copy of the bytes and makes the looping unit-audio
// stream over them. Undecodable bytes leave hDanYuanYinPin 0.
void LoadUnitAudio(const QByteArray &bytes);
// The page change's load: LoadUnitAudio, base frequency, the speed of the speed
// control (percent) applied, and the stretch set to 0..0.
void LoadPageAudio(const QByteArray &bytes, int speedPercent);
// A page change's audio by the key rule: a unit track is loaded only when its key differs
// from the key loaded (or that is "要更换"); a page's own audio is loaded every time and
// clears the key; a page with neither keeps the audio loaded before and clears the key.
// True when audio was loaded (the stretch is then 0..0).
bool ApplyPageAudio(const mdlDataBase::PageAudio &audio, int speedPercent);

int PlayUnit();
int StopUnit();
int SeekUnit(float seconds);
// Where the unit stream stops by itself: the end of the stretch being played. A negative
// value clears it. Nothing past this point reaches the device.
int SetUnitEnd(float seconds);
float UnitPosition();
float UnitLength();
int UnitIsActive();
int UnitFrequency();
int SetUnitFrequency(int hz);
int SetStreamVolume(int level);
// Whether the speed keeps the pitch (time stretched) or moves it with the rate, for the
// stream loaded now and every one loaded later. Off after resetState.
int SetKeepPitch(bool on);

Handle OpenFileStream(const QString &path);
int PlayChannel(Handle h);
int StopChannel(Handle h);
int FreeStream(Handle h);
int ChannelIsActive(Handle h);
int SeekChannel(Handle h, float seconds);
float ChannelPosition(Handle h);
float ChannelLength(Handle h);

// Listener controls. Each takes the value the control shows and the mouse button that
// was released on it, applies the new value to the engine and returns it for the caption.
constexpr int kListenerStep = 5;
constexpr int kVolumeMin = 30;
constexpr int kVolumeMax = 100;
constexpr int kSpeedMin = 30;
constexpr int kSpeedMax = 170;
// Left: one step down, right: one step up, middle: 100, others: unchanged; then limits.
int NextListenerValue(int value, Qt::MouseButton button, int lower, int upper);
// The volume control's next value, applied to the stream volume.
int StepVolume(int value, Qt::MouseButton button);
// The speed control's next value, applied to the unit audio's frequency.
int StepSpeed(int value, Qt::MouseButton button);
// Int(base x percent / 100).
int FrequencyForSpeed(int baseHz, int percent);

// Full path of a sound effect in the program's xiaoguo folder.
QString EffectPath(const QString &name);
// "连续答对k.wav" for a right answer (k folded into 1..3) or "连续答错k.wav" for a wrong
// one (k folded into 1..2), from the running count of right or wrong answers.
QString FeedbackSoundName(bool right, int count);

} // namespace modBass
