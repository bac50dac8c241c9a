/*
 * Maps a design family name to a list of installed families that always ends in the
 * simplified-Chinese sans family, and builds program fonts from that list.
 */
#include "ui/Fonts.h"

namespace korvana::fonts {

namespace {
const QString NotoSansSC = QStringLiteral("Noto Sans CJK SC");
const QString NotoSerifSC = QStringLiteral("Noto Serif CJK SC");
} // namespace

QStringList familiesFor(const QString &family)
{
    // Trimmed first, so " SimHei " still matches; an unknown "Arial" gives Arial then the Chinese
    // sans family, and an empty name gives the Chinese family alone.
    const QString key = family.trimmed();
    QStringList out;
    if (key.compare(ComicSansMS, Qt::CaseInsensitive) == 0)
        out << QStringLiteral("Comic Neue") << NotoSansSC;
    else if (key == SongTi || key.compare(QStringLiteral("SimSun"), Qt::CaseInsensitive) == 0
             || key.compare(QStringLiteral("NSimSun"), Qt::CaseInsensitive) == 0
             || key == QStringLiteral("新宋体"))
        out << NotoSerifSC << NotoSansSC;
    else if (key == QStringLiteral("黑体") || key == QStringLiteral("微软雅黑")
             || key.compare(QStringLiteral("SimHei"), Qt::CaseInsensitive) == 0
             || key.compare(QStringLiteral("Microsoft YaHei"), Qt::CaseInsensitive) == 0)
        out << NotoSansSC;
    else {
        if (!key.isEmpty())
            out << key;
        out << NotoSansSC;
    }
    return out;
}

QFont programFont(const QString &family, double pointSize)
{
    QFont font;
    font.setFamilies(familiesFor(family));
    // A NaN size fails both comparisons and also falls back to 9 points.
    font.setPointSizeF(pointSize >= 1.0 && pointSize <= 200.0 ? pointSize : 9.0);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace korvana::fonts
