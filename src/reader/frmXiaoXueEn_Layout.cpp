// Window layout: fitting the page into the page area, the zoom, the page corners, full
// screen and keeping the window in the work area.
#include "reader/frmXiaoXueEn.h"

#include "content/SettingsKeys.h"
#include "content/mdlDataBase.h"
#include "reader/ReaderBook.h"
#include "reader/ReaderRules.h"
#include "reader/mdlDialog.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QScreen>

using korvana::reader::number;
using korvana::twips::TwipsPerPixel;
using korvana::twips::toPx;

namespace {

// Multiplies each coordinate and size by TwipsPerPixel.
QRect toTwips(const QRect &px)
{
    return QRect(px.x() * TwipsPerPixel, px.y() * TwipsPerPixel, px.width() * TwipsPerPixel,
                 px.height() * TwipsPerPixel);
}

// The reverse conversion, through toPx on each of the four values.
QRect toPixels(const QRect &tw)
{
    return QRect(toPx(tw.x()), toPx(tw.y()), toPx(tw.width()), toPx(tw.height()));
}

} // namespace

// The page area takes the window's width minus the side panel, never less than 0. The side panel
// sits on the right at full height. For example, an 800 px window with a 200 px panel gives a 600
// px page area, with the panel at x = 600.
void frmXiaoXueEn::Form_Resize()
{
    if (isMinimized())
        return;
    // During a full-screen switch the window is not pulled back into the work area.
    if (!QieHuanZhong)
        mdlTaskBarH::FitToWorkArea(this);
    const int side = picCeBian->width();
    picShuYe->setGeometry(0, 0, std::max(0, width() - side), height());
    picCeBian->setGeometry(width() - side, 0, side, height());
    // Maximising the window by its title bar means full screen.
    if (isMaximized() && !isFullScreen() && !QieHuanZhong) {
        showNormal();
        cmdQuanPing_Click();
    }
}

void frmXiaoXueEn::tmrResize_Timer()
{
    // 1. The first pass points at the speed control.
    if (!YiChuShiHua)
        mdlDialog::ShowBubble(QStringLiteral("点击右侧的红色框可以调整朗读语速"), picTiShi, 3, 20, true, 0, 9);

    // 2-4. Fit and centre, never above natural size.
    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    // Off a page row (record set closed, or at end or start), the fit uses the design size
    // YeKuan×YeGao.
    const bool onPage = pages.isOpen() && !pages.eof() && !pages.bof();
    const int pageRight = onPage ? static_cast<int>(number(pages.value(QStringLiteral("坐标宽")))) : YeKuan;
    const int pageBottom = onPage ? static_cast<int>(number(pages.value(QStringLiteral("坐标高")))) : YeGao;
    // The page area is passed in twips; the fitted page rectangle comes back in twips.
    const QRect page = korvana::reader::fitPage(picShuYe->width() * TwipsPerPixel, picShuYe->height() * TwipsPerPixel,
                                                YeKuan, YeGao, pageRight, pageBottom);

    // 5. Page, stage and snapshots.
    m_pageTw = page;
    placeInPageArea(imgShuYe, page);
    placeInPageArea(picDisp, page);
    // The page snapshots take the page picture's size, so that a transition covers the page
    // exactly.
    picShangYiZhang->resize(imgShuYe->size());
    PicXiaYiZhang->resize(imgShuYe->size());

    // 6-7. Page corners on the page, the page at the bottom.
    for (int i = 0; i < 2; ++i)
        placeInPageArea(imgFanYe[static_cast<size_t>(i)], korvana::reader::cornerRect(i, page));
    // Lowering the page last puts it at the very bottom, with both corners above it.
    imgFanYe[0]->lower();
    imgFanYe[1]->lower();
    imgShuYe->lower();

    // 8. Scale, zoom label and regions.
    if (pages.isOpen() && onPage) {
        // The scale is the fitted size divided by the page's extent in the record. For example, a
        // 4500-twip fitted width over an extent of 9000 gives BiLiKuan 0.5.
        const double w = number(pages.value(QStringLiteral("坐标宽"))) - number(pages.value(QStringLiteral("坐标左")));
        const double h = number(pages.value(QStringLiteral("坐标高"))) - number(pages.value(QStringLiteral("坐标上")));
        if (w > 0 && h > 0) {
            BiLiKuan = static_cast<float>(page.width() / w);
            BiLiGao = static_cast<float>(page.height() / h);
            lblBiLiKuan->setText(QString::number(BiLiKuan));
            lblBiLiGao->setText(QString::number(BiLiGao));
            // This is called directly, so the zoom label updates as soon as the scales change.
            lblBiLiGao_Change();
        }
        // The regions are rebuilt at the new scale only when a page row is current.
        JianLiDianDuQu();
    }

    // 9. Backgrounds.
    picShuYe->setPicture(imgBackShuYe->pixmap());
    picCeBian->setPicture(imgBackCeBian->pixmap());

    // 10.
    tmrResize.stop();

    // 11. The first pass reopens the page read last.
    if (!YiChuShiHua) {
        // YiChuShiHua is set only after the jump, so the first pass happens exactly once.
        TiaoDaoYe(korvana::settings::read(korvana::settings::shuye::yeshu));
        YiChuShiHua = true;
    }
}

