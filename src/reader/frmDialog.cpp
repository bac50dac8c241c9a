/*
 * A frameless tool window that shows a text bubble, fades it out and blinks its red frame. Callers
 * put the bubble's parameters as text into hidden controls (alignment, seconds shown, blink count,
 * refresh) and pass the text through SetDialogCaption. lblDialog_Change then chooses what to do:
 * an empty caption or GoAway starts the fade, the same text again only cancels a running fade, and
 * any other text goes to layoutAndShow. That method sizes and places the window, shows it at
 * FullOpacity and starts tmrDialog. When tmrDialog fires it starts tmrTransparent, whose ticks
 * lower the opacity until the window hides.
 */
#include "reader/frmDialog.h"

#include "reader/mdlDialog.h"
#include "ui/Fonts.h"
#include "ui/Twips.h"
#include "ui/mdlTopWindows.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Inner margins of the bubble: the measuring label's design position.
constexpr double LabelLeftTwips = 90;
constexpr double LabelTopTwips = 60;
// The red frame's line width in pixels.
constexpr int FrameWidth = 2;
// The longest time a bubble stays up: "10" seconds gives 10000 ms, and "100" is cut to 60000.
constexpr int HideTimerCapMs = 60000;

// The red frame along the bubble's edge.
class RedFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int half = FrameWidth / 2;
        p.setPen(QPen(Qt::red, FrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The rectangle is inset so that the pen, centred on its path, stays inside the widget;
        // with width 2, half is 1 and FrameWidth % 2 is 0, so the inset is 1 at the top left and 2
        // at the bottom right.
        p.drawRect(rect().adjusted(half, half, -half - 1 + FrameWidth % 2, -half - 1 + FrameWidth % 2));
    }
};

// Texts come with Windows line ends from the book; the bubble breaks lines on any of them.
QString normalisedLines(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // This runs only after the "\r\n" pairs are gone, so a pair gives one line break rather than
    // two.
    out.replace(u'\r', u'\n');
    return out;
}

QLabel *parameterLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->hide();
    return label;
}

} // namespace

frmDialog::frmDialog(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmDialog"));
    // Together with Qt::Tool, showing the bubble does not take the focus from the window the pupil
    // is using.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setMouseTracking(true);
    setAutoFillBackground(true);

    lblDialog = new QLabel(this);
    lblDialog->setObjectName(QStringLiteral("lblDialog"));
    lblDialog->setTextFormat(Qt::PlainText);
    lblDialog->setWordWrap(false);
    // layoutAndShow reads this position back and uses it as the bubble's margin on every side.
    lblDialog->move(korvana::twips::pointToPx(LabelLeftTwips, LabelTopTwips));
    lblDialog->hide();

    txtDialog = new QPlainTextEdit(this);
    txtDialog->setObjectName(QStringLiteral("txtDialog"));
    txtDialog->setFrameShape(QFrame::NoFrame);
    txtDialog->setReadOnly(true);
    txtDialog->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtDialog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtDialog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtDialog->setContextMenuPolicy(Qt::NoContextMenu);
    txtDialog->document()->setDocumentMargin(0);
    txtDialog->setContentsMargins(0, 0, 0, 0);
    txtDialog->viewport()->setMouseTracking(true);
    txtDialog->viewport()->setCursor(Qt::ArrowCursor);
    txtDialog->installEventFilter(this);
    // Mouse events reach the viewport and key events reach the edit itself, so both are filtered.
    txtDialog->viewport()->installEventFilter(this);
    {
        QPalette pal = txtDialog->palette();
        pal.setColor(QPalette::Text, TextColor);
        txtDialog->setPalette(pal);
    }

    // Starting values: no anchor, horizontal alignment 1, vertical alignment 0, 10 seconds shown,
    // no blinking.
    lblHwnd = parameterLabel(this, "lblHwnd", QStringLiteral("0"));
    lblDuiQi = parameterLabel(this, "lblDuiQi", QStringLiteral("1"));
    lblDuiQiChuiZhi = parameterLabel(this, "lblDuiQiChuiZhi", QStringLiteral("0"));
    lblXianShiMiao = parameterLabel(this, "lblXianShiMiao", QStringLiteral("10"));
    lblTiShiCiShu = parameterLabel(this, "lblTiShiCiShu", QStringLiteral("0"));
    chkShuaXin = new QCheckBox(QStringLiteral("相同内容也刷新"), this);
    chkShuaXin->setObjectName(QStringLiteral("chkShuaXin"));
    chkShuaXin->hide();

    shpBianKuang = new RedFrame(this);
    shpBianKuang->setObjectName(QStringLiteral("shpBianKuang"));
    shpBianKuang->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    shpBianKuang->hide();

    tmrTiShi = new QTimer(this);
    tmrTiShi->setObjectName(QStringLiteral("tmrTiShi"));
    // Each 300 ms tick with a positive count shows the frame on even counts and lowers the count
    // by one; a count of 6 gives three flashes.
    tmrTiShi->setInterval(300);
    connect(tmrTiShi, &QTimer::timeout, this, &frmDialog::tmrTiShi_Timer);

    tmrDialog = new QTimer(this);
    tmrDialog->setObjectName(QStringLiteral("tmrDialog"));
    connect(tmrDialog, &QTimer::timeout, this, &frmDialog::tmrDialog_Timer);

    tmrTransparent = new QTimer(this);
    tmrTransparent->setObjectName(QStringLiteral("tmrTransparent"));
    // At 20 ms a tick and FadeStep 3, a fade from 230 needs 77 ticks, about 1.5 s.
    tmrTransparent->setInterval(20);
    tmrTransparent->setTimerType(Qt::PreciseTimer);
    connect(tmrTransparent, &QTimer::timeout, this, &frmDialog::tmrTransparent_Timer);

    // Form_Load.
    setFontSize(DefaultFontSize);
    applyBackground(m_back);
    mdlTopWindows::SetTopWindow(this);
    tmrTiShi->start();
}

