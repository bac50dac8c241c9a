#include "ui/mdlMegBox.h"

#include "ui/frmMsgBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include <cmath>
#include <utility>

namespace mdlMegBox {

namespace {

qint16 g_answer = ClosedNoChoice;
bool g_open = false;
Responder g_responder;
int g_intervalMs = 1000;
// A QPixmap may only exist once the application does: made on first use.
QPixmap &panelPictureStore()
{
    static QPixmap picture;
    return picture;
}

// The number at the start of `text` as a decimal value: leading blanks skipped, an
// optional sign, digits with an optional fraction; 0 when no digits come first.
double leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

int ButtonSpec::defaultButton() const
{
    const int last = static_cast<int>(captions.size()) - 1;
    if (markerIndex < 0 || markerIndex > last)
        return last;
    return markerIndex;
}

ButtonSpec ParseButtonSpec(const QString &buttons)
{
    ButtonSpec spec;

    // The default marker is read from the whole text first. A "#" with no "@" before it
    // takes the text before the "#" as the number.
    const qsizetype at = buttons.indexOf(u'@');
    const qsizetype hash = buttons.indexOf(u'#');
    if (hash >= 0 && at < hash) {
        const double value = leadingNumber(buttons.mid(at + 1, hash - at - 1));
        // Far-off values are as good as "beyond the last button"; keep them in range.
        const double clamped = std::clamp(value, -1.0e6, 1.0e6);
        spec.markerIndex = static_cast<int>(std::lround(clamped));
        if (spec.markerIndex < 0)
            spec.markerIndex = -1;
    }

    // Entries: text between a "^" and the next "&". Text before a "^" or after an "&" that
    // no "^" opens is ignored. A "^" that no "&" closes is refused: the unclosed rest makes
    // no button (and the loop ends instead of searching forever).
    QString copy = buttons;
    while (copy.contains(u'^')) {
        const qsizetype caret = copy.indexOf(u'^');
        const qsizetype amp = copy.indexOf(u'&');
        if (amp < 0)
            break;
        if (caret < amp)
            spec.captions.append(copy.mid(caret + 1, amp - caret - 1));
        copy.remove(0, amp + 1);
    }
    return spec;
}

qint16 MegBoxAnswer() { return g_answer; }
void SetMegBoxAnswer(qint16 answer) { g_answer = answer; }
bool IsOpen() { return g_open; }

void SetPanelPicture(const QPixmap &picture) { panelPictureStore() = picture; }

QPixmap PanelPicture()
{
    if (!panelPictureStore().isNull())
        return panelPictureStore();
    static const QPixmap builtIn = [] {
        // Warm paper with a faint dot pattern.
        QPixmap pm(24, 24);
        pm.fill(QColor(0xFF, 0xF8, 0xE1));
        QPainter p(&pm);
        p.setPen(QColor(0xF3, 0xE6, 0xC0));
        p.drawPoint(4, 4);
        p.drawPoint(16, 16);
        return pm;
    }();
    return builtIn;
}

void SetResponder(Responder responder) { g_responder = std::move(responder); }
bool HasResponder() { return static_cast<bool>(g_responder); }

Responder AnswerAlways(qint16 answer)
{
    return [answer](const Request &) { return answer; };
}

ScopedResponder::ScopedResponder(Responder responder) : m_previous(std::move(g_responder))
{
    g_responder = std::move(responder);
}

ScopedResponder::~ScopedResponder() { g_responder = std::move(m_previous); }

void SetCountdownInterval(int ms) { g_intervalMs = ms > 0 ? ms : 1000; }
int CountdownInterval() { return g_intervalMs; }

namespace {

// Centres the box over its owner when the owner is shown, otherwise on the screen.
void placeBox(frmMsgBox &box, QWidget *owner)
{
    QRect area;
    QWidget *ownerWindow = owner ? owner->window() : nullptr;
    QScreen *screen = nullptr;
    if (ownerWindow && ownerWindow->isVisible()) {
        area = ownerWindow->frameGeometry();
        screen = ownerWindow->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    if (area.isEmpty())
        area = screenRect;
    QRect r(QPoint(0, 0), box.size());
    r.moveCenter(area.center());
    // Keep the whole box on the screen.
    r.moveLeft(std::clamp(r.left(), screenRect.left(), std::max(screenRect.left(), screenRect.right() - r.width() + 1)));
    r.moveTop(std::clamp(r.top(), screenRect.top(), std::max(screenRect.top(), screenRect.bottom() - r.height() + 1)));
    box.move(r.topLeft());
}

} // namespace

qint16 MegBox(QWidget *owner, const QString &message, const QString &buttons, const QString &caption)
{
    const ButtonSpec spec = ParseButtonSpec(buttons);
    if (g_responder) {
        Request request{owner, message, buttons, caption, spec};
        const Responder responder = g_responder; // the responder may replace itself
        g_answer = responder(request);
        return g_answer;
    }

    // One box at a time: a second call while one waits is refused.
    if (g_open)
        return ClosedNoChoice;
    g_open = true;

    QPointer<QWidget> ownerGuard(owner);
    auto *box = new frmMsgBox;
    box->lblCaption->setText(caption);
    box->setWindowTitle(caption);
    box->lblMessage->setText(message);
    box->FitMessage();
    const int last = box->CreateButtons(spec.captions);

    g_answer = Waiting;
    placeBox(*box, owner);
    box->show();
    box->raise();
    box->activateWindow();
    box->repaint();

    const int def = spec.captions.isEmpty() ? 0 : spec.defaultButton();
    box->SetDefaultButton(def >= 0 && def <= last ? def : last);

    // Wait with the event loop running so that every other window stays live. The box
    // always ends: a button, the close picture, Alt+F4, a close from outside or the
    // countdown. When the application quits meanwhile, the loop ends without an answer,
    // which counts as a close without a choice.
    if (g_answer == Waiting) {
        QEventLoop loop;
        QObject::connect(box, &frmMsgBox::answered, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (g_answer == Waiting)
        box->picWindowState_Click();

    const qint16 result = g_answer;
    delete box;
    g_open = false;

    if (ownerGuard) {
        QWidget *w = ownerGuard->window();
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
    }
    return result;
}

} // namespace mdlMegBox