void frmXiaoXueEn::lblBiLiGao_Change()
{
    lblBiLi->setText(korvana::reader::zoomLabel(BiLiKuan, BiLiGao));
    // The zoom bubble appears only after the first pass, and only while the zoom is not 100%.
    if (YiChuShiHua && lblBiLi->text() != QStringLiteral("100%"))
        mdlDialog::ShowBubble(QStringLiteral("放大窗口让书页更清楚！"), this, 1, 10, true, 0, 9);
}

void frmXiaoXueEn::cmdQuanPing_Click()
{
    // The flag stays set across showFullScreen and showNormal, so the resize they cause neither
    // refits nor toggles again.
    QieHuanZhong = true;
    if (cmdQuanPing->text() == QStringLiteral("全屏")) {
        QuanPingFenBianLv();
        // The window title is saved and cleared for full screen, and restored when the window
        // returns to normal.
        YuanBiaoTi = windowTitle();
        setWindowTitle(QString());
        showFullScreen();
        cmdQuanPing->setText(QStringLiteral("窗口"));
        setQuanPingColor(true);
        ShanShuoCiShu = 0;
        tmrChuangKouTiShi.start();
    } else {
        HuiFuFenBianLv();
        showNormal();
        setWindowTitle(YuanBiaoTi);
        cmdQuanPing->setText(QStringLiteral("全屏"));
        setQuanPingColor(false);
    }
    QieHuanZhong = false;
}

void frmXiaoXueEn::tmrChuangKouTiShi_Timer()
{
    // The highlight flips on every tick. The timer stops only once the count passes 18 and the
    // button is not highlighted, so the flashing ends on the normal colour.
    setQuanPingColor(!quanPingHighlighted());
    ++ShanShuoCiShu;
    if (!quanPingHighlighted() && ShanShuoCiShu > 18)
        tmrChuangKouTiShi.stop();
}

bool frmXiaoXueEn::QuanPingFenBianLv()
{
    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    if (!pages.isOpen() || pages.eof() || pages.bof() || !screen())
        return false;
    const double w = number(pages.value(QStringLiteral("坐标宽"))) - number(pages.value(QStringLiteral("坐标左")));
    const double h = number(pages.value(QStringLiteral("坐标高"))) - number(pages.value(QStringLiteral("坐标上")));
    // The needed size in pixels is the page extent plus the side panel, rounded half to even. If
    // TwipsPerPixel is 15, an extent of 9000 twips with a 200 px panel needs (9000 + 3000) / 15 =
    // 800 px.
    const QSize needed(korvana::reader::roundHalfEven((w + picCeBian->width() * TwipsPerPixel) / TwipsPerPixel),
                       korvana::reader::roundHalfEven(h / TwipsPerPixel));
    const QSize current = screen()->size();
    const auto mode = korvana::reader::chooseFullScreenMode(needed, current, LieJuFenBianLv());
    // This returns SheZhiFenBianLv's result, which here is false, so full screen keeps the current
    // resolution.
    return mode && SheZhiFenBianLv(mode->width(), mode->height());
}

QString frmXiaoXueEn::LieJuFenBianLv() const
{
    // The desktop offers its present size only: programs do not change the resolution here.
    return screen() ? korvana::reader::listModes({screen()->size()}) : QString();
}

bool frmXiaoXueEn::SheZhiFenBianLv(int width, int height)
{
    // The resolution is recorded only the first time, and HuiFuFenBianLv passes it back later.
    if (m_savedResolution.isEmpty() && screen())
        m_savedResolution = screen()->size();
    Q_UNUSED(width)
    Q_UNUSED(height)
    // Linux desktops do not let one program change the screen's resolution: the mode stays,
    // and full screen shows the page as large as the present resolution allows.
    return false;
}

void frmXiaoXueEn::HuiFuFenBianLv()
{
    if (!m_savedResolution.isEmpty())
        SheZhiFenBianLv(m_savedResolution.width(), m_savedResolution.height());
}

namespace mdlTaskBarH {

void CenterInWorkArea(QWidget *window, int widthTwips, int heightTwips)
{
    // Does nothing for a minimised, maximised or full-screen window, or one with no screen.
    if (!window || window->isMinimized() || window->isMaximized() || window->isFullScreen() || !window->screen())
        return;
    const QRect work = toTwips(window->screen()->availableGeometry());
    const QPoint topLeft = korvana::reader::centerInWorkArea(work, widthTwips, heightTwips);
    const QSize frame = window->frameGeometry().size() - window->size();
    window->move(toPx(topLeft.x()), toPx(topLeft.y()));
    // The frame is subtracted, so the outer window, not the client area, gets the requested size.
    window->resize(toPx(widthTwips) - frame.width(), toPx(heightTwips) - frame.height());
}

void FitToWorkArea(QWidget *window)
{
    if (!window || window->isMinimized() || window->isMaximized() || window->isFullScreen() || !window->screen())
        return;
    const QRect outer = toTwips(window->frameGeometry());
    const auto fitted = korvana::reader::fitToWorkArea(outer, toTwips(window->screen()->availableGeometry()));
    // The geometry is left unchanged when no fit exists or the window already fits.
    if (!fitted || *fitted == outer)
        return;
    const QRect px = toPixels(*fitted);
    const QSize frame = window->frameGeometry().size() - window->size();
    const QPoint inner = window->geometry().topLeft() - window->frameGeometry().topLeft();
    // The fitted rectangle is the outer frame. The client geometry is offset by the frame's inner
    // corner and shrunk by the frame size.
    window->setGeometry(px.x() + inner.x(), px.y() + inner.y(), px.width() - frame.width(), px.height() - frame.height());
}

} // namespace mdlTaskBarH
