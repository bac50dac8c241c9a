#pragma once
// The vector host's one job: the web engine with the Flash emulator's page, driven by the
// program's commands on standard input, reporting on standard output (see
// vectorlink/VectorLink.h). The page, the emulator's files and the movies are served by a URL
// scheme handler of our own, the movies from the memory of this process only; each movie
// address answers once, so once the emulator has read a movie only the engine holds it.
// Its window lives inside the program's stage (a window the program names at the start), or
// alone where the program has no window system (the offscreen platform of tests).
//
// Courseware is untrusted: the page reaches nothing but the player's own addresses (a
// request interceptor on the private profile, a page that navigates only to its first load,
// a content security policy without script evaluation), the emulator runs with networking
// kept inside the movie, and the engine keeps its sandbox: as root the host plays nothing.

#include "vectorlink/VectorLink.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWindow>

class QSocketNotifier;
class QWebEngineProfile;
class QWebEngineView;

namespace korvana::vectorhost {

class MovieSchemeHandler;

class VectorHost : public QObject
{
    Q_OBJECT
public:
    // Commands come on `commandFd`, reports go to `reportFd`; the emulator's files are in
    // `emulatorFolder`; the window goes inside `stage` (0: a window of its own).
    VectorHost(int commandFd, int reportFd, const QString &emulatorFolder, WId stage);
    ~VectorHost() override;

    // To call before the QApplication: registers the URL scheme, keeps the environment from
    // turning the engine's sandbox off, and ends the engine's sound process soon after a sound.
    static void prepareApplication();

    // Starts the engine with the page. False (with a failure reported) where it cannot run.
    bool start();
    // Sends a report to the program; false once the program no longer reads.
    bool send(const vectorlink::Message &message);

private:
    void readCommands();
    void command(const vectorlink::Message &message);
    void run(const QString &script);
    void poll();
    void reportHeld();

    int m_commandFd;                        // the program's commands (standard input)
    int m_reportFd;                         // the reports (standard output)
    QString m_emulatorFolder;               // the emulator's files
    WId m_stage;                            // the program's stage window; 0 for none
    QSocketNotifier *m_commands = nullptr;  // commands waiting
    vectorlink::Reader m_reader;            // frames of the commands
    QWebEngineProfile *m_profile = nullptr; // private, off the record
    MovieSchemeHandler *m_handler = nullptr; // serves page, emulator and movies
    QWebEngineView *m_view = nullptr;       // the page
    QWindow *m_stageWindow = nullptr;       // the program's stage, as this process sees it
    bool m_pageReady = false;               // the page finished loading
    QStringList m_waiting;                  // scripts to run once the page is ready
    QTimer m_poll;                          // asks the page for the frame, 40 ms while a movie is loaded
    qint64 m_generation = 0;                // the program's count of its commands, as last received
    qsizetype m_heldReported = -1;          // the held bytes last reported
};

} // namespace korvana::vectorhost
