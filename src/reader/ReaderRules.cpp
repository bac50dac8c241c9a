/*
 * Turns page sizes, scales and screen rectangles into rectangles, labels and step sizes for the
 * reader. It also reads the jump box's number, builds bubble text and picks a full-screen mode.
 * The functions share no state, and every one that rounds does so through roundHalfEven, so ties
 * go to the even neighbour throughout. listModes writes the "W_H|1|W_H" string that
 * chooseFullScreenMode splits again, so the two formats must change together.
 */
#include "reader/ReaderRules.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace korvana::reader {

int roundHalfEven(double v)
{
    // std::nearbyint follows the current floating rounding mode, which by default rounds to
    // nearest with ties to even: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0. Values outside int range
    // must not reach the cast, which is why jumpBoxNumber clamps first.
    return static_cast<int>(std::nearbyint(v));
}

QRect fitPage(int areaW, int areaH, int yeKuan, int yeGao, int pageRight, int pageBottom)
{
    // Any zero or negative size gives an empty rectangle, which also keeps the divisions below
    // away from zero.
    if (areaW <= 0 || areaH <= 0 || yeKuan <= 0 || yeGao <= 0)
        return {};
    // r is the page's aspect and q the area's, compared in float; when the area is relatively
    // wider, height binds. For example, area 12000x6000 and page 3000x4000 give q 2 and r 0.75, so
    // h is 6000 and w is 6000/4000*3000 = 4500.
    const float r = static_cast<float>(yeKuan) / static_cast<float>(yeGao);
    const float q = static_cast<float>(areaW) / static_cast<float>(areaH);
    double w = 0;
    double h = 0;
    if (q >= r) {
        w = static_cast<double>(areaH) / yeGao * yeKuan;
        h = areaH;
    } else {
        w = areaW;
        h = static_cast<double>(areaW) / yeKuan * yeGao;
    }
    int wi = roundHalfEven(w);
    int hi = roundHalfEven(h);
    // The cap replaces both sides with the page row's pair rather than scaling the height from the
    // new width, so the aspect follows pageRight:pageBottom here. For example, a width of 4500
    // with pageRight 4000 becomes 4000 x pageBottom.
    if (wi > pageRight) {
        wi = pageRight;
        hi = pageBottom;
    }
    // Centring in the example above gives left (12000-4500)/2 = 3750 and top 0.
    return QRect(roundHalfEven((areaW - wi) / 2.0), roundHalfEven((areaH - hi) / 2.0), wi, hi);
}

QString zoomLabel(double biLiKuan, double biLiGao)
{
    // Both scales are multiplied together, so 0.8 x 0.8 gives 64 and the label "64%". Below 0.5
    // the result rounds to 0 and the label is "%" alone.
    const int percent = roundHalfEven(biLiKuan * biLiGao * 100);
    return percent == 0 ? QStringLiteral("%") : QString::number(percent) + QLatin1Char('%');
}

QRect cornerRect(int index, const QRect &page)
{
    // The corner is 9% of the page height tall and 1.5 times that wide: a page 4000 tall gives h
    // 360 and w 540. Index 0 sits at the left edge and any other index at the right, both flush
    // with the bottom.
    const int h = roundHalfEven(0.09 * page.height());
    const int w = roundHalfEven(1.5 * h);
    const int left = index == 0 ? page.left() : page.left() + page.width() - w;
    return QRect(left, page.top() + page.height() - h, w, h);
}

QRect regionRect(const QPoint &pageTopLeft, double left, double top, double width, double height, double biLiKuan,
                 double biLiGao)
{
    // Each of the four values is rounded on its own, so the right edge can differ by one from
    // rounding left plus width together.
    return QRect(roundHalfEven(pageTopLeft.x() + left * biLiKuan), roundHalfEven(pageTopLeft.y() + top * biLiGao),
                 roundHalfEven(width * biLiKuan), roundHalfEven(height * biLiGao));
}

int turnStep(const QString &zoomLabel)
{
    int digits = 0;
    // Counts the leading digits, at most 9, so toInt stays within int. "%" or an empty label gives
    // 0 digits and a zoom of 0.
    while (digits < zoomLabel.size() && zoomLabel.at(digits).isDigit() && digits < 9)
        ++digits;
    const int zoom = zoomLabel.left(digits).toInt();
    // For example, "3%" gives 1.5, which rounds to 2; "%" gives 0, lifted to 1.
    return std::max(1, roundHalfEven(50.0 * zoom / 100.0));
}

