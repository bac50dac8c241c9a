#pragma once
// The reader window's layout: the page fitted and centred in the page area (never above
// its natural size) by a pass that runs 50 ms after the last resize (tmrResize), the zoom
// label with its hint, the page corners, full screen on the button or on maximising with
// the button's blinking (tmrChuangKouTiShi), and the window kept in the work area.

#include "reader/ItemQueries.h"
#include "reader/RegionLayer.h"

#include <QObject>
#include <QSize>
#include <QTimer>

#include <functional>

class QWidget;

namespace korvana::reader {

struct ReaderControls;

class ReaderLayout : public QObject
{
    Q_OBJECT
public:
    struct Context
    {
        QWidget *window = nullptr;                     // the reader window
        const ReaderControls *controls = nullptr;      // page area, side panel, labels, full-screen button
        std::function<void()> rebuildRegions;          // JianLiDianDuQu after the page moved
        std::function<void(int)> turnToPrintedPage;    // TiaoDaoYe, for the page read last
    };

    explicit ReaderLayout(Context context, QObject *parent = nullptr);

    // The design size of every page: the first page's extent (YeKuan, YeGao), twips.
    void setDesignSize(QSizeF extent);
    QSize designSize() const { return m_designSize; }

    // Form_Resize: page area and side panel follow the window; maximising means full screen.
    void windowResized();
    // The page area was resized: the layout pass runs 50 ms after the last such event.
    void pageAreaResized() { tmrResize.start(); }
    // The window's first placement, once the window manager has framed it: centred in the
    // work area by its outer rectangle and kept inside it from then on.
    void placeOnScreen();
    // tmrResize_Timer: fits the page, places corners and regions; the first pass points at
    // the speed control and reopens the page read last.
    void layoutPass();
    // Fits the page into the page area at once, without the first pass's extras, so that
    // nothing is painted at the wrong size before the first pass.
    void fitNow();
    bool firstPassDone() const { return m_firstPassDone; }

    // The displayed page's place and scale for a page row (BiLiKuan, BiLiGao), with the zoom
    // label following it; the hint is shown when the zoom changes after the first pass.
    PageGeometry geometryFor(const PageInfo &page);

    // cmdQuanPing_Click: between full screen and the window.
    void toggleFullScreen();
    bool isFullScreen() const;
    // tmrChuangKouTiShi_Timer: one blink of the full-screen button.
    void blinkTick();
    bool isBlinking() const { return tmrChuangKouTiShi.isActive(); }

    // Full-screen resolution: chosen from the display modes; the desktop keeps its own.
    bool QuanPingFenBianLv();
    QString LieJuFenBianLv() const;
    bool SheZhiFenBianLv(int width, int height);
    void HuiFuFenBianLv();

private:
    // The start-up hint pointing at the speed box.
    void showSpeedHint();
    void setHighlight(bool on);
    bool highlighted() const;
    void placePageAndStage(const QRect &pageTw);

    Context m_context;           // what the layout works with
    QTimer tmrResize;            // the deferred layout pass, 50 ms
    QTimer tmrChuangKouTiShi;    // the full-screen button's blinking, 500 ms
    QSize m_designSize;          // YeKuan x YeGao: the first page's extent, twips
    QRect m_pageTw;              // where the page picture lies in the page area, twips
    bool m_firstPassDone = false; // YiChuShiHua: the first layout pass has run
    bool m_switching = false;    // QieHuanZhong: between full screen and window right now
    bool m_placed = false;       // the window has had its first placement, by its frame
    bool m_placementPending = false; // that placement's new size has not come back yet
    QSize m_sizeBeforePlacement; // the window's size before that placement
    bool m_quietZoom = false;    // the layout pass running is the placement's: no zoom hint
    int m_blinks = 0;            // ShanShuoCiShu: blinks of the full-screen button so far
    QString m_savedTitle;        // YuanBiaoTi: the caption while full screen empties it
    QSize m_savedResolution;     // the screen size before full screen
};

} // namespace korvana::reader

namespace mdlTaskBarH {
// Moves and sizes a window in the normal state to the given size (twips), centred in the
// work area (the desktop without its panels).
void CenterInWorkArea(QWidget *window, int widthTwips, int heightTwips);
// Keeps a window in the normal state inside the work area.
void FitToWorkArea(QWidget *window);
} // namespace mdlTaskBarH
