/*
 * Builds the reader window from its collaborators and routes work between them. The constructor
 * creates the controls first and then the helpers that borrow them, and wire() connects their
 * signals. Region clicks, hovers and releases go to whichever activity the current mode selects:
 * point-reading, full reading or the test. A page change always runs the same chain: stop what is
 * running, show the page, rebuild the regions, then announce the change. Closing asks the pupil
 * unless the program closes the window itself, and ends the study session exactly once.
 */
#include "reader/frmXiaoXueEn.h"

#include "audio/EffectPlayer.h"
#include "audio/StretchPlayer.h"
#include "audio/modBass.h"
#include "content/SettingsKeys.h"
#include "content/mdlDataBase.h"
#include "reader/FullReading.h"
#include "reader/PageNavigator.h"
#include "reader/PagePrefetcher.h"
#include "reader/PageTest.h"
#include "reader/PageTransition.h"
#include "reader/PlaybackPanel.h"
#include "reader/PointReading.h"
#include "reader/ReaderControls.h"
#include "reader/ReaderLayout.h"
#include "reader/ReaderMode.h"
#include "reader/ReaderSession.h"
#include "reader/ReaderState.h"
#include "reader/RegionLayer.h"
#include "reader/frmSplash.h"
#include "reader/mdlDialog.h"
#include "records/frmXueXiJiLu.h"
#include "ui/PushButton.h"
#include "ui/ReaderHandOver.h"
#include "ui/Tiling.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

using namespace korvana::reader;

// The collaborators are created in dependency order. The mode exists before the page transition
// that takes it, and point-reading exists before full reading and the test that take it. The
// lambdas read m_playback, m_session and m_test only when they are called, so those members may
// still be null while construction goes on.
frmXiaoXueEn::frmXiaoXueEn(QWidget *parent)
    : QWidget(parent), m_controls(std::make_unique<ReaderControls>()),
      m_stretch(std::make_unique<modBass::StretchPlayer>()), m_effects(std::make_unique<modBass::EffectPlayer>())
{
    setObjectName(QStringLiteral("frmXiaoXueEn"));
    // This must run before any collaborator is created, because each one is given pointers to
    // controls that build() creates.
    m_controls->build(this);
    const ReaderControls &c = *m_controls;

    m_mode = new ReaderMode({c.cmdQuanDu, c.cmdTingLi[0], c.cmdTingLi[1], c.cmdTingLiTiShi, c.cmdTingLiTingZhi,
                             c.cmdTingLiChongDu, c.cmdTiGao},
                            this);
    m_regions = new RegionLayer(c.picShuYe, this);
    m_playback = new PlaybackPanel(c, this);
    m_navigator = new PageNavigator({&c, [this](const QString &key) { muShuYeGengHuan(key); },
                                     [this] { return m_playback->speed(); },
                                     [this] { return m_session->chosenEffect(); },
                                     new PageTransition(c.picDisp, m_mode, this), new PagePrefetcher(c.imgShuYe, this),
                                     [this] {
                                         // Turning the page stops the test only while one is
                                         // running.
                                         if (m_mode->isTestRunning())
                                             m_test->stop();
                                     }},
                                    this);
    m_pointReading = new PointReading({m_regions, m_mode, m_stretch.get(), &m_options, this, c.picWeiZhi,
                                       [this](int n) { TiaoDaoYe(n); }},
                                      this);
    m_fullReading = new FullReading({m_regions, m_mode, m_pointReading, m_stretch.get(), &m_options, c.cmdQuanDu, this,
                                     [this] { imgSound_Click(); }, [this] { m_test->stop(); },
                                     [this](const QString &file) { PlayEffect(file); }},
                                    this);
    m_test = new PageTest({&c, m_regions, m_mode, m_pointReading, [this] { imgSound_Click(); },
                           [this](const QString &file) { PlayEffect(file); },
                           [] { korvana::records::OpenStudyRecordViewer(); }},
                          this);
    m_layout = new ReaderLayout({this, &c, [this] { JianLiDianDuQu(); }, [this](int n) { TiaoDaoYe(n); }}, this);
    m_session = std::make_unique<ReaderSession>(c);
    // Point-reading receives region events until the mode changes.
    m_activity = m_pointReading;
    // wire() runs last, when every member it connects is set.
    wire();
}

