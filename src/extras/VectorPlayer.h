#pragma once
// The movie player for vector Flash movies: the open-source Flash emulator's web build
// (npm @ruffle-rs/ruffle, installed by the build beside the program) runs in a web view.
// The page, the emulator's files and the movies are served by a URL scheme handler of our
// own, the movies from memory, so a deciphered movie never touches the disk; each movie
// address answers once, so once the emulator has read a movie only the engine holds it.
// Frame numbers come from a generated wrapper movie (FlashWrapper.h) polled every few tens of
// milliseconds; commands go to it at once. The web engine (its processes cost some hundred
// megabytes) starts when the first movie is loaded, or earlier through prepare(), which
// also has the emulator compile its code so that a movie loaded later shows sooner. From a
// load until the movie's first frame the stage says that the movie is loading.
//
// Courseware is untrusted: the page reaches nothing but the player's own addresses (a
// request interceptor on the private profile, a page that navigates only to its first
// load, a content security policy without script evaluation), the emulator runs with
// networking kept inside the movie, and the engine keeps its sandbox: as root, where it
// cannot, no vector movie is played.

#include "content/SwfFile.h"
#include "extras/MoviePlayer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>

class QLabel;
class QWebEngineProfile;
class QWebEngineView;

namespace korvana::extras {

class MovieSchemeHandler;

class VectorPlayer : public MoviePlayer
{
    Q_OBJECT
public:
    explicit VectorPlayer(QWidget *parent = nullptr);
    ~VectorPlayer() override;

    // To call before the QApplication exists, in every program that may play a vector
    // movie: registers the URL scheme and makes sure nothing in the environment turns the
    // engine's sandbox off.
    static void prepareApplication();
    // Whether the program runs as root, where the engine cannot keep its sandbox and no
    // vector movie is played.
    static bool runsAsAdministrator();
    // Replaces the check above (tests of the window's notice); an empty function restores it.
    static void setAdministratorCheck(std::function<bool()> check);
    // The folder holding the emulator's files; empty when none is installed.
    static QString emulatorFolder();

    // Starts the web engine and has the emulator's page load and compile the emulator, with
    // no movie, so that the first movie shows sooner. False (and nothing started) where no
    // vector movie could play: as root or without the emulator.
    bool prepare();

    bool LoadMovie(int layer, const QString &name, const QByteArray &bytes) override;
    QString Movie() const override { return m_name; }
    int TotalFrames() const override { return m_totalFrames; }
    int FrameNum() const override { return m_totalFrames < 0 ? -1 : m_frame; }
    void setFrameNum(int frame) override;
    bool Playing() const override { return m_totalFrames >= 0 && m_playing; }
    void Play() override;
    void StopPlay() override;

    // Whether the web engine has been started (by the first movie loaded).
    bool engineStarted() const { return m_view != nullptr; }
    // Whether the page with the emulator loaded (false while it loads or when the engine failed).
    bool pageReady() const { return m_pageReady; }
    // Whether the loaded movie is in the emulator and answering (it shows then).
    bool movieShowing() const { return m_showing; }
    // Bytes of movies the program still holds for the page; 0 once the emulator has read them.
    qsizetype heldMovieBytes() const;
    // Whether the stage says the movie is loading (from a load until its first frame).
    bool loadingShown() const;
    // The web view, null before the engine starts (for tests and the benchmark).
    QWebEngineView *view() const { return m_view; }

signals:
    // The loaded movie started showing in the emulator.
    void movieShown();
    // A vector movie was refused because the program runs as root.
    void refusedUnderAdministrator();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startEngine();
    void run(const QString &script);
    void poll();
    void answered(const QVariant &state, quint64 generation);
    void showLoading(bool on);

    QWebEngineProfile *m_profile = nullptr; // private, off the record; made with the engine
    MovieSchemeHandler *m_handler = nullptr; // serves page, emulator and movies
    QWebEngineView *m_view = nullptr;       // the page; made with the engine
    QLabel *m_loading = nullptr;            // "loading" over the stage until the first frame
    bool m_pageReady = false;               // the page finished loading
    QStringList m_waiting;                  // scripts to run once the page is ready
    QTimer m_poll;                          // asks the page for the frame, 40 ms while a movie is loaded
    QElapsedTimer m_sinceCommand;           // since the last play or seek
    quint64 m_generation = 0;               // counts commands and loads; older answers are stale
    int m_loads = 0;                        // movies loaded so far (each gets fresh addresses)
    QString m_name;                         // Movie
    int m_totalFrames = -1;                 // TotalFrames, -1 with nothing loaded
    int m_frame = -1;                       // FrameNum as last known
    bool m_playing = false;                 // Playing as last known
    bool m_showing = false;                 // the movie answers in the emulator
};

} // namespace korvana::extras
