#pragma once
// Full reading (全读): the shown page read aloud item by item in the regions' order, as if
// the pupil clicked each region in turn. A 500 ms scheduler (tmrQuanDu) clicks the next
// region once the item before has ended and its slot is over: the slot is the full-reading
// pause, measured from the item's start on a monotonic clock. Further items of a sentence
// group are skipped, since the group's first item plays the whole group. With the repeat
// option the page starts again; without it reading ends with "全读完成.wav".

#include "reader/ReaderActivity.h"
#include "reader/ReaderOptions.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace modBass {
class StretchPlayer;
}

namespace korvana::reader {

class PointReading;
class ReaderMode;
class RegionLayer;

class FullReading : public QObject, public ReaderActivity
{
    Q_OBJECT
public:
    struct Context
    {
        RegionLayer *regions = nullptr;               // the regions read in order
        ReaderMode *mode = nullptr;                   // full reading runs while the mode says so
        PointReading *pointReading = nullptr;         // each item is played by its click
        modBass::StretchPlayer *player = nullptr;     // tmrMp3Stop: an item still plays
        const ReaderOptions *options = nullptr;       // pause and repeat
        QWidget *startButton = nullptr;               // cmdQuanDu: the start hint points at it
        QWidget *window = nullptr;                    // the end hides the bubble at the window
        std::function<void()> stopAll;                // imgSound_Click
        std::function<void()> stopTest;               // ends a running test first
        std::function<void(const QString &)> playEffect; // the reader's effect player
    };

    explicit FullReading(Context context, QObject *parent = nullptr);

    // cmdQuanDu_Click: starts full reading, or stops it when it runs.
    void startOrStop();
    // tmrQuanDu_Timer: the scheduler tick.
    void tick();

    // A click by the pupil plays that item; reading goes on after it from there.
    void regionClicked(int index) override;
    void regionHovered(int index) override;
    void regionReleased(int index, Qt::MouseButton button) override;
    void pageHovered() override;
    void stretchEnded() override;

signals:
    // Full reading has read the page to its end (not repeating).
    void finished();

private:
    void end();
    // The region of the first item that plays and has a stretch; 0 when none.
    int firstRegion() const;

    Context m_context; // what full reading works with
    QTimer tmrQuanDu;  // the scheduler, 500 ms
};

} // namespace korvana::reader
