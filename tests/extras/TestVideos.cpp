/*
 * Builds test videos with ffmpeg from two generated inputs: a picture whose colour encodes the
 * frame number, and a sine tone. It also decodes that colour back into a frame number and protects
 * bytes the way animations are stored. A VideoRecipe from flvRecipe, mp4Recipe or swfRecipe gives
 * the container, the codec options, the frame count and the tone, and makeVideo turns it into the
 * file's bytes.
 */
#include "TestVideos.h"

#include "AudioTestSupport.h"
#include "content/mdlDesA.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvana::test {
namespace {
// Each of red, green and blue takes one of six levels; frame n is n in base 6, lowest
// digit in red.
constexpr int kStep = 50;
} // namespace

VideoRecipe flvRecipe(int frames)
{
    // Sorenson FLV video at quality scale 2 with a key frame every 40 frames, and MP3 audio at
    // 22050 Hz under a 440 Hz tone.
    return {"flv", "flv",
            {QStringLiteral("-c:v"), QStringLiteral("flv"), QStringLiteral("-q:v"), QStringLiteral("2"),
             QStringLiteral("-g"), QStringLiteral("40"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
             QStringLiteral("-ar"), QStringLiteral("22050")},
            frames, 440};
}

VideoRecipe mp4Recipe(int frames)
{
    // H.264 at CRF 10 with a key frame every 40 frames, two B-frames and yuv420p, and AAC at 44100
    // Hz under a 660 Hz tone.
    return {"mp4", "mp4",
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"), QStringLiteral("10"),
             QStringLiteral("-g"), QStringLiteral("40"), QStringLiteral("-bf"), QStringLiteral("2"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
             QStringLiteral("-ar"), QStringLiteral("44100")},
            frames, 660};
}

VideoRecipe swfRecipe(int frames)
{
    // Uses the FLV codecs unchanged; only the name and the container (and so the output file's
    // extension) differ.
    VideoRecipe r = flvRecipe(frames);
    r.name = "swf";
    r.container = "swf";
    return r;
}

QByteArray makeVideo(const QTemporaryDir &dir, const VideoRecipe &recipe, int width, int height)
{
    // Each .arg fills the lowest placeholder left, so for flvRecipe(50) with grain this gives
    // "flv_160x120_50_grain.flv".
    const QString out = dir.filePath(QStringLiteral("%1_%2x%3_%4%6.%5")
                                         .arg(QString::fromLatin1(recipe.name))
                                         .arg(width)
                                         .arg(height)
                                         .arg(recipe.frames)
                                         .arg(QString::fromLatin1(recipe.container))
                                         .arg(recipe.grain ? QStringLiteral("_grain") : QString()));
    // 50 frames give "2" seconds, which bounds both the picture and the tone inputs.
    const QString seconds = QString::number(recipe.frames / 25.0);
    // Frame 7 is red mod(7,6)=1 and green floor(7/6)=1, so the colour is (50,50,0). Grain adds up
    // to 10 to every channel. Only 216 colours exist, so frame 216 repeats frame 0.
    const QString picture = QStringLiteral("color=c=black:s=%1x%2:r=25:d=%4,format=rgb24,"
                                           "geq=r='mod(N,6)*%3+%5':g='mod(floor(N/6),6)*%3+%5':b='mod(floor(N/36),6)*%3+%5'")
                                .arg(width)
                                .arg(height)
                                .arg(kStep)
                                .arg(seconds)
                                .arg(recipe.grain ? QStringLiteral("random(1)*10") : QStringLiteral("0"));
    QStringList args{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), picture,
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=44100:d=%2").arg(recipe.toneHz).arg(seconds)};
    args << recipe.codecArgs << QStringLiteral("-f") << QString::fromLatin1(recipe.container) << out;
    run(tool("ffmpeg"), args);
    return readAll(out);
}

int frameOfColour(QColor colour)
{
    int n = 0;
    int weight = 1;
    for (const int value : {colour.red(), colour.green(), colour.blue()}) {
        // Rounds the channel to the nearest level and rejects any value more than 16 (kStep/3)
        // from that level, or above level 5. For (50,50,0) this gives 1 + 1·6 + 0·36 = 7.
        const int level = static_cast<int>(std::lround(static_cast<double>(value) / kStep));
        if (level > 5 || std::abs(level * kStep - value) > kStep / 3)
            return -1;
        n += level * weight;
        weight *= 6;
    }
    return n;
}

int frameShownIn(const QImage &image)
{
    if (image.isNull())
        return -1;
    // Reads only the centre pixel, since every pixel of a frame has the same colour; a null image
    // gives -1.
    return frameOfColour(image.pixelColor(image.width() / 2, image.height() / 2));
}

QByteArray protectAnimation(const QByteArray &plain)
{
    return mdlDesA::CipherProtectedBytes(plain, mdlDesA::AnimationKeyHex(), 1, mdlDesA::kAnimationSizeFactor);
}

} // namespace korvana::test
