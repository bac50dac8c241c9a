#pragma once
// The program's own message box: one call shows a question or a notice with the buttons a
// button specification asks for and waits, with the other windows still live, until the
// pupil answers (or the countdown answers with the default button).
//
// Button specification: entries "^" caption "&", optionally followed by "@" n "#", where n
// is the zero-based index of the default button. "^确定&^取消&@0#" gives 确定 (default) and
// 取消; "^确定&@0#" a single 确定.

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace mdlMegBox {

// The answer values.
inline constexpr qint16 Waiting = -2;    // the box is open and nothing has been chosen
inline constexpr qint16 ClosedNoChoice = -1; // closed by the close picture or Alt+F4

// A parsed button specification.
struct ButtonSpec
{
    QStringList captions;  // one per entry, in order; the button index is the position
    int markerIndex = -1;  // the default index as written; -1 when no marker was found
    // The button the box makes default: the marked one, or the last button when the marker
    // is missing, negative or beyond the last button. -1 only when there are no captions.
    int defaultButton() const;
};

ButtonSpec ParseButtonSpec(const QString &buttons);

// Shows the box and returns the answer: the index of the chosen button (or of the default
// button when the countdown ran out), or -1 when it was closed without a choice. The owner
// is brought to the front afterwards. Only one box is open at a time: a call made while a
// box is open (from another window's handler) shows nothing and returns -1.
qint16 MegBox(QWidget *owner, const QString &message, const QString &buttons, const QString &caption);

// The answer value of the present (or last) box: -2 while it waits.
qint16 MegBoxAnswer();
void SetMegBoxAnswer(qint16 answer);
// True while a real box is open and waiting.
bool IsOpen();

// The picture tiled behind the message (the reader's page background). A null picture
// restores the built-in one.
void SetPanelPicture(const QPixmap &picture);
QPixmap PanelPicture();

// --- Seams for tests -------------------------------------------------------------------

// What a responder is asked.
struct Request
{
    QPointer<QWidget> owner;
    QString message;
    QString buttons;
    QString caption;
    ButtonSpec spec; // `buttons` parsed
};
using Responder = std::function<qint16(const Request &)>;

// While a responder is installed, MegBox shows no window and returns what the responder
// answers, at once. An empty function restores the real box.
void SetResponder(Responder responder);
bool HasResponder();

// A responder that always gives `answer` (for example 0 for "确定").
Responder AnswerAlways(qint16 answer);

// Installs a responder for the lifetime of the object and restores the previous one.
class ScopedResponder
{
public:
    explicit ScopedResponder(Responder responder);
    ~ScopedResponder();
    ScopedResponder(const ScopedResponder &) = delete;
    ScopedResponder &operator=(const ScopedResponder &) = delete;

private:
    Responder m_previous;
};

// The countdown's tick interval in milliseconds (1000 unless a test shortens it; a value
// of 0 or less restores 1000).
void SetCountdownInterval(int ms);
int CountdownInterval();

} // namespace mdlMegBox
