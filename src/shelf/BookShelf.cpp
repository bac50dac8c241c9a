/*
 * Builds the list of books a pupil can open and remembers the shelf's choices. bookRoots picks the
 * user's XDG data folder and the installed folder, bookFolders lists their sub-folders plus added
 * ones once each, and examineBooks checks each through examineBook. examineBook loads korvana.dat
 * through mdlDataBase's shared book state, takes the first page's picture as the cover and resets
 * that state before returning, so books are examined one at a time. ShelfMemory keeps the last
 * book and the added folders in an INI file under the XDG config folder, opening it afresh on
 * every call.
 */
#include "shelf/BookShelf.h"

#include "content/TempFile.h"
#include "content/mdlDataBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

namespace korvana::shelf {
namespace {

const QString kContentFile = QStringLiteral("korvana.dat");
constexpr int kCoverWidth = 480; // pixels kept of the first page: sharp at twice the shown size

// An XDG base folder from its variable (when absolute) or HOME + fallback; empty when neither.
QString baseFolder(const QProcessEnvironment &env, const QString &variable, const QString &fallback)
{
    // A relative value is ignored like an unset one: with XDG_DATA_HOME="data" and HOME=/home/a
    // the result is /home/a/.local/share.
    const QString set = env.value(variable);
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return QDir::cleanPath(set);
    const QString home = env.value(QStringLiteral("HOME"));
    return home.isEmpty() || !QDir::isAbsolutePath(home) ? QString() : QDir::cleanPath(QDir(home).filePath(fallback));
}

} // namespace

QStringList bookRoots(const QProcessEnvironment &env, const QString &installedBooks)
{
    QStringList roots;
    const QString data = baseFolder(env, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"));
    if (!data.isEmpty())
        roots << QDir(data).filePath(QStringLiteral("korvana/books"));
    if (!installedBooks.isEmpty())
        roots << QDir::cleanPath(installedBooks);
    // The user's root comes first. Roots that are not folders are dropped, and a root equal to an
    // earlier one after cleanPath is kept once.
    QStringList present;
    for (const QString &root : roots)
        if (QFileInfo(root).isDir() && !present.contains(root))
            present << root;
    return present;
}

QString installedBooksFolder(const QString &executableFolder)
{
    return QDir::cleanPath(QDir(executableFolder).filePath(QStringLiteral("../../share/korvana/books")));
}

bool isInstalledProgram(const QString &executableFolder)
{
    // Both must hold: a korvana.dat beside the executable makes it a portable program even when
    // ../../share/korvana/books exists.
    return !QFileInfo::exists(QDir(executableFolder).filePath(kContentFile))
           && QFileInfo(installedBooksFolder(executableFolder)).isDir();
}

QStringList bookFolders(const QStringList &roots, const QStringList &added)
{
    QStringList folders;
    QSet<QString> seen;
    // Duplicates are judged by canonical path (symlinks resolved) when the folder exists, else by
    // the cleaned path, but the cleaned path is what gets listed. Roots are taken first, so an
    // added folder that links to a root's sub-folder is skipped.
    const auto take = [&](const QString &folder) {
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        const QString canonical = QFileInfo(clean).canonicalFilePath();
        const QString identity = canonical.isEmpty() ? clean : canonical;
        if (!seen.contains(identity)) {
            seen.insert(identity);
            folders << clean;
        }
    };
    for (const QString &root : roots) {
        const QDir dir(root);
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            take(dir.filePath(name));
    }
    for (const QString &folder : added)
        take(folder);
    return folders;
}

ShelfBook examineBook(const QString &folder)
{
    ShelfBook book;
    book.folder = folder;
    book.name = QFileInfo(folder).fileName();
    const QString content = QDir(folder).filePath(kContentFile);
    const QFileInfo info(content);
    // The checks run in this order so the problem names the first step that fails.
    if (!QFileInfo(folder).isDir()) {
        book.problem = QStringLiteral("找不到这个文件夹");
        return book;
    }
    if (!info.exists()) {
        book.problem = QStringLiteral("文件夹里没有 korvana.dat");
        return book;
    }
    // The file is opened only to prove it can be read, and closed before the load reads it.
    QFile probe(content);
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
        book.problem = QStringLiteral("korvana.dat 不能读取");
        return book;
    }
    probe.close();

    // A book that needs a deciphered copy (a Jet book) gets a private temporary file, which
    // the load wipes; ours is read in place.
    const QString plain = mdlDataBase::CreatePrivateFile(QDir::tempPath(), QStringLiteral("korvana-shelf-"), 10,
                                                         QStringLiteral(".tmp"));
    // An empty name means no temporary file could be made, so the book is not loaded at all.
    if (plain.isEmpty()) {
        book.problem = QStringLiteral("临时文件夹不能写入");
        return book;
    }
    mdlDataBase::LoadOptions options;
    options.correctionsFile = QString(); // the cover needs no corrections
    const bool loaded = mdlDataBase::LoadContentFile(content, options, plain);
    // The temporary file is removed whether or not the load worked.
    QFile::remove(plain);
    if (!loaded) {
        const QString why = mdlDataBase::LastLoadError();
        book.problem = QStringLiteral("书本不能打开") + (why.isEmpty() ? QString() : QStringLiteral("：") + why);
        // The failed load is released here too, so the next book examined starts from an empty
        // state.
        mdlDataBase::resetBook();
        return book;
    }
    // The pages are the shared record set the load just filled. Only the first record is read, and
    // with no records the cover stays null.
    korvana::RecordSet &pages = mdlDataBase::rsShuYe();
    pages.moveFirst();
    QImage cover;
    if (!pages.eof())
        cover = QImage::fromData(pages.value(QStringLiteral("书页图")).toByteArray());
    // Released before the cover is checked, so a loaded book is let go on both the success and the
    // no-picture paths.
    mdlDataBase::resetBook();
    if (cover.isNull()) {
        book.problem = QStringLiteral("书本没有可以显示的第一页");
        return book;
    }
    // Only wider pictures are shrunk, keeping their shape: 1200×1600 becomes 480×640, while a
    // 400-wide page is kept as it is.
    book.cover = cover.width() > kCoverWidth ? cover.scaledToWidth(kCoverWidth, Qt::SmoothTransformation) : cover;
    return book;
}

QList<ShelfBook> examineBooks(const QStringList &folders)
{
    QList<ShelfBook> books;
    QSet<QString> names;
    for (const QString &folder : folders) {
        ShelfBook book = examineBook(folder);
        // The pupil's files of a book are kept under its name: a second book of the same
        // name would share them.
        if (names.contains(book.name) && book.problem.isEmpty()) {
            book.problem = QStringLiteral("已经有一本同名的书本（%1）").arg(book.name);
            book.cover = QImage();
        }
        names.insert(book.name);
        books << book;
    }
    return books;
}

ShelfMemory::ShelfMemory(const QProcessEnvironment &env)
{
    const QString config = baseFolder(env, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config"));
    if (!config.isEmpty())
        m_file = QDir(config).filePath(QStringLiteral("korvana/shelf.ini"));
}

QString ShelfMemory::lastBook() const
{
    return available() ? QSettings(m_file, QSettings::IniFormat).value(QStringLiteral("shelf/last")).toString()
                       : QString();
}

void ShelfMemory::setLastBook(const QString &folder)
{
    if (!available())
        return;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("shelf/last"), folder);
}

QStringList ShelfMemory::addedFolders() const
{
    return available() ? QSettings(m_file, QSettings::IniFormat).value(QStringLiteral("shelf/added")).toStringList()
                       : QStringList();
}

bool ShelfMemory::addFolder(const QString &folder)
{
    if (!available())
        return false;
    QStringList added = addedFolders();
    // Stored as an absolute cleaned path. The duplicate test compares these strings, not canonical
    // paths.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!added.contains(clean))
        added << clean;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("shelf/added"), added);
    // sync writes the file now, so status() reports a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace korvana::shelf
