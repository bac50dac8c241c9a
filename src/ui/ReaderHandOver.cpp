/*
 * Swaps one top-level window for another in the same spot: the incoming window is placed over the
 * outgoing one, which is then hidden, and the incoming one is shown and activated. The registered
 * reader is the default window to replace and to return to. A full-screen hand-over makes the
 * window borderless and maximized and keeps its caption in a dynamic property, whose presence
 * marks it as shown full screen until a normal placement restores it.
 */
#include "ui/ReaderHandOver.h"

#include "ui/FramePlacement.h"

#include <QVariant>

namespace korvana::ui {
namespace {

ReaderHost &registered()
{
    static ReaderHost h;
    return h;
}

// Set on a window made borderless by the hand-over; holds the caption it had before.
constexpr char kSavedCaption[] = "korvanaHandOverCaption";

void showInPlace(QWidget *window, bool fullScreen)
{
    if (fullScreen)
        window->showMaximized();
    else
        window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace

void ReaderHandOver::setHost(ReaderHost host)
{
    // A host without a window is stored as an empty host, so host() and hostFillsScreen() then
    // report none.
    registered() = host.window ? std::move(host) : ReaderHost{};
}

QWidget *ReaderHandOver::host()
{
    return registered().window.data();
}

bool ReaderHandOver::hostFillsScreen()
{
    const ReaderHost &h = registered();
    return h.window && h.fillsScreen && h.fillsScreen();
}

void ReaderHandOver::takeReaderPlace(QWidget *window)
{
    if (!window)
        return;
    QWidget *reader = host();
    if (!reader) {
        window->show();
        return;
    }
    // The optional stopAll hook runs before the reader is placed over or hidden.
    if (registered().stopAll)
        registered().stopAll();
    const bool full = hostFillsScreen();
    // Placed while the reader is still shown, framed, so that its outer rectangle is known.
    placeWindow(window, reader, full);
    reader->hide();
    showInPlace(window, full);
}

void ReaderHandOver::takePlaceOf(QWidget *opener, QWidget *window)
{
    if (!opener || opener == host()) {
        takeReaderPlace(window);
        return;
    }
    if (!window)
        return;
    // Either a hand-over's borderless maximized state or real full screen counts.
    const bool full = shownFullScreen(opener) || opener->isFullScreen();
    placeWindow(window, opener, full);
    opener->hide();
    showInPlace(window, full);
}

void ReaderHandOver::giveBackToReader(QWidget *window)
{
    giveBackTo(window, nullptr);
}

void ReaderHandOver::giveBackTo(QWidget *window, QWidget *target)
{
    if (window)
        window->hide();
    // With no target and no registered reader the window is only hidden.
    if (!target)
        target = host();
    if (!target)
        return;
    target->show();
    target->raise();
    target->activateWindow();
}

void ReaderHandOver::placeWindow(QWidget *window, const QWidget *place, bool fullScreen)
{
    if (!window || !place)
        return;
    if (fullScreen) {
        // The caption is saved only when not already full screen, so a second full-screen
        // placement does not overwrite it with the cleared one.
        if (!shownFullScreen(window))
            window->setProperty(kSavedCaption, window->windowTitle());
        window->setWindowTitle(QString());
        window->setWindowFlag(Qt::FramelessWindowHint, true);
        window->setWindowState(Qt::WindowMaximized);
        return;
    }
    if (shownFullScreen(window)) {
        window->setWindowFlag(Qt::FramelessWindowHint, false);
        window->setWindowTitle(window->property(kSavedCaption).toString());
        window->setProperty(kSavedCaption, QVariant());
    }
    window->setWindowState(Qt::WindowNoState);
    // The window's outer rectangle goes on the place's, frame on frame: until the window
    // manager has framed the window, with the frame the place has.
    const QMargins placeFrame = FramePlacement::frameOf(place);
    // Place inner (100,100, 800x600) with 4-pixel side and bottom frames and a 30-pixel title bar
    // gives outer (96,70, 808x634); the window's own frame is then taken off that.
    const QRect outer = place->geometry().marginsAdded(placeFrame);
    FramePlacement::place(
        window, [outer](const QMargins &frame) { return outer.marginsRemoved(frame); }, placeFrame);
}

bool ReaderHandOver::shownFullScreen(const QWidget *window)
{
    return window && window->property(kSavedCaption).isValid();
}

} // namespace korvana::ui
