/*
 * Builds a frameless, topmost message box from twips design geometry and resolves it to one
 * answer. The caption strip is tiled over the whole window, and the panel picBack covers its
 * middle with the icon, message, border and buttons, so the strip shows only as a caption band and
 * a thin border. FitMessage and CreateButtons both apply m_messageGrowth, so either may run first.
 * Every ending (a button, the close picture, Alt+F4, an outside close or the countdown on the
 * default button) goes through answer, which stores the value in mdlMegBox, hides the window and
 * emits answered once.
 */
#include "ui/frmMsgBox.h"

#include "ui/Fonts.h"
#include "ui/Twips.h"
#include "ui/mdlTopWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

using korvana::twips::rectToPx;
using korvana::twips::toPx;

namespace {

// Design geometry of the controls, in twips. Panel children are placed inside the panel.
constexpr double CaptionLeft = 120, CaptionTop = 60, CaptionWidth = 4065, CaptionHeight = 195;
// In pixels the panel sits 3 px in from each side (45 twips) and 20 px down (300 twips) and
// measures 280 x 115 px, leaving a rim of the window's own painting around it.
constexpr double BackLeft = 45, BackTop = 300, BackWidth = 4200, BackHeight = 1725;
constexpr double MessageLeft = 1110, MessageTop = 465, MessageWidth = 2445, MessageHeight = 645;
constexpr double IconLeft = 480, IconTop = 465;
constexpr double ButtonLeft = 1320, ButtonTop = 1050, ButtonWidth = 1065, ButtonHeight = 375;
// The close picture's left is 4290 - 60 - 240 = 3990 twips, which is 266 px, and 240 twips are 16
// px, the size closePicture draws.
constexpr double CloseSize = 240, CloseTop = 30, CloseRight = 60;

// The caption strip: a deep blue band that lightens towards its lower edge, over a plain
// blue that shows as the thin border around the panel. It is as tall as the window, so
// the tiling repeats it only sideways.
QPixmap captionPicture(int windowHeight)
{
    const int height = windowHeight + 1;
    QPixmap pm(16, height);
    pm.fill(QColor(0x2F, 0x6F, 0xD6));
    QPainter p(&pm);
    // The gradient covers only the top toPx(300) = 20 px, down to where the panel starts; below
    // that, the plain fill is what shows around the panel.
    const int strip = toPx(BackTop);
    QLinearGradient g(0, 0, 0, strip);
    g.setColorAt(0.0, QColor(0x1E, 0x5A, 0xC8));
    g.setColorAt(1.0, QColor(0x4A, 0x90, 0xE8));
    p.fillRect(QRect(0, 0, 16, strip), g);
    return pm;
}

QPixmap informationPicture()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor(0x2E, 0x86, 0xDE));
    p.setPen(QPen(QColor(0x1B, 0x5E, 0xA8), 1.5));
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(14, 6.5, 4.5, 4.5));
    p.drawRoundedRect(QRectF(13.75, 13, 4.5, 13), 1.5, 1.5);
    return pm;
}

QPixmap closePicture()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor(0xE8, 0x4A, 0x3C));
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 200), 1.0));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    return pm;
}

// The panel's frame: a thin line along the panel's edge, drawn above the panel picture.
class BorderFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(0x1E, 0x5A, 0xC8), 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

