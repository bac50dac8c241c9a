/*
 * Paints a QPushButton by hand while keeping its text, mnemonic and click handling: the caption is
 * sized and drawn with the same flags, and the hover flag set in enterEvent and leaveEvent picks
 * the face tone at paint time.
 */
#include "ui/PushButton.h"

#include "ui/Fonts.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvana {
namespace {

// The caption centred; a letter marked with "&" (the Alt+letter key that clicks the button)
// is drawn underlined in place of the marker, and "&&" draws one "&".
constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextShowMnemonic;

} // namespace

PushButton::PushButton(QWidget *parent) : PushButton(QString(), parent) {}

PushButton::PushButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent), m_face(QColor(0xFF, 0x9A, 0x2E))
{
    QFont f = fonts::programFont(fonts::SongTi, 9);
    f.setBold(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
}

void PushButton::setFaceColor(const QColor &color)
{
    m_face = color;
    update();
}

QSize PushButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Caption plus 24 pixels across and 12 down: a 40-pixel caption in a 14-pixel font gives 64 by
    // 26.
    return QSize(fm.size(kCaptionFlags, text()).width() + 24, fm.height() + 12);
}

void PushButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void PushButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void PushButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);

    const bool pressed = isDown();
    QColor face = m_face;
    // Disabled beats pressed, and pressed beats hover.
    if (!isEnabled())
        face = QColor(0xC8, 0xC8, 0xC8);
    else if (pressed)
        face = m_face.darker(125);
    else if (m_hover)
        face = m_face.lighter(115);

    // Two extra pixels at the bottom leave room for the shadow drawn 2 pixels lower; a press moves
    // the body down 1.5 and drops the shadow, so the button looks pushed in.
    QRectF body = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -3.5);
    if (pressed)
        body.translate(0, 1.5);
    // A 26-pixel button has a 21-pixel body and caps at radius 10; a 16-pixel one gets 5.5, a
    // fully rounded end.
    const qreal radius = qMin(body.height() / 2.0, 10.0);

    // A soft shadow under the button gives it a little depth.
    if (!pressed) {
        QPainterPath shadow;
        shadow.addRoundedRect(body.translated(0, 2), radius, radius);
        p.fillPath(shadow, QColor(0, 0, 0, 50));
    }

    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0.0, face.lighter(135));
    gradient.setColorAt(0.5, face);
    gradient.setColorAt(1.0, face.darker(115));
    p.fillPath(path, gradient);
    p.setPen(QPen(face.darker(150), 1.0));
    p.drawPath(path);

    if (hasFocus() && isEnabled()) {
        QPainterPath ring;
        ring.addRoundedRect(body.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.5, Qt::DashLine));
        p.drawPath(ring);
    }

    p.setFont(font());
    const QRectF textRect = body.adjusted(4, 0, -4, 0);
    // An enabled caption gets a translucent dark copy one pixel down and right under the white
    // text; a disabled one is grey with no shadow.
    if (isEnabled()) {
        p.setPen(QColor(0, 0, 0, 70));
        p.drawText(textRect.translated(1, 1), kCaptionFlags, text());
        p.setPen(Qt::white);
    } else {
        p.setPen(QColor(0x80, 0x80, 0x80));
    }
    p.drawText(textRect, kCaptionFlags, text());
}

} // namespace korvana
