#pragma once
// The movie player for videos: FFmpeg opens (probes) and decodes on a worker thread (the
// load waits for the opening, which the decoder's deadlines bound), each frame is converted
// once to the widget's size there and painted on the user-interface thread; the sound
// track goes to the audio engine as one more channel (a push stream), so the volume and
// the device are the program's own. Frame numbers are exact: they come from the count of
// the picture track's frames and each frame's presentation time.

#include "extras/MoviePlayer.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace korvana::extras {

class VideoPlayer : public MoviePlayer
{
    Q_OBJECT
public:
    explicit VideoPlayer(QWidget *parent = nullptr);
    ~VideoPlayer() override;

    bool LoadMovie(int layer, const QString &name, const QByteArray &bytes) override;
    QString Movie() const override { return m_name; }
    int TotalFrames() const override { return m_totalFrames; }
    int FrameNum() const override;
    void setFrameNum(int frame) override;
    bool Playing() const override;
    void Play() override;
    void StopPlay() override;

    // The picture painted now (for tests and the benchmark); null when nothing is shown.
    QImage shownImage() const;
    // The audio engine's channel of the sound track; 0 without sound or device.
    std::uint32_t soundChannel() const { return m_sound; }

signals:
    // A new frame is ready to paint (emitted on the worker thread, delivered queued).
    void frameShown(int frame);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Worker;
    void unload();

    QString m_name;                    // Movie
    int m_totalFrames = -1;            // TotalFrames, -1 with nothing loaded
    std::uint32_t m_sound = 0;         // push stream of the sound track
    std::unique_ptr<Worker> m_worker;  // decoding thread and what it shares with this side
};

} // namespace korvana::extras
