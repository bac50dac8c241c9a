#pragma once
// The settings file beside the executable ("KorvanaMain.ini"): the pupil's preferences and
// the reader's position. Text is stored in code page 936. Values never hold "?": it is
// removed on write and on read, and wraps values with leading or trailing spaces so that
// the spaces survive.

#include <QString>

namespace mdlIniFile {

// Program folder + executable base name + ".ini".
QString IniFilePath();

// Nonzero on success.
int WriteIniString(const QString &section, const QString &key, const QString &value);
// The leading whole number of the value (0 when it has none); the default when the key,
// the section or the file is missing, or the value is empty.
int ReadIniInt(const QString &section, const QString &key, int defaultValue);
// The value (at most 1999 bytes of it) or the default, with every "?" removed.
QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue);

} // namespace mdlIniFile
