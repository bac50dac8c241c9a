#pragma once
// The reader window: the page area with the page picture and its clickable regions, and
// the side panel with the buttons and labels of the learning functions. The window is the
// composition root: it owns the controls and the collaborators that each own one concern
// (page navigation, the regions, point-reading, the playback panel, the layout, the study
// session) and wires them. Its public interface is what other windows and the program call.

#include "reader/ItemQueries.h"
#include "reader/ReaderOptions.h"

#include <QWidget>

#include <memory>

class frmSplash;

namespace modBass {
class StretchPlayer;
class EffectPlayer;
} // namespace modBass

namespace korvana::reader {
struct ReaderControls;
class ReaderActivity;
class ReaderLayout;
class ReaderMode;
class ReaderSession;
class PageNavigator;
class PlaybackPanel;
class PointReading;
class RegionLayer;
class FullReading;
class PageTest;
} // namespace korvana::reader

class frmXiaoXueEn : public QWidget
{
    Q_OBJECT
public:
    explicit frmXiaoXueEn(QWidget *parent = nullptr);
    ~frmXiaoXueEn() override;

    // The reader's start-up; closes the start-up window at its end when one is given.
    void Form_Load(frmSplash *splash = nullptr);
    // Closes the reader on the program's own account: no question is asked.
    void closeByProgram();

    // Changes the shown page: stops what runs, shows the page with its audio and regions.
    void muShuYeGengHuan(const QString &key);
    // Turns to the page that carries the printed page number n: 0 shown already, 1 turned,
    // 2 no such page.
    int TiaoDaoYe(int n);
    // Rebuilds the regions of the shown page at the present layout.
    void JianLiDianDuQu();
    // A click on region index, as if by the pupil; full reading and the tests use it too.
    void imgDianDu_Click(int index);
    // Stops whatever plays, and full reading.
    void imgSound_Click();
    // Before another window takes the reader's place: the bubble goes, full reading and a
    // running test stop.
    void stopActivities();
    // Plays a sound effect from xiaoguo with the reader's volume.
    void PlayEffect(const QString &file);

    // The options as the settings panel holds them; a change applies at once.
    const ReaderOptions &options() const { return m_options; }
    void setOptions(const ReaderOptions &options) { m_options = options; }

    // The controls, for the windows that read them (the full-screen button, the background
    // pictures) and for tests.
    const korvana::reader::ReaderControls &controls() const { return *m_controls; }
    const korvana::reader::RegionLayer &regions() const { return *m_regions; }
    korvana::reader::ReaderLayout &layout() { return *m_layout; }
    korvana::reader::PointReading &pointReading() { return *m_pointReading; }
    korvana::reader::FullReading &fullReading() { return *m_fullReading; }
    korvana::reader::PageTest &pageTest() { return *m_test; }
    modBass::StretchPlayer &stretchPlayer() { return *m_stretch; }
    // The first layout pass has run (the page read last is shown).
    bool isLaidOut() const;
    // Full reading runs (the segmented-reading window's recorder waits for it to end).
    bool isFullReading() const;

signals:
    // The segmented-reading window is asked for (it opens here once it exists).
    void segmentedReadingRequested();
    // An item played by point-reading, for the segmented-reading and correction windows.
    void itemHandedOver(const korvana::reader::ItemInfo &item);
    // Another page is shown. `audioLoaded`: the page's audio was loaded, so the stretch set
    // before (and the texts handed over with it) belong to audio that is gone.
    void pageChanged(const QString &key, bool audioLoaded);
    // The reader closes for good and the session ends: the windows around it go now, before
    // the audio is released, and the program ends once the close is done.
    void sessionEnding();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wire();
    void stretchEnded();

    std::unique_ptr<korvana::reader::ReaderControls> m_controls;  // every control of the window
    std::unique_ptr<modBass::StretchPlayer> m_stretch;            // plays stretches (tmrMp3Stop)
    std::unique_ptr<modBass::EffectPlayer> m_effects;             // plays effects (tmrWavOver)
    ReaderOptions m_options;                                      // as the settings panel holds them
    korvana::reader::ReaderMode *m_mode = nullptr;                // idle, full reading, test, transition
    korvana::reader::RegionLayer *m_regions = nullptr;            // regions, frames, cursors
    korvana::reader::PlaybackPanel *m_playback = nullptr;         // speaker, progress bar, listener labels
    korvana::reader::PageNavigator *m_navigator = nullptr;        // the shown page and its changes
    korvana::reader::PointReading *m_pointReading = nullptr;      // the default activity
    korvana::reader::FullReading *m_fullReading = nullptr;        // the page read aloud
    korvana::reader::PageTest *m_test = nullptr;                  // the listening and recognition tests
    korvana::reader::ReaderLayout *m_layout = nullptr;            // fit, zoom, full screen
    std::unique_ptr<korvana::reader::ReaderSession> m_session;    // start-up and shutdown
    korvana::reader::ReaderActivity *m_activity = nullptr;        // where region events go now
    bool m_programClose = false;                                  // the program, not the pupil, closes
    bool m_placedOnce = false;                                    // the first placement was checked
};
