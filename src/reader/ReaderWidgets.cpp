/*
 * Implements the widgets laid over the page: clickable regions with their cursors and
 * screen-reader support, the red frame, and the clickable picture. A region turns a left press and
 * a release inside it into clicked, and passes every move and release on as signals. The label
 * does the same for itself. The Play and Choose cursors are drawn once and kept in statics, and
 * the accessibility factory is installed when the first region is built.
 */
#include "reader/ReaderWidgets.h"

#include "reader/ReaderPictures.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvana::reader {
namespace {

// The cursor of items that play is the reader's speaker; answerable items in a test
// show a tick.
QCursor drawnCursor(RegionWidget::CursorKind kind)
{
    if (kind == RegionWidget::CursorKind::Play)
        return QCursor(pictures::speaker(true).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation), 4, 16);
    // The tick is drawn as a closed outline in black, filled green, on a transparent 32x32 pixmap,
    // with its hotspot at (3,16).
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0x6C, 0xC0, 0x4A));
    QPainterPath tick;
    tick.moveTo(3, 16);
    tick.lineTo(12, 26);
    tick.lineTo(29, 5);
    tick.lineTo(25, 3);
    tick.lineTo(12, 19);
    tick.lineTo(7, 13);
    tick.closeSubpath();
    p.drawPath(tick);
    return QCursor(pm, 3, 16);
}

// A region as a screen reader sees it: a push button named by its item's text, whose
// press action clicks it as the pupil would.
class RegionAccessible : public QAccessibleWidget
{
public:
    explicit RegionAccessible(RegionWidget *region) : QAccessibleWidget(region, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        auto *region = static_cast<RegionWidget *>(widget());
        // A disabled region ignores the action.
        if (action == pressAction() && region->isEnabled())
            emit region->clicked(region->index());
    }
};

QAccessibleInterface *regionAccessible(const QString &className, QObject *object)
{
    // The class name Qt passes includes the namespace. Any other class gets nullptr, so Qt goes on
    // to other factories.
    if (className == QLatin1String("korvana::reader::RegionWidget") && object && object->isWidgetType())
        return new RegionAccessible(static_cast<RegionWidget *>(object));
    return nullptr;
}

} // namespace

QCursor regionCursor(RegionWidget::CursorKind kind)
{
    switch (kind) {
    case RegionWidget::CursorKind::Play: {
        // The static is built on first use, after the application exists, as pixmaps require.
        static const QCursor c = drawnCursor(kind);
        return c;
    }
    case RegionWidget::CursorKind::Jump:
        return QCursor(Qt::PointingHandCursor);
    case RegionWidget::CursorKind::Choose: {
        static const QCursor c = drawnCursor(kind);
        return c;
    }
    case RegionWidget::CursorKind::Default:
        break;
    }
    return QCursor(Qt::ArrowCursor);
}

RegionWidget::RegionWidget(int index, QWidget *parent) : QWidget(parent), m_index(index)
{
    // A function-local static runs the lambda once, so the factory is installed once however many
    // regions are built.
    static const bool accessible = [] {
        QAccessible::installFactory(regionAccessible);
        return true;
    }();
    Q_UNUSED(accessible)
    setObjectName(QStringLiteral("imgDianDu_%1").arg(index));
    setMouseTracking(true);
    // Qt does not fill the region's background, so it stays see-through over the page.
    setAttribute(Qt::WA_NoSystemBackground);
    setCursorKind(CursorKind::Default);
}

void RegionWidget::setCursorKind(CursorKind kind)
{
    m_cursor = kind;
    setCursor(regionCursor(kind));
}

void RegionWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void RegionWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press on this region and a left release inside it. Dragging off before
    // releasing emits mouseReleased but not clicked.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    // mouseReleased goes out for every button, before clicked.
    emit mouseReleased(m_index, event->button());
    if (click)
        emit clicked(m_index);
    event->accept();
}

void RegionWidget::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(m_index);
    event->accept();
}

FrameShape::FrameShape(QWidget *parent) : QWidget(parent)
{
    // The mouse passes through to the regions beneath. The frame starts hidden until showFrames
    // shows it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void FrameShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(Qt::red, 2));
    // The 2-pixel pen is centred on the path, and the 1-pixel inset keeps the whole stroke inside
    // the widget.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

ClickableLabel::ClickableLabel(QWidget *parent) : QLabel(parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes the release come to this label.
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    emit released(event->button(), event->position().toPoint());
    // released goes out for every button. clicked needs only a left release inside; unlike a
    // region, the label does not check where the press was.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

} // namespace korvana::reader
