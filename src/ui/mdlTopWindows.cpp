/*
 * Sets a widget's top-level window topmost, re-showing it in place and without taking focus when
 * setting the flag hides it.
 */
#include "ui/mdlTopWindows.h"

#include <QWidget>

namespace mdlTopWindows {

void SetTopWindow(QWidget *window)
{
    if (!window)
        return;
    QWidget *top = window->window();
    // Already topmost: the flags stay untouched, so only a shown window is raised, and a hidden
    // one stays hidden.
    if (top->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        if (top->isVisible())
            top->raise();
        return;
    }
    // Changing a window's flags re-creates it hidden: keep its place and visibility.
    const bool wasVisible = top->isVisible();
    const QRect geometry = top->geometry();
    const bool wasNoActivate = top->testAttribute(Qt::WA_ShowWithoutActivating);
    top->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) {
        top->setGeometry(geometry);
        top->setAttribute(Qt::WA_ShowWithoutActivating, true);
        top->show();
        // Puts back the window's own setting once this show is done.
        top->setAttribute(Qt::WA_ShowWithoutActivating, wasNoActivate);
        top->raise();
    }
}

} // namespace mdlTopWindows
