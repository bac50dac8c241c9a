#pragma once
// The small widgets the reader lays over its page: the clickable regions, the red frames
// of the item being read, and clickable pictures.

#include <QLabel>
#include <QWidget>

namespace korvana::reader {

// One clickable region (a member of imgDianDu): transparent, with the item's ID as tag.
// Qt's own hit testing gives the topmost region under the mouse its events.
class RegionWidget : public QWidget
{
    Q_OBJECT
public:
    // The four cursor states of a region.
    enum class CursorKind { Play, Jump, Choose, Default };

    RegionWidget(int index, QWidget *parent);

    int index() const { return m_index; }
    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }
    CursorKind cursorKind() const { return m_cursor; }
    void setCursorKind(CursorKind kind);

signals:
    void clicked(int index);
    void mouseMoved(int index);
    void mouseReleased(int index, Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_index;                               // the region's place among the page's regions
    QString m_tag;                             // the item's ID (Tag)
    CursorKind m_cursor = CursorKind::Default; // the cursor the region shows
    bool m_pressed = false;                    // the left button went down on this region
};

// A red outline (a member of shpQuanDu); the mouse passes through it.
class FrameShape : public QWidget
{
    Q_OBJECT
public:
    explicit FrameShape(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A picture that reports clicks and where the mouse button was released.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget *parent = nullptr);

signals:
    void clicked();
    void released(Qt::MouseButton button, QPoint position);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The cursor shown over a region of the given kind.
QCursor regionCursor(RegionWidget::CursorKind kind);

} // namespace korvana::reader
