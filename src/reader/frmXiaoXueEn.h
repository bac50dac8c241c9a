#pragma once
// The reader window: the page area with the page picture and its clickable regions, and
// the side panel with the buttons and labels of the learning functions. Its behaviour is
// split by concern over several source files:
//   frmXiaoXueEn.cpp             controls and event wiring
//   frmXiaoXueEn_Navigation.cpp  the current page and every way of changing it
//   frmXiaoXueEn_PointReading.cpp regions, hover, click, playback monitor, listener controls
//   frmXiaoXueEn_Layout.cpp      fitting, zoom, corners, full screen, work area
//   frmXiaoXueEn_Lifecycle.cpp   start-up, the exit question and shutdown

#include "reader/ReaderOptions.h"
#include "reader/ReaderWidgets.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class frmSplash;

namespace korvana {
class PushButton;
class TiledBackground;
} // namespace korvana

namespace modBass {
class StretchPlayer;
class EffectPlayer;
} // namespace modBass


class frmXiaoXueEn : public QWidget
{
    Q_OBJECT
public:
    explicit frmXiaoXueEn(QWidget *parent = nullptr);
    ~frmXiaoXueEn() override;

    // --- Start-up and shutdown ---
    // The reader's start-up; closes the start-up window at its end when one is given.
    void Form_Load(frmSplash *splash = nullptr);
    // The exit question; unloadMode 0 means the pupil asked to close the window. Returns
    // true when the close is cancelled.
    bool Form_QueryUnload(int unloadMode);
    void Form_Unload();
    // Closes the reader on the program's own account: no question is asked.
    void closeByProgram();

    // --- Pages ---
    void muShuYeGengHuan(const QString &key);
    int TiaoDaoYe(int n);
    void cmdFanYe_Click(int index);
    void imgFanYe_Click(int index) { cmdFanYe_Click(index); }
    void cmdTiaoYe_Click();
    void cmdMuLu_Click();

    // --- Point-reading ---
    void JianLiDianDuQu();
    void imgDianDu_Click(int index);
    void imgDianDu_MouseMove(int index);
    void imgDianDu_MouseUp(int index, Qt::MouseButton button);
    void imgShuYe_MouseMove();
    void imgSound_Click();
    void cmdGenDu_Click();
    void BoFangXiangMu();
    QString XiangMuTiShiWenZi(int index);
    void XianShiKuang(bool show);
    void PlayEffect(const QString &file);
    void imgMP3_MouseUp(int y);
    void lblYinLiang_MouseUp(Qt::MouseButton button);
    void lblYuSu_MouseUp(Qt::MouseButton button);
    // One tick of the playback monitor while the stretch goes on: progress and pictures.
    void showProgress(double fraction);

    // --- Layout ---
    void tmrResize_Timer();
    void cmdQuanPing_Click();
    void tmrChuangKouTiShi_Timer();
    void lblBiLiGao_Change();
    // Full-screen resolution: chosen from the display modes; the desktop keeps its own.
    bool QuanPingFenBianLv();
    QString LieJuFenBianLv() const;
    bool SheZhiFenBianLv(int width, int height);
    void HuiFuFenBianLv();

    // The regions loaded now (index 1..n); member 0 is the template.
    int regionCount() const { return static_cast<int>(imgDianDu.size()) - 1; }
    korvana::reader::RegionWidget *region(int index) const;

    // Options as the settings panel would hold them.
    ReaderOptions options;

    // --- Controls (names are the window's own) ---
    korvana::TiledBackground *picShuYe = nullptr;
    QLabel *imgShuYe = nullptr;
    QLabel *picDisp = nullptr;
    QLabel *picShangYiZhang = nullptr;
    QLabel *PicXiaYiZhang = nullptr;
    std::vector<korvana::reader::ClickableLabel *> imgFanYe;
    std::vector<korvana::reader::RegionWidget *> imgDianDu;
    std::vector<korvana::reader::FrameShape *> shpQuanDu;
    QWidget *picWeiZhi = nullptr;

