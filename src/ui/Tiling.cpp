/*
 * Tiles a picture over a surface: TilePositions lists where the copies go, TilePicture draws them,
 * and TiledBackground keeps the tiled surface in a cache. setPicture drops that cache, and the
 * next paint rebuilds it through tiledSurface.
 */
#include "ui/Tiling.h"

#include <QPaintEvent>
#include <QPainter>

namespace korvana {

QVector<QPoint> TilePositions(QSize picture, QSize surface)
{
    QVector<QPoint> out;
    // A picture without extent would never advance: nothing to tile.
    if (picture.width() <= 0 || picture.height() <= 0 || surface.width() < 0 || surface.height() < 0)
        return out;
    int x = 0;
    int y = 0;
    // Picture 10x10 on a 25x15 surface: row y=0 gets x=0, 10 and 20; x=30 passes 25, so row y=10
    // repeats them; y=20 passes 15 and the loop ends with six copies. A 0x0 surface still gives
    // one copy at (0,0).
    while (y <= surface.height()) {
        out.append(QPoint(x, y));
        x += picture.width();
        if (x > surface.width()) {
            x = 0;
            y += picture.height();
        }
    }
    return out;
}

void TilePicture(QPainter &painter, const QPixmap &picture, QSize surface)
{
    if (picture.isNull())
        return;
    const QSize logical = picture.deviceIndependentSize().toSize();
    for (const QPoint &p : TilePositions(logical, surface))
        painter.drawPixmap(p, picture);
}

TiledBackground::TiledBackground(QWidget *parent) : QWidget(parent) {}

void TiledBackground::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    m_cache = QPixmap();
    update();
}

const QPixmap &TiledBackground::tiledSurface()
{
    const qreal ratio = devicePixelRatioF();
    // The cache is rebuilt when the widget's size or device pixel ratio has changed, e.g. after
    // moving to a screen with another scale.
    if (m_cache.isNull() || m_cache.deviceIndependentSize().toSize() != size() || m_cache.devicePixelRatio() != ratio) {
        m_cache = QPixmap((QSizeF(size()) * ratio).toSize());
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        // The same copies as TilePicture, from the top-left corner, drawn in one call.
        p.drawTiledPixmap(QRect(QPoint(0, 0), size()), m_picture);
        ++m_cacheBuilds;
    }
    return m_cache;
}

void TiledBackground::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_picture.isNull() || size().isEmpty()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const QPixmap &surface = tiledSurface();
    const qreal ratio = surface.devicePixelRatio();
    for (const QRect &r : event->region()) {
        // The source is in cache pixels: an exposed rect (10,20 30x40) at ratio 2 reads (20,40
        // 60x80) of the cache.
        const QRectF source(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio);
        painter.drawPixmap(QRectF(r), surface, source);
    }
}

} // namespace korvana
