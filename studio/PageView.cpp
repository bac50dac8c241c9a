/*
 * Draws a page picture in a graphics scene measured in picture pixels, with one RegionRect per
 * item and dashed rectangles for proposals, and turns mouse and key input into signals carrying
 * item indices and rectangles in twips. showPage rebuilds the whole scene each time; each
 * RegionRect holds a reference to the view and calls regionPressed and regionReleased, which
 * report selection and moved or resized rectangles. A press on the picture away from any rectangle
 * draws a temporary rectangle through the view's own mouse handlers. Twips are turned into pixels
 * when rectangles are shown and back into twips when changes are reported.
 */
#include "PageView.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace korvana::studio {

// One item's rectangle: moved by dragging inside, resized by dragging the lower right corner.
class RegionRect : public QGraphicsRectItem
{
public:
    // The rectangle sits at the item's own origin and the position holds its top left, so a move
    // changes only pos() and a resize changes only the size; pixels() puts the two back together.
    RegionRect(PageView &view, int index, const QRectF &pixels)
        : QGraphicsRectItem(QRectF(QPointF(0, 0), pixels.size())), m_view(view), m_index(index)
    {
        setPos(pixels.topLeft());
        // Movable lets the base class handle a drag inside the rectangle.
        setFlags(ItemIsMovable | ItemIsSelectable);
        setAcceptHoverEvents(true);
    }
    int index() const { return m_index; }
    // The rectangle in scene coordinates, that is, picture pixels.
    QRectF pixels() const { return QRectF(pos(), rect().size()); }

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const bool chosen = m_index == m_view.selected();
        // The inverse of the view's zoom, so pen, number box and handle keep one on-screen size:
        // at half size m11 is 0.5, scale 2, and a 4-pixel-wide pen shows 2 screen pixels wide. A
        // zoom that is not positive falls back to 1.
        const qreal scale = painter->transform().m11() > 0 ? 1.0 / painter->transform().m11() : 1.0;
        painter->setPen(QPen(chosen ? QColor(0xd0, 0x30, 0x30) : QColor(0x20, 0x60, 0xd0), 2 * scale));
        painter->setBrush(chosen ? QColor(0xd0, 0x30, 0x30, 40) : QColor(0x20, 0x60, 0xd0, 30));
        painter->drawRect(rect());
        // The reading order as a number in a small box at the top left corner.
        QFont font = painter->font();
        // At least one pixel, so a large zoom never makes a zero font size.
        font.setPixelSize(std::max(1, static_cast<int>(14 * scale)));
        font.setBold(true);
        painter->setFont(font);
        const QString number = QString::number(m_index + 1);
        // The box sits just above the top edge and widens with the digits: "12" gives 10 + 9 × 2 =
        // 28 units wide, 18 high, each times scale.
        const QRectF box(rect().topLeft() - QPointF(0, 18 * scale), QSizeF((10 + 9 * static_cast<double>(number.size())) * scale, 18 * scale));
        painter->fillRect(box, chosen ? QColor(0xd0, 0x30, 0x30) : QColor(0x20, 0x60, 0xd0));
        painter->setPen(Qt::white);
        painter->drawText(box, Qt::AlignCenter, number);
        // The resize handle.
        const QRectF handle(rect().bottomRight() - QPointF(8 * scale, 8 * scale), QSizeF(8 * scale, 8 * scale));
        // The drawn handle is 8 × 8; the zone a press takes as a resize is 10 × 10, a little
        // larger.
        painter->fillRect(handle, chosen ? QColor(0xd0, 0x30, 0x30) : QColor(0x20, 0x60, 0xd0));
    }

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        const qreal scale = m_view.transform().m11() > 0 ? 1.0 / m_view.transform().m11() : 1.0;
        // The offset from the press to the bottom right corner: a 100 × 50 rectangle pressed at
        // (95, 45) at scale 1 gives (5, 5), inside the 10-unit zone, so a resize begins.
        const QPointF corner = rect().bottomRight() - event->pos();
        m_resizing = corner.x() >= 0 && corner.y() >= 0 && corner.x() <= 10 * scale && corner.y() <= 10 * scale;
        // The selection is reported before a move or resize begins, either way.
        m_view.regionPressed(this);
        // A resize skips the base handler so the press starts no move; accepting keeps the
        // following move events coming to this item.
        if (m_resizing)
            event->accept();
        else
            QGraphicsRectItem::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        if (m_resizing) {
            const QPointF p = event->pos();
            // The pointer is in item coordinates, so its position is the new size directly, at
            // least 4 on each side, while the top left stays put.
            setRect(QRectF(QPointF(0, 0), QSizeF(std::max<qreal>(4, p.x()), std::max<qreal>(4, p.y()))));
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        // The base handler runs first so the final position is in place before it is reported.
        QGraphicsRectItem::mouseReleaseEvent(event);
        m_resizing = false;
        // Reported on every release, also after a plain click that moved nothing.
        m_view.regionReleased(this);
    }

private:
    PageView &m_view;        // the view that reports the change
    int m_index;             // the item's place in the reading order
    bool m_resizing = false; // the corner is being dragged
};

