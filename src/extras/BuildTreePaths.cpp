/*
 * Returns the compiled-in build paths only when the program's canonical directory is the build
 * root or lies below it. Otherwise both lookups give empty strings.
 */
#include "extras/BuildTreePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace korvana::extras::buildtree {

namespace {

// Whether the running program lies inside the build tree.
bool runFromBuildTree()
{
    const QString root = QFileInfo(QStringLiteral(KORVANA_BUILD_ROOT)).canonicalFilePath();
    const QString program = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    // Appending '/' to both sides stops a root "build" from matching "build2" while still matching
    // the root itself.
    return !root.isEmpty() && !program.isEmpty() && (program + QLatin1Char('/')).startsWith(root + QLatin1Char('/'));
}

} // namespace

QString emulatorFolder()
{
    return runFromBuildTree() ? QStringLiteral(KORVANA_RUFFLE_BUILD_FOLDER) : QString();
}

QString hostProgram()
{
    return runFromBuildTree() ? QStringLiteral(KORVANA_VECTOR_HOST_BUILD_PATH) : QString();
}

} // namespace korvana::extras::buildtree
