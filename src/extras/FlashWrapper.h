#pragma once
// The wrapper movie of the vector player. The emulator's script interface can neither read
// nor set a movie's current frame, so the courseware movie is not played directly: a tiny
// generated movie loads it into a clip and answers for it through the external interface
// (ExternalInterface callbacks, called as methods of the player element):
//   korvanaFrame()  the clip's current frame (from 1)   korvanaTotal()  its frame count
//   korvanaMoved()  whether the clip moved in the last frame tick
//   korvanaGotoAndPlay(f), korvanaGotoAndStop(f), korvanaPlay(), korvanaStop()
//   korvanaLoop(on) whether the clip starts over at its end (off: it stops on its last frame)
// A loaded movie plays at the rate of the movie that loads it and on its stage, so the
// wrapper is made for each courseware movie with its stage, rate and background colour.

#include "content/SwfFile.h"

#include <QByteArray>
#include <QString>

namespace korvana::extras {

// The wrapper for `courseware` (as read by swf::readMovie), loading it from `movieUrl`.
QByteArray flashWrapperMovie(const swf::Movie &courseware, const QString &movieUrl);

} // namespace korvana::extras
