#pragma once
// The side panel's playback controls: the speaker and stop pictures (imgSound), the
// upright progress bar (imgMP3 with its fill picMP3 and frame shpMP3) with seeking by a
// click, and the two listener labels, volume (lblYinLiang) and speed (lblYuSu).

#include <QObject>

class QLabel;
class QWidget;

namespace korvana::reader {

struct ReaderControls;

class PlaybackPanel : public QObject
{
    Q_OBJECT
public:
    explicit PlaybackPanel(const ReaderControls &controls, QObject *parent = nullptr);

    // A stretch plays: the stop picture and the bar, filled to the fraction done.
    void showProgress(double fraction);
    // Nothing plays: the speaker picture, no bar.
    void showStopped();

    // The listener controls as they show now (percent).
    int volume() const;
    int speed() const;
    // A mouse button released on the volume or the speed label: left one step down, right
    // one step up, middle back to 100, within the limits; applied to the engine at once.
    void volumeReleased(Qt::MouseButton button);
    void speedReleased(Qt::MouseButton button);

signals:
    // The pupil clicked the bar at this fraction of the stretch.
    void seekRequested(double fraction);
    // The pupil clicked the stop picture.
    void stopRequested();

private:
    const ReaderControls &m_controls; // imgSound, imgMP3, picMP3, shpMP3, lblYinLiang, lblYuSu
};

} // namespace korvana::reader
