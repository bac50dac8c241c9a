/*
 * Reads and writes the settings file, passing every section name, key and value through code page
 * 936 bytes and the profile-file helper. On write, every "?" is stripped, line breaks are
 * flattened, and a value with whitespace at either end is wrapped in "?". On read, every "?" is
 * removed, so the wrapper disappears and the spaces stay.
 */
#include "content/mdlIniFile.h"

#include "content/BookFiles.h"
#include "content/CodePage936.h"
#include "content/ProfileFile.h"
#include "content/ProgramEnv.h"

namespace mdlIniFile {
namespace {

constexpr qsizetype kBufferSize = 2000;

QByteArray name(const QString &text)
{
    return korvana::cp936::encode(text);
}

// At most kBufferSize - 1 bytes, without a lead byte cut from its partner.
QByteArray cutToBuffer(QByteArray bytes)
{
    if (bytes.size() < kBufferSize)
        return bytes;
    // Example: of 2500 bytes read, 1999 are kept; the walk steps two bytes at each lead byte, so
    // if index 1998 is a lead byte it ends at 2000, and that byte is chopped, leaving 1998.
    bytes.truncate(kBufferSize - 1);
    qsizetype i = 0;
    while (i < bytes.size())
        i += korvana::cp936::isLeadByte(static_cast<unsigned char>(bytes.at(i))) ? 2 : 1;
    if (i > bytes.size())
        bytes.chop(1);
    return bytes;
}

} // namespace

QString IniFilePath()
{
    return korvana::bookFiles().settingsFile(korvana::executableBaseName());
}

int WriteIniString(const QString &section, const QString &key, const QString &value)
{
    QString v = value;
    v.remove(QLatin1Char('?'));
    // A line break would end the entry and start another: keep the entry on one line.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // " a" trims to "a", so it is stored as "? a?".
    if (v.trimmed() != v)
        v = QLatin1Char('?') + v + QLatin1Char('?');
    return korvana::ProfileFile::write(IniFilePath(), name(section), name(key), korvana::cp936::encode(v)) ? 1 : 0;
}

int ReadIniInt(const QString &section, const QString &key, int defaultValue)
{
    const auto value = korvana::ProfileFile::read(IniFilePath(), name(section), name(key));
    if (!value || value->isEmpty())
        return defaultValue;
    const QByteArray &v = *value;
    qsizetype i = 0;
    bool negative = false;
    if (i < v.size() && (v.at(i) == '-' || v.at(i) == '+'))
        negative = v.at(i++) == '-';
    qint64 n = 0;
    // No space is skipped and reading stops at the first non-digit: "12a" gives 12, while " 5" and
    // "x" give 0, not the default. Breaking past 2^32 keeps n inside qint64, and "99999999999"
    // clamps to INT32_MAX.
    for (; i < v.size() && v.at(i) >= '0' && v.at(i) <= '9'; ++i) {
        n = n * 10 + (v.at(i) - '0');
        if (n > (qint64(1) << 32))
            break; // far out of range already; the clamp below decides
    }
    n = negative ? -n : n;
    return static_cast<int>(std::clamp<qint64>(n, INT32_MIN, INT32_MAX));
}

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue)
{
    const auto value = korvana::ProfileFile::read(IniFilePath(), name(section), name(key));
    // Only a read value is cut; the default comes back whole, though it also loses every "?".
    QString text = value ? korvana::cp936::decode(cutToBuffer(*value)) : defaultValue;
    text.remove(QLatin1Char('?'));
    return text;
}

} // namespace mdlIniFile
