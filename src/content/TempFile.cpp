#include "content/TempFile.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace mdlDataBase {

QString LinShiWenJianMing()
{
    const QString folder = QDir::tempPath();
    // Names of 512 characters or more are refused, as the platform's call does.
    if (folder.isEmpty() || folder.size() >= 512)
        return {};
    QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral("tmpXXXXXX.tmp")));
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return QFile::decodeName(name);
}

} // namespace mdlDataBase