frmDialog::~frmDialog() = default;

void frmDialog::setFontSize(int points)
{
    // The settings panel keeps the size within 16..30; a hand-edited file may hold more,
    // and that size is used as it stands while the font can draw it.
    const int size = points >= 1 && points <= 200 ? points : DefaultFontSize;
    const QFont font = korvana::fonts::programFont(korvana::fonts::ComicSansMS, size);
    lblDialog->setFont(font);
    txtDialog->setFont(font);
}

int frmDialog::fontSize() const { return lblDialog->font().pointSize(); }

void frmDialog::setAnchor(QWidget *anchor)
{
    m_anchor = anchor;
    m_anchorGiven = anchor != nullptr;
    // The number is the widget's address, kept only as text.
    lblHwnd->setText(anchor ? QString::number(reinterpret_cast<quintptr>(anchor)) : QStringLiteral("0"));
}

void frmDialog::SetDialogCaption(const QString &text)
{
    lblDialog->setText(normalisedLines(text));
    lblDialog_Change();
}

void frmDialog::lblDialog_Change()
{
    const QString caption = lblDialog->text();
    // GoAway acts as a request to hide: the caption is cleared and the empty-caption branch below
    // runs.
    if (caption == GoAway) {
        lblDialog->setText(QString());
        lblDialog_Change();
        return;
    }
    if (caption.isEmpty()) {
        // The fade starts only while a text is shown; StartFade also does nothing while hidden or
        // already fading.
        if (!txtDialog->toPlainText().isEmpty())
            StartFade();
        lblDialog->update();
        return;
    }
    // The comparison is made with the text box, which the end of a fade and HideNow clear, so a
    // text repeated after hiding is shown again.
    if (caption == txtDialog->toPlainText() && !chkShuaXin->isChecked()) {
        // The same text again: only a running fade is called off.
        if (tmrTransparent->isActive()) {
            tmrTransparent->stop();
            m_fadeLevel = FullOpacity;
            applyOpacity(m_fadeLevel);
        }
        return;
    }
    layoutAndShow(caption);
    lblDialog->update();
}

