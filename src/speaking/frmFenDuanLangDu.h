#pragma once
// The segmented-reading window: one stretch of unit audio (the sentence or sentence group
// point-read last) shown as a bar with a red section on it. The pupil narrows the section
// with the mouse, has it read, records his or her own reading, plays it back, and compares
// (the section, then the recording). Closing only hides the window and stops; the section,
// the progress and the last recording stay until the program ends.

#include "speaking/SectionBar.h"
#include "speaking/Waveform.h"

#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace korvana {
class CheckOption;
class PushButton;
namespace speaking {
class SectionPlayer;
class BarWidget;
} // namespace speaking
} // namespace korvana

namespace modBassRec {
class RecorderControls;
}

class frmFenDuanLangDu : public QWidget
{
    Q_OBJECT
public:
    // With a parent (the reader) the window belongs to it and stays above it.
    explicit frmFenDuanLangDu(QWidget *parent = nullptr);
    ~frmFenDuanLangDu() override;

    // The reader hands over the clicked stretch (DuanQiDian, DuanZhongDian) with its item's
    // English text and Chinese description, at every point-read: caption, text and waveform
    // always show one item.
    void setStretch(float start, float end, const QString &english, const QString &chinese);
    // A page change loaded new audio: the text and its tooltip are emptied and the stretch is
    // 0..0, so reading ends at once; the caption stays.
    void clearStretch();
    // The item's texts changed (a correction was saved or deleted).
    void setTexts(const QString &english, const QString &chinese);
    // The reader's playback monitor moves the progress bar too: `fraction` of the stretch,
    // and the whole bar when the stretch has ended. While a section read here owns the bar
    // (from 朗读 until the reader plays again) the reader's reports leave it alone.
    void setProgress(double fraction);
    void stretchEnded();
    // The reader has started a stretch (a click elsewhere, full reading, a test): a section
    // being read and a comparison end, and the stream is left to the reader.
    void unitAudioTakenOver();
    // Says whether a full-page reading runs; the recorder buttons refuse while it does.
    void setFullReadingCheck(std::function<bool()> fullReadingRuns);
    // The reader's page background, tiled over the window.
    void setBackground(const QPixmap &picture);

    // XianShiTiShi: a line in the status strip, in full as its tooltip when it does not fit.
    void XianShiTiShi(const QString &text, int icon = 0);

    // Where the row of buttons (录音, 播放, 对比, 停止, 修正, 朗读, 关闭) lies inside the
    // window, in pixels, by objectName.
    static QHash<QString, QRect> buttonGeometry();

    const korvana::speaking::SectionBar &sectionBar() const { return m_bar; }
    // The waveforms drawn on the bar: the stretch, and the last recording on its time scale.
    const korvana::speaking::Envelope &stretchWaveform() const;
    const korvana::speaking::Envelope &recordingWaveform() const;

signals:
    // 修正: show the correction window at `belowLeft` (screen coordinates, directly below this
    // window, left edges aligned) with `caption`.
    void correctionRequested(const QPoint &belowLeft, const QString &caption);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cmdMci_Click(int index);
    void cmdAB_Click();
    void cmdXiuZheng_Click();
    void cmdReal_Click();
    void imgFenDuan_MouseUp(Qt::MouseButton button, double xTwips);
    void sectionEnded();
    void showSection();
    void setProgressTwips(double width);
    bool guardFullReading();
    void refreshRecordingWaveform();
    void refreshWaveforms();

    QPlainTextEdit *txtJuZiYingWen;                      // the English text, read-only
    korvana::speaking::BarWidget *imgFenDuan;            // the bar: the whole stretch
    QFrame *shpFenDuan;                                  // the red section
    QFrame *picFenDuan;                                  // the progress bar
    std::array<korvana::PushButton *, 4> cmdMci{};       // 录音, 停止, 播放, 对比 by index
    korvana::PushButton *cmdXiuZheng;                    // 修正
    korvana::PushButton *cmdAB;                          // 朗读: read the red section
    korvana::PushButton *cmdReal;                        // 关闭
    QWidget *picState;                                   // the status strip
    QLabel *lblPrompt;                                   // status line
    QLabel *imgPrompt;                                   // status icon
    QLabel *lblLuYinSheBei;                              // recording device line
    korvana::CheckOption *imgBaoChiYinDiao;              // the speed keeps the pitch (baochiyindiao)

    korvana::speaking::SectionBar m_bar;                 // section geometry in twips
    korvana::speaking::SectionPlayer *m_player;          // reads the section (tmrMp3Stop)
    modBassRec::RecorderControls *m_recorder;            // record, stop, play (tmrRecTest)
    korvana::speaking::WaveformBuilder *m_waves;         // the stretch's waveform, off this thread
    std::function<bool()> m_fullReadingRuns;             // whether the reader reads the page
    bool m_compare = false;                              // play the recording after the section
    bool m_sectionOwnsProgress = false;                  // the progress shows the section read last
    bool m_wavesStale = false;                           // the stretch changed while hidden
    QPixmap m_background;                                // tiled behind the controls
};
