#pragma once
// Places a top-level window by its outer rectangle, frame included. A window manager frames
// a window only after it is shown, and until then the frame's size is unknown: a place given
// by the outer corner before that lands off by one frame now and then, depending on when
// the window manager reads it. So the window is placed by its inner rectangle, first with the
// frame it is expected to get and once more, with the real frame, when the window manager has
// framed it (its first exposure on the screen).

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;

namespace korvana::ui {

class FramePlacement : public QObject
{
    Q_OBJECT
public:
    // The inner rectangle that puts the window where it belongs, for a given frame.
    using InnerFor = std::function<QRect(const QMargins &frame)>;

    // Places `window` (shown or about to be) with `innerFor`: at once with `expectedFrame`
    // when it is not framed yet, or with its real frame when it is; and, once it has been
    // framed, again with its real frame when that gives another rectangle. `placed` runs once
    // the last placement has been asked for, with the inner rectangle asked for.
    static void place(QWidget *window, InnerFor innerFor, const QMargins &expectedFrame = {},
                      std::function<void(const QRect &inner)> placed = {});

    // The frame around a window as far as it is known (none before it is framed, or frameless).
    static QMargins frameOf(const QWidget *window);
    // The window is on the screen with the frame the window manager gave it.
    static bool isFramed(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FramePlacement(QWidget *window, InnerFor innerFor, std::function<void(const QRect &)> placed);
    void placeFramed();

    QPointer<QWidget> m_window;                  // the window placed
    InnerFor m_innerFor;                         // where it belongs, for a frame
    std::function<void(const QRect &)> m_placed; // runs after the last placement
};

} // namespace korvana::ui
