#pragma once
// A reader and writer of INI files with the behaviour of the Windows profile functions
// the settings rely on: sections and keys compared without regard to ASCII case, values
// trimmed and stripped of one pair of enclosing quotes, the first of duplicate sections or
// keys wins, and a write keeps every other line of the file byte for byte. Keys and
// values are raw bytes; callers convert text.

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvana {

class ProfileFile
{
public:
    // The value of section/key, or nothing when the file, the section or the key is missing.
    static std::optional<QByteArray> read(const QString &path, const QByteArray &section, const QByteArray &key);
    // Sets section/key to value, creating the file and the section as needed. The file is
    // replaced atomically, so a failed write leaves the old file whole. False on failure.
    static bool write(const QString &path, const QByteArray &section, const QByteArray &key,
                      const QByteArray &value);
};

} // namespace korvana