void frmDialog::layoutAndShow(const QString &text)
{
    // Size: the label has sized itself to the text; the bubble adds its margins around it.
    lblDialog->adjustSize();
    const QRect label = lblDialog->geometry();
    // For example, a label at (6, 4) of 200 x 30 pixels gives a bubble of 212 x 38.
    const int width = 2 * label.left() + label.width();
    const int height = 2 * label.top() + label.height();
    resize(width, height);
    txtDialog->setPlainText(text);
    txtDialog->setGeometry(label);
    txtDialog->horizontalScrollBar()->setValue(0);
    txtDialog->verticalScrollBar()->setValue(0);

    const int b = FrameWidth - 1;
    shpBianKuang->setGeometry(b, b, width - b, height - b);
    shpBianKuang->raise();

    // The background changes between BackA and BackB with every text shown.
    applyBackground(m_back == BackA ? BackB : BackA);

    // Place against the anchor (or the screen), in the coordinates of that screen.
    QScreen *screen = nullptr;
    QRect anchorRect;
    if (m_anchorGiven && m_anchor) {
        QWidget *a = m_anchor;
        // For a top-level window the frame geometry includes its border; a child widget is mapped
        // to global coordinates.
        anchorRect = a->isWindow() ? a->frameGeometry() : QRect(a->mapToGlobal(QPoint(0, 0)), a->size());
        // The screen is chosen in this order: the one under the anchor's centre, the anchor's own
        // screen, the primary screen, and last a fixed 800 x 600 area.
        screen = QGuiApplication::screenAt(anchorRect.center());
        if (!screen)
            screen = a->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 800, 600);

    mdlDialog::PlacementInput in;
    in.window = QSize(width, height);
    in.anchorGiven = m_anchorGiven;
    // PlaceBubble works in coordinates local to the screen; its result is moved back to global
    // ones.
    in.anchor = m_anchor ? anchorRect.translated(-screenRect.topLeft()) : QRect();
    in.screen = screenRect.size();
    in.hAlign = lblDuiQi->text().toInt();
    in.vAlign = lblDuiQiChuiZhi->text().toInt();
    in.current = pos() - screenRect.topLeft();
    move(screenRect.topLeft() + mdlDialog::PlaceBubble(in));

    // Show without taking the focus, at full opacity, and (re)start the hide timer.
    if (!isVisible())
        show();
    raise();
    m_fadeLevel = FullOpacity;
    applyOpacity(m_fadeLevel);
    tmrTransparent->stop();
    const double seconds = lblXianShiMiao->text().toDouble();
    // For example, "2.5" gives 2500 ms, while a negative value or text that is not a number gives
    // 0, and the timer then fires at the next pass of the event loop.
    const double ms = std::round(seconds * 1000.0);
    tmrDialog->setInterval(static_cast<int>(std::clamp(ms, 0.0, static_cast<double>(HideTimerCapMs))));
    tmrDialog->start();
}

void frmDialog::tmrDialog_Timer()
{
    // Clearing the caption already starts the fade when a text is shown; the StartFade call below
    // is then ignored because a fade is running.
    lblDialog->setText(QString());
    lblDialog_Change();
    // Stopping here makes the hide timer fire once per shown text.
    tmrDialog->stop();
    StartFade();
}

void frmDialog::tmrTransparent_Timer()
{
    // While the bubble fades, the hide timer is kept stopped.
    tmrDialog->stop();
    // A level of 0 means no fade is running, so the first tick starts from FullOpacity.
    if (m_fadeLevel == 0)
        m_fadeLevel = FullOpacity;
    m_fadeLevel -= FadeStep;
    if (m_fadeLevel > 0) {
        applyOpacity(m_fadeLevel);
    } else {
        m_fadeLevel = 0;
        tmrTransparent->stop();
        // The text box is cleared, so the same text can be shown again afterwards.
        txtDialog->clear();
        hide();
    }
}

void frmDialog::tmrTiShi_Timer()
{
    const int count = lblTiShiCiShu->text().toInt();
    if (count <= 0) {
        shpBianKuang->hide();
        return;
    }
    shpBianKuang->setVisible(count % 2 == 0);
    lblTiShiCiShu->setText(QString::number(count - 1));
}

void frmDialog::StartFade()
{
    if (!isVisible() || tmrTransparent->isActive())
        return;
    tmrTransparent->start();
}

void frmDialog::HideNow()
{
    tmrTransparent->stop();
    tmrDialog->stop();
    m_fadeLevel = 0;
    // The text goes with the bubble, so that the same text shows again when asked for.
    txtDialog->clear();
    hide();
}

void frmDialog::applyBackground(const QColor &color)
{
    m_back = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    QPalette lp = lblDialog->palette();
    lp.setColor(QPalette::Window, color);
    lblDialog->setPalette(lp);
    QPalette tp = txtDialog->palette();
    tp.setColor(QPalette::Base, color);
    tp.setColor(QPalette::Window, color);
    tp.setColor(QPalette::Text, TextColor);
    txtDialog->setPalette(tp);
}

void frmDialog::applyOpacity(int level)
{
    // Levels run from 0 to 255; FullOpacity 230 gives about 0.90.
    setWindowOpacity(std::clamp(level, 0, 255) / 255.0);
}

bool frmDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtDialog || watched == txtDialog->viewport()) {
        switch (event->type()) {
        // A key press hides the bubble at once and is kept from the read-only text box.
        case QEvent::KeyPress:
            HideNow();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The right button hides at once; other buttons start the fade. In both cases the
            // press is consumed.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
                HideNow();
            else
                StartFade();
            return true;
        case QEvent::MouseMove:
        // A hover starts the fade, and the event still goes on to the text box.
        case QEvent::Enter:
            StartFade();
            break;
        // The context menu is swallowed, so no edit menu appears over the bubble.
        case QEvent::ContextMenu:
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmDialog::enterEvent(QEnterEvent *event)
{
    StartFade();
    QWidget::enterEvent(event);
}

void frmDialog::mouseMoveEvent(QMouseEvent *event)
{
    StartFade();
    QWidget::mouseMoveEvent(event);
}

void frmDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        StartFade();
    QWidget::mousePressEvent(event);
}
