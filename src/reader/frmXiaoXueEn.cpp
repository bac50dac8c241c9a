#include "reader/frmXiaoXueEn.h"

#include "audio/EffectPlayer.h"
#include "audio/StretchPlayer.h"
#include "reader/ReaderPictures.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <malloc.h>

using korvana::PushButton;
using korvana::TiledBackground;
using korvana::reader::ClickableLabel;
using korvana::reader::FrameShape;
using korvana::reader::RegionWidget;
namespace pictures = korvana::reader::pictures;

namespace {

PushButton *button(QWidget *parent, const QString &name, const QString &caption, const QString &tip = {})
{
    auto *b = new PushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    return b;
}

QLabel *hiddenLabel(QWidget *parent, const QString &name, const QString &caption = {})
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->hide();
    return l;
}

} // namespace

void TrimWorkingSet()
{
    malloc_trim(0);
}

frmXiaoXueEn::frmXiaoXueEn(QWidget *parent)
    : QWidget(parent), m_stretch(std::make_unique<modBass::StretchPlayer>()),
      m_effects(std::make_unique<modBass::EffectPlayer>())
{
    setObjectName(QStringLiteral("frmXiaoXueEn"));
    buildControls();
    m_effects->setVolumeSource([this] { return yinLiang(); });
    connect(m_stretch.get(), &modBass::StretchPlayer::progress, this, &frmXiaoXueEn::showProgress);
    connect(m_stretch.get(), &modBass::StretchPlayer::ended, this, [this] { monitorEnded(); });
    tmrResize.setInterval(50);
    tmrChuangKouTiShi.setInterval(500);
    connect(&tmrResize, &QTimer::timeout, this, &frmXiaoXueEn::tmrResize_Timer);
    connect(&tmrChuangKouTiShi, &QTimer::timeout, this, &frmXiaoXueEn::tmrChuangKouTiShi_Timer);
}

frmXiaoXueEn::~frmXiaoXueEn() = default;

