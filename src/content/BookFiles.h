#pragma once
// Where the files of one book are read and written. A book folder the user can write (a
// copied program folder) keeps everything beside the book, as it always has. A folder the
// user cannot write (a book installed with the system) keeps the pupil's files in the
// user's own folders instead, one set per book:
//   settings                 $XDG_CONFIG_HOME/korvana/<book>/
//   diary, corrections, temp $XDG_DATA_HOME/korvana/<book>/
// Nothing else in the program builds these paths.

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace korvana {

class BookFiles
{
public:
    // Whether the current user may create files in a folder.
    using WritableTest = std::function<bool(const QString &folder)>;

    BookFiles() = default;

    // Decides for the book in `bookFolder`, reading HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
    // from `env`. Nothing is created yet.
    static BookFiles decide(const QString &bookFolder, const QProcessEnvironment &env,
                            const WritableTest &writable = folderIsWritable);
    // True when the user can create a file in `folder` (tried, not guessed from the mode).
    static bool folderIsWritable(const QString &folder);
    // The name a book folder's own files are kept under: its folder name, made safe.
    static QString bookKey(const QString &bookFolder);

    // Whether the pupil's files stay beside the book.
    bool portable() const { return m_portable; }
    // The book's folder and one of its (read-only) files or folders.
    QString bookFolder() const { return m_bookFolder; }
    QString bookPath(const QString &name) const;

    // The settings file named after the executable (`baseName` + ".ini").
    QString settingsFile(const QString &baseName) const;
    // The study diary folder (xuexijilu) and the folder it lies in.
    QString diaryFolder() const;
    QString diaryParent() const { return m_dataFolder; }
    // The corrections database (korvana.xue).
    QString correctionsFile() const;
    // Where temporary files are made.
    QString tempFolder() const;

    // Creates the user's folders of a book that is not portable, readable by the user
    // alone. False (with problem() saying why) when a folder cannot be made; the paths of
    // that folder are then empty, so nothing is written anywhere else.
    bool prepare();
    // Why the pupil's files have no place, or empty.
    QString problem() const { return m_problem; }

private:
    QString m_bookFolder;   // the book: korvana.dat and its other files
    QString m_configFolder; // where the settings file goes; empty when there is no place
    QString m_dataFolder;   // where the diary, corrections and temporary files go; empty when none
    bool m_portable = true; // the pupil's files stay in the book folder
    bool m_prepared = false; // the user's folders were made (or the book is portable)
    QString m_problem;      // the message shown when a folder has no place
};

// The running executable's full path, its links resolved (/usr/bin/korvana gives the
// program in /usr/lib/korvana).
QString executablePath();

// The files of the book this program runs: decided from programFolder() and the process
// environment the first time, and again whenever either changes (tests change both);
// its folders are prepared. Safe from any thread.
BookFiles bookFiles();

} // namespace korvana
