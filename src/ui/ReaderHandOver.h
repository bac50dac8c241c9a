#pragma once
// The hand-over through which a window (word drill, sentence drill, record viewer,
// animations) takes the reader's place and gives it back. The reader sits above this
// library, so it registers itself here at start-up as the host.
//
// Taking the place: whatever runs in the reader is stopped, the reader is hidden, and the
// window appears where the reader was, with the reader's position and size, or borderless,
// without a caption and maximised when the reader fills the screen. Giving it back hides
// the window and shows the reader again.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace korvana::ui {

// What the hand-over needs of the reader.
struct ReaderHost
{
    QPointer<QWidget> window;          // the reader window
    std::function<void()> stopAll;     // clears the bubble, stops full reading and a running test
    std::function<bool()> fillsScreen; // true while the reader is full screen (its button reads "窗口")
};

class ReaderHandOver
{
public:
    // Registers the reader; a host without a window unregisters it.
    static void setHost(ReaderHost host);
    static void clearHost() { setHost({}); }
    // The registered reader window, or nullptr.
    static QWidget *host();
    static bool hostFillsScreen();

    // Takes the reader's place with `window`: stops what runs in the reader, hides it and
    // shows `window` in its place. Without a registered reader the window is just shown.
    static void takeReaderPlace(QWidget *window);
    // Takes the place of `opener`, another window that gave way (a drill handing over to
    // the viewer): hides `opener` and shows `window` with its position and size, or
    // borderless and maximised when `opener` itself was shown that way. The reader is not
    // touched. A null `opener` means the reader.
    static void takePlaceOf(QWidget *opener, QWidget *window);
    // Hides `window` and shows the reader again.
    static void giveBackToReader(QWidget *window);
    // Hides `window` and shows `target` again (the reader when `target` is null).
    static void giveBackTo(QWidget *window, QWidget *target);

    // Where and how `window` appears in the place of `place` (shown): on its outer
    // rectangle, frame included, once the window manager has framed the window; or
    // borderless, captionless and maximised for a full-screen place. A window that was made
    // borderless before gets its frame and caption back when it takes a windowed place. The
    // window is not shown here.
    static void placeWindow(QWidget *window, const QWidget *place, bool fullScreen);
    // True when the hand-over showed `window` borderless and maximised.
    static bool shownFullScreen(const QWidget *window);
};

} // namespace korvana::ui
