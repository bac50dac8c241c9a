/*
 * Draws the tick box by hand at any size and turns mouse, Space and accessibility actions into one
 * click() path. A click always emits clicked(); in Toggle mode it then flips the state through
 * setOn(), which repaints and tells assistive technology, writes the key with store() and emits
 * toggled(). load() and setOn() change the picture without writing. The accessibility factory is
 * installed by the first option constructed and answers only for CheckOption objects.
 */
#include "ui/CheckOption.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace korvana {

namespace {

// Every drawing coordinate below is given on this 20-unit grid and scaled to the real side.
constexpr int kSide = 20; // the picture's side in device-independent pixels

// Draws the box (and the tick) into a square of side `side` at the painter's origin.
void drawBox(QPainter &p, qreal side, bool ticked, bool enabled)
{
    // Scale from the 20-unit grid: a 40-pixel side gives s = 2, so the box spans 3..37 with a
    // 6-pixel corner radius and a 3-pixel outline.
    const qreal s = side / kSide;
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(enabled ? QColor(Qt::white) : QColor(236, 236, 236));
    p.setPen(QPen(enabled ? QColor(30, 79, 145) : QColor(160, 160, 160), 1.5 * s));
    p.drawRoundedRect(QRectF(1.5 * s, 1.5 * s, 17 * s, 17 * s), 3 * s, 3 * s);
    if (ticked) {
        p.setPen(QPen(enabled ? QColor(40, 160, 60) : QColor(150, 150, 150), 3 * s, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(5 * s, 10 * s), QPointF(9 * s, 14 * s), QPointF(15 * s, 5 * s)}));
    }
}

} // namespace

// What assistive technology sees of an option: a check box with the option's label as its
// name, its ticked state, and the toggle and press actions that click it.
class CheckOptionAccessible : public QAccessibleWidget
{
public:
    explicit CheckOptionAccessible(CheckOption *option) : QAccessibleWidget(option, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = option()->isOn();
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        // Both actions click only an enabled option, through the same path as the mouse; any other
        // action name goes to the base class.
        if ((name == toggleAction() || name == pressAction()) && option()->isEnabled())
            option()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    CheckOption *option() const { return static_cast<CheckOption *>(widget()); }
};

namespace {

QAccessibleInterface *checkOptionAccessible(const QString &className, QObject *object)
{
    // Returning nullptr leaves every other class to the other factories and the default
    // interfaces.
    if (className == QLatin1String(CheckOption::staticMetaObject.className()) && object && object->isWidgetType())
        return new CheckOptionAccessible(static_cast<CheckOption *>(object));
    return nullptr;
}

} // namespace

CheckOption::CheckOption(const settings::OnOffKey &key, QWidget *parent) : CheckOption(parent)
{
    m_key = key;
}

CheckOption::CheckOption(QWidget *parent) : QWidget(parent)
{
    // A function-local static runs the lambda once, so the factory is installed a single time
    // however many options are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(checkOptionAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

void CheckOption::load()
{
    // The reader's start-up rule: any stored text but the off tag ticks the box, and a
    // missing key gives the key's default.
    if (m_key)
        setOn(settings::readOnOff(*m_key));
}

void CheckOption::store() const
{
    if (m_key)
        settings::writeOnOff(*m_key, m_on);
}

QString CheckOption::tag() const
{
    return m_on ? settings::kOn : settings::kOff;
}

void CheckOption::setOn(bool on)
{
    // An unchanged state returns here, so neither a repaint nor an accessibility event is sent.
    if (m_on == on)
        return;
    m_on = on;
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QPixmap CheckOption::picture(bool ticked, qreal devicePixelRatio)
{
    // Pixels are rounded up from the logical side: a ratio of 1.33 gives ceil(26.6) = 27 pixels,
    // painted in 20 logical units.
    const int px = static_cast<int>(std::ceil(kSide * devicePixelRatio));
    QPixmap pm(px, px);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    drawBox(p, kSide, ticked, true);
    return pm;
}

QSize CheckOption::sizeHint() const
{
    return {kSide, kSide};
}

void CheckOption::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The box stays square and centred: a 30 by 20 widget gets a 20-pixel box moved 5 pixels
    // right.
    const qreal side = std::min(width(), height());
    p.translate((width() - side) / 2, (height() - side) / 2);
    drawBox(p, side, m_on, isEnabled());
    if (hasFocus()) {
        p.setPen(QPen(QColor(230, 93, 42), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, side - 1, side - 1));
    }
}

void CheckOption::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CheckOption::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    // Only a left press arms the release, and the release clicks only if it is also left and
    // inside the widget, so dragging off cancels the click.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    event->accept();
}

void CheckOption::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CheckOption::click()
{
    emit clicked();
    // Notify mode stops after clicked(), leaving the state and the key to the owner.
    if (m_mode != ClickMode::Toggle)
        return;
    setOn(!m_on);
    store();
    emit toggled(m_on);
}

} // namespace korvana
