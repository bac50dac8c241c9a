#include "ui/Tiling.h"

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
    update();
}

void TiledBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), palette().window());
    else
        TilePicture(painter, m_picture, size());
}

} // namespace korvana
