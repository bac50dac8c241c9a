#pragma once
// The movie player for vector Flash movies. The open-source Flash emulator's web build (npm
// @ruffle-rs/ruffle, installed by the build beside the program) runs in a web engine, and the
// engine runs in the vector host, korvana-vector, a process of the program's own (see
// src/vectorhost): Qt WebEngine cannot be shut down inside a process, so ending the host is
// how the program gets the engine's memory back. This player starts the host, sends it each
// movie once (the host holds it until the emulator has read it), drives it with commands and
// follows its reports (vectorlink/VectorLink.h); the host's window shows inside the stage.
//
// The host starts with the first movie, or earlier through prepare(), which also has the
// emulator compile its code so that a movie loaded later shows sooner; it ends when the player
// goes (the animation window closes), and nothing of the engine stays. From a load until the
// movie's first frame the stage says that the movie is loading. A host that ends or speaks
// garbled leaves the player with no movie; the next movie starts a fresh one.
//
// Courseware is untrusted: the host's page reaches nothing but the player's own addresses and
// its engine keeps its sandbox; as root, where it cannot, no vector movie is played and no
// host is started.

#include "content/SwfFile.h"
#include "extras/MoviePlayer.h"
#include "vectorlink/VectorLink.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonValue>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <functional>

class QLabel;

namespace korvana::extras {

class VectorPlayer : public MoviePlayer
{
    Q_OBJECT
public:
    explicit VectorPlayer(QWidget *parent = nullptr);
    ~VectorPlayer() override;

    // To call before the QApplication exists, in every program that may play a vector
    // movie: the stage's window alone becomes a native window, not its neighbours.
    static void prepareApplication();
    // Whether the program runs as root, where the engine cannot keep its sandbox and no
    // vector movie is played.
    static bool runsAsAdministrator();
    // Replaces the check above (tests of the window's notice); an empty function restores it.
    static void setAdministratorCheck(std::function<bool()> check);
    // The folder holding the emulator's files; empty when none is installed.
    static QString emulatorFolder();
    // The vector host's executable; empty when none is installed.
    static QString hostProgram();
    // Replaces the host's executable and its first arguments (tests of a host that goes
    // wrong); an empty program restores it.
    static void setHostCommand(const QString &program, const QStringList &arguments = {});
    // How long a host has to end by itself once the player closed its input; then it is
    // terminated, and killed a second later.
    static constexpr int kHostGraceMs = 2000;

    // Starts the host and has the emulator's page load and compile the emulator, with no
    // movie, so that the first movie shows sooner. False (and nothing started) where no
    // vector movie could play: as root or without the emulator or the host.
    bool prepare();

    bool LoadMovie(int layer, const QString &name, const QByteArray &bytes) override;
    QString Movie() const override { return m_name; }
    int TotalFrames() const override { return m_totalFrames; }
    int FrameNum() const override { return m_totalFrames < 0 ? -1 : m_frame; }
    void setFrameNum(int frame) override;
    bool Playing() const override { return m_totalFrames >= 0 && m_playing; }
    void Play() override;
    void StopPlay() override;

    // Whether a host runs (started by prepare() or the first movie, until it ends).
    bool engineStarted() const { return m_host != nullptr; }
    // Whether the host's page with the emulator loaded.
    bool pageReady() const { return m_pageReady; }
    // Whether the loaded movie is in the emulator and answering (it shows then).
    bool movieShowing() const { return m_showing; }
    // Bytes of movies still on their way to the emulator: in the pipe to the host, or held
    // by the host; 0 once the emulator has read them.
    qsizetype heldMovieBytes() const;
    // Whether the stage says the movie is loading (from a load until its first frame).
    bool loadingShown() const;
    // The process id of the running host, 0 for none (tests and the benchmark).
    qint64 hostProcessId() const;
    // The host page's address as it last reported it (tests).
    QUrl pageAddress() const { return m_pageAddress; }
    // Runs `script` in the host's page and calls `answer` with its value (tests); nothing
    // is called when the host ends first.
    void evaluate(const QString &script, std::function<void(const QJsonValue &)> answer);
    // Ends the host now (it is also ended when the player goes).
    void endHost();

signals:
    // The loaded movie started showing in the emulator.
    void movieShown();
    // A vector movie was refused because the program runs as root.
    void refusedUnderAdministrator();
    // The host ended or broke off without being asked to; any movie is gone.
    void hostLost();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool startHost();
    void send(char kind, QJsonObject values, const QList<QByteArray> &blocks = {});
    void sendSettings();
    void readReports();
    void report(const vectorlink::Message &message);
    void lost();
    void forget();
    void showLoading(bool on);

    QWidget *m_stage = nullptr;             // the native window the host's window shows in
    QLabel *m_loading = nullptr;            // "loading" over the stage until the first frame
    QProcess *m_host = nullptr;             // the vector host, while it runs
    vectorlink::Reader m_reports;           // frames of the host's reports
    bool m_pageReady = false;               // the host's page finished loading
    QUrl m_pageAddress;                     // the page's address as last reported
    qsizetype m_hostHeld = 0;               // movie bytes the host last said it holds
    QElapsedTimer m_sinceCommand;           // since the last play or seek
    qint64 m_generation = 0;                // counts commands and loads; older states are stale
    int m_loads = 0;                        // movies loaded so far (each gets fresh addresses)
    int m_evaluations = 0;                  // evaluations asked so far
    QHash<int, std::function<void(const QJsonValue &)>> m_answers; // evaluations waiting, by id
    QString m_name;                         // Movie
    int m_totalFrames = -1;                 // TotalFrames, -1 with nothing loaded
    int m_frame = -1;                       // FrameNum as last known
    bool m_playing = false;                 // Playing as last known
    bool m_showing = false;                 // the movie answers in the emulator
};

} // namespace korvana::extras
