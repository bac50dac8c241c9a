#include "reader/ReaderLayout.h"

#include "content/SettingsKeys.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderRules.h"
#include "reader/frmDialog.h"
#include "reader/mdlDialog.h"
#include "ui/FramePlacement.h"
#include "ui/PushButton.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QLabel>
#include <QScreen>
#include <QWidget>

using korvana::twips::TwipsPerPixel;
using korvana::twips::toPx;

namespace korvana::reader {
namespace {

// The full-screen button's colours: normal 14532730 (red 122, green 192, blue 221),
// highlight 255 (pure red).
const QColor kNormal(122, 192, 221);
const QColor kHighlight(255, 0, 0);

QRect toTwips(const QRect &px)
{
    return QRect(px.x() * TwipsPerPixel, px.y() * TwipsPerPixel, px.width() * TwipsPerPixel,
                 px.height() * TwipsPerPixel);
}

QRect toPixels(const QRect &tw)
{
    return QRect(toPx(tw.x()), toPx(tw.y()), toPx(tw.width()), toPx(tw.height()));
}

} // namespace

ReaderLayout::ReaderLayout(Context context, QObject *parent) : QObject(parent), m_context(std::move(context))
{
    tmrResize.setObjectName(QStringLiteral("tmrResize"));
    tmrResize.setInterval(50);
    tmrResize.setSingleShot(true);
    tmrChuangKouTiShi.setObjectName(QStringLiteral("tmrChuangKouTiShi"));
    tmrChuangKouTiShi.setInterval(500);
    connect(&tmrResize, &QTimer::timeout, this, &ReaderLayout::layoutPass);
    connect(&tmrChuangKouTiShi, &QTimer::timeout, this, &ReaderLayout::blinkTick);
    connect(m_context.controls->cmdQuanPing, &QPushButton::clicked, this, &ReaderLayout::toggleFullScreen);
    setHighlight(false);
}

void ReaderLayout::setDesignSize(QSizeF extent)
{
    m_designSize = QSize(static_cast<int>(extent.width()), static_cast<int>(extent.height()));
}

void ReaderLayout::windowResized()
{
    QWidget *w = m_context.window;
    if (w->isMinimized())
        return;
    // Kept inside the work area by its frame, which is known once the window is placed.
    if (!m_switching && m_placed)
        mdlTaskBarH::FitToWorkArea(w);
    const ReaderControls &c = *m_context.controls;
    const int side = c.picCeBian->width();
    c.picShuYe->setGeometry(0, 0, std::max(0, w->width() - side), w->height());
    c.picCeBian->setGeometry(w->width() - side, 0, side, w->height());
    // Maximising the window by its title bar means full screen.
    if (w->isMaximized() && !w->isFullScreen() && !m_switching) {
        w->showNormal();
        toggleFullScreen();
    }
}

void ReaderLayout::placePageAndStage(const QRect &pageTw)
{
    const ReaderControls &c = *m_context.controls;
    m_pageTw = pageTw;
    const QRect px = toPixels(pageTw);
    c.imgShuYe->setGeometry(px);
    c.picDisp->setGeometry(px);
    c.picShangYiZhang->resize(px.size());
    c.PicXiaYiZhang->resize(px.size());
    // Page corners on the page, the page at the bottom.
    for (int i = 0; i < 2; ++i)
        c.imgFanYe[static_cast<size_t>(i)]->setGeometry(toPixels(cornerRect(i, pageTw)));
    c.imgFanYe[0]->lower();
    c.imgFanYe[1]->lower();
    c.imgShuYe->lower();
}

void ReaderLayout::fitNow()
{
    const ReaderControls &c = *m_context.controls;
    const std::optional<PageInfo> page = pages::current();
    const int right = page ? static_cast<int>(page->right) : m_designSize.width();
    const int bottom = page ? static_cast<int>(page->bottom) : m_designSize.height();
    placePageAndStage(fitPage(c.picShuYe->width() * TwipsPerPixel, c.picShuYe->height() * TwipsPerPixel,
                              m_designSize.width(), m_designSize.height(), right, bottom));
    if (page)
        m_context.rebuildRegions();
}

void ReaderLayout::placeOnScreen()
{
    QWidget *w = m_context.window;
    // Centred in the work area by the outer rectangle, frame included, and never larger.
    const auto innerFor = [w](const QMargins &frame) {
        if (!w->screen() || w->isMaximized() || w->isFullScreen())
            return w->geometry();
        const QRect work = w->screen()->availableGeometry();
        const QSize outer = w->size().grownBy(frame).boundedTo(work.size());
        const QRect placed(work.left() + (work.width() - outer.width()) / 2,
                           work.top() + (work.height() - outer.height()) / 2, outer.width(), outer.height());
        return placed.marginsRemoved(frame);
    };
    korvana::ui::FramePlacement::place(w, innerFor, {}, [this, before = w->size()](const QRect &inner) {
        m_placed = true;
        // The window manager answers with the new size later; the layout pass that meets it
        // is the placement's, not the pupil's.
        m_placementPending = inner.size() != before;
        m_sizeBeforePlacement = before;
    });
}

void ReaderLayout::showSpeedHint()
{
    const ReaderControls &c = *m_context.controls;
    const QString hint = QStringLiteral("点击右侧的红色框可以调整朗读语速");
    mdlDialog::ShowBubble(hint, c.picTiShi, mdlDialog::AlignLeftOfAnchor, 20, true, mdlDialog::OverTopEdge, 9);
    // A window close to the screen's left edge leaves no room beside the side panel: the
    // hint then hangs below the speed box, hiding neither listener box.
    const QRect panel(c.picCeBian->mapToGlobal(QPoint(0, 0)), c.picCeBian->size());
    if (mdlDialog::Bubble()->frameGeometry().intersects(panel))
        mdlDialog::ShowBubble(hint, c.lblYuSu, mdlDialog::AlignRightEdges, 20, true, mdlDialog::BelowAnchor, 9);
}

void ReaderLayout::layoutPass()
{
    tmrResize.stop();
    const ReaderControls &c = *m_context.controls;
    // A zoom change that the window's placement brought is not the pupil's: it does not
    // replace the start-up hint with the zoom hint.
    const bool placementPass = m_placementPending && m_context.window->size() != m_sizeBeforePlacement;
    if (placementPass)
        m_placementPending = false;
    m_quietZoom = placementPass;
    if (!m_firstPassDone)
        showSpeedHint();
    fitNow();
    m_quietZoom = false;
    c.picShuYe->setPicture(c.imgBackShuYe->pixmap());
    c.picCeBian->setPicture(c.imgBackCeBian->pixmap());
    // The first pass reopens the page read last.
    if (!m_firstPassDone) {
        m_context.turnToPrintedPage(settings::read(settings::shuye::yeshu));
        m_firstPassDone = true;
    }
}

PageGeometry ReaderLayout::geometryFor(const PageInfo &page)
{
    PageGeometry g;
    g.pageTw = m_pageTw;
    if (page.width() <= 0 || page.height() <= 0)
        return g;
    g.scaleX = static_cast<float>(m_pageTw.width() / page.width());
    g.scaleY = static_cast<float>(m_pageTw.height() / page.height());
    const ReaderControls &c = *m_context.controls;
    c.lblBiLiKuan->setText(QString::number(g.scaleX));
    c.lblBiLiGao->setText(QString::number(g.scaleY));
    // The hint asks for a bigger window only when the zoom has just changed, not on every
    // layout pass.
    const QString zoom = zoomLabel(g.scaleX, g.scaleY);
    if (zoom != c.lblBiLi->text()) {
        c.lblBiLi->setText(zoom);
        if (m_firstPassDone && !m_quietZoom && zoom != QStringLiteral("100%"))
            mdlDialog::ShowBubble(QStringLiteral("放大窗口让书页更清楚！"), m_context.window, mdlDialog::AlignCentred,
                                  10, true, mdlDialog::OverTopEdge, 9);
    }
    return g;
}

void ReaderLayout::setHighlight(bool on)
{
    m_context.controls->cmdQuanPing->setFaceColor(on ? kHighlight : kNormal);
}

bool ReaderLayout::highlighted() const
{
    return m_context.controls->cmdQuanPing->faceColor() == kHighlight;
}

bool ReaderLayout::isFullScreen() const
{
    return m_context.window->isFullScreen();
}

void ReaderLayout::toggleFullScreen()
{
    QWidget *w = m_context.window;
    PushButton *button = m_context.controls->cmdQuanPing;
    m_switching = true;
    if (!w->isFullScreen()) {
        QuanPingFenBianLv();
        m_savedTitle = w->windowTitle();
        w->setWindowTitle(QString());
        w->showFullScreen();
        button->setText(QStringLiteral("窗口"));
        setHighlight(true);
        m_blinks = 0;
        tmrChuangKouTiShi.start();
    } else {
        HuiFuFenBianLv();
        w->showNormal();
        w->setWindowTitle(m_savedTitle);
        button->setText(QStringLiteral("全屏"));
        setHighlight(false);
    }
    m_switching = false;
}

void ReaderLayout::blinkTick()
{
    setHighlight(!highlighted());
    ++m_blinks;
    if (!highlighted() && m_blinks > 18)
        tmrChuangKouTiShi.stop();
}

bool ReaderLayout::QuanPingFenBianLv()
{
    QWidget *w = m_context.window;
    const std::optional<PageInfo> page = pages::current();
    if (!page || !w->screen())
        return false;
    const QSize needed(roundHalfEven((page->width() + m_context.controls->picCeBian->width() * TwipsPerPixel) / TwipsPerPixel),
                       roundHalfEven(page->height() / TwipsPerPixel));
    const auto mode = chooseFullScreenMode(needed, w->screen()->size(), LieJuFenBianLv());
    return mode && SheZhiFenBianLv(mode->width(), mode->height());
}

QString ReaderLayout::LieJuFenBianLv() const
{
    // The desktop offers its present size only: programs do not change the resolution here.
    QScreen *screen = m_context.window->screen();
    return screen ? listModes({screen->size()}) : QString();
}

bool ReaderLayout::SheZhiFenBianLv(int, int)
{
    if (m_savedResolution.isEmpty() && m_context.window->screen())
        m_savedResolution = m_context.window->screen()->size();
    // Linux desktops do not let one program change the screen's resolution: the mode stays,
    // and full screen shows the page as large as the present resolution allows.
    return false;
}

void ReaderLayout::HuiFuFenBianLv()
{
    if (!m_savedResolution.isEmpty())
        SheZhiFenBianLv(m_savedResolution.width(), m_savedResolution.height());
}

} // namespace korvana::reader