void frmXiaoXueEn::buildControls()
{
    using korvana::twips::toPx;
    picShuYe = new TiledBackground(this);
    picShuYe->setObjectName(QStringLiteral("picShuYe"));
    picShuYe->installEventFilter(this);

    imgShuYe = new QLabel(picShuYe);
    imgShuYe->setObjectName(QStringLiteral("imgShuYe"));
    imgShuYe->setScaledContents(true);
    imgShuYe->setMouseTracking(true);
    imgShuYe->installEventFilter(this);

    picDisp = new QLabel(picShuYe);
    picDisp->setObjectName(QStringLiteral("picDisp"));
    picDisp->setScaledContents(true);
    picDisp->hide();
    picShangYiZhang = hiddenLabel(picShuYe, QStringLiteral("picShangYiZhang"));
    PicXiaYiZhang = hiddenLabel(picShuYe, QStringLiteral("PicXiaYiZhang"));

    for (int i = 0; i < 2; ++i) {
        auto *corner = new ClickableLabel(picShuYe);
        corner->setObjectName(QStringLiteral("imgFanYe_%1").arg(i));
        corner->setToolTip(QStringLiteral("翻页"));
        corner->setScaledContents(true);
        corner->setPixmap(pictures::pageCorner(i));
        corner->setCursor(Qt::PointingHandCursor);
        connect(corner, &ClickableLabel::clicked, this, [this, i] { imgFanYe_Click(i); });
        imgFanYe.push_back(corner);
    }

    // Member 0 of the regions and of the frames are the templates.
    auto *templateRegion = new RegionWidget(0, picShuYe);
    templateRegion->hide();
    imgDianDu.push_back(templateRegion);
    auto *frame0 = new FrameShape(picShuYe);
    frame0->setObjectName(QStringLiteral("shpQuanDu_0"));
    shpQuanDu.push_back(frame0);

    picWeiZhi = new QWidget(picShuYe);
    picWeiZhi->setObjectName(QStringLiteral("picWeiZhi"));
    picWeiZhi->setAttribute(Qt::WA_TransparentForMouseEvents);
    picWeiZhi->setAttribute(Qt::WA_NoSystemBackground);

    // Side panel.
    picCeBian = new TiledBackground(this);
    picCeBian->setObjectName(QStringLiteral("picCeBian"));
    cmdFanYe.push_back(button(picCeBian, QStringLiteral("cmdFanYe_0"), QStringLiteral("上一页")));
    cmdFanYe.push_back(button(picCeBian, QStringLiteral("cmdFanYe_1"), QStringLiteral("下一页")));
    for (int i = 0; i < 2; ++i)
        connect(cmdFanYe[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { cmdFanYe_Click(i); });
    txtTiaoYe = new QLineEdit(QStringLiteral("1"), picCeBian);
    txtTiaoYe->setObjectName(QStringLiteral("txtTiaoYe"));
    txtTiaoYe->setToolTip(QStringLiteral("页数"));
    txtTiaoYe->setAlignment(Qt::AlignCenter);
    txtTiaoYe->installEventFilter(this);
    cmdTiaoYe = button(picCeBian, QStringLiteral("cmdTiaoYe"), QStringLiteral("跳页"),
                       QStringLiteral("立刻跳转到上面输入的页数。"));
    connect(cmdTiaoYe, &QPushButton::clicked, this, &frmXiaoXueEn::cmdTiaoYe_Click);
    cmdMuLu = button(picCeBian, QStringLiteral("cmdMuLu"), QStringLiteral("目录"));
    connect(cmdMuLu, &QPushButton::clicked, this, &frmXiaoXueEn::cmdMuLu_Click);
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
    cmdDanCi = button(picCeBian, QStringLiteral("cmdDanCi"), QStringLiteral("单词"));
    cmdTiGao = button(picCeBian, QStringLiteral("cmdTiGao"), QStringLiteral("排序"));
    cmdGenDu = button(picCeBian, QStringLiteral("cmdGenDu"), QStringLiteral("分段"), QStringLiteral("分段朗读，录音对比"));
    connect(cmdGenDu, &QPushButton::clicked, this, &frmXiaoXueEn::cmdGenDu_Click);
    cmdXueXiJiLu = button(picCeBian, QStringLiteral("cmdXueXiJiLu"), QStringLiteral("家长"));
    cmdDongHua = button(picCeBian, QStringLiteral("cmdDongHua"), QStringLiteral("动画"));
    cmdPeiZhi = button(picCeBian, QStringLiteral("cmdPeiZhi"), QStringLiteral("选项"));
    cmdQuanPing = button(picCeBian, QStringLiteral("cmdQuanPing"), QStringLiteral("全屏"));
    connect(cmdQuanPing, &QPushButton::clicked, this, &frmXiaoXueEn::cmdQuanPing_Click);
    setQuanPingColor(false);
    cmdTiaoShi = button(picCeBian, QStringLiteral("cmdTiaoShi"), QStringLiteral("调试"));
    connect(cmdTiaoShi, &QPushButton::clicked, this, [this] { PlayEffect(QStringLiteral("连续答错1.wav")); });

    lblYinLiang = new QLabel(QStringLiteral("100"), picCeBian);
    lblYinLiang->setObjectName(QStringLiteral("lblYinLiang"));
    lblYinLiang->setToolTip(QStringLiteral("音量：左键点减小5%，右键点增大5%，中键复原。"));
    lblYuSu = new QLabel(QStringLiteral("100"), picCeBian);
    lblYuSu->setObjectName(QStringLiteral("lblYuSu"));
    lblYuSu->setToolTip(QStringLiteral("语速：左键点慢5%，右键点快5%，中键复原。"));
    for (QLabel *l : {lblYinLiang, lblYuSu}) {
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
        l->setContextMenuPolicy(Qt::PreventContextMenu);
        l->installEventFilter(this);
    }
    lblYuSu->setStyleSheet(QStringLiteral("QLabel { border: 2px solid red; border-radius: 4px; background: #FFF6D5;"
                                          " font-weight: bold; }"));
    lblYinLiang->setStyleSheet(QStringLiteral("QLabel { border: 2px solid #7AC0DD; border-radius: 4px;"
                                              " background: #FFF6D5; font-weight: bold; }"));
    for (const auto &[caption, name] : {std::pair{QStringLiteral("音量"), QStringLiteral("lblYinLiangMing")},
                                         std::pair{QStringLiteral("语速"), QStringLiteral("lblYuSuMing")}}) {
        auto *l = new QLabel(caption, picCeBian);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: #1E4F91; font-size: 11px;"));
    }
    picTiShi = new QWidget(picCeBian);
    picTiShi->setObjectName(QStringLiteral("picTiShi"));
    lblBiLi = new QLabel(QStringLiteral("100%"), picCeBian);
    lblBiLi->setObjectName(QStringLiteral("lblBiLi"));
    lblBiLi->setToolTip(QStringLiteral("书页的显示比例"));
    lblBiLi->setAlignment(Qt::AlignCenter);
    lblBiLiKuan = hiddenLabel(picCeBian, QStringLiteral("lblBiLiKuan"), QStringLiteral("1"));
    lblBiLiGao = hiddenLabel(picCeBian, QStringLiteral("lblBiLiGao"), QStringLiteral("1"));

    for (int i = 0; i < 2; ++i) {
        auto *speaker = new ClickableLabel(picCeBian);
        speaker->setObjectName(QStringLiteral("imgSound_%1").arg(i));
        speaker->setToolTip(QStringLiteral("点这里停止朗读（停止全读）。"));
        speaker->setPixmap(pictures::speaker(i == 0));
        speaker->setCursor(Qt::PointingHandCursor);
        connect(speaker, &ClickableLabel::clicked, this, &frmXiaoXueEn::imgSound_Click);
        imgSound.push_back(speaker);
    }
    imgSound[0]->hide();
    imgMP3 = new ClickableLabel(picCeBian);
    imgMP3->setObjectName(QStringLiteral("imgMP3"));
    imgMP3->setToolTip(QStringLiteral("朗读时点击改变朗读进度"));
    imgMP3->setStyleSheet(QStringLiteral("background: #E8F4FA; border-radius: 3px;"));
    connect(imgMP3, &ClickableLabel::released, this, [this](Qt::MouseButton, QPoint p) { imgMP3_MouseUp(p.y()); });
    picMP3 = new QWidget(imgMP3);
    picMP3->setObjectName(QStringLiteral("picMP3"));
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
        effect->setObjectName(QStringLiteral("imgDongHua_%1").arg(i));
        effect->setToolTip(QStringLiteral("翻页效果%1").arg(i + 1));
        imgDongHua.push_back(effect);
    }
    imgXuanZhong = hiddenLabel(picCeBian, QStringLiteral("imgXuanZhong"));
    imgXuanZhong->setPixmap(pictures::checkBox(true));
    imgXuanZhong->setProperty("tag", QStringLiteral("选中"));
    imgMeiXuan = hiddenLabel(picCeBian, QStringLiteral("imgMeiXuan"));
    imgMeiXuan->setPixmap(pictures::checkBox(false));
    imgMeiXuan->setProperty("tag", QStringLiteral("没选"));

    imgBackShuYe = hiddenLabel(this, QStringLiteral("imgBackShuYe"));
    imgBackShuYe->setPixmap(pictures::pageAreaBackground());
    imgBackCeBian = hiddenLabel(this, QStringLiteral("imgBackCeBian"));
    imgBackCeBian->setPixmap(pictures::sidePanelBackground());
    lblShuBiaoBoFang = hiddenLabel(this, QStringLiteral("lblShuBiaoBoFang"), QStringLiteral("播放用图标·喇叭"));
    lblShuBiaoTiaoZhuan = hiddenLabel(this, QStringLiteral("lblShuBiaoTiaoZhuan"), QStringLiteral("跳页用图标·手"));
    lblShuBiaoXuanZe = hiddenLabel(this, QStringLiteral("lblShuBiaoXuanZe"), QStringLiteral("选择用图标·对勾"));
    lblShuBiaoMoRen = hiddenLabel(this, QStringLiteral("lblShuBiaoMoRen"), QStringLiteral("选择用图标·默认"));

    picCeBian->setFixedWidth(toPx(kSidePanelTwips));
    layoutSidePanel();
    setMinimumSize(toPx(kSidePanelTwips) + 120, 420);
}

