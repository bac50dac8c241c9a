/*
 * Paints the reader's built-in pictures in code: the page corners, the speaker, the effect marks,
 * the check boxes and the two tiling backgrounds. Each call returns a new pixmap. The icons start
 * from a transparent canvas; the two backgrounds are filled opaque so they can be tiled edge to
 * edge.
 */
#include "reader/ReaderPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvana::reader::pictures {
namespace {

// A transparent start means only the painted shapes cover whatever lies beneath the label showing
// the icon.
QPixmap canvas(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

} // namespace

QPixmap pageCorner(int index)
{
    QPixmap pm = canvas(90, 60);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // For index 1, translating by the width of 90 and then scaling x by -1 sends x=0 to 90. The
    // same path therefore draws the right-hand corner as a mirror image. Any other index draws the
    // left one.
    if (index == 1) {
        p.translate(90, 0);
        p.scale(-1, 1);
    }
    // The page behind the curl, then the curl itself with a soft shadow.
    QPainterPath fold;
    fold.moveTo(0, 60);
    fold.lineTo(0, 8);
    fold.quadTo(30, 40, 70, 60);
    fold.closeSubpath();
    QLinearGradient g(0, 20, 50, 60);
    g.setColorAt(0, QColor(255, 255, 255, 235));
    g.setColorAt(1, QColor(210, 220, 235, 235));
    p.setBrush(g);
    p.setPen(QPen(QColor(120, 140, 170, 200), 1.2));
    p.drawPath(fold);
    // The three strokes form an arrow pointing left; in the mirrored corner 1 it points right.
    p.setPen(QPen(QColor(230, 93, 42), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 50), QPointF(26, 50));
    p.drawLine(QPointF(10, 50), QPointF(15, 45));
    p.drawLine(QPointF(10, 50), QPointF(15, 55));
    return pm;
}

QPixmap speaker(bool playing)
{
    QPixmap pm = canvas(48, 48);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(playing ? QColor(255, 200, 60) : QColor(190, 215, 235));
    p.setPen(QPen(QColor(30, 79, 145), 2));
    QPainterPath body;
    body.moveTo(6, 18);
    body.lineTo(16, 18);
    body.lineTo(28, 7);
    body.lineTo(28, 41);
    body.lineTo(16, 30);
    body.lineTo(6, 30);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    if (playing) {
        // Qt angles are in sixteenths of a degree, so each arc runs from -60 to +60 degrees,
        // opening to the right of the speaker's body as sound waves.
        p.drawArc(QRectF(24, 14, 12, 20), -60 * 16, 120 * 16);
        p.drawArc(QRectF(24, 8, 20, 32), -60 * 16, 120 * 16);
        p.setPen(QPen(QColor(220, 40, 40), 3));
        p.drawRect(QRectF(34, 34, 10, 10)); // the stop sign: click to stop
    }
    return pm;
}

QPixmap effectMark(bool selected)
{
    QPixmap pm = canvas(42, 26);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(selected ? QColor(255, 209, 77) : QColor(235, 240, 245));
    p.setPen(QPen(selected ? QColor(230, 93, 42) : QColor(150, 160, 175), 2));
    p.drawRoundedRect(QRectF(1, 1, 40, 24), 6, 6);
    return pm;
}

QPixmap checkBox(bool ticked)
{
    QPixmap pm = canvas(20, 20);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(30, 79, 145), 1.5));
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    if (ticked) {
        p.setPen(QPen(QColor(40, 160, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 10), QPointF(9, 14), QPointF(15, 5)}));
    }
    return pm;
}

QPixmap pageAreaBackground()
{
    QPixmap pm(64, 64);
    pm.fill(QColor(0xEE, 0xF6, 0xFB));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDD, 0xEE, 0xF8));
    // Both dots, with radius 6 around (16,16) and (48,48), lie wholly inside the 64-pixel tile, so
    // tiling repeats them without cutting any.
    p.drawEllipse(QPointF(16, 16), 6, 6);
    p.drawEllipse(QPointF(48, 48), 6, 6);
    return pm;
}

QPixmap sidePanelBackground()
{
    // Seamless: a warm ground with small stars placed away from the tile's edges.
    QPixmap pm(64, 64);
    pm.fill(QColor(0xFF, 0xF1, 0xCC));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE2, 0x9E));
    for (const QPointF c : {QPointF(16, 20), QPointF(46, 48)}) {
        QPainterPath star;
        // Ten points alternate between radius 6 and radius 2.5, each 36 degrees on from the last,
        // starting at -90 degrees. For example, i=0 gives (c.x, c.y-6), straight up on screen, and
        // i=1 gives an inner point at -54 degrees. Around (16,20) the star spans x 10..22 and y
        // 14..26, which stays inside the tile.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 2.5 : 6.0;
            const double a = i * 3.14159265 / 5 - 3.14159265 / 2;
            const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    }
    return pm;
}

} // namespace korvana::reader::pictures
