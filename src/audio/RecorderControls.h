#pragma once
// The record, stop and play operations of the segmented reading window over the voice
// recorder, with the progress line they show every 500 ms (tmrRecTest). The window runs
// its own guard before each operation and shows the texts these signals carry: the
// prompt line and the recording-device label lblLuYinSheBei.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

namespace modBassRec {

class RecorderControls : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 500;

    explicit RecorderControls(QObject *parent = nullptr);

    // 录音: reopens the recording device and starts a fresh recording.
    void record();
    // 停止: finishes a running recording, or stops the playback.
    void stop();
    // 播放: stop, then play the recording from its start.
    void play();

    void tmrRecTest_Timer();

    // "录音采用：" + input name + "，录音音量：" + the level in percent (nothing when it
    // rounds to 0).
    static QString deviceLabel(const QString &inputName, std::int32_t level);
    // Seconds as "##0.0 秒".
    static QString seconds(float s);

    QTimer tmrRecTest;

signals:
    void prompt(const QString &text);
    void deviceLabelChanged(const QString &text);
};

} // namespace modBassRec