frmXiaoXueEn::~frmXiaoXueEn()
{
    // The host is cleared only if it is still this window, so a host registered by another window
    // stays in place.
    if (korvana::ui::ReaderHandOver::host() == this)
        korvana::ui::ReaderHandOver::clearHost();
}

void frmXiaoXueEn::wire()
{
    const ReaderControls &c = *m_controls;
    // The volume is read from the playback panel each time an effect plays, not once here.
    m_effects->setVolumeSource([this] { return m_playback->volume(); });
    // When an effect ends, the test takes its next step.
    m_effects->setContinuation([this] { m_test->effectEnded(); });

    // The activity that region events go to follows the mode.
    connect(m_mode, &ReaderMode::changed, this, [this](ReaderMode::Mode mode) {
        // Full reading and the test each get their own activity. Every other mode sends region
        // events back to point-reading.
        if (mode == ReaderMode::Mode::FullReading)
            m_activity = m_fullReading;
        else if (mode == ReaderMode::Mode::Test)
            m_activity = m_test;
        else
            m_activity = m_pointReading;
    });
    // The full-reading button both starts and stops full reading directly.
    connect(c.cmdQuanDu, &QPushButton::clicked, m_fullReading, &FullReading::startOrStop);

    // Region events go to the activity that is active now.
    connect(m_regions, &RegionLayer::clicked, this, [this](int i) { m_activity->regionClicked(i); });
    // Hover and release events follow the same rule as clicks: they go to the activity that is
    // current when the event arrives.
    connect(m_regions, &RegionLayer::hovered, this, [this](int i) { m_activity->regionHovered(i); });
    connect(m_regions, &RegionLayer::released, this,
            [this](int i, Qt::MouseButton b) { m_activity->regionReleased(i, b); });

    connect(m_stretch.get(), &modBass::StretchPlayer::progress, m_playback, &PlaybackPanel::showProgress);
    // When a stretch ends, the panel shows the stopped state first, and then the current activity
    // is told.
    connect(m_stretch.get(), &modBass::StretchPlayer::ended, this, &frmXiaoXueEn::stretchEnded);
    // The panel's stop request takes the same path as the speaker button.
    connect(m_playback, &PlaybackPanel::stopRequested, this, &frmXiaoXueEn::imgSound_Click);
    connect(m_playback, &PlaybackPanel::seekRequested, m_stretch.get(), &modBass::StretchPlayer::seekFraction);

    connect(m_pointReading, &PointReading::segmentedReadingRequested, this, &frmXiaoXueEn::segmentedReadingRequested);
    connect(m_pointReading, &PointReading::itemHandedOver, this, &frmXiaoXueEn::itemHandedOver);
    // Hovering over an item that jumps to a page prefetches that printed page before it is
    // clicked.
    connect(m_pointReading, &PointReading::jumpItemHovered, m_navigator, &PageNavigator::prefetchPrintedPage);
    connect(c.cmdGenDu, &QPushButton::clicked, this, &frmXiaoXueEn::segmentedReadingRequested);
    // This button plays a fixed effect; Form_Load hides it.
    connect(c.cmdTiaoShi, &QPushButton::clicked, this, [this] { PlayEffect(QStringLiteral("连续答错1.wav")); });
    connect(c.cmdXueXiJiLu, &QPushButton::clicked, this, [] { korvana::records::OpenStudyRecordViewer(); });
}

bool frmXiaoXueEn::isLaidOut() const
{
    return m_layout->firstPassDone();
}

bool frmXiaoXueEn::isFullReading() const
{
    return m_mode->isFullReading();
}

