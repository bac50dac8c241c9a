#pragma once
// The page picture with its items as numbered rectangles: drag on the empty page to draw an
// item, drag an item to move it, drag its lower right corner to resize it, Delete to delete
// it. Changes are reported when the mouse is released; the window applies them to the book.

#include "authoring/StudioBook.h"

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;
class QGraphicsRectItem;

namespace korvana::studio {

class RegionRect;

class PageView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    // Shows a page (null picture: none) and its items, `selected` highlighted (-1: none).
    void showPage(const QImage &picture, const QList<authoring::StudioItem> &items, int selected);
    void select(int index);
    // Proposed rectangles waiting to be accepted, drawn dashed over the page (twips).
    void showProposals(const QList<QRect> &twips);
    int selected() const { return m_selected; }
    // Where an item's centre lies in the view's pixels (for tests and tools driving it).
    QPoint itemCentre(int index) const;

signals:
    void itemDrawn(const QRect &twips);
    void itemChanged(int index, const QRect &twips);
    void itemSelected(int index);
    void deleteRequested(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class RegionRect;
    void regionReleased(RegionRect *region);
    void regionPressed(RegionRect *region);
    void fit();

    QGraphicsScene *m_scene;                 // the page and its rectangles, in picture pixels
    QGraphicsPixmapItem *m_picture = nullptr; // the page picture
    QList<RegionRect *> m_regions;           // one per item, in reading order
    QList<QGraphicsRectItem *> m_proposals;  // proposed rectangles, not editable
    QGraphicsRectItem *m_drawing = nullptr;  // the rectangle being drawn
    QPointF m_drawStart;                     // where the drawing began, picture pixels
    int m_selected = -1;                     // the selected item
};

} // namespace korvana::studio