int jumpBoxNumber(const QString &text)
{
    // The match is anchored at the start of the trimmed text: an optional sign, digits with an
    // optional fraction or a fraction starting with a dot, and an optional exponent; anything
    // after it is ignored. "  -3.5e1x" gives -35, while "abc" or "." give 0.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QString trimmed = text.trimmed();
    const auto match = number.match(trimmed);
    if (!match.hasMatch())
        return 0;
    const double v = match.captured(0).toDouble();
    // An exponent that is too large, such as "1e999", reads as infinity and gives 0. Finite values
    // are clamped into int range before rounding, so "1e20" gives 2147483647.
    if (!std::isfinite(v))
        return 0;
    return roundHalfEven(std::clamp(v, -2147483648.0, 2147483647.0));
}

QString breakSentences(const QString &english)
{
    const QString crlf = QStringLiteral("\r\n");
    QString t = english;
    // Only punctuation followed by a space splits the text, and the space itself becomes the CR
    // LF. The dot rule runs after "?" and "!".
    t.replace(QStringLiteral("? "), QLatin1Char('?') + crlf);
    t.replace(QStringLiteral("! "), QLatin1Char('!') + crlf);
    t.replace(QStringLiteral(". "), QLatin1Char('.') + crlf);
    // The ". " inside "... " has just turned into "...\r\n"; this puts the space back, so "Wait...
    // then" stays on one line.
    t.replace(QStringLiteral("...") + crlf, QStringLiteral("... "));
    return t;
}

QString bubbleText(const QString &chinese, const QString &english)
{
    const QString crlf = QStringLiteral("\r\n");
    // An empty Chinese part leaves a leading CR LF, and empty English leaves a trailing one; only
    // one pair is removed at each end. Both empty gives "\r\n", which becomes "".
    QString text = chinese + crlf + breakSentences(english);
    if (text.startsWith(crlf))
        text.remove(0, 2);
    if (text.endsWith(crlf))
        text.chop(2);
    return text;
}

QString listModes(const QList<QSize> &modes)
{
    QStringList entries;
    for (const QSize &m : modes) {
        // Portrait and square modes are skipped. Sizes that repeat, such as one size at several
        // refresh rates, are listed once, in the order first seen.
        if (m.height() >= m.width())
            continue;
        const QString entry = QStringLiteral("%1_%2").arg(m.width()).arg(m.height());
        if (!entries.contains(entry))
            entries << entry;
    }
    return entries.join(QStringLiteral("|1|"));
}

std::optional<QSize> chooseFullScreenMode(const QSize &neededPx, const QSize &currentPx, const QString &modeList)
{
    std::optional<QSize> best;
    // Empty pieces are dropped. Entries that do not split into exactly two parts are skipped, and
    // a part that is not a number reads as 0.
    const QStringList entries = modeList.split(QStringLiteral("|1|"), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList wh = entry.split(QLatin1Char('_'));
        if (wh.size() != 2)
            continue;
        const QSize mode(wh[0].toInt(), wh[1].toInt());
        // A mode must be strictly narrower than the current screen and at least as wide and as
        // tall as needed. The narrowest survivor wins, and on equal widths the first listed stays.
        // For example, needing 700x500 on a 1280-wide screen with "800_600|1|1024_768" gives
        // 800x600.
        if (mode.width() >= currentPx.width() || mode.width() < neededPx.width())
            continue;
        if (mode.height() < neededPx.height())
            continue;
        if (!best || mode.width() < best->width())
            best = mode;
    }
    return best;
}

QPoint centerInWorkArea(const QRect &workArea, int w, int h)
{
    // The window is centred on an axis only when the area is larger there; otherwise it is pinned
    // to the area's left or top. For example, an area 15000 wide at 0 and w 9000 give left 3000.
    const int left = workArea.width() > w ? roundHalfEven((workArea.width() - w) / 2.0) + workArea.left() : workArea.left();
    const int top = workArea.height() > h ? roundHalfEven((workArea.height() - h) / 2.0) + workArea.top() : workArea.top();
    return {left, top};
}

std::optional<QRect> fitToWorkArea(const QRect &window, const QRect &workArea)
{
    // Right and bottom are exclusive edges (left plus width), one beyond QRect::right().
    const int workRight = workArea.left() + workArea.width();
    const int workBottom = workArea.top() + workArea.height();
    // The top-left is first pulled inside the area, and the size is shrunk only past the right or
    // bottom; the window is never moved back. For example, an area 0..10000 wide and a window at
    // 8000, 4000 wide, give width 2000. A window lying wholly past an edge gets a size below 1,
    // which gives nullopt.
    const int top = std::max(window.top(), workArea.top());
    const int left = std::max(window.left(), workArea.left());
    const int height = top + window.height() > workBottom ? workBottom - top : window.height();
    const int width = left + window.width() > workRight ? workRight - left : window.width();
    if (width < 1 || height < 1)
        return std::nullopt;
    return QRect(left, top, width, height);
}

} // namespace korvana::reader