void frmXiaoXueEn::layoutSidePanel()
{
    // Positions in pixels inside the side panel (150 px wide).
    const int m = 8;
    const int full = 134;
    const int half = 65;
    const int third = 42;
    const int h = 30;
    int y = m;
    auto row = [&](int height) {
        const int top = y;
        y += height + 6;
        return top;
    };
    int t = row(h);
    cmdFanYe[0]->setGeometry(m, t, half, h);
    cmdFanYe[1]->setGeometry(m + half + 4, t, half, h);
    t = row(h);
    txtTiaoYe->setGeometry(m, t, 50, h);
    cmdTiaoYe->setGeometry(m + 54, t, full - 54, h);
    cmdMuLu->setGeometry(m, row(h), full, h);
    y += 4;
    cmdQuanDu->setGeometry(m, row(h), full, h);
    t = row(h);
    cmdTingLi[0]->setGeometry(m, t, half, h);
    cmdTingLi[1]->setGeometry(m + half + 4, t, half, h);
    t = row(h);
    cmdTingLiTiShi->setGeometry(m, t, third, h);
    cmdTingLiChongDu->setGeometry(m + third + 4, t, third + 2, h);
    cmdTingLiTingZhi->setGeometry(m + 2 * third + 10, t, third, h);
    y += 4;
    t = row(h);
    cmdDanCi->setGeometry(m, t, half, h);
    cmdTiGao->setGeometry(m + half + 4, t, half, h);
    t = row(h);
    cmdGenDu->setGeometry(m, t, half, h);
    cmdDongHua->setGeometry(m + half + 4, t, half, h);
    t = row(h);
    cmdXueXiJiLu->setGeometry(m, t, half, h);
    cmdPeiZhi->setGeometry(m + half + 4, t, half, h);
    t = row(26);
    for (int i = 0; i < 3; ++i)
        imgDongHua[static_cast<size_t>(i)]->setGeometry(m + i * 46, t, 42, 26);
    y += 4;
    t = row(14);
    picCeBian->findChild<QLabel *>(QStringLiteral("lblYinLiangMing"))->setGeometry(m, t, half - 20, 14);
    picCeBian->findChild<QLabel *>(QStringLiteral("lblYuSuMing"))->setGeometry(m + half, t, half - 20, 14);
    y -= 4;
    t = row(28);
    lblYinLiang->setGeometry(m, t, half - 20, 28);
    lblYuSu->setGeometry(m + half, t, half - 20, 28);
    picTiShi->setGeometry(m + 2 * half - 14, t + 4, 20, 20);
    t = row(120);
    imgSound[0]->setGeometry(m, t, 48, 48);
    imgSound[1]->setGeometry(m, t, 48, 48);
    imgMP3->setGeometry(m + 60, t, 24, 120);
    shpMP3->setGeometry(0, 0, 24, 120);
    picMP3->setGeometry(0, 0, 24, 0);
    lblBiLi->setGeometry(m + 92, t + 46, 44, 24);
    cmdQuanPing->setGeometry(m, row(h), full, h);
    cmdTiaoShi->setGeometry(m, row(h), full, h);
}

