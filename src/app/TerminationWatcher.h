#pragma once
// Turns the signals with which a desktop session or a user ends a program (SIGTERM at a
// logout or from kill, SIGINT, SIGHUP) into a Qt signal on the main thread, so that the
// program can end the way it ends when it closes itself: the study diary and the page to
// reopen are written. The signal handler only writes the signal's number into a pipe; a
// socket notifier reads it in the event loop.

#include <QObject>

class QSocketNotifier;

namespace korvana::app {

class TerminationWatcher : public QObject
{
    Q_OBJECT
public:
    // Catches the three signals from now on; one watcher at a time in a process. Needs
    // the application object.
    explicit TerminationWatcher(QObject *parent = nullptr);
    // Gives the signals back their default handling, or ignores them once an end was asked
    // for.
    ~TerminationWatcher() override;
    TerminationWatcher(const TerminationWatcher &) = delete;
    TerminationWatcher &operator=(const TerminationWatcher &) = delete;

    // Whether an end was asked for since the watcher was made.
    bool requested() const { return m_requested; }

signals:
    // Emitted in the event loop once for every signal caught.
    void terminationRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr; // watches the pipe's reading end
    bool m_requested = false;              // an end was asked for
};

} // namespace korvana::app
