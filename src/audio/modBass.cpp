/*
 * Keeps the single unit-audio state in g_state and wraps the audio library in calls that return 0,
 * false or 0.0 on failure. A page change goes through ApplyPageAudio, which compares keys, then
 * LoadPageAudio, which replaces the stream and its bytes, reads the base frequency and applies the
 * speed. The players then set a stretch and use the Unit calls on hDanYuanYinPin. The listener
 * controls turn mouse buttons into clamped values and apply them to the volume or to the
 * frequency.
 */
#include "audio/modBass.h"

#include "content/ProgramEnv.h"

#include <QDir>

#include <cmath>

namespace modBass {
namespace {
EngineState g_state;
} // namespace

const EngineState &state()
{
    return g_state;
}

void ForceUnitReload()
{
    // A key no unit track normally carries, so the next Unit page compares unequal and reloads.
    g_state.DangQianYinPinHao = QString::fromUtf16(kForceReload);
}

void SetStretch(float start, float end)
{
    g_state.DuanQiDian = start;
    g_state.DuanZhongDian = end;
}

void resetState()
{
    g_state = EngineState{};
}

bool AudioInit(void *)
{
    // -1 selects the default device, at 44100 Hz.
    return bass::Init(-1, 44100, 0);
}

void AudioFree()
{
    bass::Free();
    // The streams are gone with the device; the buffer they read may go now.
    g_state.hDanYuanYinPin = 0;
    g_state.YinPinShuJu.clear();
}

void LoadUnitAudio(const QByteArray &bytes)
{
    // The old stream goes before the buffer it reads.
    bass::StreamFree(g_state.hDanYuanYinPin);
    // Both free calls are made on the same handle before it is cleared.
    bass::MusicFree(g_state.hDanYuanYinPin);
    g_state.hDanYuanYinPin = 0;
    // The stream reads these bytes in place, so they must stay in g_state as long as the stream
    // lives.
    g_state.YinPinShuJu = bytes;
    if (g_state.YinPinShuJu.isEmpty())
        return;
    g_state.hDanYuanYinPin =
        bass::StreamCreateMemory(g_state.YinPinShuJu.constData(), static_cast<std::uint64_t>(g_state.YinPinShuJu.size()),
                                 bass::UNICODE_PATH | bass::SAMPLE_LOOP);
    // The stored flag is reapplied, so a keep-pitch choice survives every reload.
    if (g_state.keepPitch)
        bass::ChannelSetKeepPitch(g_state.hDanYuanYinPin, true);
}

void LoadPageAudio(const QByteArray &bytes, int speedPercent)
{
    LoadUnitAudio(bytes);
    // The natural rate is read before the speed changes it. Reading it afterwards would store the
    // already scaled rate, and every later StepSpeed would scale it again.
    g_state.JiZhunPinLv = UnitFrequency();
    SetUnitFrequency(FrequencyForSpeed(g_state.JiZhunPinLv, speedPercent));
    g_state.DuanQiDian = 0;
    g_state.DuanZhongDian = 0;
}

bool ApplyPageAudio(const mdlDataBase::PageAudio &audio, int speedPercent)
{
    using Source = mdlDataBase::PageAudio::Source;
    switch (audio.source) {
    case Source::Unit:
        // An unchanged key keeps the stream, its position and the current stretch, and reports
        // false.
        if (audio.unitKey == g_state.DangQianYinPinHao)
            return false;
        g_state.DangQianYinPinHao = audio.unitKey;
        LoadPageAudio(audio.bytes, speedPercent);
        return true;
    case Source::Own:
        g_state.DangQianYinPinHao.clear();
        LoadPageAudio(audio.bytes, speedPercent);
        return true;
    case Source::None:
        // The audio loaded before stays, but the cleared key makes the next Unit page reload.
        g_state.DangQianYinPinHao.clear();
        return false;
    }
    return false;
}

int PlayUnit()
{
    return PlayChannel(g_state.hDanYuanYinPin);
}

int StopUnit()
{
    return StopChannel(g_state.hDanYuanYinPin);
}

int SeekUnit(float seconds)
{
    return SeekChannel(g_state.hDanYuanYinPin, seconds);
}

int SetUnitEnd(float seconds)
{
    const Handle h = g_state.hDanYuanYinPin;
    if (h == 0)
        return 0;
    if (seconds < 0)
        return bass::ChannelSetEnd(h, -1) ? 1 : 0;
    // An end that is not a number lets nothing play.
    if (std::isnan(seconds))
        seconds = 0;
    const std::int64_t bytes = bass::ChannelSeconds2Bytes(h, seconds);
    if (bytes < 0)
        return 0;
    return bass::ChannelSetEnd(h, bytes) ? 1 : 0;
}

float UnitPosition()
{
    return ChannelPosition(g_state.hDanYuanYinPin);
}

float UnitLength()
{
    return ChannelLength(g_state.hDanYuanYinPin);
}

int UnitIsActive()
{
    return ChannelIsActive(g_state.hDanYuanYinPin);
}

int UnitFrequency()
{
    float hz = 0;
    // With no stream or a failed query the base frequency becomes 0. SetUnitFrequency later
    // ignores it, because 0 × percent is 0.
    if (!bass::ChannelGetAttribute(g_state.hDanYuanYinPin, bass::ATTRIB_FREQ, &hz))
        return 0;
    return static_cast<int>(hz);
}

int SetKeepPitch(bool on)
{
    // The flag is stored even when no stream exists yet, so LoadUnitAudio can apply it later.
    g_state.keepPitch = on;
    return bass::ChannelSetKeepPitch(g_state.hDanYuanYinPin, on) ? 1 : 0;
}

int SetUnitFrequency(int hz)
{
    // Rejects 0, which FrequencyForSpeed yields when no base frequency was read.
    if (hz <= 0)
        return 0;
    return bass::ChannelSlideAttribute(g_state.hDanYuanYinPin, bass::ATTRIB_FREQ, static_cast<float>(hz), 0) ? 1 : 0;
}

int SetStreamVolume(int level)
{
    // StepVolume passes the control value × 100, so 75 becomes 7500 on this 0..10000 scale.
    if (level < 0 || level > 10000)
        return 0;
    return bass::SetConfig(bass::CONFIG_GVOL_STREAM, static_cast<std::uint32_t>(level)) ? 1 : 0;
}

Handle OpenFileStream(const QString &path)
{
    return bass::StreamCreateFile(path, bass::UNICODE_PATH);
}

int PlayChannel(Handle h)
{
    return bass::ChannelPlay(h, false) ? 1 : 0;
}

int StopChannel(Handle h)
{
    return bass::ChannelStop(h) ? 1 : 0;
}

int FreeStream(Handle h)
{
    return bass::StreamFree(h) ? 1 : 0;
}

int ChannelIsActive(Handle h)
{
    return bass::ChannelIsActive(h);
}

int SeekChannel(Handle h, float seconds)
{
    // !(seconds >= 0) rejects both negative values and NaN.
    if (h == 0 || !(seconds >= 0))
        return 0;
    const std::int64_t bytes = bass::ChannelSeconds2Bytes(h, seconds);
    if (bytes < 0)
        return 0;
    return bass::ChannelSetPosition(h, bytes) ? 1 : 0;
}

namespace {

// A byte count of a channel in seconds; 0 for a failed call (a negative result).
float secondsOf(Handle h, std::int64_t bytes)
{
    if (bytes < 0)
        return 0;
    const double s = bass::ChannelBytes2Seconds(h, bytes);
    return s < 0 ? 0.0f : static_cast<float>(s);
}

} // namespace

float ChannelPosition(Handle h)
{
    return secondsOf(h, bass::ChannelGetPosition(h));
}

float ChannelLength(Handle h)
{
    return secondsOf(h, bass::ChannelGetLength(h));
}

int NextListenerValue(int value, Qt::MouseButton button, int lower, int upper)
{
    switch (button) {
    case Qt::LeftButton:
        value -= kListenerStep;
        break;
    case Qt::RightButton:
        value += kListenerStep;
        break;
    case Qt::MiddleButton:
        value = 100;
        break;
    default:
        break;
    }
    // The limits apply after the step: 30 with the left button gives 25, then 30. The middle
    // button sets 100 even when 100 lies outside lower..upper, and the limits then pull it back.
    if (value > upper)
        value = upper;
    if (value < lower)
        value = lower;
    return value;
}

int StepVolume(int value, Qt::MouseButton button)
{
    const int next = NextListenerValue(value, button, kVolumeMin, kVolumeMax);
    SetStreamVolume(next * 100);
    return next;
}

int StepSpeed(int value, Qt::MouseButton button)
{
    const int next = NextListenerValue(value, button, kSpeedMin, kSpeedMax);
    SetUnitFrequency(FrequencyForSpeed(g_state.JiZhunPinLv, next));
    return next;
}

int FrequencyForSpeed(int baseHz, int percent)
{
    // The product is widened so that large rates do not overflow int. Division truncates: 44100 ×
    // 85 / 100 = 37485.
    return static_cast<int>(static_cast<std::int64_t>(baseHz) * percent / 100);
}

QString EffectPath(const QString &name)
{
    return QDir(korvana::programPath(QStringLiteral("xiaoguo"))).filePath(name);
}

QString FeedbackSoundName(bool right, int count)
{
    const int cycle = right ? 3 : 2;
    int k = count;
    // Folds the count into 1..cycle: a right count of 7 gives 7 → 4 → 1, and a wrong count of 5
    // gives 5 → 3 → 1. A count of 0 or less becomes 1.
    while (k > cycle)
        k -= cycle;
    if (k < 1)
        k = 1;
    return QString::fromUtf16(right ? u"连续答对" : u"连续答错") + QString::number(k) + QStringLiteral(".wav");
}

} // namespace modBass
