/*
 * Builds and writes a freedesktop launcher file for the program. programLauncher decides what is
 * started: for an installed program the system command with "--book" and the book folder under a
 * file name carrying the book's key, for a portable copy the executable and icon in the program
 * folder. launcherText turns the entry into the file's text, quoting each Exec part through
 * execValue, and writeLauncher saves it atomically, makes it executable and reads it back to
 * confirm.
 */
#include "settings/DesktopLauncher.h"

#include "content/BookFiles.h"
#include "content/ProgramEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korvana::settingspanel {

namespace {

// A string value of a desktop entry: backslashes and line breaks escaped.
QString escapedValue(const QString &value)
{
    // Example: the name "a\b" is written as "a\\b", and a line break as the two characters "\n".
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// The Exec value: the path in double quotes with the characters that are special inside
// them backslash-escaped, "%" doubled, then escaped once more as a string value.
QString execValue(const QString &path)
{
    // Example: "/home/u/50%$x" becomes "/home/u/50%%\$x" in quotes, and escapedValue then doubles
    // the backslash, giving "/home/u/50%%\\$x" in the file; spaces need nothing, as the whole path
    // is quoted.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapedValue(quoted);
}

} // namespace

LauncherEntry programLauncher(const QString &title)
{
    LauncherEntry entry;
    entry.name = title;
    const BookFiles files = bookFiles();
    if (!files.portable()) {
        // The installed program: its command in the system's folder of commands, which the
        // package puts beside the folder the executable lies in (/usr/lib/korvana, /usr/bin).
        const QString command = QDir::cleanPath(QDir(QFileInfo(executablePath()).absolutePath())
                                                    .filePath(QStringLiteral("../../bin/korvana")));
        // If no command exists two levels up and in bin, the launcher starts the executable
        // itself.
        entry.executable = QFileInfo::exists(command) ? command : executablePath();
        entry.arguments = {QStringLiteral("--book"), files.bookFolder()};
        entry.folder = files.bookFolder();
        entry.icon = QStringLiteral("korvana");
        // The file name carries the book's key, so books with different keys get separate launcher
        // files.
        entry.fileName = QStringLiteral("korvana-") + BookFiles::bookKey(files.bookFolder()) + QStringLiteral(".desktop");
        return entry;
    }
    // The portable entry leaves arguments and fileName empty, so launcherFileName falls back to
    // the executable's base name.
    entry.folder = QDir::cleanPath(programFolder());
    entry.executable = QDir(entry.folder).filePath(executableBaseName());
    entry.icon = QDir(entry.folder).filePath(QStringLiteral("korvana.svg"));
    return entry;
}

QString launcherText(const LauncherEntry &entry)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapedValue(entry.name) + QLatin1Char('\n');
    QString exec = execValue(entry.executable);
    for (const QString &argument : entry.arguments)
        exec += QLatin1Char(' ') + execValue(argument);
    text += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    text += QStringLiteral("Path=") + escapedValue(entry.folder) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + escapedValue(entry.icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Education;\n");
    return text;
}

QString launcherFileName(const LauncherEntry &entry)
{
    if (!entry.fileName.isEmpty())
        return entry.fileName;
    // completeBaseName keeps everything before the last dot: "korvana.bin" gives
    // "korvana.desktop".
    return QFileInfo(entry.executable).completeBaseName() + QStringLiteral(".desktop");
}

bool writeLauncher(const QString &folder, const LauncherEntry &entry)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString path = QDir(folder).filePath(launcherFileName(entry));
    const QByteArray content = launcherText(entry).toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old launcher as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return false;
    // Mode 0755: the owner may write, everyone may read and run.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                      | QFileDevice::ExeOther;
    if (!QFile::setPermissions(path, mode))
        return false;
    QFile check(path);
    // The read-back makes true mean the file on disk holds exactly this text.
    return check.open(QIODevice::ReadOnly) && check.readAll() == content;
}

} // namespace korvana::settingspanel
