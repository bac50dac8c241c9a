#pragma once
// Tiling a background picture over a surface, as every window of the program draws its
// backgrounds: copies of the picture side by side from the top-left corner, row by row,
// until the surface is covered.

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QVector>
#include <QWidget>

class QPainter;

namespace korvana {

// Where the copies of a picture of `picture` size go on a surface of `surface` size:
// start at (0, 0); after each copy move right by the picture's width; when that passes
// the surface's width, go back to the left edge one picture's height lower; stop when
// the rows pass the surface's height. An empty picture or surface gives no copies.
QVector<QPoint> TilePositions(QSize picture, QSize surface);

// Draws `picture` tiled over a surface of `surface` size with its origin at the painter's
// origin.
void TilePicture(QPainter &painter, const QPixmap &picture, QSize surface);

// A plain widget whose background is a tiled picture (or a flat colour without one). The
// tiled surface is drawn once into a cache for the widget's size; a paint event copies only
// the exposed part of it, so a tiny picture costs no more to repaint than a large one.
class TiledBackground : public QWidget
{
    Q_OBJECT
public:
    explicit TiledBackground(QWidget *parent = nullptr);

    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }
    // Times the cache was drawn (for tests: a repaint alone must not redraw it).
    int cacheBuilds() const { return m_cacheBuilds; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The tiled surface for the current size and picture, drawn when missing.
    const QPixmap &tiledSurface();

    QPixmap m_picture; // the tile
    QPixmap m_cache;   // the tile drawn over the whole widget; null when it must be redrawn
    int m_cacheBuilds = 0; // how often m_cache was drawn
};

} // namespace korvana