namespace mdlTaskBarH {

using korvana::reader::toPixels;
using korvana::reader::toTwips;

void CenterInWorkArea(QWidget *window, int widthTwips, int heightTwips)
{
    if (!window || window->isMinimized() || window->isMaximized() || window->isFullScreen() || !window->screen())
        return;
    const QRect work = toTwips(window->screen()->availableGeometry());
    const QPoint topLeft = korvana::reader::centerInWorkArea(work, widthTwips, heightTwips);
    // Placed by the inner rectangle: the outer corner is not kept before the window is framed.
    const QMargins frame = korvana::ui::FramePlacement::frameOf(window);
    window->setGeometry(QRect(toPx(topLeft.x()), toPx(topLeft.y()), toPx(widthTwips), toPx(heightTwips))
                            .marginsRemoved(frame));
}

void FitToWorkArea(QWidget *window)
{
    if (!window || window->isMinimized() || window->isMaximized() || window->isFullScreen() || !window->screen())
        return;
    const QMargins frame = korvana::ui::FramePlacement::frameOf(window);
    const QRect outer = toTwips(window->geometry().marginsAdded(frame));
    const auto fitted = korvana::reader::fitToWorkArea(outer, toTwips(window->screen()->availableGeometry()));
    if (!fitted || *fitted == outer)
        return;
    window->setGeometry(toPixels(*fitted).marginsRemoved(frame));
}

} // namespace mdlTaskBarH
