/*
 * Decides where one book's user files go, then makes those folders. decide() only computes paths:
 * beside the book when its folder passes the writability test, otherwise under the XDG config and
 * data bases in korvana/<key>. prepare() then creates those folders for the user alone, clearing
 * any path it cannot make and keeping a message in m_problem. bookFiles() caches one decided and
 * prepared instance, made again whenever the program folder or HOME, XDG_CONFIG_HOME or
 * XDG_DATA_HOME changes.
 */
#include "content/BookFiles.h"

#include "content/ProgramEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvana {
namespace {

const QString kProgramFolderName = QStringLiteral("korvana");

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback,
// else none.
QString baseFolder(const QProcessEnvironment &env, const char *variable, const QString &fallback)
{
    const QString set = env.value(QString::fromLatin1(variable));
    // A relative value is ignored: XDG_CONFIG_HOME="cfg" with HOME=/home/a gives /home/a/.config.
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return QDir::cleanPath(set);
    const QString home = env.value(QStringLiteral("HOME"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(QDir(home).filePath(fallback));
}

// Makes `path` and the folders above it; the ones this program owns (from its own folder
// down) are readable by the user alone.
bool makePrivateFolder(const QString &base, const QString &key)
{
    const QString top = QDir(base).filePath(kProgramFolderName);
    const QString book = QDir(top).filePath(key);
    // mkpath makes missing parents with default modes; only the two folders below are then set to
    // 0700.
    if (!QDir().mkpath(book))
        return false;
    for (const QString &folder : {top, book}) {
        if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
            return false;
    }
    // Tested again after chmod, since a successful mkpath and chmod do not prove a file can be
    // created.
    return BookFiles::folderIsWritable(book);
}

} // namespace

bool BookFiles::folderIsWritable(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // access() answers for the mode bits only; a read-only mount or an immutable folder
    // shows only when a file is really made.
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".korvana-write-XXXXXX")));
    // mkstemp replaces the XXXXXX in its buffer, so it works on a copy of the template.
    QByteArray name = probe;
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

QString BookFiles::bookKey(const QString &bookFolder)
{
    // cleanPath drops a trailing slash, so "/usr/share/korvana/books/" gives "books", which
    // becomes "book-books".
    QString key = QFileInfo(QDir::cleanPath(bookFolder)).fileName();
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Leading dots are stripped, so the key is never hidden, "." or "..". For example "..." ends
    // up empty and becomes "book-".
    while (key.startsWith(QLatin1Char('.')))
        key.remove(0, 1);
    // "books" is where the user's own books are found, beside the books' files.
    if (key.isEmpty() || key == QLatin1String("books"))
        key = QStringLiteral("book-") + key;
    return key;
}

BookFiles BookFiles::decide(const QString &bookFolder, const QProcessEnvironment &env, const WritableTest &writable)
{
    BookFiles files;
    files.m_bookFolder = QDir::cleanPath(QDir(bookFolder).absolutePath());
    // A writable folder is marked prepared here, so prepare() creates nothing for it and
    // tempFolder() gives the system temp folder.
    if (writable(files.m_bookFolder)) {
        files.m_configFolder = files.m_bookFolder;
        files.m_dataFolder = files.m_bookFolder;
        files.m_prepared = true;
        return files;
    }
    files.m_portable = false;
    const QString key = bookKey(files.m_bookFolder);
    const QString config = baseFolder(env, "XDG_CONFIG_HOME", QStringLiteral(".config"));
    const QString data = baseFolder(env, "XDG_DATA_HOME", QStringLiteral(".local/share"));
    if (!config.isEmpty())
        files.m_configFolder = QDir(config).filePath(kProgramFolderName + QLatin1Char('/') + key);
    if (!data.isEmpty())
        files.m_dataFolder = QDir(data).filePath(kProgramFolderName + QLatin1Char('/') + key);
    // A missing base leaves that folder's path empty. prepare() skips it, and the accessors for it
    // return empty paths.
    if (config.isEmpty() || data.isEmpty())
        files.m_problem = QStringLiteral("书本文件夹 %1 不能写入，而且没有主文件夹（HOME）：学习记录、设置和修正不会保存。")
                              .arg(QDir::toNativeSeparators(files.m_bookFolder));
    return files;
}

QString BookFiles::bookPath(const QString &name) const
{
    return QDir(m_bookFolder).filePath(name);
}

QString BookFiles::settingsFile(const QString &baseName) const
{
    if (m_configFolder.isEmpty())
        return {};
    QString path = QDir(m_configFolder).filePath(baseName);
    // "Korvana" gives "Korvana.ini", while "x.INI" is kept as it is.
    if (!path.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        path += QLatin1String(".ini");
    return path;
}

QString BookFiles::diaryFolder() const
{
    return m_dataFolder.isEmpty() ? QString() : QDir(m_dataFolder).filePath(QStringLiteral("xuexijilu"));
}

QString BookFiles::correctionsFile() const
{
    return m_dataFolder.isEmpty() ? QString() : QDir(m_dataFolder).filePath(QStringLiteral("korvana.xue"));
}

QString BookFiles::tempFolder() const
{
    if (m_portable)
        return QDir::tempPath();
    return m_dataFolder.isEmpty() ? QString() : QDir(m_dataFolder).filePath(QStringLiteral("tmp"));
}

bool BookFiles::prepare()
{
    // Later calls report the first outcome and do not try again.
    if (m_prepared)
        return m_problem.isEmpty();
    m_prepared = true;
    const QString key = bookKey(m_bookFolder);
    for (QString *folder : {&m_configFolder, &m_dataFolder}) {
        if (folder->isEmpty())
            continue;
        // The folder was built as base/korvana/key, so going up two levels recovers base, and
        // makePrivateFolder rebuilds the same path.
        const QString base = QFileInfo(QFileInfo(*folder).absolutePath()).absolutePath();
        if (!makePrivateFolder(base, key)) {
            // Only the first folder failure is recorded, but a temp-folder failure below
            // overwrites it.
            if (m_problem.isEmpty())
                m_problem = QStringLiteral("不能建立文件夹 %1：学习记录、设置和修正不会保存。")
                                .arg(QDir::toNativeSeparators(*folder));
            // Cleared so that nothing is written to a place that could not be made private.
            folder->clear();
        }
    }
    if (!m_dataFolder.isEmpty()) {
        const QString temp = tempFolder();
        // The temp folder lies inside the data folder and also gets mode 0700.
        if (!QDir().mkpath(temp) || ::chmod(QFile::encodeName(temp).constData(), 0700) != 0)
            m_problem = QStringLiteral("不能建立文件夹 %1。").arg(QDir::toNativeSeparators(temp));
    }
    return m_problem.isEmpty();
}

QString executablePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before a QCoreApplication exists, the executable is found through the /proc/self/exe link.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

BookFiles bookFiles()
{
    static QMutex mutex;
    static BookFiles current;
    static QString decidedFor; // the folder and environment `current` was decided for
    const QString folder = programFolder();
    // Any change in the folder or in one of the three variables changes the stamp and forces a
    // fresh decision.
    const QString stamp = folder + QLatin1Char('\n') + QString::fromLocal8Bit(qgetenv("HOME")) + QLatin1Char('\n')
                          + QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QLatin1Char('\n')
                          + QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    const QMutexLocker lock(&mutex);
    if (stamp != decidedFor) {
        current = BookFiles::decide(folder, QProcessEnvironment::systemEnvironment());
        // The result of prepare() is not checked here; callers read current.problem() instead.
        current.prepare();
        decidedFor = stamp;
    }
    return current;
}

} // namespace korvana
