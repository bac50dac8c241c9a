#pragma once
// The word spelling drill (背单词): it takes the reader's place, lists the units and lessons
// of the book's words, and asks the chosen unit's or lesson's words one at a time with their
// sound, meaning and example sentences. The window is a composition root: the rules live in
// WordDrill and ExampleSentences, the sound in a stretch player and an effect player, the
// blinking frames in two blinkers; the window wires its controls to them.

#include "drills/ExampleSentences.h"
#include "drills/FrameBlinker.h"
#include "drills/WordDrill.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class frmXiaoXueEn;

namespace korvana {
class CheckOption;
class PushButton;
class TiledBackground;
} // namespace korvana

namespace modBass {
class EffectPlayer;
class StretchPlayer;
} // namespace modBass

class frmDanCi : public QWidget
{
    Q_OBJECT
public:
    explicit frmDanCi(frmXiaoXueEn *reader, QWidget *parent = nullptr);
    ~frmDanCi() override;

    // cmdDanCi_Click on the reader: stops what runs there, lists the units and lessons,
    // loads the window afresh and shows it in the reader's place.
    void open();

    // Event handlers.
    void cmbDanyuanOrKe_Change(const QString &entry);
    void cmdXiaYiTi_Click();
    void cmdTingLiChongDu_Click();
    void cmdChongZuo_Click();
    void cmdDaAn_Click();
    void cmdLiJu_Click(int index);
    void cmdFanHui_Click() { close(); }
    // Enter in the spelling box.
    void judgeSpelling();

    korvana::drills::WordDrill &drill() { return *m_drill; }
    const korvana::drills::ExampleSentences &examples() const { return m_examples; }

    // Controls (objectNames as named).
    korvana::TiledBackground *picDanCi = nullptr;   // main panel
    korvana::TiledBackground *picCeBian = nullptr;  // side panel
    QComboBox *cmbDanyuanOrKe = nullptr;            // units, then lessons
    QFrame *shpDanyuanOrKe = nullptr;               // blinking frame around the list
    QLineEdit *txtDanCiZhongWen = nullptr;          // the word's meaning
    QLabel *lblDanCi = nullptr;                     // the instruction above the spelling box
    QLineEdit *txtDanCi = nullptr;                  // the spelling box
    QFrame *shpDanCi = nullptr;                     // blinking frame around it
    QFrame *linFenGeXian = nullptr;                 // separator
    std::vector<korvana::PushButton *> cmdLiJu;     // 上一例句, 下一例句
    QLabel *lblJuZiShuLiang = nullptr;              // "有N个例句"
    QLineEdit *txtJuZiYingWen = nullptr;            // the example, word masked
    QLineEdit *txtJuZiZhongWen = nullptr;           // its page and Chinese
    QLabel *lblJuZiYingWenTiDai = nullptr;          // empty frame under the English example
    QLabel *lblJuZiZhongWenTiDai = nullptr;         // empty frame under the Chinese example
    korvana::CheckOption *imgJuZiYingWen = nullptr;   // 英文
    korvana::CheckOption *imgJuZiZhongWen = nullptr;  // 中文
    korvana::CheckOption *imgDanCiZhongWen = nullptr; // 显示中文
    korvana::CheckOption *imgChuCuoChongDu = nullptr; // 出错重读
    korvana::CheckOption *imgDaZiYinXiao = nullptr;   // 打字音效
    std::vector<korvana::CheckOption *> imgShunXu;    // 课本顺序, 随机顺序
    korvana::PushButton *cmdChongZuo = nullptr;      // 重拼
    korvana::PushButton *cmdXiaYiTi = nullptr;       // 下一词
    korvana::PushButton *cmdTingLiChongDu = nullptr; // 重读
    korvana::PushButton *cmdDaAn = nullptr;          // 答案
    korvana::PushButton *cmdFanHui = nullptr;        // 返回
    std::vector<QLabel *> lblDuiCuo;                 // 答对, 答错, 共, 提示
    QTimer tmrResize;                                // 50 ms, once: lay the panels out

    // Side panel width in twips.
    static constexpr int PanelWidth = 2250;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void Form_Load();
    void setTestControlsEnabled(bool enabled);
    void showCounters();
    void presentWord();
    void afterSound();
    void completed();
    void showBubble(const QString &text);
    void layoutPanels();
    void toggleOrder(int index);

    QPointer<frmXiaoXueEn> m_reader;                            // the reader whose place it takes
    std::unique_ptr<korvana::drills::WordDrill> m_drill;        // picking, judging, counting
    korvana::drills::ExampleSentences m_examples;               // example set of the word (second cursor)
    std::unique_ptr<modBass::StretchPlayer> m_stretch;          // plays the word (tmrMp3Stop)
    std::unique_ptr<modBass::EffectPlayer> m_effects;           // feedback sounds (tmrWavOver)
    int m_blinkCounter = 0;                                     // shared by the two blinkers
    bool m_wordFrameBlinked = false;                            // shpDanCi blinked in this window
    korvana::drills::FrameBlinker *m_listBlinker = nullptr;     // tmrXianShiWan
    korvana::drills::FrameBlinker *m_wordBlinker = nullptr;     // tmrDanciTiShi
};
