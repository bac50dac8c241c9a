#pragma once
// The reader window's controls, with the names other windows, the settings file and the
// tests know them by (also their objectNames). Built once by the window; the collaborators
// that own a concern are handed the controls they drive. The page regions and their frames
// belong to RegionLayer.

#include <QHash>
#include <QRect>
#include <QTimer>

#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace korvana {
class PushButton;
class TiledBackground;
} // namespace korvana

namespace korvana::reader {

class ClickableLabel;

struct ReaderControls
{
    // Width of the side panel in twips.
    static constexpr int kSidePanelTwips = 2250;

    // Where the side panel's controls lie, in pixels of the panel, by objectName: the one
    // layout the window applies and tests that click the panel from outside read.
    static QHash<QString, QRect> sidePanelGeometry();

    // Creates every control as a child of window; window filters the events of the page
    // area, the page picture, the jump box and the two listener labels.
    void build(QWidget *window);

    // The page area.
    TiledBackground *picShuYe = nullptr;                // page area, background tiled
    QLabel *imgShuYe = nullptr;                         // the page picture
    QLabel *picDisp = nullptr;                          // stage of the page-turn transitions
    QLabel *picShangYiZhang = nullptr;                  // snapshot of the page before a change
    QLabel *PicXiaYiZhang = nullptr;                    // snapshot of the page after it
    std::vector<ClickableLabel *> imgFanYe;             // the two page corners
    QWidget *picWeiZhi = nullptr;                       // the bubble's anchor over an item

    // The side panel.
    TiledBackground *picCeBian = nullptr;               // side panel, background tiled
    std::vector<PushButton *> cmdFanYe;                 // 上一页, 下一页
    QLineEdit *txtTiaoYe = nullptr;                     // jump box
    PushButton *cmdTiaoYe = nullptr;                    // 跳页
    PushButton *cmdMuLu = nullptr;                      // 目录
    PushButton *cmdQuanDu = nullptr;                    // 全读 / 停止
    std::vector<PushButton *> cmdTingLi;                // 听力, 认知
    PushButton *cmdTingLiTiShi = nullptr;               // test hint
    PushButton *cmdTingLiTingZhi = nullptr;             // test stop
    PushButton *cmdTingLiChongDu = nullptr;             // test repeat
    std::vector<QLabel *> lblDuiCuo;                    // test counters: right, wrong, total, hints
    QLineEdit *txtTing = nullptr;                       // hidden: the name of the running test
    PushButton *cmdDanCi = nullptr;                     // word drill
    PushButton *cmdTiGao = nullptr;                     // sentence-ordering drill
    PushButton *cmdGenDu = nullptr;                     // segmented reading
    PushButton *cmdXueXiJiLu = nullptr;                 // study-record viewer (家长)
    PushButton *cmdDongHua = nullptr;                   // animations
    PushButton *cmdPeiZhi = nullptr;                    // settings
    PushButton *cmdQuanPing = nullptr;                  // 全屏 / 窗口
    PushButton *cmdTiaoShi = nullptr;                   // debugging aid, hidden at start-up
    QLabel *lblYinLiang = nullptr;                      // volume, 30..100
    QLabel *lblYuSu = nullptr;                          // speed, 30..170
    QLabel *lblBiLi = nullptr;                          // zoom
    QLabel *lblBiLiKuan = nullptr;                      // hidden: horizontal scale as text
    QLabel *lblBiLiGao = nullptr;                       // hidden: vertical scale as text
    QWidget *picTiShi = nullptr;                        // anchor of the speed hint
    std::vector<ClickableLabel *> imgSound;             // 0 stop picture while playing, 1 speaker
    ClickableLabel *imgMP3 = nullptr;                   // progress bar, click to seek
    QWidget *picMP3 = nullptr;                          // progress fill
    QWidget *shpMP3 = nullptr;                          // progress frame
    std::vector<ClickableLabel *> imgDongHua;           // the page-turn effects: members 1..3 at 0..2
    QLabel *imgDongHuaXuanZe = nullptr;                 // template: effect chosen
    QLabel *imgDongHuaMeiXuan = nullptr;                // template: effect not chosen
    QLabel *imgXuanZhong = nullptr;                     // template: ticked option
    QLabel *imgMeiXuan = nullptr;                       // template: empty option
    QLabel *imgBackShuYe = nullptr;                     // background picture of the page area
    QLabel *imgBackCeBian = nullptr;                    // background picture of the side panel
    QLabel *lblShuBiaoBoFang = nullptr;                 // cursor holder: plays
    QLabel *lblShuBiaoTiaoZhuan = nullptr;              // cursor holder: jumps
    QLabel *lblShuBiaoXuanZe = nullptr;                 // cursor holder: answerable
    QLabel *lblShuBiaoMoRen = nullptr;                  // cursor holder: not answerable

private:
    void layoutSidePanel();
};

} // namespace korvana::reader
