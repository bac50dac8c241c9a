/*
 * Creates new empty files under unique names and returns their full paths, closing each descriptor
 * so callers reopen the file by name. LinShiWenJianMing lets mkstemps fill in the name inside the
 * temporary folder, while CreatePrivateFile draws its own characters and creates the file with
 * exclusive flags, retrying when a name is taken. Every failure gives an empty string.
 */
#include "content/TempFile.h"

#include "content/BookFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace mdlDataBase {

QString LinShiWenJianMing()
{
    const QString folder = korvana::bookFiles().tempFolder();
    // Names of 512 characters or more are refused, as the platform's call does.
    if (folder.isEmpty() || folder.size() >= 512)
        return {};
    QByteArray name = QFile::encodeName(QDir(folder).filePath(QStringLiteral("tmpXXXXXX.tmp")));
    // mkstemps replaces the six X characters just before the last 4 bytes (".tmp") in the buffer
    // itself, so name holds the created path afterwards.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return QFile::decodeName(name);
}

QString CreatePrivateFile(const QString &folder, const QString &prefix, int randomChars, const QString &suffix,
                          const std::function<int()> &nextChar)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kAttempts = 100;
    if (folder.isEmpty())
        return {};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < randomChars; ++i) {
            const int pick = nextChar ? nextChar() : static_cast<int>(QRandomGenerator::system()->bounded(36u));
            // A value from nextChar outside 0..35 falls back to index 0, so a pick of 40 gives
            // 'a'.
            name += QLatin1Char(kLetters[pick >= 0 && pick < 36 ? pick : 0]);
        }
        const QString path = QDir(folder).filePath(name + suffix);
        // O_CREAT with O_EXCL fails with EEXIST on any existing entry, and O_NOFOLLOW refuses a
        // symbolic link as the last component; mode 0600 applies only to a file this call creates.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another try; a folder that cannot be written is not.
        if (errno != EEXIST)
            return {};
    }
    // Reached only after 100 names in a row were already taken.
    return {};
}

} // namespace mdlDataBase
