#pragma once
// Where a program run from the build tree (the tests, the benchmarks) finds what an install
// puts beside the program: the Flash emulator's files and the vector host. Only a program
// inside the build tree is given them, so an installed program never reaches into a folder
// where a build once was.
//
// The build's paths are compiled into this file alone: they differ between checkouts, and
// any source compiled with them could not be shared through the compiler cache.

#include <QString>

namespace korvana::extras::buildtree {

// The build's copy of the emulator's folder; empty outside the build tree.
QString emulatorFolder();
// The build's vector host; empty outside the build tree.
QString hostProgram();

} // namespace korvana::extras::buildtree
