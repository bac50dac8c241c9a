/*
 * Drives the recorder from the window's buttons. record reopens the capture device, starts a
 * capture through modBassRec and starts the 500 ms timer. stop finishes the capture into a
 * playback stream or halts playback. play finishes whatever runs and replays the recording from
 * its start. Each timer tick reads the modBassRec handles and emits one prompt, so the tick is
 * what notices a capture that ended by itself and a playback that reached its end.
 */
#include "audio/RecorderControls.h"

#include "audio/AudioLibrary.h"
#include "audio/modBass.h"
#include "audio/modBassRec.h"

#include <cmath>

namespace modBassRec {

RecorderControls::RecorderControls(QObject *parent)
    : QObject(parent)
{
    tmrRecTest.setObjectName(QStringLiteral("tmrRecTest"));
    tmrRecTest.setInterval(kIntervalMs);
    connect(&tmrRecTest, &QTimer::timeout, this, &RecorderControls::tmrRecTest_Timer);
}

QString RecorderControls::deviceLabel(const QString &inputName, std::int32_t level)
{
    QString text = QString::fromUtf16(u"录音采用：") + inputName + QString::fromUtf16(u"，录音音量：");
    // level is in hundredths of a percent, as LuYinShuRuMing fills it: 7550 rounds to 76, but 40
    // rounds to 0 and leaves the label without a number.
    const long percent = std::lround(static_cast<double>(level) / 100.0);
    if (percent != 0)
        text += QString::number(percent);
    return text;
}

QString RecorderControls::seconds(float s)
{
    return QString::number(static_cast<double>(s), 'f', 1) + QString::fromUtf16(u" 秒");
}

void RecorderControls::record()
{
    bass::RecordFree();
    // On failure the timer is not started, so no tick reports a capture.
    if (!bass::RecordInit(-1)) {
        emit prompt(QString::fromUtf16(u"启动录音设备失败。"));
        return;
    }
    emit prompt(QString::fromUtf16(u"开始录音"));
    std::int32_t level = 0;
    const QString name = LuYinShuRuMing(level);
    emit deviceLabelChanged(deviceLabel(name, level));
    KaiShiLuYin();
    tmrRecTest.start();
}

void RecorderControls::stop()
{
    // A capture that ended on its own (the buffer could not grow) is finished too, so
    // what it caught can be played.
    if (modBass::ChannelIsActive(RecordingHandle()) != 0 || HasUnfinishedRecording())
        TingZhiLuYin();
    else
        modBass::StopChannel(PlaybackHandle());
    tmrRecTest.stop();
    emit prompt(QString::fromUtf16(u"准备"));
}

void RecorderControls::play()
{
    // stop() comes first, so a capture still running is finished into the playback stream that the
    // next two lines seek and play.
    stop();
    modBass::SeekChannel(PlaybackHandle(), 0);
    modBass::PlayChannel(PlaybackHandle());
    tmrRecTest.start();
}

void RecorderControls::tmrRecTest_Timer()
{
    const Handle recording = RecordingHandle();
    // The checks run in a fixed order: a live capture, then a capture the callback ended, then
    // playback.
    if (recording != 0) {
        emit prompt(QString::fromUtf16(u"正在录音，") + seconds(modBass::ChannelPosition(recording)));
        return;
    }
    if (HasUnfinishedRecording()) {
        // The capture ended by itself: finish it and wait for the pupil.
        TingZhiLuYin();
        tmrRecTest.stop();
        emit prompt(QString::fromUtf16(u"准备"));
        return;
    }
    const Handle playback = PlaybackHandle();
    if (playback != 0) {
        const float position = modBass::ChannelPosition(playback);
        const float length = modBass::ChannelLength(playback);
        emit prompt(QString::fromUtf16(u"正在播放录音，") + seconds(position) + QString::fromUtf16(u"，共") +
                    seconds(length));
        // A finished playback stays at its end, so position equals length (for example 3.0 of
        // 3.0). This is the only place the tick stops the timer during playback, because the
        // playback handle stays nonzero after the end.
        if (position == length) {
            tmrRecTest.stop();
            emit prompt(QString::fromUtf16(u"准备"));
        }
    }
}

} // namespace modBassRec