// Strong focus lets Delete and Backspace reach keyPressEvent; NoDrag leaves presses on the empty
// page to the drawing code.
PageView::PageView(QWidget *parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setBackgroundBrush(QColor(0x60, 0x60, 0x60));
    setFocusPolicy(Qt::StrongFocus);
    setDragMode(QGraphicsView::NoDrag);
}

void PageView::showPage(const QImage &picture, const QList<authoring::StudioItem> &items, int selected)
{
    // clear() deletes every item in the scene, so the lists and pointers into it are emptied too.
    m_scene->clear();
    m_regions.clear();
    m_proposals.clear();
    m_drawing = nullptr;
    m_picture = nullptr;
    m_selected = selected;
    // A null picture shows an empty scene, with no rectangles even if items are given.
    if (picture.isNull()) {
        m_scene->setSceneRect(QRectF());
        return;
    }
    m_picture = m_scene->addPixmap(QPixmap::fromImage(picture));
    m_picture->setTransformationMode(Qt::SmoothTransformation);
    // The scene is exactly the picture, which fit() fills and a drawn rectangle is clipped to.
    m_scene->setSceneRect(QRectF(QPointF(0, 0), picture.size()));
    for (int i = 0; i < items.size(); ++i) {
        // Each rectangle's index is the item's place in `items`.
        auto *region = new RegionRect(*this, i, QRectF(authoring::twipsToPixels(items.at(i).rect)));
        m_scene->addItem(region);
        m_regions.append(region);
    }
    fit();
}

void PageView::showProposals(const QList<QRect> &twips)
{
    // Only the proposal items are deleted; the picture and the item rectangles stay in the scene.
    qDeleteAll(m_proposals);
    m_proposals.clear();
    // Without a picture the old proposals are removed and no new ones are drawn.
    if (!m_picture)
        return;
    QPen pen(QColor(0x10, 0x90, 0x30), 0, Qt::DashLine);
    // Cosmetic, so the dashes stay 2 screen pixels wide at any zoom.
    pen.setCosmetic(true);
    pen.setWidth(2);
    for (const QRect &r : twips) {
        QGraphicsRectItem *shown = m_scene->addRect(QRectF(authoring::twipsToPixels(r)), pen, QColor(0x10, 0x90, 0x30, 35));
        // Takes no mouse buttons, so a proposal cannot be selected or dragged.
        shown->setAcceptedMouseButtons(Qt::NoButton);
        m_proposals.append(shown);
    }
}

void PageView::select(int index)
{
    m_selected = index;
    // Repaints everything so both the old and the new selection change colour; the rectangles are
    // not rebuilt.
    m_scene->update();
}

QPoint PageView::itemCentre(int index) const
{
    // An index out of range gives a null point.
    if (index < 0 || index >= m_regions.size())
        return {};
    // The centre in scene pixels, mapped to the view's widget coordinates.
    return mapFromScene(m_regions.at(index)->pixels().center());
}

void PageView::fit()
{
    // Keeps the aspect ratio; with no picture nothing is fitted.
    if (m_picture)
        fitInView(m_scene->sceneRect(), Qt::KeepAspectRatio);
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // Fitted again on each resize, so the page always fills the view.
    fit();
}

void PageView::regionPressed(RegionRect *region)
{
    // Only a change of selection is reported.
    if (region->index() != m_selected) {
        m_selected = region->index();
        m_scene->update();
        emit itemSelected(m_selected);
    }
}

void PageView::regionReleased(RegionRect *region)
{
    // toRect() rounds to whole pixels before the conversion to twips.
    const QRect pixels = region->pixels().toRect();
    const QRect twips = authoring::pixelsToTwips(pixels);
    emit itemChanged(region->index(), twips);
}

void PageView::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    // A left press on the picture where no RegionRect lies starts a new rectangle; a press on a
    // rectangle, or with no picture, goes to the base class and so to the RegionRect.
    if (m_picture && event->button() == Qt::LeftButton && dynamic_cast<RegionRect *>(itemAt(event->pos())) == nullptr) {
        m_drawStart = mapToScene(event->pos());
        // A zero-width pen draws one screen pixel at any zoom.
        m_drawing = m_scene->addRect(QRectF(m_drawStart, QSizeF(0, 0)), QPen(QColor(0x20, 0xa0, 0x40), 0));
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void PageView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drawing) {
        // normalized(), so dragging up or left still gives a positive size.
        m_drawing->setRect(QRectF(m_drawStart, mapToScene(event->pos())).normalized());
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void PageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drawing) {
        // Clipped to the picture, so a drag past its edge keeps only the part on the page;
        // anything under 4 pixels in either side, say 3 × 20, counts as a click.
        const QRect pixels = m_drawing->rect().toRect().intersected(m_scene->sceneRect().toRect());
        delete m_drawing;
        m_drawing = nullptr;
        // A click without a drag draws nothing; it takes the selection away.
        if (pixels.width() >= 4 && pixels.height() >= 4)
            emit itemDrawn(authoring::pixelsToTwips(pixels));
        else if (m_selected >= 0) {
            // A click on the empty page deselects only when something was selected.
            m_selected = -1;
            m_scene->update();
            emit itemSelected(-1);
        }
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    // Delete or Backspace asks to delete only when an item is selected; other keys go to the base
    // class.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_selected >= 0) {
        emit deleteRequested(m_selected);
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

} // namespace korvana::studio
