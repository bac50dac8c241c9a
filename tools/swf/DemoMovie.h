#pragma once
// The demo book's vector movie: a few seconds of solid shapes. The whole stage behind the
// shapes changes colour every ten frames (the colour tells a test which frame shows) and a
// black square crosses the bottom band; the last frame stops the movie.

#include "content/SwfWriter.h"

#include <QByteArray>
#include <QColor>
#include <QSize>

namespace korvana::demo {

inline constexpr int kDemoMovieFrames = 100;
inline constexpr double kDemoMovieFrameRate = 20;
inline constexpr QSize kDemoMovieStage{400, 300};
// Everything above this line of the stage (in pixels) shows the frame's colour only.
inline constexpr int kDemoMovieBand = 240;

// The stage colour of `frame` (from 0).
QColor demoMovieColour(int frame);
// The movie, padded with a metadata tag to at least `atLeast` bytes; `firstFrame` runs
// when the first frame shows. With `lzma` it is written as Flash 11 and later write movies:
// version 13, compressed with LZMA ("ZWS").
QByteArray demoMovie(qsizetype atLeast = 0, const swf::Actions &firstFrame = {}, bool lzma = false);

} // namespace korvana::demo
