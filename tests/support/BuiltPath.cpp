#include "BuiltPath.h"

#include <QDir>
#include <QFileInfo>

namespace korvana::test {

QString builtPath(const char *relativeToExecutable)
{
    // /proc/self/exe works before a QCoreApplication exists, unlike applicationDirPath().
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QDir::cleanPath(QFileInfo(executable).absolutePath() + QLatin1Char('/')
                           + QString::fromUtf8(relativeToExecutable));
}

} // namespace korvana::test
