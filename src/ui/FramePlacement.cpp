#include "ui/FramePlacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace korvana::ui {

QMargins FramePlacement::frameOf(const QWidget *window)
{
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle && handle->handle() ? handle->frameMargins() : QMargins();
}

bool FramePlacement::isFramed(const QWidget *window)
{
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle && window->isVisible() && handle->isExposed();
}

void FramePlacement::place(QWidget *window, InnerFor innerFor, const QMargins &expectedFrame,
                           std::function<void(const QRect &)> placed)
{
    if (!window || !innerFor)
        return;
    if (isFramed(window)) {
        const QRect inner = innerFor(frameOf(window));
        window->setGeometry(inner);
        if (placed)
            placed(inner);
        return;
    }
    // The inner rectangle is kept by every window manager; the outer corner is not, before
    // the window is framed.
    window->setGeometry(innerFor(expectedFrame));
    // The watcher goes with the window, or once the window has been framed.
    auto *watcher = new FramePlacement(window, std::move(innerFor), std::move(placed));
    window->winId(); // the window handle exists from now on
    window->windowHandle()->installEventFilter(watcher);
}

FramePlacement::FramePlacement(QWidget *window, InnerFor innerFor, std::function<void(const QRect &)> placed)
    : QObject(window), m_window(window), m_innerFor(std::move(innerFor)), m_placed(std::move(placed))
{
}

bool FramePlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && isFramed(m_window))
        placeFramed();
    return QObject::eventFilter(watched, event);
}

void FramePlacement::placeFramed()
{
    if (m_window->windowHandle())
        m_window->windowHandle()->removeEventFilter(this);
    const QRect inner = m_innerFor(frameOf(m_window));
    if (inner != m_window->geometry())
        m_window->setGeometry(inner);
    if (m_placed)
        m_placed(inner);
    deleteLater();
}

} // namespace korvana::ui
