#pragma once
// The program's launcher for Linux desktops: a freedesktop ".desktop" file that starts the
// executable in the program folder, written to the desktop folder and the application
// menu folder.

#include <QString>
#include <QStringList>

namespace korvana::settingspanel {

// What the launcher starts and how it looks.
struct LauncherEntry
{
    QString name;       // shown under the icon and in the menu
    QString executable; // absolute path of the executable
    QString folder;     // working folder: the program folder
    QString icon;       // absolute path of the icon file, or an icon theme's name
    QStringList arguments = {}; // given to the executable after its path
    QString fileName = {};      // the launcher's file name; empty: the executable's base name + ".desktop"
};

// The launcher of this program, shown as `title`. For a book kept in the program folder:
// the executable there, started there, with the icon installed beside it. For an
// installed book: the installed command with the book's folder, and the theme's icon.
LauncherEntry programLauncher(const QString &title);

// The text of the ".desktop" file.
QString launcherText(const LauncherEntry &entry);

// The file name of the launcher: `fileName`, else the executable's base name + ".desktop".
QString launcherFileName(const LauncherEntry &entry);

// Writes the launcher into `folder` (created when missing), replacing one of the same
// name, and makes it executable. True when the file now holds the launcher. The old file
// is replaced only by a complete new one.
bool writeLauncher(const QString &folder, const LauncherEntry &entry);

} // namespace korvana::settingspanel