void frmXiaoXueEn::Form_Load(frmSplash *splash)
{
    const ReaderControls &c = *m_controls;
    c.cmdTiaoShi->hide();
    // Every page is fitted to the first page's size.
    m_layout->setDesignSize(pages::designExtent());
    // The animation button is enabled only when the session reports animations.
    c.cmdDongHua->setEnabled(ReaderSession::hasAnimations());
    setWindowTitle(kProgramTitle + QStringLiteral(" [") + BanBenHao() + QLatin1Char(']'));
    c.cmdQuanPing->setToolTip(QStringLiteral("32"));

    // The options must be read before SetKeepPitch below uses them.
    m_options = ReaderOptions::fromSettings();
    mdlDialog::SetBubbleFontSize(korvana::settings::read(korvana::settings::shuye::tishizihao));
    m_session->loadBackgrounds();
    korvana::records::SetViewerSidePicture(c.imgBackCeBian->pixmap());
    // Other windows reach the reader through this host: a callback to stop its activities and a
    // query for full screen.
    korvana::ui::ReaderHandOver::setHost({this, [this] { stopActivities(); }, [this] { return m_layout->isFullScreen(); }});
    modBass::AudioInit(this);
    // AudioInit runs first, so the pitch setting applies to an initialised audio system.
    modBass::SetKeepPitch(m_options.baochiyindiao);

    // First size: the page at its design size beside the side panel.
    const QSize design = m_layout->designSize();
    // The frame size is in pixels and the target sizes are in twips, hence the factor of 15. For
    // example, an 8×30 px frame adds 120 twips to the width and 450 to the height.
    const QSize frame = frameGeometry().size() - size();
    mdlTaskBarH::CenterInWorkArea(this, design.width() + ReaderControls::kSidePanelTwips + frame.width() * 15,
                                  design.height() + frame.height() * 15);

    // The contents, then the page at the cursor shown with its audio, so that the first page
    // the pupil sees answers a click even when it is the page read last.
    m_navigator->openContents();
    // With no current page, nothing is shown beyond the contents.
    if (const std::optional<PageInfo> page = pages::current())
        muShuYeGengHuan(page->key);

    m_session->loadEffectChoice();
    c.txtTiaoYe->setText(QString::number(korvana::settings::read(korvana::settings::shuye::tiaoye)));
    TrimWorkingSet();
    // The splash screen closes only after the first page is on screen.
    if (splash)
        splash->close();
    // The session begins last, after the window is fully set up.
    m_session->begin();
}

void frmXiaoXueEn::muShuYeGengHuan(const QString &key)
{
    // A page change ends a running test, playback and full reading.
    if (m_mode->isTestRunning())
        m_test->stop();
    // This stops the stretch, hides the region frames and leaves full reading, so nothing from the
    // old page keeps playing.
    imgSound_Click();
    // Counters are reset before showPage, so that the new page's test starts from zero.
    m_test->resetCounters();
    m_pointReading->pageChanged();
    const bool audioLoaded = m_navigator->showPage(key);
    // The old regions are removed before being rebuilt for the current page.
    m_regions->clear();
    JianLiDianDuQu();
    // After the new page has been painted, not before.
    QTimer::singleShot(0, this, &TrimWorkingSet);
    emit pageChanged(key, audioLoaded);
}

int frmXiaoXueEn::TiaoDaoYe(int n)
{
    // Returns 0 when the page is already shown, 1 when the page was turned, and 2 when no such
    // page exists.
    return m_navigator->jumpToPrintedPage(n);
}

void frmXiaoXueEn::JianLiDianDuQu()
{
    const std::optional<PageInfo> page = pages::current();
    // With no current page, or with the page-items record set closed, the regions stay as they are
    // (muShuYeGengHuan has already cleared them).
    if (!page || !mdlDataBase::rsShuYeXiangMu().isOpen())
        return;
    const PageGeometry geometry = m_layout->geometryFor(*page);
    // A scale of zero or less means the layout has no usable size yet, so nothing is built.
    if (geometry.scaleX <= 0 || geometry.scaleY <= 0)
        return;
    // The rebuild is told whether a test is running, and returns whether the page has anything to
    // play. The mode records that result.
    const bool plays = m_regions->rebuild(items::ofPage(page->key), geometry, m_mode->isTestRunning());
    m_pointReading->regionsRebuilt();
    m_mode->setPagePlays(plays);
}

