#pragma once
// The sentence ordering drill (拼写句子): it takes the reader's place and asks the sentences
// of the page the reader shows, one at a time, each once, as a shuffled list of words that
// the pupil clicks back into order. Below it, the translation lookup. The window is a
// composition root: the rules live in SentenceOrdering, the request in TranslationClient,
// the sounds in an effect player; sentences play through the reader's own regions.

#include "drills/FrameBlinker.h"
#include "drills/SentenceOrdering.h"
#include "drills/TranslationLookup.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class frmXiaoXueEn;

namespace korvana {
class CheckOption;
class PushButton;
class TiledBackground;
} // namespace korvana

namespace modBass {
class EffectPlayer;
}

class frmPaiXu : public QWidget
{
    Q_OBJECT
public:
    explicit frmPaiXu(frmXiaoXueEn *reader, QWidget *parent = nullptr);
    ~frmPaiXu() override;

    // cmdTiGao_Click on the reader: stops what runs there, writes the opening of the diary,
    // loads the window afresh with the reader's page and shows it in the reader's place.
    void open();

    // Event handlers.
    void lstWord_Click(int row);
    void cmdChongZuo_Click();
    void cmdCheXiao_Click();
    void cmdTiShi_Click();
    void cmdQueDing_Click();
    void cmdXiaYiTi_Click();
    void cmdTingLiChongDu_Click();
    void cmdFanHui_Click() { close(); }
    void cmdFanYi_Click();

    korvana::drills::SentenceOrdering &drill() { return *m_drill; }
    korvana::drills::TranslationClient &translation() { return *m_translation; }

    // Controls (objectNames as named).
    korvana::TiledBackground *picPaiXu = nullptr;  // main panel
    korvana::TiledBackground *picCeBian = nullptr; // side panel
    QLabel *lblGongNeng = nullptr;                 // the instruction
    QLineEdit *txtJuZiYingWen = nullptr;           // the sentence box: caret and selection, no typing
    QListWidget *lstWord = nullptr;                // the shuffled words
    QFrame *shpQuanDu = nullptr;                   // red frame around the list
    QLineEdit *txtJuZiZhongWen = nullptr;          // the sentence's Chinese
    QLabel *lblJuZiZhongWen = nullptr;             // "中文"
    QLabel *lblJuZiZhongWenTiDai = nullptr;        // empty frame under the Chinese box
    QFrame *Line1 = nullptr;                       // separator above the translation
    QLabel *lblYaoFanYi = nullptr;                 // the source prompt
    QPlainTextEdit *txtFanYiYuanWen = nullptr;     // the text to translate
    korvana::PushButton *cmdFanYi = nullptr;       // 翻译
    QLabel *lblJieGuo = nullptr;                   // the result prompt
    QPlainTextEdit *txtFanYiJieGuo = nullptr;      // the translation
    korvana::PushButton *cmdChongZuo = nullptr;    // 重做
    korvana::PushButton *cmdCheXiao = nullptr;     // 撤销
    korvana::PushButton *cmdTiShi = nullptr;       // 提示
    korvana::PushButton *cmdQueDing = nullptr;     // 确定
    korvana::PushButton *cmdXiaYiTi = nullptr;     // 下一题
    korvana::PushButton *cmdTingLiChongDu = nullptr; // 重读
    korvana::PushButton *cmdFanHui = nullptr;      // 返回
    korvana::CheckOption *imgQueDing = nullptr;    // auto-confirm
    korvana::CheckOption *imgJuZiZhongWen = nullptr; // 中文
    korvana::CheckOption *imgHuLueDaXie = nullptr; // 忽略大写
    korvana::CheckOption *imgYingWen = nullptr;    // 朗读英文
    std::vector<QLabel *> lblDuiCuo;               // 答对, 答错, 共, 提示
    QTimer tmrTiShi;                               // 500 ms: the hinted word flashes
    QTimer tmrResize;                              // 50 ms, once: lay the panels out

    // Side panel width in twips.
    static constexpr int PanelWidth = 2250;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void Form_Load();
    void showCounters();
    void presentSentence(bool picked);
    void fillList();
    void answered(const QString &sound);
    void afterSound();
    void selectEntry(int row);
    void tmrTiShi_Timer();
    void layoutPanels();

    QPointer<frmXiaoXueEn> m_reader;                              // the reader whose regions play
    std::unique_ptr<korvana::drills::SentenceOrdering> m_drill;   // picking, building, judging; tallies live here
    std::unique_ptr<modBass::EffectPlayer> m_effects;             // feedback sounds (tmrWavOver)
    korvana::drills::TranslationClient *m_translation = nullptr;  // the lookup under the drill
    korvana::drills::FrameBlinker *m_listBlinker = nullptr;       // tmrXianShiWan: shpQuanDu blinks
    int m_frameBlinkCounter = 0;                                  // ticks of the list frame blinker
    int m_regionIndex = 0;                                        // the sentence's region on the reader
    int m_hintEntry = -1;                                         // list index of the hinted word
    int m_hintBlinkCounter = 0;                                   // ticks of tmrTiShi
};
