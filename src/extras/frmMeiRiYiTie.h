#pragma once
// The daily tip window ("每日一贴"): shown at every start in the top left corner of the
// screen above every other window, it shows the tip after the one shown last and lets the
// pupil page through the tips. With "启动后最小化" ticked it starts minimised and closes
// itself when left untouched for 15 seconds.

#include "extras/TipBook.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace korvana {
class CheckOption;
class PushButton;
} // namespace korvana

class frmMeiRiYiTie : public QWidget
{
    Q_OBJECT
public:
    explicit frmMeiRiYiTie(QWidget *parent = nullptr);

    // Opens the window with the reader's page background: the minimise option read, the
    // tips loaded from korvana.tip in the program folder, the window shown topmost in the
    // top left corner (minimised when the option is ticked). Returns false, with the
    // window closed, when the tip file cannot be read.
    bool Form_Load(const QPixmap &background);

    // Reads the tip file and shows the tip after the one stored. False when there is no
    // such file or it cannot be read.
    bool LoadTips(const QString &path);
    void ShowTip();
    void cmdXiaYiTiao_Click();
    void cmdShangYiTiao_Click();
    void cmdFanHui_Click();

    // The number of the tip shown (1-based; 0 before any).
    qsizetype currentTip() const;

    // How long a minimised start waits before closing the window (15 s; tests shorten it).
    void setAutoCloseDelay(int ms) { tmrZuiXiaoHua.setInterval(ms); }

    // --- Controls (names are the window's own) ---
    QLabel *lblNiZhiDao = nullptr;      // the heading, white
    QLabel *lblNiZhiDaoBak = nullptr;   // its grey shadow
    QLabel *lblTipText = nullptr;       // the tip
    QLabel *lblTipTextBak = nullptr;    // its grey shadow copy
    korvana::PushButton *cmdShangYiTiao = nullptr;
    korvana::PushButton *cmdXiaYiTiao = nullptr;
    korvana::PushButton *cmdFanHui = nullptr;
    korvana::CheckOption *imgZuiXiaoHua = nullptr;
    QLabel *imgTuBiao = nullptr;
    QTimer tmrZuiXiaoHua; // closes a minimised start after 15 s

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void layoutTipText();

    QPixmap m_background;                          // the reader's page background, tiled
    korvana::tips::TipBook m_book;                 // the tips of korvana.tip
    std::optional<korvana::tips::TipSequence> m_sequence; // the tip shown (dangqian)
    QScrollArea *m_tipScroll = nullptr;            // holds the tip and its shadow
    QWidget *m_tipArea = nullptr;                  // the scrolled surface
    QWidget *m_headingArea = nullptr;              // the heading and its shadow
};
