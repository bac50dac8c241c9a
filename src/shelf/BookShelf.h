#pragma once
// The books a pupil can open: found in the user's and the system's book folders, plus the
// folders the pupil added by hand; each checked by loading it, and its first page taken as
// its cover. The choices (the last book opened, the added folders) are remembered in the
// user's configuration folder.

#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace korvana::shelf {

// One book on the shelf.
struct ShelfBook
{
    QString folder;  // the book's folder (holds korvana.dat)
    QString name;    // shown under the cover: the folder's name
    QImage cover;    // the first page's picture; null when the book does not load
    QString problem; // why it cannot be opened; empty when it can
};

// The folders whose sub-folders are books: $XDG_DATA_HOME/korvana/books (or
// ~/.local/share/korvana/books) and the installed books beside the program
// (`installedBooks`, /usr/share/korvana/books for the package). Missing ones are left out.
QStringList bookRoots(const QProcessEnvironment &env, const QString &installedBooks);

// The installed books' folder for an executable in `executableFolder`
// (/usr/lib/korvana -> /usr/share/korvana/books).
QString installedBooksFolder(const QString &executableFolder);

// Whether the program in `executableFolder` is the installed one, which finds its books on
// the shelf: its installed books folder exists and it holds no book of its own. Any other
// program folder is a portable program that opens its own book (or says it is missing).
bool isInstalledProgram(const QString &executableFolder);

// Every book folder under `roots` (in name order per root), then `added`, each once.
QStringList bookFolders(const QStringList &roots, const QStringList &added);

// Checks one book folder: korvana.dat present and readable, the book loads, its first page
// has a picture. The book is loaded and released again.
ShelfBook examineBook(const QString &folder);

// Examines every folder; a second book with the name of one before it is shown with that
// problem, since each book keeps the pupil's files under its name.
QList<ShelfBook> examineBooks(const QStringList &folders);

// What the shelf remembers, in one small settings file.
class ShelfMemory
{
public:
    // The file in the user's configuration folder; none (nothing remembered) without HOME.
    explicit ShelfMemory(const QProcessEnvironment &env);

    bool available() const { return !m_file.isEmpty(); }
    QString lastBook() const;
    void setLastBook(const QString &folder);
    QStringList addedFolders() const;
    // Adds a folder (once); false when it cannot be remembered.
    bool addFolder(const QString &folder);

private:
    QString m_file; // $XDG_CONFIG_HOME/korvana/shelf.ini, or empty
};

} // namespace korvana::shelf
