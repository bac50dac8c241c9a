#pragma once
// Test videos made at test time with ffmpeg. Every frame is filled with a colour that
// encodes its number, so a test reads which frame it sees from any pixel; the sound is a
// steady sine tone.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace korvana::test {

struct VideoRecipe
{
    const char *name;
    const char *container;  // ffmpeg's format name
    QStringList codecArgs;  // video and audio codec options
    int frames;             // frames at 25 per second
    int toneHz;             // the sine tone of the sound track
    bool grain = false;     // a little noise on every pixel, so the file is large
};

// FLV with Sorenson H.263 and MP3, and MP4 with H.264 and AAC, of `frames` frames.
VideoRecipe flvRecipe(int frames);
VideoRecipe mp4Recipe(int frames);
// A SWF that carries only a video stream (Sorenson H.263) and MP3 sound.
VideoRecipe swfRecipe(int frames);

// Makes the video in `dir` and returns its bytes (the test fails when ffmpeg does). With
// grain, a few hundred kilobytes a second: large enough for the protected format to
// encipher parts of it.
QByteArray makeVideo(const QTemporaryDir &dir, const VideoRecipe &recipe, int width = 160, int height = 120);

// The frame number a pixel's colour stands for; -1 for a colour that encodes none.
int frameOfColour(QColor colour);
// The frame number the centre of `image` shows.
int frameShownIn(const QImage &image);

// Bytes stored the way donghua keeps them: protected with the animation key, size factor 3.
QByteArray protectAnimation(const QByteArray &plain);

} // namespace korvana::test
