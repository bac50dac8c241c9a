#pragma once
// The program names its fonts by the families of the systems it was designed on. Here
// they map, in this one place, to installed families that stand in for them. The map is
// explicit because the locale's own fallback (with LANG=C) draws Chinese with Japanese
// glyph shapes.

#include <QFont>
#include <QString>
#include <QStringList>

namespace korvana::fonts {

// The installed families that stand in for `family`, best first; a Chinese family always
// ends the list so that Chinese text inside a Latin font takes simplified Chinese glyphs.
// A family the map does not know is kept and followed by the Chinese fallback.
QStringList familiesFor(const QString &family);

// A font of the given design family and point size, with the stand-in families set.
// A size outside 1..200 points is taken as 9.
QFont programFont(const QString &family, double pointSize);

// Design family names used by the windows.
inline const QString ComicSansMS = QStringLiteral("Comic Sans MS");
inline const QString SongTi = QStringLiteral("宋体");

} // namespace korvana::fonts
