#pragma once
// Files of the build that a test uses (the program, the tool, the installed folder) are named
// relative to the test's own executable, so that no checkout's absolute path is compiled into
// a test and another clone of the same commit reuses the cached objects.

#include <QString>

namespace korvana::test {

// The path `relativeToExecutable` resolved against the folder of the running executable.
QString builtPath(const char *relativeToExecutable);

} // namespace korvana::test
