#pragma once
// The animation window's movie player: holds the video back end and the vector back end
// and hands each movie to the one probeMovie names for it. The vector back end (and its
// web engine) is made when the first vector movie comes or when prepareVector() asks.

#include "extras/MoviePlayer.h"

namespace korvana::extras {

class VideoPlayer;
class VectorPlayer;

class AnimationPlayer : public MoviePlayer
{
    Q_OBJECT
public:
    explicit AnimationPlayer(QWidget *parent = nullptr);
    ~AnimationPlayer() override;

    bool LoadMovie(int layer, const QString &name, const QByteArray &bytes) override;
    QString Movie() const override;
    int TotalFrames() const override;
    int FrameNum() const override;
    void setFrameNum(int frame) override;
    bool Playing() const override;
    void Play() override;
    void StopPlay() override;

    // Makes the vector back end at once and has it start its engine ahead of a vector movie
    // as soon as the event loop runs; false (nothing made) where no vector movie could play
    // (see VectorPlayer::prepare).
    bool prepareVector();

    // The back end of the loaded movie; null when nothing is loaded.
    MoviePlayer *active() const { return m_active; }
    // The vector back end, null until the first vector movie.
    VectorPlayer *vector() const { return m_vector; }
    VideoPlayer *video() const { return m_video; }

signals:
    // A vector movie was refused because the program runs as root.
    void vectorRefusedUnderAdministrator();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The player's settings (menu, loop, scale, variables, colour) passed to `backEnd`.
    void passSettings(MoviePlayer &backEnd) const;
    void activate(MoviePlayer *backEnd);
    void makeVector();

    VideoPlayer *m_video = nullptr;   // videos, made at once (cheap)
    VectorPlayer *m_vector = nullptr; // vector movies, made on first use
    MoviePlayer *m_active = nullptr;  // the one holding the loaded movie
};

} // namespace korvana::extras
