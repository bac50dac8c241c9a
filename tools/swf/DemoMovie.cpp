/*
 * Builds the demo movie with swf::MovieWriter. It defines ten full-stage rectangles, one per
 * colour, and a black square once. A frame loop then swaps the background at depth 1 every ten
 * frames and moves the square at depth 2. Pixel sizes are multiplied by 20 because SWF coordinates
 * are in twips.
 */
#include "DemoMovie.h"

#include "content/SwfWriter.h"

#include <array>

namespace korvana::demo {
namespace {

constexpr int kFramesPerColour = 10;
// 100 frames divided into runs of 10 gives ten colours, so demoMovieColour accepts frames 0 to 99,
// and at() throws beyond that.
constexpr std::array<QRgb, kDemoMovieFrames / kFramesPerColour> kColours = {
    0xd62828, 0xf77f00, 0xfcbf49, 0x2a9d8f, 0x1d3557, 0x6a4c93, 0x43aa8b, 0xe76f51, 0x264653, 0x8ac926,
};
constexpr int kSquare = 40; // the moving square's side, pixels

} // namespace

QColor demoMovieColour(int frame)
{
    return QColor(kColours.at(static_cast<std::size_t>(frame / kFramesPerColour)));
}

QByteArray demoMovie(qsizetype atLeast, const swf::Actions &firstFrame, bool lzma)
{
    swf::MovieWriter movie(lzma ? 13 : 8, kDemoMovieStage, kDemoMovieFrameRate);
    movie.backgroundColour(0xFFFFFF);
    const QRect stage(0, 0, kDemoMovieStage.width() * 20, kDemoMovieStage.height() * 20);
    for (std::size_t i = 0; i < kColours.size(); ++i)
        movie.solidRectangle(static_cast<std::uint16_t>(i + 1), stage, kColours[i]);
    const auto squareId = static_cast<std::uint16_t>(kColours.size() + 1);
    movie.solidRectangle(squareId, QRect(0, 0, kSquare * 20, kSquare * 20), 0x000000);
    const int travel = kDemoMovieStage.width() - kSquare;
    // With a 300-pixel stage, this is 240 + (300 - 240 - 40) / 2 = 250 pixels, which centres the
    // square vertically in the bottom band.
    const int squareTop = (kDemoMovieBand + (kDemoMovieStage.height() - kDemoMovieBand - kSquare) / 2) * 20;
    for (int frame = 0; frame < kDemoMovieFrames; ++frame) {
        if (frame % kFramesPerColour == 0)
            movie.place(1, frame / kFramesPerColour + 1, 0, 0, frame > 0);
        // Integer division happens before the scaling to twips, so positions are whole pixels.
        // Frame 50 gives 360 * 50 / 99 = 181, and frame 99 reaches 360.
        movie.place(2, frame == 0 ? squareId : -1, travel * frame / (kDemoMovieFrames - 1) * 20, squareTop, frame > 0);
        if (frame == 0 && firstFrame.size() > 0)
            movie.actions(firstFrame);
        if (frame == kDemoMovieFrames - 1)
            movie.actions(swf::Actions().op(swf::ActionStop));
        movie.showFrame();
    }
    if (lzma)
        return movie.lzmaBytes();
    QByteArray bytes = movie.bytes();
    // A movie short by seven bytes or fewer still gets an empty-text tag, so it can end up a few
    // bytes over `atLeast`.
    if (bytes.size() < atLeast) {
        // Metadata is text the player never shows; the tag header takes six bytes and the
        // text ends with a zero.
        const qsizetype text = std::max<qsizetype>(0, atLeast - bytes.size() - 7);
        swf::MovieWriter padded = movie;
        padded.tag(swf::Metadata, QByteArray(text, ' ') + '\0');
        bytes = padded.bytes();
    }
    return bytes;
}

} // namespace korvana::demo
