/*
 * Maps each typed key onto mdlIniFile's section-and-key reads and writes, passing the ASCII names
 * through QLatin1String and the text default decoded from UTF-8.
 */
#include "content/SettingsKeys.h"

#include "content/mdlIniFile.h"

namespace korvana::settings {

int read(const IntKey &key)
{
    return mdlIniFile::ReadIniInt(QLatin1String(key.section), QLatin1String(key.key), key.defaultValue);
}

void write(const IntKey &key, int value)
{
    // Integers are stored as decimal text and read back through ReadIniInt with the key's default.
    mdlIniFile::WriteIniString(QLatin1String(key.section), QLatin1String(key.key), QString::number(value));
}

QString read(const TextKey &key)
{
    return mdlIniFile::ReadIniString(QLatin1String(key.section), QLatin1String(key.key),
                                     QString::fromUtf8(key.defaultValue));
}

QString readText(const OnOffKey &key)
{
    return mdlIniFile::ReadIniString(QLatin1String(key.section), QLatin1String(key.key),
                                     key.defaultOn ? kOn : kOff);
}

bool readOnOff(const OnOffKey &key)
{
    // Any stored text other than kOff reads as on.
    return readText(key) != kOff;
}

bool readStrictlyOn(const OnOffKey &key)
{
    // Only kOn reads as on; any other text is off.
    return readText(key) == kOn;
}

void writeOnOff(const OnOffKey &key, bool on)
{
    mdlIniFile::WriteIniString(QLatin1String(key.section), QLatin1String(key.key), on ? kOn : kOff);
}

} // namespace korvana::settings