korvana::reader::RegionWidget *frmXiaoXueEn::region(int index) const
{
    if (index < 1 || index >= static_cast<int>(imgDianDu.size()))
        return nullptr;
    return imgDianDu[static_cast<size_t>(index)];
}

int frmXiaoXueEn::yinLiang() const
{
    return lblYinLiang->text().toInt();
}

int frmXiaoXueEn::yuSu() const
{
    return lblYuSu->text().toInt();
}

namespace {
// The full-screen button's colours: normal 14532730 (red 122, green 192, blue 221),
// highlight 255 (pure red).
const QColor kQuanPingNormal(122, 192, 221);
const QColor kQuanPingHighlight(255, 0, 0);
} // namespace

void frmXiaoXueEn::setQuanPingColor(bool highlight)
{
    cmdQuanPing->setFaceColor(highlight ? kQuanPingHighlight : kQuanPingNormal);
}

bool frmXiaoXueEn::quanPingHighlighted() const
{
    return cmdQuanPing->faceColor() == kQuanPingHighlight;
}

void frmXiaoXueEn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmXiaoXueEn::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmXiaoXueEn::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    // Every close but the program's own is the pupil's (close box, Alt+F4): it asks first.
    if (Form_QueryUnload(m_programClose ? 1 : 0)) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmXiaoXueEn::closeByProgram()
{
    m_programClose = true;
    close();
    m_programClose = false;
}

void frmXiaoXueEn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window frame is known only once the window is on the screen: keep the first
    // placement inside the work area then.
    if (!m_placedOnce) {
        m_placedOnce = true;
        QTimer::singleShot(150, this, [this] { mdlTaskBarH::FitToWorkArea(this); });
    }
}

bool frmXiaoXueEn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picShuYe && event->type() == QEvent::Resize) {
        tmrResize.start(); // the layout pass runs once, 50 ms after the last resize
    } else if (watched == imgShuYe && event->type() == QEvent::MouseMove) {
        imgShuYe_MouseMove();
    } else if (watched == txtTiaoYe && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            cmdTiaoYe_Click();
            return true; // Enter is swallowed
        }
    } else if ((watched == lblYinLiang || watched == lblYuSu) && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == lblYinLiang)
            lblYinLiang_MouseUp(mouse->button());
        else
            lblYuSu_MouseUp(mouse->button());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
