/*
 * Builds the reader window's widgets and places the side panel. build creates the page area
 * (picShuYe) with its page picture, transition stage, snapshot labels, corner pictures and item
 * anchor, then the side panel (picCeBian) with its buttons, counters, listener labels, progress
 * bar and effect pictures, plus hidden labels that carry pictures or texts. sidePanelGeometry maps
 * object names to rectangles, and layoutSidePanel applies that map to the panel's direct children
 * by object name, so a widget's object name decides where it lands. build must run first, since
 * layoutSidePanel reads picCeBian, imgMP3, picMP3 and shpMP3.
 */
#include "reader/ReaderControls.h"

#include "reader/ReaderPictures.h"
#include "reader/ReaderWidgets.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QLineEdit>

namespace korvana::reader {
namespace {

// The object name set here is the key sidePanelGeometry places the button by.
PushButton *button(QWidget *parent, const QString &name, const QString &caption, const QString &tip = {})
{
    auto *b = new PushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

// Labels made this way in the side panel have no entry in sidePanelGeometry, so layoutSidePanel
// leaves their geometry alone.
QLabel *hiddenLabel(QWidget *parent, const QString &name, const QString &caption = {})
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->hide();
    return l;
}

} // namespace

void ReaderControls::build(QWidget *window)
{
    using korvana::twips::toPx;
    picShuYe = new TiledBackground(window);
    picShuYe->setObjectName(QStringLiteral("picShuYe"));
    // The window filters the page area's events, as it does for imgShuYe, txtTiaoYe and both
    // listener labels, so its eventFilter sees them before these widgets do.
    picShuYe->installEventFilter(window);

    imgShuYe = new QLabel(picShuYe);
    imgShuYe->setObjectName(QStringLiteral("imgShuYe"));
    imgShuYe->setScaledContents(true);
    // Mouse tracking gives the page picture move events with no button held.
    imgShuYe->setMouseTracking(true);
    imgShuYe->installEventFilter(window);

    // Created after imgShuYe in the same parent, picDisp stacks above the page picture; it stays
    // hidden until a transition shows it.
    picDisp = new QLabel(picShuYe);
    picDisp->setObjectName(QStringLiteral("picDisp"));
    picDisp->setScaledContents(true);
    picDisp->hide();
    picShangYiZhang = hiddenLabel(picShuYe, QStringLiteral("picShangYiZhang"));
    PicXiaYiZhang = hiddenLabel(picShuYe, QStringLiteral("PicXiaYiZhang"));

    // Two corner pictures, imgFanYe_0 and imgFanYe_1, each with its own pageCorner(i) picture;
    // build gives them no geometry.
    for (int i = 0; i < 2; ++i) {
        auto *corner = new ClickableLabel(picShuYe);
        corner->setObjectName(QStringLiteral("imgFanYe_%1").arg(i));
        corner->setToolTip(QStringLiteral("翻页"));
        corner->setScaledContents(true);
        corner->setPixmap(pictures::pageCorner(i));
        corner->setCursor(Qt::PointingHandCursor);
        imgFanYe.push_back(corner);
    }

    // picWeiZhi lets the mouse through and paints no background, so it can lie over regions as the
    // bubble's anchor without taking clicks.
    picWeiZhi = new QWidget(picShuYe);
    picWeiZhi->setObjectName(QStringLiteral("picWeiZhi"));
    picWeiZhi->setAttribute(Qt::WA_TransparentForMouseEvents);
    picWeiZhi->setAttribute(Qt::WA_NoSystemBackground);

    // Side panel.
    picCeBian = new TiledBackground(window);
    // The panel's width is fixed at the end of build; its children are placed by layoutSidePanel.
    picCeBian->setObjectName(QStringLiteral("picCeBian"));
    cmdFanYe.push_back(button(picCeBian, QStringLiteral("cmdFanYe_0"), QStringLiteral("上一页")));
    cmdFanYe.push_back(button(picCeBian, QStringLiteral("cmdFanYe_1"), QStringLiteral("下一页")));
    txtTiaoYe = new QLineEdit(QStringLiteral("1"), picCeBian);
    txtTiaoYe->setObjectName(QStringLiteral("txtTiaoYe"));
    txtTiaoYe->setToolTip(QStringLiteral("页数"));
    txtTiaoYe->setAlignment(Qt::AlignCenter);
    txtTiaoYe->installEventFilter(window);
    cmdTiaoYe = button(picCeBian, QStringLiteral("cmdTiaoYe"), QStringLiteral("跳页"),
                       QStringLiteral("立刻跳转到上面输入的页数。"));
    cmdMuLu = button(picCeBian, QStringLiteral("cmdMuLu"), QStringLiteral("目录"));
    cmdQuanDu = button(picCeBian, QStringLiteral("cmdQuanDu"), QStringLiteral("全读"),
                       QStringLiteral("按顺序读书页中的每一个项目，可以随着电脑跟读全文。"));
    cmdTingLi.push_back(button(picCeBian, QStringLiteral("cmdTingLi_0"), QStringLiteral("听力"),
                               QStringLiteral("随机读，学生选择听到的内容。")));
    cmdTingLi.push_back(button(picCeBian, QStringLiteral("cmdTingLi_1"), QStringLiteral("认知"),
                               QStringLiteral("随机显示中文，学生选择中文对应的内容。")));
    cmdTingLiTiShi = button(picCeBian, QStringLiteral("cmdTingLiTiShi"), QStringLiteral("提示"),
                            QStringLiteral("提示给学生现在刚刚读的内容是哪个。"));
    cmdTingLiTingZhi = button(picCeBian, QStringLiteral("cmdTingLiTingZhi"), QStringLiteral("停止"),
                              QStringLiteral("停止本次听力练习。"));
    cmdTingLiChongDu = button(picCeBian, QStringLiteral("cmdTingLiChongDu"), QStringLiteral("重复"),
                              QStringLiteral("再读（看）一次刚刚读（看）过的内容。"));
    for (PushButton *b : {cmdTingLiTiShi, cmdTingLiTingZhi, cmdTingLiChongDu})
        b->setEnabled(false);
    for (const char *caption : {"0个选对", "0个选错", "共0个", "0次提示"}) {
        auto *counter = new QLabel(QString::fromUtf8(caption), picCeBian);
        // The name takes the vector's size before each push, giving lblDuiCuo_0 to lblDuiCuo_3 in
        // caption order, the names of the layout's four counter slots.
        counter->setObjectName(QStringLiteral("lblDuiCuo_%1").arg(lblDuiCuo.size()));
        counter->setAlignment(Qt::AlignCenter);
        counter->setStyleSheet(QStringLiteral("color: #1E4F91; font-size: 11px;"));
        lblDuiCuo.push_back(counter);
    }
    txtTing = new QLineEdit(QStringLiteral("听力、看中文选英文"), picCeBian);
    txtTing->setObjectName(QStringLiteral("txtTing"));
    // txtTing stays hidden and has no layout entry.
    txtTing->hide();
    cmdDanCi = button(picCeBian, QStringLiteral("cmdDanCi"), QStringLiteral("单词"));
    cmdTiGao = button(picCeBian, QStringLiteral("cmdTiGao"), QStringLiteral("排序"));
    cmdGenDu = button(picCeBian, QStringLiteral("cmdGenDu"), QStringLiteral("分段"), QStringLiteral("分段朗读，录音对比"));
    cmdXueXiJiLu = button(picCeBian, QStringLiteral("cmdXueXiJiLu"), QStringLiteral("家长"));
    cmdDongHua = button(picCeBian, QStringLiteral("cmdDongHua"), QStringLiteral("动画"));
    cmdPeiZhi = button(picCeBian, QStringLiteral("cmdPeiZhi"), QStringLiteral("选项"));
    cmdQuanPing = button(picCeBian, QStringLiteral("cmdQuanPing"), QStringLiteral("全屏"));
    cmdTiaoShi = button(picCeBian, QStringLiteral("cmdTiaoShi"), QStringLiteral("调试"));

    // Both listener labels start at 100, the text PlaybackPanel reads back as the percent value.
    lblYinLiang = new QLabel(QStringLiteral("100"), picCeBian);
    lblYinLiang->setObjectName(QStringLiteral("lblYinLiang"));
    lblYinLiang->setToolTip(QStringLiteral("音量：左键点减小5%，右键点增大5%，中键复原。"));
    lblYuSu = new QLabel(QStringLiteral("100"), picCeBian);
    lblYuSu->setObjectName(QStringLiteral("lblYuSu"));
    lblYuSu->setToolTip(QStringLiteral("语速：左键点慢5%，右键点快5%，中键复原。"));
    for (QLabel *l : {lblYinLiang, lblYuSu}) {
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
        // Right-button releases step the value, so a right click must not turn into a context-menu
        // event.
        l->setContextMenuPolicy(Qt::PreventContextMenu);
        l->installEventFilter(window);
    }
    lblYuSu->setStyleSheet(QStringLiteral("QLabel { border: 2px solid red; border-radius: 4px; background: #FFF6D5;"
                                          " font-weight: bold; }"));
    lblYinLiang->setStyleSheet(QStringLiteral("QLabel { border: 2px solid #7AC0DD; border-radius: 4px;"
                                              " background: #FFF6D5; font-weight: bold; }"));
    // The two caption labels are kept in no member; only their object names let the layout place
    // them.
    for (const auto &[caption, name] : {std::pair{QStringLiteral("音量"), QStringLiteral("lblYinLiangMing")},
                                         std::pair{QStringLiteral("语速"), QStringLiteral("lblYuSuMing")}}) {
        auto *l = new QLabel(caption, picCeBian);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: #1E4F91; font-size: 11px;"));
    }
    picTiShi = new QWidget(picCeBian);
    picTiShi->setObjectName(QStringLiteral("picTiShi"));
    picTiShi->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblBiLi = new QLabel(QStringLiteral("100%"), picCeBian);
    lblBiLi->setObjectName(QStringLiteral("lblBiLi"));
    lblBiLi->setToolTip(QStringLiteral("书页的显示比例"));
    lblBiLi->setAlignment(Qt::AlignCenter);
    // lblBiLiKuan and lblBiLiGao start at 1, stay hidden and have no layout entry.
    lblBiLiKuan = hiddenLabel(picCeBian, QStringLiteral("lblBiLiKuan"), QStringLiteral("1"));
    lblBiLiGao = hiddenLabel(picCeBian, QStringLiteral("lblBiLiGao"), QStringLiteral("1"));

    for (int i = 0; i < 2; ++i) {
        auto *speaker = new ClickableLabel(picCeBian);
        speaker->setObjectName(QStringLiteral("imgSound_%1").arg(i));
        speaker->setToolTip(QStringLiteral("点这里停止朗读（停止全读）。"));
        speaker->setPixmap(pictures::speaker(i == 0));
        speaker->setCursor(Qt::PointingHandCursor);
        imgSound.push_back(speaker);
    }
    // imgSound_0 hidden and imgSound_1 shown is the state showStopped sets; both share one
    // rectangle, so one is seen at a time.
    imgSound[0]->hide();
    imgMP3 = new ClickableLabel(picCeBian);
    imgMP3->setObjectName(QStringLiteral("imgMP3"));
    imgMP3->setToolTip(QStringLiteral("朗读时点击改变朗读进度"));
    imgMP3->setStyleSheet(QStringLiteral("background: #E8F4FA; border-radius: 3px;"));
    // picMP3 and shpMP3 are children of imgMP3, not of the panel, so the layout loop skips them
    // and the end of layoutSidePanel sizes them to the bar.
    picMP3 = new QWidget(imgMP3);
    picMP3->setObjectName(QStringLiteral("picMP3"));
    // Mouse-transparent so a click on the fill or frame reaches imgMP3, whose release becomes a
    // seek.
    picMP3->setAttribute(Qt::WA_TransparentForMouseEvents);
    picMP3->setStyleSheet(QStringLiteral("background: #4CAF50; border-radius: 3px;"));
    shpMP3 = new QWidget(imgMP3);
    shpMP3->setObjectName(QStringLiteral("shpMP3"));
    shpMP3->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpMP3->setStyleSheet(QStringLiteral("border: 1px solid #1E4F91; border-radius: 3px; background: transparent;"));
    picMP3->hide();
    shpMP3->hide();

    imgDongHuaXuanZe = hiddenLabel(picCeBian, QStringLiteral("imgDongHuaXuanZe"));
    imgDongHuaXuanZe->setPixmap(pictures::effectMark(true));
    imgDongHuaXuanZe->setProperty("tag", QStringLiteral("选中"));
    imgDongHuaMeiXuan = hiddenLabel(picCeBian, QStringLiteral("imgDongHuaMeiXuan"));
    imgDongHuaMeiXuan->setPixmap(pictures::effectMark(false));
    imgDongHuaMeiXuan->setProperty("tag", QStringLiteral("没选"));
    for (int i = 0; i < 3; ++i) {
        auto *effect = new ClickableLabel(picCeBian);
        // imgDongHua_0..2 are the members 1..3 that the keys donghua1..3 store.
        effect->setObjectName(QStringLiteral("imgDongHua_%1").arg(i));
        effect->setToolTip(i < 2 ? QStringLiteral("翻页动画效果，三选一。")
                                 : QStringLiteral("翻页动画效果，三选一。都不选，表示不要动画。"));
        effect->setCursor(Qt::PointingHandCursor);
        imgDongHua.push_back(effect);
    }
    imgXuanZhong = hiddenLabel(picCeBian, QStringLiteral("imgXuanZhong"));
    imgXuanZhong->setPixmap(pictures::checkBox(true));
    imgXuanZhong->setProperty("tag", QStringLiteral("选中"));
    imgMeiXuan = hiddenLabel(picCeBian, QStringLiteral("imgMeiXuan"));
    imgMeiXuan->setPixmap(pictures::checkBox(false));
    imgMeiXuan->setProperty("tag", QStringLiteral("没选"));

    // These hidden labels belong to the window itself, outside both panels, so no layout here
    // touches them.
    imgBackShuYe = hiddenLabel(window, QStringLiteral("imgBackShuYe"));
    imgBackShuYe->setPixmap(pictures::pageAreaBackground());
    imgBackCeBian = hiddenLabel(window, QStringLiteral("imgBackCeBian"));
    imgBackCeBian->setPixmap(pictures::sidePanelBackground());
    lblShuBiaoBoFang = hiddenLabel(window, QStringLiteral("lblShuBiaoBoFang"), QStringLiteral("播放用图标·喇叭"));
    lblShuBiaoTiaoZhuan = hiddenLabel(window, QStringLiteral("lblShuBiaoTiaoZhuan"), QStringLiteral("跳页用图标·手"));
    lblShuBiaoXuanZe = hiddenLabel(window, QStringLiteral("lblShuBiaoXuanZe"), QStringLiteral("选择用图标·对勾"));
    lblShuBiaoMoRen = hiddenLabel(window, QStringLiteral("lblShuBiaoMoRen"), QStringLiteral("选择用图标·默认"));

    picCeBian->setFixedWidth(toPx(kSidePanelTwips));
    layoutSidePanel();
    // The minimum width leaves 120 px for the page beside the fixed-width panel, with 420 px of
    // height.
    window->setMinimumSize(toPx(kSidePanelTwips) + 120, 420);
}

QHash<QString, QRect> ReaderControls::sidePanelGeometry()
{
    // Positions in pixels inside the side panel (150 px wide), row by row.
    QHash<QString, QRect> at;
    // m is the margin; full is one wide control (150 - 2 * 8 = 134); half fits two with a 4 px gap
    // (2 * 65 + 4 = 134); third is the narrow width of the three test buttons.
    const int m = 8;
    const int full = 134;
    const int half = 65;
    const int third = 42;
    const int h = 30;
    int y = m;
    // row returns the current top and moves y down by the height plus a 6 px gap: the first row
    // lies at 8, the second at 8 + 30 + 6 = 44.
    auto row = [&](int height) {
        const int top = y;
        y += height + 6;
        return top;
    };
    int t = row(h);
    at[QStringLiteral("cmdFanYe_0")] = QRect(m, t, half, h);
    at[QStringLiteral("cmdFanYe_1")] = QRect(m + half + 4, t, half, h);
    t = row(h);
    at[QStringLiteral("txtTiaoYe")] = QRect(m, t, 50, h);
    at[QStringLiteral("cmdTiaoYe")] = QRect(m + 54, t, full - 54, h);
    at[QStringLiteral("cmdMuLu")] = QRect(m, row(h), full, h);
    // Extra 4 px gaps set groups of rows apart.
    y += 4;
    at[QStringLiteral("cmdQuanDu")] = QRect(m, row(h), full, h);
    t = row(h);
    at[QStringLiteral("cmdTingLi_0")] = QRect(m, t, half, h);
    at[QStringLiteral("cmdTingLi_1")] = QRect(m + half + 4, t, half, h);
    t = row(h);
    at[QStringLiteral("cmdTingLiTiShi")] = QRect(m, t, third, h);
    at[QStringLiteral("cmdTingLiChongDu")] = QRect(m + third + 4, t, third + 2, h);
    at[QStringLiteral("cmdTingLiTingZhi")] = QRect(m + 2 * third + 10, t, third, h);
    // Four counters in two rows: even i opens a new 14 px row, odd i takes the right half of the
    // same row.
    for (int i = 0; i < 4; ++i) {
        if (i % 2 == 0)
            t = row(14);
        at[QStringLiteral("lblDuiCuo_%1").arg(i)] = QRect(m + (i % 2) * (half + 4), t, half, 14);
    }
    y += 4;
    t = row(h);
    at[QStringLiteral("cmdDanCi")] = QRect(m, t, half, h);
    at[QStringLiteral("cmdTiGao")] = QRect(m + half + 4, t, half, h);
    t = row(h);
    at[QStringLiteral("cmdGenDu")] = QRect(m, t, half, h);
    at[QStringLiteral("cmdDongHua")] = QRect(m + half + 4, t, half, h);
    t = row(h);
    at[QStringLiteral("cmdXueXiJiLu")] = QRect(m, t, half, h);
    at[QStringLiteral("cmdPeiZhi")] = QRect(m + half + 4, t, half, h);
    t = row(26);
    for (int i = 0; i < 3; ++i)
        at[QStringLiteral("imgDongHua_%1").arg(i)] = QRect(m + i * 46, t, 42, 26);
    y += 4;
    t = row(14);
    // Each caption lies over its box with width half - 20 = 45; the speed column starts at m +
    // half = 73.
    at[QStringLiteral("lblYinLiangMing")] = QRect(m, t, half - 20, 14);
    at[QStringLiteral("lblYuSuMing")] = QRect(m + half, t, half - 20, 14);
    // Pulling y back 4 px leaves only 2 px (6 - 4) between the captions and the boxes.
    y -= 4;
    t = row(28);
    at[QStringLiteral("lblYinLiang")] = QRect(m, t, half - 20, 28);
    at[QStringLiteral("lblYuSu")] = QRect(m + half, t, half - 20, 28);
    // The speed hint's anchor: the panel's left edge on the speed box's row. The hint lies
    // left of it, over the page, with the red speed box to its right, hiding no control.
    at[QStringLiteral("picTiShi")] = QRect(0, t, 1, 28);
    // One 120 px row holds both speaker pictures at the same place, the 24 by 120 bar to their
    // right and lblBiLi beside the bar, 46 px down.
    t = row(120);
    at[QStringLiteral("imgSound_0")] = QRect(m, t, 48, 48);
    at[QStringLiteral("imgSound_1")] = QRect(m, t, 48, 48);
    at[QStringLiteral("imgMP3")] = QRect(m + 60, t, 24, 120);
    at[QStringLiteral("lblBiLi")] = QRect(m + 92, t + 46, 44, 24);
    at[QStringLiteral("cmdQuanPing")] = QRect(m, row(h), full, h);
    at[QStringLiteral("cmdTiaoShi")] = QRect(m, row(h), full, h);
    return at;
}

void ReaderControls::layoutSidePanel()
{
    const QHash<QString, QRect> at = sidePanelGeometry();
    // Only direct children whose name has an entry move; the hidden labels and txtTing keep their
    // geometry, and the fill and frame under imgMP3 are not direct children.
    for (QWidget *w : picCeBian->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (const auto place = at.constFind(w->objectName()); place != at.cend())
            w->setGeometry(*place);
    // The progress bar's frame and fill lie inside the bar.
    shpMP3->setGeometry(0, 0, imgMP3->width(), imgMP3->height());
    // After the loop has sized imgMP3, the frame covers the whole bar and the fill starts at zero
    // height; showProgress then grows it from the top.
    picMP3->setGeometry(0, 0, imgMP3->width(), 0);
}

} // namespace korvana::reader