frmMsgBox::frmMsgBox(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMsgBox"));
    setFixedSize(toPx(ClientWidth), toPx(ClientHeight));

    imgCaption = new QLabel(this);
    imgCaption->setObjectName(QStringLiteral("imgCaption"));
    // The label stays hidden and only stores the strip for paintEvent; FitMessage rebuilds the
    // strip whenever the window height changes.
    imgCaption->setPixmap(captionPicture(height()));
    imgCaption->hide();

    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setGeometry(rectToPx(CaptionLeft, CaptionTop, CaptionWidth, CaptionHeight));
    {
        QFont f = korvana::fonts::programFont(korvana::fonts::SongTi, 9);
        f.setPixelSize(12);
        f.setBold(true);
        lblCaption->setFont(f);
        QPalette pal = lblCaption->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        lblCaption->setPalette(pal);
    }
    lblCaption->setTextFormat(Qt::PlainText);

    picWindowState = new QLabel(this);
    picWindowState->setObjectName(QStringLiteral("picWindowState"));
    picWindowState->setPixmap(closePicture());
    picWindowState->setToolTip(QStringLiteral("关闭"));
    picWindowState->setCursor(Qt::PointingHandCursor);
    picWindowState->setGeometry(rectToPx(ClientWidth - CloseRight - CloseSize, CloseTop, CloseSize, CloseSize));
    picWindowState->installEventFilter(this);

    picBack = new korvana::TiledBackground(this);
    picBack->setObjectName(QStringLiteral("picBack"));
    picBack->setGeometry(rectToPx(BackLeft, BackTop, BackWidth, BackHeight));

    imgBack = new QLabel(this);
    imgBack->setObjectName(QStringLiteral("imgBack"));
    imgBack->hide();

    imgInformation = new QLabel(picBack);
    imgInformation->setObjectName(QStringLiteral("imgInformation"));
    imgInformation->setPixmap(informationPicture());
    imgInformation->setGeometry(QRect(korvana::twips::pointToPx(IconLeft, IconTop), QSize(32, 32)));

    lblMessage = new QLabel(picBack);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(rectToPx(MessageLeft, MessageTop, MessageWidth, MessageHeight));
    lblMessage->setTextFormat(Qt::PlainText);
    // Longer messages wrap inside the label instead of being cut off.
    lblMessage->setWordWrap(true);
    // The first line sits level with the middle of the icon; a second line fits below it.
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMessage->setContentsMargins(0, 7, 0, 0);
    lblMessage->setFont(korvana::fonts::programFont(korvana::fonts::SongTi, 10));
    {
        QPalette pal = lblMessage->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        lblMessage->setPalette(pal);
    }

    // It is created after the icon and the message so that it stacks above them, and it is
    // transparent to the mouse so that presses fall through to the panel and start a drag.
    shpBorder = new BorderFrame(picBack);
    shpBorder->setObjectName(QStringLiteral("shpBorder"));
    shpBorder->setGeometry(picBack->rect());
    shpBorder->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    // Element 0 of the button array exists at design and stays hidden until used.
    auto *first = new korvana::PushButton(picBack);
    first->setObjectName(QStringLiteral("btnMessage"));
    first->setProperty("Index", 0);
    first->setGeometry(rectToPx(ButtonLeft, ButtonTop, ButtonWidth, ButtonHeight));
    first->hide();
    connect(first, &QPushButton::clicked, this, [this] { btnMessage_Click(0); });
    btnMessage.append(first);
    // m_leftTwips runs parallel to btnMessage: entry i is the left edge of button i in twips
    // inside the panel.
    m_leftTwips.append(ButtonLeft);

    tmrDefault = new QTimer(this);
    tmrDefault->setObjectName(QStringLiteral("tmrDefault"));
    tmrDefault->setInterval(mdlMegBox::CountdownInterval());
    connect(tmrDefault, &QTimer::timeout, this, &frmMsgBox::tmrDefault_Timer);

    // Form_Load.
    mdlTopWindows::SetTopWindow(this);
    imgBack->setPixmap(mdlMegBox::PanelPicture());
    picBack->setPicture(imgBack->pixmap());
    QApplication::beep();
    mlSeconds = 10;
    m_tick = 0;
    // The timer starts before any button is shown; only the first timeout looks for the default
    // button, and by then MegBox has already set it.
    tmrDefault->start();
}

frmMsgBox::~frmMsgBox() = default;

int frmMsgBox::CreateButtons(const QStringList &captions)
{
    QStringList list = captions;
    if (list.isEmpty())
        list << QStringLiteral("确定");

    for (int i = 0; i < list.size(); ++i) {
        korvana::PushButton *button = nullptr;
        if (i == 0) {
            button = btnMessage[0];
        } else {
            button = new korvana::PushButton(picBack);
            button->setObjectName(QStringLiteral("btnMessage"));
            button->setProperty("Index", i);
            connect(button, &QPushButton::clicked, this, [this, i] { btnMessage_Click(i); });
            btnMessage.append(button);
            // Each new left is the previous one plus 1065 + 200 twips: 1320, 2585, 3850 before
            // centring.
            m_leftTwips.append(m_leftTwips[i - 1] + ButtonWidth + ButtonGap);
        }
        button->setText(list[i]);
        button->setToolTip(QString());
        button->show();
    }
    const int last = static_cast<int>(list.size()) - 1;

    // Centre the row in the panel: equal margins left and right, gaps kept.
    const double shift = std::round((BackWidth - (m_leftTwips[last] + ButtonWidth) - m_leftTwips[0]) / 2.0);
    for (int i = 0; i <= last; ++i) {
        m_leftTwips[i] += shift;
        btnMessage[i]->setGeometry(
            rectToPx(m_leftTwips[i], ButtonTop, ButtonWidth, ButtonHeight).translated(0, m_messageGrowth));
    }
    return last;
}

void frmMsgBox::FitMessage()
{
    // The design leaves room for about one line above the buttons; a longer message makes
    // the box taller by what it needs, and the buttons move down with the panel's foot.
    const QRect design = rectToPx(MessageLeft, MessageTop, MessageWidth, MessageHeight);
    // Room is 70 - 31 - 2 = 37 px from the label's top to the buttons' top, and the label is 163
    // px wide.
    const int room = toPx(ButtonTop) - design.top() - 2;
    const int needed = lblMessage->heightForWidth(design.width());
    // A message needing 55 px gives a growth of 18. The window, the panel and the buttons move by
    // the change from the previous growth, so a shorter text later shrinks them back.
    const int growth = std::max(0, needed - room);
    const int change = growth - m_messageGrowth;
    if (change == 0)
        return;
    m_messageGrowth = growth;
    setFixedSize(width(), height() + change);
    imgCaption->setPixmap(captionPicture(height()));
    picBack->resize(picBack->width(), picBack->height() + change);
    shpBorder->setGeometry(picBack->rect());
    lblMessage->setGeometry(design.adjusted(0, 0, 0, std::max(0, needed - design.height())));
    // Every button moves, hidden ones included, so each keeps the same m_messageGrowth offset that
    // CreateButtons applies.
    for (korvana::PushButton *button : std::as_const(btnMessage))
        button->move(button->x(), button->y() + change);
    update();
}