    korvana::TiledBackground *picCeBian = nullptr;
    std::vector<korvana::PushButton *> cmdFanYe;
    QLineEdit *txtTiaoYe = nullptr;
    korvana::PushButton *cmdTiaoYe = nullptr;
    korvana::PushButton *cmdMuLu = nullptr;
    korvana::PushButton *cmdQuanDu = nullptr;
    std::vector<korvana::PushButton *> cmdTingLi;
    korvana::PushButton *cmdTingLiTiShi = nullptr;
    korvana::PushButton *cmdTingLiTingZhi = nullptr;
    korvana::PushButton *cmdTingLiChongDu = nullptr;
    korvana::PushButton *cmdDanCi = nullptr;
    korvana::PushButton *cmdTiGao = nullptr;
    korvana::PushButton *cmdGenDu = nullptr;
    korvana::PushButton *cmdXueXiJiLu = nullptr;
    korvana::PushButton *cmdDongHua = nullptr;
    korvana::PushButton *cmdPeiZhi = nullptr;
    korvana::PushButton *cmdQuanPing = nullptr;
    korvana::PushButton *cmdTiaoShi = nullptr;
    QLabel *lblYinLiang = nullptr;
    QLabel *lblYuSu = nullptr;
    QLabel *lblBiLi = nullptr;
    QLabel *lblBiLiKuan = nullptr;
    QLabel *lblBiLiGao = nullptr;
    QWidget *picTiShi = nullptr;
    std::vector<korvana::reader::ClickableLabel *> imgSound;
    korvana::reader::ClickableLabel *imgMP3 = nullptr;
    QWidget *picMP3 = nullptr;
    QWidget *shpMP3 = nullptr;
    std::vector<korvana::reader::ClickableLabel *> imgDongHua;
    QLabel *imgDongHuaXuanZe = nullptr;
    QLabel *imgDongHuaMeiXuan = nullptr;
    QLabel *imgXuanZhong = nullptr;
    QLabel *imgMeiXuan = nullptr;
    QLabel *imgBackShuYe = nullptr;
    QLabel *imgBackCeBian = nullptr;
    QLabel *lblShuBiaoBoFang = nullptr;
    QLabel *lblShuBiaoTiaoZhuan = nullptr;
    QLabel *lblShuBiaoXuanZe = nullptr;
    QLabel *lblShuBiaoMoRen = nullptr;

    QTimer tmrResize;
    QTimer tmrChuangKouTiShi;

    // --- Window state ---
    int YeKuan = 0;
    int YeGao = 0;
    double BiLiKuan = 0;
    double BiLiGao = 0;
    int DangQianQu = 0;
    int XuanTingQu = -1;
    int KaiShiShiKe = 0;
    bool CeShiZhong = false;
    int CeShiLeiXing = 0;
    int TiMuQu = 0;
    bool YiChuShiHua = false;
    bool QieHuanZhong = false;
    int ShanShuoCiShu = 0;
    QString YuanBiaoTi;

    modBass::StretchPlayer &stretchPlayer() { return *m_stretch; }
    modBass::EffectPlayer &effectPlayer() { return *m_effects; }

    // Width of the side panel in twips.
    static constexpr int kSidePanelTwips = 2250;

    // The page-turn effect chosen (0: none). The transitions come later; the choice is read.
    int DongHuaXuHao() const;

signals:
    // The segmented-reading window is asked for (it opens here once it exists).
    void segmentedReadingRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void layoutSidePanel();
    void showPagePicture();
    QPixmap snapshot() const;
    void snapshotOldPage();
    void frameGroup(double group);
    void placeInPageArea(QWidget *w, const QRect &twips);
    void showItemBubble(const QString &text);
    void monitorEnded();
    void setQuanPingColor(bool highlight);
    bool quanPingHighlighted() const;
    void Form_Resize();
    void loadBackgrounds();
    int yinLiang() const;
    int yuSu() const;

    std::unique_ptr<modBass::StretchPlayer> m_stretch;
    std::unique_ptr<modBass::EffectPlayer> m_effects;
    // Where imgShuYe lies in picShuYe, in twips (its pixel geometry is this rounded).
    QRect m_pageTw;
    QSize m_savedResolution;
    bool m_unloaded = false;
    bool m_programClose = false;
    bool m_placedOnce = false;
};

// Asks the platform to give back memory the process no longer uses.
void TrimWorkingSet();

namespace mdlTaskBarH {
// Moves and sizes a window in the normal state to the given size (twips), centred in the
// work area (the desktop without its panels).
void CenterInWorkArea(QWidget *window, int widthTwips, int heightTwips);
// Keeps a window in the normal state inside the work area.
void FitToWorkArea(QWidget *window);
} // namespace mdlTaskBarH