void frmXiaoXueEn::imgDianDu_Click(int index)
{
    // This goes through the same routing as a real click, so the current activity handles it.
    m_activity->regionClicked(index);
}

void frmXiaoXueEn::imgSound_Click()
{
    // stretchEnded() is called even when nothing was playing, so the panel and the activity always
    // end up in the stopped state.
    m_stretch->stop();
    m_regions->showFrames(false);
    if (m_mode->isFullReading())
        m_mode->set(ReaderMode::Mode::Idle);
    stretchEnded();
}

void frmXiaoXueEn::stopActivities()
{
    // The bubble is hidden first, then full reading and a running test are stopped.
    mdlDialog::HideBubble();
    if (m_mode->isFullReading())
        imgSound_Click();
    if (m_mode->isTestRunning())
        m_test->stop();
}

void frmXiaoXueEn::stretchEnded()
{
    m_playback->showStopped();
    m_activity->stretchEnded();
}

void frmXiaoXueEn::PlayEffect(const QString &file)
{
    m_effects->PlayEffect(file);
}

void frmXiaoXueEn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // This is also called on window-state changes (see changeEvent), so maximise and full screen
    // are handled too.
    m_layout->windowResized();
}

void frmXiaoXueEn::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_layout->windowResized();
}

void frmXiaoXueEn::closeEvent(QCloseEvent *event)
{
    // Once the session has ended, a further close is accepted without asking again or ending the
    // session a second time.
    if (m_session->ended()) {
        event->accept();
        return;
    }
    // Full reading stops before the question is asked.
    if (m_mode->isFullReading()) {
        imgSound_Click();
        mdlDialog::HideBubble();
    }
    // Every close but the program's own is the pupil's (close box, Alt+F4): it asks first.
    if (!m_programClose && !m_session->askToClose(this)) {
        event->ignore();
        return;
    }
    m_stretch->stop();
    // The signal is sent before the session ends, so the surrounding windows close first.
    emit sessionEnding();
    m_session->end(pages::current());
    event->accept();
}

void frmXiaoXueEn::closeByProgram()
{
    // close() calls closeEvent before it returns, so the flag is seen there. Resetting it
    // afterwards makes later pupil closes ask again.
    m_programClose = true;
    close();
    m_programClose = false;
}

void frmXiaoXueEn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Nothing is painted at the wrong size: the page is fitted before the first paint, the
    // first layout pass follows 50 ms later.
    if (!m_layout->firstPassDone())
        m_layout->fitNow();
    // The window frame is known only once the window manager has framed the window: the
    // first placement by the frame waits for that.
    if (!m_placedOnce) {
        // The flag is set before placing, so placement happens only once in the window's life.
        m_placedOnce = true;
        m_layout->placeOnScreen();
    }
}

bool frmXiaoXueEn::eventFilter(QObject *watched, QEvent *event)
{
    const ReaderControls &c = *m_controls;
    // Events on child controls arrive here. Each branch handles one control and event type.
    if (watched == c.picShuYe && event->type() == QEvent::Resize) {
        m_layout->pageAreaResized();
    } else if (watched == c.imgShuYe && event->type() == QEvent::MouseMove) {
        m_activity->pageHovered();
    } else if (watched == c.txtTiaoYe && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_navigator->jumpBoxEntered();
            // Enter is consumed so the line edit does not also handle it. Other keys reach the box
            // normally.
            return true; // Enter is swallowed
        }
    } else if ((watched == c.lblYinLiang || watched == c.lblYuSu) && event->type() == QEvent::MouseButtonRelease) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (watched == c.lblYinLiang)
            m_playback->volumeReleased(button);
        else
            m_playback->speedReleased(button);
        // Mouse releases on the volume and speed labels are always consumed after the panel
        // handles them.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