void frmMsgBox::SetDefaultButton(int index)
{
    if (index < 0 || index >= btnMessage.size())
        return;
    // Only one button may be the default, since Enter and the countdown each press the first
    // default they find.
    for (korvana::PushButton *b : btnMessage)
        b->setDefault(false);
    korvana::PushButton *button = btnMessage[index];
    button->setDefault(true);
    button->setFocus(Qt::OtherFocusReason);
}

void frmMsgBox::btnMessage_Click(int index)
{
    answer(static_cast<qint16>(index));
}

void frmMsgBox::picWindowState_Click()
{
    answer(mdlMegBox::ClosedNoChoice);
}

void frmMsgBox::tmrDefault_Timer()
{
    if (m_answered)
        return;
    // The first tick finds the default button among the first 21 and keeps its plain caption, so
    // later captions are built from it and the counts never stack up.
    if (m_tick == 0) {
        m_rememberedIndex = -1;
        for (int i = 0; i <= 20 && i < btnMessage.size(); ++i) {
            if (btnMessage[i]->isDefault()) {
                m_rememberedIndex = i;
                m_rememberedCaption = btnMessage[i]->text();
                break;
            }
        }
    }
    ++m_tick;
    // Without a default button the ticks still count, but nothing is shown or pressed, and the box
    // waits for another kind of answer.
    if (m_rememberedIndex < 0)
        return;
    // With mlSeconds at 10, the caption reads 确定(9) on tick 1 and 确定(0) on tick 10, and that last
    // tick also presses the button.
    btnMessage[m_rememberedIndex]->setText(
        QStringLiteral("%1(%2)").arg(m_rememberedCaption).arg(mlSeconds - m_tick));
    if (m_tick >= mlSeconds)
        btnMessage_Click(m_rememberedIndex);
}

void frmMsgBox::Form_Unload()
{
    // The window is hidden but not deleted, so MegBox can still read from it and delete it.
    tmrDefault->stop();
    m_tick = 0;
    m_dragging = false;
    hide();
}

void frmMsgBox::answer(qint16 value)
{
    // m_answered lets the first ending win; a later click, timeout or close does nothing.
    if (m_answered)
        return;
    m_answered = true;
    // The answer is stored before the signal is emitted, so whoever ends its wait on answered
    // already finds it.
    mdlMegBox::SetMegBoxAnswer(value);
    Form_Unload();
    emit answered(value);
}

void frmMsgBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The strip is tiled over the whole window; the panel child paints over everything except the
    // caption band and the rim around the panel.
    korvana::TilePicture(p, imgCaption->pixmap(), size());
}

void frmMsgBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the focused button, or the default one when no button has focus.
        for (korvana::PushButton *b : btnMessage) {
            if (b->isVisible() && b->hasFocus()) {
                b->click();
                return;
            }
        }
        for (korvana::PushButton *b : btnMessage) {
            if (b->isVisible() && b->isDefault()) {
                b->click();
                return;
            }
        }
        // Enter is consumed even when no visible button is focused or default, so it never reaches
        // QWidget.
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMsgBox::keyReleaseEvent(QKeyEvent *event)
{
    // The keypad flag is dropped so that only the exact modifier set Alt counts; Alt+Shift+F4 is
    // passed on.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F4 && mods == Qt::AltModifier) {
        answer(mdlMegBox::ClosedNoChoice);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Any point that is not a control drags the window: the panel, the caption strip, the
// labels and the icon pass their presses on to here.
void frmMsgBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The offset keeps the grab point under the mouse: with the window at (100,100) and a
        // press at (150,110) the offset is (50,10), so the mouse at (300,200) moves the window to
        // (250,190).
        m_dragOffset = event->globalPosition() - QPointF(pos());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void frmMsgBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move((event->globalPosition() - m_dragOffset).toPoint());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void frmMsgBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// A close from outside (the window manager's Alt+F4, the session ending) is a close
// without a choice.
void frmMsgBox::closeEvent(QCloseEvent *event)
{
    answer(mdlMegBox::ClosedNoChoice);
    event->accept();
}

bool frmMsgBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picWindowState) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The close picture is a control: it does not start a drag.
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            // The click needs the release to land inside the picture, so pressing and then moving
            // off before letting go closes nothing.
            if (me->button() == Qt::LeftButton && picWindowState->rect().contains(me->position().toPoint())) {
                picWindowState_Click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
