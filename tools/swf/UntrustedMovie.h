#pragma once
// A movie that tries every way out of the vector player, for the tests and for checking an
// installed program by hand: the demo movie (same frames, same colours) whose first frame
// runs a script in the page through ExternalInterface.call with a function expression
// (which fetches, opens a web socket, sends a beacon, adds a frame and marks the page),
// loads variables and XML, loads a movie into a level, and opens a javascript: address and
// then a remote page in the player's own window. Every address points at `server`
// ("http://127.0.0.1:PORT").

#include <QByteArray>
#include <QString>

namespace korvana::demo {

// The global the script sets in the page when it runs.
inline constexpr const char *kUntrustedMarker = "korvanaCoursewareScriptRan";

QByteArray untrustedMovie(const QString &server);

} // namespace korvana::demo
